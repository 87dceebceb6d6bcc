// Exports every entry point but BoList.
#define OMIT_BOLIST
#include "TrivialModel.h"
