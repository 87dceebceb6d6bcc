// vexa-batch: the command-line runner of VEXA tasks.
#include <iostream>
#include <string>
#include <vector>

#include "run/Batch.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return RunBatch(args, std::cout, std::cerr, nullptr);
}
