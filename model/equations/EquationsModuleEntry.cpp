// The entry point of the module vexa-equations (model/equations/EquationsModule.h).
#include <string>

#include "model/equations/EquationsModel.h"
#include "model/equations/EquationsModule.h"

#if defined(_WIN32)
#define VEXA_EQUATIONS_EXPORT extern "C" __declspec(dllexport)
#else
#define VEXA_EQUATIONS_EXPORT extern "C" __attribute__((visibility("default")))
#endif

// C linkage keeps the name unmangled, so that a lookup by the string kEquationsFactory finds it.
VEXA_EQUATIONS_EXPORT Model* VexaCreateEquationsModel(int version, const char* path,
                                                      const char* text, std::size_t size) {
  if (version != kEquationsModuleVersion) return nullptr;
  try {
    // The path must end in a null byte and is read as UTF-8 whatever the system's code page; the
    // text is copied by its size and needs no terminator.
    return new EquationsModel(std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(path))), std::string(text, size));
  } catch (...) {
    return nullptr;  // no exception crosses the module's boundary
  }
}
