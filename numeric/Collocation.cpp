#include "numeric/Collocation.h"

// Placeholder until the assembly lands.
void AssembleSystem(ProblemState&) {}
