// Fuzz target: the glyph cache reader. Any bytes are read without a crash or
// an allocation beyond their size, and bytes it takes are exactly the bytes
// their cache is written as.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "picture/GlyphCache.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  GlyphCache cache;
  std::string why;
  if (ParseGlyphCache(bytes, cache, why) && SerializeGlyphCache(cache) != bytes) std::abort();
  return 0;
}
