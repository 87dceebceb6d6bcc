// Fuzz target: the code-page conversion. Every byte string survives the
// round trip 1251 -> UTF-8 -> 1251, and arbitrary bytes taken as UTF-8
// convert without a crash to as many or fewer bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/Cp1251.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::string utf8 = Cp1251ToUtf8(bytes);
  if (Utf8ToCp1251(utf8) != bytes) std::abort();
  if (Utf8Length(utf8) != bytes.size()) std::abort();
  if (Utf8ToCp1251(bytes).size() > bytes.size()) std::abort();
  if (Utf8Prefix(bytes, size / 2).size() > bytes.size()) std::abort();
  return 0;
}
