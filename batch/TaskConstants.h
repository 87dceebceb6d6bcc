// vexa-batch --constants: the model constants a task names, as JSON on
// stdout, so that scripts (the Python package's overrides) take the names,
// slots and values from the program's own reading of the files:
//
//   {"beta": {"slot": "SPar", "index": 1, "value": 0.3}, ...}
//
// The names are the "constant NAME = SPar[i]" statements of TASK/Model.eqn
// (none for a task without one, or under --model=plugin), read by the
// equations reader against the task's data files; the values are SPar[i] of
// Model.dat. The data files are TASK's own (the working folder's with
// --keep-data); nothing of the working folder is written.
#pragma once

#include <ostream>

#include "batch/Batch.h"

// Prints the JSON line on out; returns the exit status (1 with the message
// on err when a file cannot be read or Model.eqn is refused).
int PrintTaskConstants(const BatchOptions& o, std::ostream& out, std::ostream& err);
