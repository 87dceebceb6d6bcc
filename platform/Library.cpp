/*
 * Opens, queries and closes shared libraries through the Windows loader or the dlopen family. Load
 * gives the handle that Resolve and Unload take, and leaves reason untouched on success.
 * ResolveInProgram takes no handle.
 */
#include "platform/Library.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

const char* LibrarySuffix() {
#if defined(_WIN32)
  return ".dll";
#elif defined(__APPLE__)
  return ".dylib";
#else
  return ".so";
#endif
}

void* NativeLibraryLoader::Load(const std::filesystem::path& path, std::string& reason) {
  // An absolute path, so that the system never searches its library path.
  const std::filesystem::path full = std::filesystem::absolute(path);
#if defined(_WIN32)
  HMODULE h = LoadLibraryExW(full.wstring().c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!h) reason = "error " + std::to_string(GetLastError());
  return reinterpret_cast<void*>(h);
#else
  // RTLD_NOW makes an unresolved function fail here, with a reason, not at its first call;
  // RTLD_LOCAL keeps the library's symbols out of the lookup in ResolveInProgram.
  void* h = dlopen(full.string().c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!h) {
    // dlerror clears its message when read, so the result of one call is kept.
    const char* e = dlerror();
    reason = e ? e : "unknown error";
  }
  return h;
#endif
}

void* NativeLibraryLoader::Resolve(void* handle, const char* name) {
#if defined(_WIN32)
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
#else
  return dlsym(handle, name);
#endif
}

void NativeLibraryLoader::Unload(void* handle) {
  if (!handle) return;
#if defined(_WIN32)
  FreeLibrary(static_cast<HMODULE>(handle));
#else
  dlclose(handle);
#endif
}

void* ResolveInProgram(const char* name) {
#if defined(_WIN32)
  return reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(nullptr), name));
#else
  return dlsym(RTLD_DEFAULT, name);
#endif
}
