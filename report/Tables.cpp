#include "report/Tables.h"

// Placeholders until the result tables land.
void WriteStepRecord(ProblemState&) {}
void WriteSolvRecord(ProblemState&) {}
void WriteSoldRecord(ProblemState&) {}
void WriteBifRecord(ProblemState&) {}
void WriteSdopRecord(ProblemState&) {}
void WriteProfileSnapshot(ProblemState&) {}
void WriteSolutionTable(ProblemState&, int, TextWriter&) {}
void WriteAdditionalTable(ProblemState&, TextWriter&) {}
void ComputeAdditional(ProblemState&, int) {}
