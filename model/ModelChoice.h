// Which model a task's run uses, and loading the equations model.
//
// A task folder may hold a compiled plug-in (Special<suffix>), an equations
// file (Model.eqn) or both. ModelFrom of the problem state decides:
//   Auto       the plug-in when the task folder has one, else Model.eqn when
//              it has one, else the plug-in (whose loader then says what is
//              missing). A task that has a plug-in keeps running exactly as
//              before an equations file was added beside it.
//   Plugin     the plug-in;   Equations   Model.eqn.
#pragma once

#include <filesystem>

#include "platform/Dialogs.h"
#include "state/ProblemState.h"

// WorkDir / TaskName / "Model.eqn". Raises VexaError for a task name that is
// empty or leaves the working folder.
std::filesystem::path EquationsPath(const ProblemState& s);

// True when the run of s loads Model.eqn (the rule above).
bool UsesEquations(const ProblemState& s);

// True when this build reads equations files (built with GiNaC).
bool EquationsSupported();

// Reads Model.eqn into s.LoadedModel; parsing and the checks against the
// data files follow once they are read (Model::Prepare, before the run).
// On failure shows the message in an information box and returns false.
bool LoadEquations(ProblemState& s, Dialogs& dialogs);
