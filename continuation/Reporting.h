// Accepted-point reporting: events between two accepted points, records,
// diagram values, drawing and the step budget.
#pragma once

#include <string_view>

#include "state/ProblemState.h"
#include "state/RunContext.h"

// Events (when I1 != 0), then the step record of the accepted point.
void ReportAcceptedPoint(ProblemState& s, RunContext& rc);
// Outputs, diagram values, drawing, step budget; true to go on (ISTEP advanced).
bool CompleteStep(ProblemState& s, RunContext& rc);
// The number of the latest event of kind ("crossing": ISOLV, "turning
// point": IBIF, "branch point": IBP).
int EventNumber(const ProblemState& s, std::string_view kind);
