# The Windows package (cpack -G ZIP in a cross build, or `--target package`):
#
#   vexa-<version>-win64/
#     bin/vexa-batch.exe            (the C++ runtime linked in: no DLL needed)
#     examples/                     Global.dat, the four tasks with Special.dll
#     doc/VEXAHELP.html with its picture, doc/README-Windows.txt
#     include/vexa_plugin.h         the plug-in interface
#
# The runtime DLLs of MinGW-w64 (libstdc++-6, libgcc_s_seh-1, libwinpthread-1)
# are added to bin/ as well when the compiler has them, for plug-ins that a
# user builds with MinGW without -static.
install(TARGETS vexa-batch vexa-worker RUNTIME DESTINATION bin)
if(TARGET vexa-picture)
  install(TARGETS vexa-picture LIBRARY DESTINATION bin RUNTIME DESTINATION bin)
endif()
install(DIRECTORY ${VEXA_EXAMPLES_DIR}/ DESTINATION examples
        FILES_MATCHING PATTERN "*.dat" PATTERN "*.txt" PATTERN "*.eqn" PATTERN "*.dll"
        PATTERN "CMakeLists.txt" EXCLUDE PATTERN "*.rsl" EXCLUDE)
# The example plug-ins' sources, to start a plug-in of one's own from.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/ DESTINATION examples
        FILES_MATCHING PATTERN "model_plugin.cpp")
install(FILES ${CMAKE_SOURCE_DIR}/examples/VEXAHELP.html ${CMAKE_SOURCE_DIR}/docs/ZERNO_P-sweep.png DESTINATION doc)
install(FILES ${CMAKE_SOURCE_DIR}/docs/README-Windows.txt DESTINATION doc)
install(FILES ${CMAKE_SOURCE_DIR}/abi/vexa_plugin.h DESTINATION include)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                    OUTPUT_VARIABLE _dll OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT EXISTS "${_dll}")
      # winpthread lives beside the import libraries, not in the compiler's folder.
      find_file(_dll_found ${dll} PATHS ${CMAKE_FIND_ROOT_PATH}/lib NO_DEFAULT_PATH)
      set(_dll "${_dll_found}")
      unset(_dll_found CACHE)
    endif()
    if(EXISTS "${_dll}")
      install(FILES "${_dll}" DESTINATION bin)
      if(CMAKE_STRIP)
        # Debian ships them with their symbols (about 24 MB for libstdc++).
        install(CODE "execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded
                      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/${dll}\")")
      endif()
    endif()
  endforeach()
endif()

set(CPACK_GENERATOR ZIP)
set(CPACK_STRIP_FILES TRUE)
set(CPACK_PACKAGE_NAME vexa)
set(CPACK_PACKAGE_VENDOR "VEXA")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_SYSTEM_NAME win64)
set(CPACK_PACKAGE_FILE_NAME vexa-${PROJECT_VERSION}-win64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
include(CPack)
