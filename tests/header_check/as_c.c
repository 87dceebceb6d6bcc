/* The plug-in and picture module headers must compile as strict C99. */
#include "vexa_plugin.h"
#include "vexa_picture_module.h"

int vexa_header_check_c(void) { return VEXA_PLUGIN_ABI + VEXA_PICTURE_ABI; }
