# The Python package vexa and the program vexa-sweep, installed (by
# cmake --install, cpack) where the interpreter of the prefix finds them:
# a virtual environment's site-packages, the user site for ~/.local,
# dist-packages for /usr and /usr/local (python_site_dir.py asks the
# interpreter). VEXA_PYTHON_DIR, when set, is a folder below the prefix
# instead. Set before this script runs (python/CMakeLists.txt): VEXA_PYTHON,
# VEXA_PYTHON_DIR, VEXA_BINDIR, VEXA_VERSION, VEXA_PACKAGE (the source
# folder of the package), VEXA_SITE_SCRIPT, VEXA_STAGE (a scratch folder).
set(prefix "${CMAKE_INSTALL_PREFIX}")
set(python "${VEXA_PYTHON}")
if(EXISTS "${prefix}/pyvenv.cfg" AND EXISTS "${prefix}/bin/python3")
  set(python "${prefix}/bin/python3")  # the environment's own interpreter
endif()
if(VEXA_PYTHON_DIR)
  set(site "${prefix}/${VEXA_PYTHON_DIR}")
  set(where "chosen")
else()
  execute_process(COMMAND "${python}" "${VEXA_SITE_SCRIPT}" "${prefix}"
                  OUTPUT_VARIABLE out RESULT_VARIABLE rc OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${python} did not tell where its packages go for ${prefix} "
                        "(set VEXA_PYTHON or VEXA_PYTHON_DIR)")
  endif()
  string(REPLACE "\n" ";" out "${out}")
  list(GET out 0 site)
  list(GET out 1 where)
endif()

# The package finds the installed vexa-batch, and vexa-sweep the package, by
# paths relative to themselves (a moved prefix keeps working).
file(RELATIVE_PATH to_bin "${site}/vexa" "${prefix}/${VEXA_BINDIR}")
file(RELATIVE_PATH to_site "${prefix}/${VEXA_BINDIR}" "${site}")
file(REMOVE_RECURSE "${VEXA_STAGE}")
file(MAKE_DIRECTORY "${VEXA_STAGE}")
file(WRITE "${VEXA_STAGE}/_installed.py"
"\"\"\"Paths of this installation (written when it was installed).\"\"\"
import os
BATCH = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), \"${to_bin}\", \"vexa-batch\"))
")
file(WRITE "${VEXA_STAGE}/vexa-sweep"
"#!${python}
# vexa-sweep: parameter studies of a VEXA task on Dask (see vexa-sweep --help).
import os
import sys

if __name__ == \"__main__\":  # Dask's worker processes import this file again
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.realpath(__file__)), \"${to_site}\"))
    from vexa.cli import main
    sys.exit(main())
")
# The distribution's metadata, as pip would write it: importlib.metadata and
# pip list see the installed package and its version.
set(info "${VEXA_STAGE}/vexa-${VEXA_VERSION}.dist-info")
file(WRITE "${info}/METADATA"
"Metadata-Version: 2.1
Name: vexa
Version: ${VEXA_VERSION}
Summary: Runs of VEXA tasks from Python: results as NumPy arrays, parameter studies on Dask
Requires-Python: >=3.9
Requires-Dist: numpy
Requires-Dist: matplotlib
Provides-Extra: distributed
Requires-Dist: distributed; extra == \"distributed\"
")
file(WRITE "${info}/INSTALLER" "cmake\n")
file(WRITE "${info}/entry_points.txt" "[console_scripts]\nvexa-sweep = vexa.cli:main\n")

file(INSTALL DESTINATION "${site}" TYPE DIRECTORY FILES "${VEXA_PACKAGE}"
     PATTERN __pycache__ EXCLUDE)
file(INSTALL DESTINATION "${site}/vexa" TYPE FILE FILES "${VEXA_STAGE}/_installed.py")
file(INSTALL DESTINATION "${site}" TYPE DIRECTORY FILES "${info}")
file(INSTALL DESTINATION "${prefix}/${VEXA_BINDIR}" TYPE PROGRAM FILES "${VEXA_STAGE}/vexa-sweep")
if(where STREQUAL "off-path")
  message(STATUS "The Python package vexa is in ${site}, which ${python} does not search: "
                 "add it to PYTHONPATH")
endif()
