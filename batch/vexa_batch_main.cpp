// vexa-batch: the command-line runner of VEXA tasks. It links no Qt: the
// run goes on in the worker process vexa-worker, and the plot picture is
// drawn by the module vexa-picture, loaded only when a picture is saved.
#include <iostream>
#include <string>
#include <vector>

#include "batch/Batch.h"
#include "platform/Process.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  // The worker ends while the run's objects are destroyed and the output is
  // written; it is reaped last.
  ChildProcess ending;
  const int code = RunBatch(args, std::cout, std::cerr, {}, &ending);
  std::cout.flush();
  std::cerr.flush();
  ending.Wait();
  return code;
}
