// Loading a shared library by explicit path, resolving its exported
// functions by name, and unloading it.
#pragma once

#include <filesystem>
#include <string>

class LibraryLoader {
 public:
  virtual ~LibraryLoader() = default;
  // Loads the library at path (never searched for on the library path);
  // nullptr on failure, with the system's reason in reason.
  virtual void* Load(const std::filesystem::path& path, std::string& reason) = 0;
  virtual void* Resolve(void* handle, const char* name) = 0;
  virtual void Unload(void* handle) = 0;
};

// dlopen / LoadLibrary.
class NativeLibraryLoader : public LibraryLoader {
 public:
  void* Load(const std::filesystem::path& path, std::string& reason) override;
  void* Resolve(void* handle, const char* name) override;
  void Unload(void* handle) override;
};

// A function the program itself exports (linked in and exported, e.g. with
// -rdynamic), or nullptr.
void* ResolveInProgram(const char* name);

// The platform's suffix of a loadable module: ".so", ".dll" or ".dylib".
const char* LibrarySuffix();
