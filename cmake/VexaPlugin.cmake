# vexa_add_task_plugin(<task> <source>... [OUTPUT_DIR <dir>] [TARGET <name>])
#
# Builds a task's model plug-in as the loadable module "Special" (Special.so,
# Special.dll, Special.dylib) into <dir>, by default the task's folder of the
# build's working folder (${VEXA_EXAMPLES_DIR}/<task>), or, in a project
# outside VEXA's tree (find_package(Vexa)), the current source folder. Only
# the entry points marked VEXA_EXPORT are exported; unresolved symbols are
# link errors. The header vexa_plugin.h is found in VEXA_PLUGIN_INCLUDE_DIR
# (the installed include/vexa, or abi/ of the source tree).
if(NOT VEXA_PLUGIN_INCLUDE_DIR)
  set(VEXA_PLUGIN_INCLUDE_DIR ${CMAKE_CURRENT_LIST_DIR}/../abi)
endif()
function(vexa_add_task_plugin task)
  cmake_parse_arguments(ARG "" "OUTPUT_DIR;TARGET" "" ${ARGN})
  set(sources ${ARG_UNPARSED_ARGUMENTS})
  if(NOT ARG_OUTPUT_DIR AND VEXA_EXAMPLES_DIR)
    set(ARG_OUTPUT_DIR ${VEXA_EXAMPLES_DIR}/${task})
  elseif(NOT ARG_OUTPUT_DIR)
    set(ARG_OUTPUT_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  if(NOT ARG_TARGET)
    set(ARG_TARGET plugin_${task})
  endif()
  add_library(${ARG_TARGET} MODULE ${sources})
  target_include_directories(${ARG_TARGET} PRIVATE ${VEXA_PLUGIN_INCLUDE_DIR})
  target_compile_definitions(${ARG_TARGET} PRIVATE VEXA_BUILDING_PLUGIN)
  set_target_properties(${ARG_TARGET} PROPERTIES
    PREFIX "" OUTPUT_NAME Special
    C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
    LIBRARY_OUTPUT_DIRECTORY ${ARG_OUTPUT_DIR}
    RUNTIME_OUTPUT_DIRECTORY ${ARG_OUTPUT_DIR})
  foreach(cfg Debug Release RelWithDebInfo MinSizeRel)
    string(TOUPPER ${cfg} CFG)
    set_target_properties(${ARG_TARGET} PROPERTIES LIBRARY_OUTPUT_DIRECTORY_${CFG} ${ARG_OUTPUT_DIR}
                                                   RUNTIME_OUTPUT_DIRECTORY_${CFG} ${ARG_OUTPUT_DIR})
  endforeach()
  if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND NOT VEXA_SANITIZE)
    target_link_options(${ARG_TARGET} PRIVATE -Wl,-z,defs)
  endif()
  if(TARGET examples)
    add_dependencies(${ARG_TARGET} examples)
  endif()
endfunction()
