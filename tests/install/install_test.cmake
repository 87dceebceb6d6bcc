# The installed program: installs the build into a temporary prefix (a
# Python virtual environment), makes a task from the installed templates in a
# fresh working folder, builds its plug-in there against the installed
# package (find_package(Vexa)), and runs it with the installed vexa-batch;
# then runs an installed example task. The Python package: imported with the
# prefix's interpreter after the install into the environment and into a user
# base (~/.local), and after pip install of the source tree; every program
# and the package tell the project's one version.
#   cmake -DBUILD_DIR=<build> -DWORK=<scratch> -DGENERATOR=<gen> -DWITH_QT=ON|OFF
#         -DPYTHON=<python3> -DSOURCE_DIR=<source> -DVERSION=<version> -P install_test.cmake
foreach(var BUILD_DIR WORK GENERATOR PYTHON SOURCE_DIR VERSION)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "install_test: ${var} is not set")
  endif()
endforeach()

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "install_test: failed (${rc}): ${ARGN}\n${out}\n${err}")
  endif()
endfunction()

# Runs a command that must print exactly `expected` on its standard output.
function(expect_output expected)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT rc EQUAL 0 OR NOT out STREQUAL expected)
    message(FATAL_ERROR "install_test: ${ARGN}\n  printed '${out}' (status ${rc}), not '${expected}'\n${err}")
  endif()
endfunction()

# The version of the package, of its metadata and where it was imported from.
set(py_probe "import importlib.metadata as m, os, vexa\nprint(vexa.__version__, m.version('vexa'), \
os.path.dirname(vexa.__file__).startswith(os.environ['WANT']), os.path.isfile(vexa.find_batch()))")

file(REMOVE_RECURSE ${WORK})
set(prefix ${WORK}/prefix)
run(${PYTHON} -m venv --system-site-packages --without-pip ${prefix})
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
foreach(program vexa-batch vexa-worker vexa-sweep)
  expect_output("${program} (VEXA) ${VERSION}" ${prefix}/bin/${program} --version)
endforeach()
if(WITH_QT)
  expect_output("vexa (VEXA) ${VERSION}" ${prefix}/bin/vexa --version)
  # --help answers without a display (a window would need one).
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY
                          --unset=QT_QPA_PLATFORM ${prefix}/bin/vexa --help
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR NOT out MATCHES "^Usage: vexa ")
    message(FATAL_ERROR "install_test: vexa --help failed (${rc}):\n${out}\n${err}")
  endif()
endif()
expect_output("${VERSION} ${VERSION} True True"
              ${CMAKE_COMMAND} -E env WANT=${prefix}/lib ${prefix}/bin/python3 -c ${py_probe})

# Into a user base, found by the system's interpreter with no PYTHONPATH.
set(userbase ${WORK}/userbase)
run(${CMAKE_COMMAND} -E env PYTHONUSERBASE=${userbase} ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${userbase})
expect_output("${VERSION} ${VERSION} True True"
              ${CMAKE_COMMAND} -E env PYTHONUSERBASE=${userbase} WANT=${userbase}/lib ${PYTHON} -c ${py_probe})

# pip from the source tree (no network: the build backend and the
# dependencies are the system's), with vexa-sweep as its entry point.
# (From a copy: setuptools builds inside the folder it installs.)
set(venv ${WORK}/pip-venv)
run(${PYTHON} -m venv --system-site-packages ${venv})
file(COPY ${SOURCE_DIR}/python DESTINATION ${WORK}/source PATTERN __pycache__ EXCLUDE)
run(${venv}/bin/python3 -m pip install -q --no-index --no-build-isolation ${WORK}/source/python)
expect_output("vexa-sweep (VEXA) ${VERSION}" ${venv}/bin/vexa-sweep --version)
expect_output("${VERSION} ${VERSION} True True"
              ${CMAKE_COMMAND} -E env WANT=${venv}/lib VEXA_BATCH=${prefix}/bin/vexa-batch
              ${venv}/bin/python3 -c ${py_probe})

set(expected bin/vexa-batch bin/vexa-worker share/vexa/VEXAHELP.html share/vexa/templates/Comp.dat
    share/vexa/templates/CMakeLists.txt share/vexa/examples/Global.dat
    share/vexa/examples/LUSS/Comp.dat share/vexa/examples/LUSS/Special.so
    include/vexa/vexa_plugin.h lib/cmake/Vexa/VexaConfig.cmake lib/cmake/Vexa/VexaPlugin.cmake)
if(WITH_QT)
  list(APPEND expected bin/vexa lib/vexa/vexa-picture.so lib/vexa/vexa-glyphs.bin share/applications/vexa.desktop
       share/icons/hicolor/scalable/apps/vexa.svg)
endif()
foreach(f IN LISTS expected)
  if(NOT EXISTS ${prefix}/${f})
    message(FATAL_ERROR "install_test: ${prefix}/${f} was not installed")
  endif()
endforeach()

