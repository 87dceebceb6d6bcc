# Copies the example working folder (data files, Global.dat, Equat.txt, help)
# into the build's working folder. Plug-in sources and build files stay behind;
# result files already there are left alone.
file(GLOB_RECURSE _files RELATIVE ${SRC} ${SRC}/*)
foreach(f IN LISTS _files)
  if(f MATCHES "\\.(cpp|c|h|txt)$" AND NOT f MATCHES "Equat\\.txt$")
    continue()
  endif()
  if(f MATCHES "CMakeLists\\.txt$")
    continue()
  endif()
  configure_file(${SRC}/${f} ${DST}/${f} COPYONLY)
endforeach()
