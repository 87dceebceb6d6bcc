# The build tree as a CMake package of its own, so that a task's plug-in
# project builds against this build without installing it:
#   cmake -S TASK -B TASK/build -DVexa_DIR=<build>   (or CMAKE_PREFIX_PATH=<build>)
# <build>/VexaConfig.cmake takes vexa_plugin.h from the source tree, the
# CMake function from cmake/VexaPlugin.cmake and vexa-batch from <build>/bin;
# it is what find_package(Vexa) finds there before the installed package's
# configuration in <build>/cmake, which only works once installed.
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/VexaConfig.cmake @ONLY CONTENT [=[
# VEXA's build tree @CMAKE_BINARY_DIR@ (source @CMAKE_SOURCE_DIR@) for task
# plug-in projects: find_package(Vexa) then vexa_add_task_plugin(<task> <sources>).
set(VEXA_PLUGIN_INCLUDE_DIR "@CMAKE_SOURCE_DIR@/abi")
set(VEXA_BATCH_EXECUTABLE "@CMAKE_RUNTIME_OUTPUT_DIRECTORY@/vexa-batch")
include("@CMAKE_SOURCE_DIR@/cmake/VexaPlugin.cmake")
if(NOT TARGET Vexa::plugin)
  add_library(Vexa::plugin INTERFACE IMPORTED)
  set_target_properties(Vexa::plugin PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${VEXA_PLUGIN_INCLUDE_DIR}")
endif()
set(Vexa_FOUND TRUE)
]=])
include(CMakePackageConfigHelpers)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/VexaConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
