// Built instead of the equations model when GiNaC is not available.
#include "model/ModelChoice.h"

bool EquationsSupported() { return false; }

bool LoadEquations(ProblemState& s, Dialogs& dialogs) {
  dialogs.Message("This VEXA was built without equations models (GiNaC was not found): task " +
                  s.TaskName + " needs a compiled plug-in");
  return false;
}
