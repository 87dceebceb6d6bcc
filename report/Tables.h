// Result tables: the records of Step_.rsl, Solv_.rsl, Bif1_.rsl, Sdop_.rsl,
// Sold_.rsl and the profile snapshot Graf_.rsl.
#pragma once

#include "state/ProblemState.h"

// Records (counter line, value line, table); each is flushed when complete.
void WriteStepRecord(ProblemState& s);  // StepFile, the accepted point (V, QMOD)
void WriteSolvRecord(ProblemState& s);  // SolvFile, the event slot (Y rows 1..N5, QOld)
void WriteSoldRecord(ProblemState& s);  // SoldFile, additional functions of the event slot (NDop > 0)
void WriteBifRecord(ProblemState& s);   // Bif1File, the event slot
void WriteBranchRecord(ProblemState& s);  // BranchFile, the event slot ("IBP = n")
void WriteSdopRecord(ProblemState& s);  // SdopFile, additional functions of (V, QMOD) (NDop > 0)
void WriteProfileSnapshot(ProblemState& s);  // GrafFile rewritten from its start
// Whether every number the snapshot of s holds reads back from its text as a
// finite real (then the snapshot's reader fails on nothing but its mesh count).
bool ProfileSnapshotReadsBack(const ProblemState& s);

// mode 0: the accepted point (V, QMOD); mode 1: the event slot (Y, QOld).
void WriteSolutionTable(ProblemState& s, int mode, TextWriter& file);
void WriteAdditionalTable(ProblemState& s, TextWriter& file);
void ComputeAdditional(ProblemState& s, int mode);
