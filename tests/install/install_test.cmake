# The installed program: installs the build into a temporary prefix, makes a
# task from the installed templates in a fresh working folder, builds its
# plug-in there against the installed package (find_package(Vexa)), and runs
# it with the installed vexa-batch; then runs an installed example task.
#   cmake -DBUILD_DIR=<build> -DWORK=<scratch> -DGENERATOR=<gen> -DWITH_QT=ON|OFF -P install_test.cmake
foreach(var BUILD_DIR WORK GENERATOR)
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

file(REMOVE_RECURSE ${WORK})
set(prefix ${WORK}/prefix)
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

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

# An installed example runs from a copy of the installed working folder.
file(COPY ${prefix}/share/vexa/examples/ DESTINATION ${WORK}/examples)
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
