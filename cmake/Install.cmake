# Installation (cmake --install build --prefix P) and the Debian package
# (cpack -G DEB in the build folder):
#   P/bin/vexa, P/bin/vexa-batch
#   P/share/vexa/VEXAHELP.html, P/share/vexa/templates/ (New task...)
#   P/share/vexa/examples/ (a working folder with the built plug-ins)
#   P/share/applications/vexa.desktop, P/share/icons/hicolor/scalable/apps/vexa.svg
#   P/include/vexa/vexa_plugin.h, P/lib/cmake/Vexa/ (find_package(Vexa))
#   P/lib/vexa: the picture module with its glyph cache, the equations module
# The build tree repeats share/vexa in <build>/share/vexa, so that a program
# in <build>/bin finds its help and templates as an installed one does.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(VEXA_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/vexa)
set(VEXA_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/vexa)
set(VEXA_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/Vexa)

add_custom_target(share_vexa ALL
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/shell/templates
          ${CMAKE_BINARY_DIR}/share/vexa/templates
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_SOURCE_DIR}/examples/VEXAHELP.html
          ${CMAKE_BINARY_DIR}/share/vexa/VEXAHELP.html
  COMMENT "Preparing ${CMAKE_BINARY_DIR}/share/vexa")

install(TARGETS vexa-batch vexa-worker RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The picture module is looked for beside the programs, then in ../lib/vexa.
# The glyph cache lies beside it.
if(TARGET vexa-picture)
  install(TARGETS vexa-picture LIBRARY DESTINATION lib/vexa)
  install(FILES ${VEXA_GLYPH_CACHE} DESTINATION lib/vexa)
endif()
# So is the equations module.
if(TARGET vexa-equations)
  install(TARGETS vexa-equations LIBRARY DESTINATION lib/vexa)
endif()
if(TARGET vexa)
  install(TARGETS vexa RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${CMAKE_SOURCE_DIR}/shell/vexa.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${CMAKE_SOURCE_DIR}/shell/vexa.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endif()
install(FILES ${CMAKE_SOURCE_DIR}/examples/VEXAHELP.html DESTINATION ${VEXA_INSTALL_DATADIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/shell/templates/ DESTINATION ${VEXA_INSTALL_DATADIR}/templates)

# The examples: data files, descriptions, plug-in sources and the plug-ins.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/ DESTINATION ${VEXA_INSTALL_DATADIR}/examples
        PATTERN CMakeLists.txt EXCLUDE)
file(GLOB _example_dirs LIST_DIRECTORIES true ${CMAKE_SOURCE_DIR}/examples/*)
foreach(dir IN LISTS _example_dirs)
  get_filename_component(_task ${dir} NAME)
  if(TARGET plugin_${_task})
    install(TARGETS plugin_${_task} LIBRARY DESTINATION ${VEXA_INSTALL_DATADIR}/examples/${_task}
                                     RUNTIME DESTINATION ${VEXA_INSTALL_DATADIR}/examples/${_task})
  endif()
endforeach()

# The plug-in header and the CMake package.
install(FILES ${CMAKE_SOURCE_DIR}/plugin/vexa_plugin.h DESTINATION ${VEXA_INSTALL_INCLUDEDIR})
configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/VexaConfig.cmake.in
  ${CMAKE_BINARY_DIR}/cmake/VexaConfig.cmake
  INSTALL_DESTINATION ${VEXA_INSTALL_CMAKEDIR}
  PATH_VARS VEXA_INSTALL_INCLUDEDIR CMAKE_INSTALL_BINDIR)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/cmake/VexaConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/cmake/VexaConfig.cmake
              ${CMAKE_BINARY_DIR}/cmake/VexaConfigVersion.cmake
              ${CMAKE_SOURCE_DIR}/cmake/VexaPlugin.cmake
        DESTINATION ${VEXA_INSTALL_CMAKEDIR})

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vexa)
set(CPACK_PACKAGE_VENDOR "VEXA developers")
set(CPACK_PACKAGE_CONTACT "VEXA developers <vexa@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Continuation of solutions of parameter-dependent nonlinear boundary-value problems")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
# Plug-in projects built against the installed header need a compiler and CMake.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "cmake, g++")
include(CPack)
