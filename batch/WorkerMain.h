// The worker's program: what vexa-worker runs, and what a supervisor that
// starts its worker as a copy of its own process (see ChildProcess::Fork)
// runs in the copy.
#pragma once

#include <string>
#include <vector>

// Runs the task of args (the options of vexa-batch with "--frames R,W") and
// ends the process with the run's exit status (std::exit; in a copy of the
// supervisor's process, copiedProcess, without the supervisor's exit
// handlers); returns only on a usage error, with its exit status.
int WorkerMain(const std::vector<std::string>& args, bool copiedProcess = false);

// WorkerMain in a copy of the supervisor's process (ChildProcess::Fork),
// which it leaves without the exit handlers of the supervisor's objects.
int CopiedWorkerMain(const std::vector<std::string>& args);
