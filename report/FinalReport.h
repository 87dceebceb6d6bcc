// The final report of a run: stop-code line, diagram table, stop message.
#pragma once

#include <string>

#include "state/ProblemState.h"
#include "state/RunContext.h"

// Writes " Infost:   ISTOP = " to CheckFile, the diagram table to Bif2File,
// and shows the stop message (rc.dialogs) for the codes that have one.
void WriteFinalReport(ProblemState& s, RunContext& rc);

// The message of a stop code in StopCodeTable (" Stop: H < HMIN", ...);
// empty for the codes that show none (0, 8 and any code not listed).
std::string StopMessage(int code);
