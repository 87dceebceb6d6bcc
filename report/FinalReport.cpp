#include "report/FinalReport.h"

// Placeholder until the final report lands: the stop-code line only.
void WriteFinalReport(ProblemState& s, RunContext&) {
  s.CheckFile.WriteLine(" Infost:   ISTOP = " + std::to_string(s.ISTOP));
}

std::string StopMessage(int) { return {}; }
