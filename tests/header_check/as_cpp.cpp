// The plug-in header must compile as C++ with -Wall -Wextra -pedantic.
#include "vexa_plugin.h"

int vexa_header_check_cpp() { return VEXA_PLUGIN_ABI; }
