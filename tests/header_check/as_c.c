/* The plug-in header must compile as strict C99. */
#include "vexa_plugin.h"

int vexa_header_check_c(void) { return VEXA_PLUGIN_ABI; }
