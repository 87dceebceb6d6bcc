// Exports every entry point but InpNst, the last one resolved.
#define OMIT_INPNST
#include "TrivialModel.h"
