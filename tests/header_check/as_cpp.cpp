// The plug-in and picture module headers must compile as C++ with -Wall -Wextra -pedantic.
#include "vexa_plugin.h"
#include "vexa_picture_module.h"

int vexa_header_check_cpp() { return VEXA_PLUGIN_ABI + VEXA_PICTURE_ABI; }
