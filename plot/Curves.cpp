#include "plot/Curves.h"

// Placeholders until the plot lands.
void DrawProfiles(ProblemState&, RunContext&) {}
void DrawDiagramPoint(ProblemState&, RunContext&, int) {}
