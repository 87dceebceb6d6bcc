/*
 * Finds and loads the picture module and wraps its table of C functions in a PictureRenderer.
 * ModuleApi is the gate: LoadPictureRenderer and WriteGlyphCacheWithModule both get the table from
 * it, and its outcome, good or bad, is kept in statics for the rest of the process. File names
 * cross the boundary as UTF-8 bytes with a length, and failure texts come back through the
 * callback of a PictureModuleReason.
 */
#include "picture/PictureModule.h"

#include "platform/Library.h"

std::filesystem::path PictureModulePath(const std::filesystem::path& programs) {
  const std::string name = std::string("vexa-picture") + LibrarySuffix();
  const std::filesystem::path& dir = programs;
  std::error_code ec;
  if (std::filesystem::exists(dir / name, ec)) return dir / name;
  // For programs /opt/vexa/bin the folder is /opt/vexa/lib/vexa. With a trailing slash in
  // programs, parent_path would drop just the slash.
  return dir.parent_path() / "lib" / "vexa" / name;
}

std::string PictureModuleFileText(const std::filesystem::path& file) {
  const std::u8string text = file.u8string();
  return std::string(text.begin(), text.end());
}

std::filesystem::path PathFromPictureModuleText(const char* text, std::size_t len) {
  // Built from char8_t so that path reads the bytes as UTF-8 and not in the system's narrow
  // encoding; text needs no closing zero.
  return std::filesystem::path(std::u8string(text, text + len));
}

void SetPictureModuleError(const VexaPictureError* error, std::string_view text) {
  if (error && error->set) error->set(error->context, text.data(), text.size());
}

namespace {

// The module's table (once per process; Qt is never unloaded from a
// process); nullptr with the reason when it cannot be had.
const VexaPictureApi* ModuleApi(const std::filesystem::path& programs, std::string& reason) {
  static NativeLibraryLoader loader;
  static const VexaPictureApi* api = nullptr;
  static std::string loadError;
  // A first failure is final: with loadError filled no later call tries again, and programs counts
  // in the first call alone.
  if (!api && loadError.empty()) {
    const std::filesystem::path path = PictureModulePath(programs);
    void* handle = loader.Load(path, loadError);
    if (!handle) {
      loadError = "the picture module " + path.string() + " cannot be loaded: " + loadError;
    } else if (auto entry = reinterpret_cast<VexaPictureModuleFn>(loader.Resolve(handle, VEXA_PICTURE_MODULE_ENTRY));
               !entry) {
      loadError = std::string("the picture module has no ") + VEXA_PICTURE_MODULE_ENTRY;
    } else if (api = entry(VEXA_PICTURE_ABI); !api || api->version != VEXA_PICTURE_ABI) {
      // Cleared so that later calls take the table as missing; a table of another version must not
      // be called through.
      api = nullptr;
      loadError = "the picture module is of another version";
    }
  }
  if (!api) reason = loadError;
  return api;
}

// A picture of the module, through its table.
class ModulePictureRenderer : public PictureRenderer {
 public:
  ModulePictureRenderer(const VexaPictureApi& api, VexaPicture* picture) : api_(api), picture_(picture) {}
  ModulePictureRenderer(const ModulePictureRenderer&) = delete;
  ModulePictureRenderer& operator=(const ModulePictureRenderer&) = delete;
  // The renderer owns picture_ and destroys it once, which is why copying is deleted.
  ~ModulePictureRenderer() override { api_.destroy(picture_); }

  void Draw(std::string_view ops) override { api_.draw(picture_, ops.data(), ops.size()); }
  bool SavePng(const std::filesystem::path& file, std::string& error) override {
    return Save(api_.save_png, file, error);
  }
  bool SaveSvg(const std::filesystem::path& file, std::string& error) override {
    return Save(api_.save_svg, file, error);
  }

 private:
  using SaveFn = int (*)(VexaPicture*, const char*, std::size_t, const VexaPictureError*);
  bool Save(SaveFn save, const std::filesystem::path& file, std::string& error) {
    const std::string name = PictureModuleFileText(file);
    PictureModuleReason reason;
    if (save(picture_, name.data(), name.size(), &reason.sink) == 0) return true;
    error = reason.text;
    return false;
  }

  // Refers to the table the module handed out, so the module has to stay loaded as long as a
  // renderer lives; the static loader in ModuleApi serves that.
  const VexaPictureApi& api_;
  VexaPicture* picture_;
};

}  // namespace

std::unique_ptr<PictureRenderer> LoadPictureRenderer(const std::filesystem::path& programs,
                                                     std::string& reason) {
  const VexaPictureApi* api = ModuleApi(programs, reason);
  if (!api) return nullptr;
  PictureModuleReason why;
  VexaPicture* picture = api->create(&why.sink);
  if (!picture) {
    reason = "the picture module cannot draw: " + why.text;
    return nullptr;
  }
  return std::make_unique<ModulePictureRenderer>(*api, picture);
}

bool WriteGlyphCacheWithModule(const std::filesystem::path& programs,
                               const std::filesystem::path& file, std::string& reason) {
  const VexaPictureApi* api = ModuleApi(programs, reason);
  if (!api) return false;
  std::error_code ec;
  // A failure here is not reported on its own but left for the write below to run into.
  std::filesystem::create_directories(file.parent_path(), ec);
  const std::string name = PictureModuleFileText(file);
  PictureModuleReason why;
  if (api->write_glyph_cache(name.data(), name.size(), &why.sink) == 0) return true;
  reason = why.text;
  return false;
}
