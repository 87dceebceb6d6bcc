// A complete plug-in of the current interface version.
#define ABI_VERSION VEXA_PLUGIN_ABI
#include "TrivialModel.h"
