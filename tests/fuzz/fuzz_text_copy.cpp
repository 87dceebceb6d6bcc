// Fuzz target: the text-copy rule of the task workspace. Besides never
// crashing, a copy of a copy must give the same bytes again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "shell/Workspace.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string source(reinterpret_cast<const char*>(data), size);
  const std::string once = CopyText(source);
  if (CopyText(once) != once) std::abort();
  if (once.size() < 2 || once.compare(once.size() - 2, 2, "\r\n") != 0) std::abort();
  return 0;
}
