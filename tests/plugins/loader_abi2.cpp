// A complete plug-in built for another interface version.
#define ABI_VERSION 2
#include "TrivialModel.h"