# A new task from the installed templates, its plug-in built outside the tree.
set(work ${WORK}/work)
file(MAKE_DIRECTORY ${work}/NEW)
file(GLOB templates ${prefix}/share/vexa/templates/*)
file(COPY ${templates} DESTINATION ${work}/NEW)
file(RENAME ${work}/NEW/Global.dat ${work}/Global.dat)
run(${CMAKE_COMMAND} -S ${work}/NEW -B ${WORK}/plugin-build -G ${GENERATOR}
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_BUILD_TYPE=Release)
run(${CMAKE_COMMAND} --build ${WORK}/plugin-build)
if(NOT EXISTS ${work}/NEW/Special.so)
  message(FATAL_ERROR "install_test: the plug-in project did not build NEW/Special.so")
endif()
run(${prefix}/bin/vexa-batch -C ${work} --no-png --quiet NEW)
foreach(f Solv_.rsl Bif1_.rsl Check.rsl)
  if(NOT EXISTS ${work}/${f})
    message(FATAL_ERROR "install_test: the run of NEW wrote no ${f}")
  endif()
endforeach()

# Every picture that an installed help shows is installed beside it.
foreach(help share/vexa/VEXAHELP.html share/vexa/examples/VEXAHELP.html)
  file(STRINGS ${prefix}/${help} images REGEX "<img ")
  string(REGEX MATCHALL "src=\"[^\"]+\"" sources "${images}")
  get_filename_component(dir ${prefix}/${help} DIRECTORY)
  foreach(src IN LISTS sources)
    string(REGEX REPLACE "^src=\"(.*)\"$" "\\1" src "${src}")
    if(NOT EXISTS ${dir}/${src})
      message(FATAL_ERROR "install_test: ${help} shows ${src}, which is not installed beside it")
    endif()
  endforeach()
endforeach()

# The example plug-ins are machine code: under lib/, linked from the working folder.
if(NOT IS_SYMLINK ${prefix}/share/vexa/examples/LUSS/Special.so
   OR NOT EXISTS ${prefix}/lib/vexa/examples/LUSS/Special.so)
  message(FATAL_ERROR "install_test: LUSS's plug-in is not in lib/vexa/examples, linked from share/vexa/examples")
endif()

# An installed example runs from a copy of the installed working folder (the
# links followed, as the README's cp -rL does).
run(cp -rL ${prefix}/share/vexa/examples ${WORK}/examples)
execute_process(COMMAND ${prefix}/bin/vexa-batch -C ${WORK}/examples --no-png --quiet LUSS
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT (rc EQUAL 0 OR rc EQUAL 3))
  message(FATAL_ERROR "install_test: the installed LUSS failed (${rc}):\n${out}\n${err}")
endif()

# The installed program draws its PNG without Qt: from the installed glyph
# cache, or, when that one does not serve on this machine (other fonts or
# libraries than where it was made), from the one its first picture drew
# into the user's cache folder. A run's loaded libraries come from the
# dynamic loader's log (LD_DEBUG=files, one file per process).
if(WITH_QT)
  set(cache_home ${WORK}/user-cache)
  function(png_run name result)
    set(dir ${WORK}/png-${name})
    file(REMOVE_RECURSE ${dir})
    file(COPY ${prefix}/share/vexa/examples/ DESTINATION ${dir})
    execute_process(COMMAND ${CMAKE_COMMAND} -E env XDG_CACHE_HOME=${cache_home} LD_DEBUG=files
                            LD_DEBUG_OUTPUT=${dir}/ld ${prefix}/bin/vexa-batch -C ${dir} --quiet
                            --png plot.png LUSS
                    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT EXISTS ${dir}/plot.png)
      message(FATAL_ERROR "install_test: the installed LUSS saved no PNG (${rc}):\n${out}\n${err}")
    endif()
    file(GLOB logs ${dir}/ld.*)
    set(qt OFF)
    foreach(log IN LISTS logs)
      file(STRINGS ${log} lines REGEX "libQt6")
      if(lines)
        set(qt ON)
      endif()
    endforeach()
    set(${result} ${qt} PARENT_SCOPE)
  endfunction()
  # Whatever the first run needs, the second draws without Qt.
  png_run(first qt)
  png_run(second qt)
  if(qt)
    message(FATAL_ERROR "install_test: the installed vexa-batch loaded Qt for a PNG")
  endif()
  # An installed cache that does not serve: Qt draws once, then no more.
  file(WRITE ${prefix}/lib/vexa/vexa-glyphs.bin "not a glyph cache")
  file(REMOVE_RECURSE ${cache_home})
  png_run(stale qt)
  if(NOT qt)
    message(FATAL_ERROR "install_test: a PNG was drawn without Qt and without a glyph cache")
  endif()
  if(NOT EXISTS ${cache_home}/vexa/vexa-glyphs.bin)
    message(FATAL_ERROR "install_test: the picture module wrote no glyph cache into ${cache_home}/vexa")
  endif()
  png_run(refreshed qt)
  if(qt)
    message(FATAL_ERROR "install_test: the glyph cache of the user's folder did not serve")
  endif()
endif()
