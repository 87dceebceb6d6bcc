// The error estimate of the latest event in the diagram legend box.
#pragma once

#include "estimate/EventEstimate.h"
#include "state/ProblemState.h"
#include "state/RunContext.h"

// On the free row y = LegendTop + 36 of the diagram legend box: at x = 420
// in lime "T" (turning point), "B" (branch point) or "S" (crossing) with the event's number and,
// for a turning or branch point, its estimate FormatExp(estimate, 2, 2); for a crossing
// the estimate of diagram function L at BifTextLeft + 90L + 39 in
// palette[L]. An unavailable estimate shows " --". Each text is drawn over 15
// blanks, so that the previous event's row disappears.
void DrawEstimateLog(ProblemState& s, RunContext& rc, const EventEstimate& e);
