#include "numeric/BlockElimination.h"

// Placeholder until the elimination lands: leaves the system as assembled.
void EliminateColumns(ProblemState&) {}
void SolveBlockSystem(ProblemState&) {}
