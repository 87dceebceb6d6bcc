#include "continuation/Reporting.h"

// Placeholders until the reporting lands.
void ReportAcceptedPoint(ProblemState&, RunContext&) {}
bool CompleteStep(ProblemState&, RunContext&) { return false; }
