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

// Why the run stopped, in words: for stop codes 5 and 7 the bound crossed
// (RegionExit, "u at node 11 (x = ...) = ... is above its upper bound ..."),
// otherwise the cause of StopCodeTable, with StopDetail after ": " when
// there is one. The result files and the message box keep their texts.
std::string StopReason(const ProblemState& s);
