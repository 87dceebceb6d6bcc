# Installation (cmake --install build --prefix P) and the Debian package
# (cpack -G DEB in the build folder; scripts/check-package builds and checks it):
#   P/bin/vexa, P/bin/vexa-batch, P/bin/vexa-worker, P/bin/vexa-sweep
#   P/share/vexa/VEXAHELP.html with its picture, P/share/vexa/templates/ (New task...)
#   P/share/vexa/run-record.schema.json (the JSON Schema of vexa-batch --json)
#   P/share/vexa/examples/ (a working folder; each task's Special.so is a link
#     to the built plug-in in P/lib/vexa/examples/TASK/, machine code being
#     kept out of share/)
#   P/share/applications/vexa.desktop, P/share/icons/hicolor/scalable/apps/vexa.svg
#   P/share/man/man1/vexa.1.gz, vexa-batch.1.gz, vexa-worker.1.gz, vexa-sweep.1.gz (help2man)
#   P/share/doc/vexa/copyright, changelog.gz
#   P/include/vexa/vexa_plugin.h, P/lib/cmake/Vexa/ (find_package(Vexa))
#   P/lib/vexa: the picture module with its glyph cache, the equations module
#   the Python package vexa where the prefix's Python finds it (python/CMakeLists.txt)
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
          ${CMAKE_SOURCE_DIR}/docs/ZERNO_P-sweep.png ${CMAKE_BINARY_DIR}/share/vexa/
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
# The help with the pictures it shows, the schema of the run record.
set(VEXA_HELP_PICTURES ${CMAKE_SOURCE_DIR}/docs/ZERNO_P-sweep.png)
install(FILES ${CMAKE_SOURCE_DIR}/examples/VEXAHELP.html ${VEXA_HELP_PICTURES}
              ${CMAKE_SOURCE_DIR}/docs/run-record.schema.json
        DESTINATION ${VEXA_INSTALL_DATADIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/shell/templates/ DESTINATION ${VEXA_INSTALL_DATADIR}/templates)

# The examples: data files, descriptions, plug-in sources and the plug-ins.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/ DESTINATION ${VEXA_INSTALL_DATADIR}/examples
        PATTERN CMakeLists.txt EXCLUDE)
