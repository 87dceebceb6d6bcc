#include "picture/PictureModule.h"

#include "platform/Library.h"

std::filesystem::path PictureModulePath(const std::filesystem::path& programs) {
  const std::string name = std::string("vexa-picture") + LibrarySuffix();
  const std::filesystem::path& dir = programs;
  std::error_code ec;
  if (std::filesystem::exists(dir / name, ec)) return dir / name;
  return dir.parent_path() / "lib" / "vexa" / name;
}

namespace {

// The loaded module (once per process; Qt is never unloaded from a process)
// and its entry point name; nullptr with the reason when it cannot be had.
void* ResolveModuleEntry(const std::filesystem::path& programs, const char* entry,
                         std::string& reason) {
  static NativeLibraryLoader loader;
  static void* handle = nullptr;
  static std::string loadError;
  if (!handle && loadError.empty()) {
    const std::filesystem::path path = PictureModulePath(programs);
    handle = loader.Load(path, loadError);
    if (!handle) loadError = "the picture module " + path.string() + " cannot be loaded: " + loadError;
  }
  if (!handle) {
    reason = loadError;
    return nullptr;
  }
  void* fn = loader.Resolve(handle, entry);
  if (!fn) reason = std::string("the picture module has no ") + entry;
  return fn;
}

}  // namespace

std::unique_ptr<PictureRenderer> LoadPictureRenderer(const std::filesystem::path& programs,
                                                     std::string& reason) {
  auto factory =
      reinterpret_cast<VexaPictureFactoryFn>(ResolveModuleEntry(programs, kPictureFactory, reason));
  if (!factory) return nullptr;
  std::unique_ptr<PictureRenderer> renderer(factory(kPictureModuleVersion));
  if (!renderer) reason = "the picture module is of another version";
  return renderer;
}

bool WriteGlyphCacheWithModule(const std::filesystem::path& programs,
                               const std::filesystem::path& file, std::string& reason) {
  auto writer =
      reinterpret_cast<VexaGlyphCacheWriterFn>(ResolveModuleEntry(programs, kGlyphCacheWriter, reason));
  if (!writer) return false;
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  char error[512] = "";
  if (writer(kPictureModuleVersion, file.string().c_str(), error, sizeof error) == 0) return true;
  reason = error;
  return false;
}
