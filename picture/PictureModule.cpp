/*
 * Finds the loadable picture module, loads it on the first request and has its factory make a
 * renderer for each request.
 */
#include "picture/PictureModule.h"

#include "platform/Library.h"

std::filesystem::path PictureModulePath(const std::filesystem::path& programs) {
  const std::string name = std::string("vexa-picture") + LibrarySuffix();
  const std::filesystem::path& dir = programs;
  std::error_code ec;
  if (std::filesystem::exists(dir / name, ec)) return dir / name;
  // Returned without a check, so a module missing from both places shows up as a load failure
  // naming this path; programs /opt/bin gives /opt/lib/vexa.
  return dir.parent_path() / "lib" / "vexa" / name;
}

std::unique_ptr<PictureRenderer> LoadPictureRenderer(const std::filesystem::path& programs,
                                                     std::string& reason) {
  static NativeLibraryLoader loader;
  static void* handle = nullptr;  // Qt is never unloaded from a process
  static std::string loadError;
  // The first attempt decides for the process: a failure stays in loadError and is reported again
  // without a retry, whatever programs a later call passes.
  if (!handle && loadError.empty()) {
    const std::filesystem::path path = PictureModulePath(programs);
    handle = loader.Load(path, loadError);
    if (!handle) loadError = "the picture module " + path.string() + " cannot be loaded: " + loadError;
  }
  if (!handle) {
    reason = loadError;
    return nullptr;
  }
  auto factory = reinterpret_cast<VexaPictureFactoryFn>(loader.Resolve(handle, kPictureFactory));
  if (!factory) {
    reason = std::string("the picture module has no ") + kPictureFactory;
    return nullptr;
  }
  std::unique_ptr<PictureRenderer> renderer(factory(kPictureModuleVersion));
  if (!renderer) reason = "the picture module is of another version";
  return renderer;
}
