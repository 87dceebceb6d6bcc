// Which entry point of the model plug-in the worker is in: a library loader
// that hands out, for each of the eight entry points, a trampoline that
// notes the entry's name for the length of the call. The worker's fault
// handlers and its answer to Stop read the name, so that a crash, an exit()
// or a hang can be reported with the entry point it happened in.
//
// One plug-in per worker process: the real entry points and the current
// name are process-wide, as the fault handlers that read them are.
#pragma once

#include "platform/Library.h"

class TracingLoader : public LibraryLoader {
 public:
  explicit TracingLoader(LibraryLoader& inner) : inner_(inner) {}
  void* Load(const std::filesystem::path& path, std::string& reason) override {
    return inner_.Load(path, reason);
  }
  // A traced trampoline for an entry point of the model, else the symbol.
  void* Resolve(void* handle, const char* name) override;
  void Unload(void* handle) override { inner_.Unload(handle); }

 private:
  LibraryLoader& inner_;
};

// The entry point being called now ("Jacob", ...), or nullptr. Safe to call
// from a signal handler and from another thread.
const char* CurrentEntry();
