// vexa-worker: the process a run goes on in. Started by its supervisor
// (vexa-batch, or the plot window of vexa) with the options of vexa-batch
// and "--frames R,W", it loads the plug-in, runs the task with the run code
// of vexa-batch --in-process, and sends its dialogs, drawing, text output
// and progress as frames (worker/Frames.h). It is not meant to be started
// by hand.
#include <string>
#include <vector>

#include "batch/WorkerMain.h"

int main(int argc, char** argv) { return WorkerMain(std::vector<std::string>(argv + 1, argv + argc)); }
