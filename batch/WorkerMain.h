// The worker's program: what vexa-worker runs, and what a supervisor that
// starts its worker as a copy of its own process (see ChildProcess::Fork)
// runs in the copy.
#pragma once

#include <string>
#include <vector>

#include "batch/Batch.h"

// Runs the task of args (the options of vexa-batch with "--frames R,W") and
// ends the process with the run's exit status (std::exit); returns only on a
// usage error, with its exit status.
int WorkerMain(const std::vector<std::string>& args);

// The same in a copy of the supervisor's process (ChildProcess::Fork), from
// the options the supervisor read, as WorkerMain would read them from args
// (whose "--frames R,W" it takes): the copy is spared reading them again
// (and the first touches of the code and memory that takes). It ends
// without the exit handlers of the supervisor's objects.
int CopiedWorkerMain(BatchOptions o, const std::vector<std::string>& args);