install(FILES ${VEXA_HELP_PICTURES} DESTINATION ${VEXA_INSTALL_DATADIR}/examples)  # its help's
file(GLOB _example_dirs LIST_DIRECTORIES true ${CMAKE_SOURCE_DIR}/examples/*)
foreach(dir IN LISTS _example_dirs)
  get_filename_component(_task ${dir} NAME)
  if(TARGET plugin_${_task})
    set(_plugin_dir lib/vexa/examples/${_task})
    install(TARGETS plugin_${_task} LIBRARY DESTINATION ${_plugin_dir})
    # The working folder's Special.so: a relative link (into the DESTDIR of
    # a package build too), so that the prefix can move.
    set(_link ${VEXA_INSTALL_DATADIR}/examples/${_task}/$<TARGET_FILE_NAME:plugin_${_task}>)
    install(CODE "
      set(_link \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${_link}\")
      get_filename_component(_from \"\${_link}\" DIRECTORY)
      file(RELATIVE_PATH _target \"\${_from}\" \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${_plugin_dir}/$<TARGET_FILE_NAME:plugin_${_task}>\")
      file(MAKE_DIRECTORY \"\${_from}\")
      file(CREATE_LINK \"\${_target}\" \"\${_link}\" SYMBOLIC)
      list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${_link}\")")
  endif()
endforeach()

# The plug-in header and the CMake package.
install(FILES ${CMAKE_SOURCE_DIR}/abi/vexa_plugin.h DESTINATION ${VEXA_INSTALL_INCLUDEDIR})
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

# The manual pages, made by help2man from the programs' --help and --version.
find_program(VEXA_HELP2MAN help2man)
find_program(VEXA_GZIP gzip)
set(_man_dir ${CMAKE_BINARY_DIR}/man)
set(_pages)
if(VEXA_HELP2MAN AND VEXA_GZIP AND NOT CMAKE_CROSSCOMPILING)
  set(_man_vexa-batch "run a VEXA task from the command line")
  set(_man_vexa "follow the solutions of parameter-dependent boundary-value problems")
  set(_man_vexa-sweep "parameter studies of a VEXA task on Dask")
  set(_man_vexa-worker "the process a run of VEXA goes on in")
  set(_man_programs vexa-batch $<TARGET_FILE:vexa-batch>)
  if(TARGET vexa)
    list(APPEND _man_programs vexa $<TARGET_FILE:vexa>)
  endif()
  list(APPEND _man_programs vexa-worker $<TARGET_FILE:vexa-worker>)
  list(APPEND _man_programs vexa-sweep ${CMAKE_SOURCE_DIR}/python/scripts/vexa-sweep)
  while(_man_programs)
    list(POP_FRONT _man_programs _name _program)
    set(_depends ${_program})
    set(_include)
    if(_name STREQUAL "vexa-sweep")
      file(GLOB _depends ${CMAKE_SOURCE_DIR}/python/vexa/*.py)
      # argparse's "usage:" is not help2man's "Usage:": the synopsis given.
      set(_include --include=${CMAKE_SOURCE_DIR}/cmake/man/vexa-sweep.h2m)
      list(APPEND _depends ${CMAKE_SOURCE_DIR}/cmake/man/vexa-sweep.h2m)
    endif()
    add_custom_command(OUTPUT ${_man_dir}/${_name}.1.gz
      COMMAND ${CMAKE_COMMAND} -E make_directory ${_man_dir}
      COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
              ${VEXA_HELP2MAN} --no-info --no-discard-stderr --section=1 "--name=${_man_${_name}}" ${_include}
              --output=${_man_dir}/${_name}.1 ${_program}
      COMMAND ${VEXA_GZIP} -9nf ${_man_dir}/${_name}.1
      DEPENDS ${_depends}
      COMMENT "Manual page ${_name}.1 (help2man)")
    list(APPEND _pages ${_man_dir}/${_name}.1.gz)
  endwhile()
  add_custom_target(manpages ALL DEPENDS ${_pages})
  install(FILES ${_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  message(STATUS "help2man or gzip not found: no manual pages")
endif()

# The copyright and the changelog of the package (Debian's places, for any
# prefix). The changelog's latest entry is this version.
file(STRINGS ${CMAKE_SOURCE_DIR}/cmake/debian/changelog _latest LIMIT_COUNT 1)
if(NOT _latest MATCHES "^vexa \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "cmake/debian/changelog: its first entry is not version ${PROJECT_VERSION}: ${_latest}")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/cmake/debian/changelog)
set(VEXA_INSTALL_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/vexa)
install(FILES ${CMAKE_SOURCE_DIR}/cmake/debian/copyright DESTINATION ${VEXA_INSTALL_DOCDIR})
if(VEXA_GZIP)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/doc/changelog.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/doc
    COMMAND ${VEXA_GZIP} -9nc ${CMAKE_SOURCE_DIR}/cmake/debian/changelog > ${CMAKE_BINARY_DIR}/doc/changelog.gz
    DEPENDS ${CMAKE_SOURCE_DIR}/cmake/debian/changelog)
  add_custom_target(changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/doc/changelog.gz)
  install(FILES ${CMAKE_BINARY_DIR}/doc/changelog.gz DESTINATION ${VEXA_INSTALL_DOCDIR})
endif()

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vexa)
set(CPACK_PACKAGE_VENDOR "VEXA developers")
set(VEXA_PACKAGE_CONTACT "VEXA developers <vexa@users.noreply.vexa.example>" CACHE STRING
    "Maintainer of the Debian package (Name <address>)")
set(CPACK_PACKAGE_CONTACT "${VEXA_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "continuation of parameter-dependent nonlinear boundary-value problems")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
# Beside the libraries that shlibdeps finds: the Python package and
# vexa-sweep need Python with NumPy and Matplotlib; the pictures are drawn in
# Liberation fonts (another font moves their texts).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "python3, python3-numpy, python3-matplotlib, fonts-liberation")
# Parameter studies (vexa.sweep, vexa-sweep) run on Dask; plug-in projects
# built against the installed header need a compiler and CMake.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "python3-distributed, cmake, g++")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "python3-pandas, python3-jsonschema")
set(CPACK_PACKAGE_DESCRIPTION
"VEXA solves nonlinear boundary-value problems for systems of ordinary
differential equations that depend on a parameter, and follows a branch of
solutions as the parameter changes, through turning points. It discretizes
the problem by Hermite-Simpson collocation, draws the bifurcation diagram
and the solution profiles while it runs, and writes text result tables.
.
This package holds the desktop program vexa, the batch runner vexa-batch,
the plug-in header with its CMake package, the example tasks, and the
Python package vexa with vexa-sweep for parameter studies.")
include(CPack)
