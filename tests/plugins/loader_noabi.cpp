// A complete plug-in without VexaPluginAbi (taken as version 1).
#include "TrivialModel.h"
