/*
 * Turns a glyph cache into bytes and back, looks glyphs up in it, and decides whether a stored
 * cache still fits this machine. Loading goes from ReadFileBytes through ParseGlyphCache, which
 * checks the bytes, to a comparison of the stored fingerprint with FontFingerprint, computed from
 * the file lists that the cache itself carries. SerializeGlyphCache and ParseGlyphCache have to
 * change together, field by field, with kGlyphCacheVersion raised. A change to the text that
 * FontFingerprint hashes makes the caches already stored fail the comparison.
 */
#include "picture/GlyphCache.h"

#include <algorithm>
#include <cstdlib>
#include <system_error>
#include <utility>

#include "picture/PictureModule.h"
#include "platform/Bytes.h"
#include "platform/Error.h"
#include "platform/FileIo.h"

namespace fs = std::filesystem;

namespace {

constexpr char kMagic[9] = "VEXAGLYF";
// Upper bounds for what is read from a file; the counts are held to them before they size a
// vector.
constexpr uint32_t kMaxLibraries = 4096, kMaxFonts = 256, kMaxName = 4096;
constexpr std::size_t kMaxFingerprintEntries = 20000;  // directory entries looked at


bool ParseFont(ByteReader& r, CachedFont& f) {
  uint64_t ascent;
  uint32_t glyphs;
  if (!r.GetText(f.name, 2, kMaxName) || !r.Get(f.bold, 1, 1) || !r.Get(f.cellHeight, 2, 0xffff) || f.cellHeight < 1 ||
      !r.Get(f.cellWidth, 2, 0xffff) || f.cellWidth < 1 || !r.Get(ascent, 2) || !r.Get(glyphs, 4, 0x10000))
    return false;
  // The two bytes are a signed number: 0xfffe becomes -2.
  f.ascent = static_cast<int16_t>(ascent);
  // Each glyph takes at least 4 bytes: a count beyond what is left is damage.
  if (glyphs > r.Left() / 4) return false;
  f.units.resize(glyphs);
  f.masks.resize(glyphs);
  for (uint32_t g = 0; g < glyphs; ++g) {
    std::size_t pixels;
    // Units must strictly increase, duplicates refused, because FindGlyph searches them by
    // halving. A pixel takes 4 bytes, so a count of 10 needs 40 bytes left.
    if (!r.Get(f.units[g], 2, 0xffff) || (g > 0 && f.units[g] <= f.units[g - 1]) ||
        !r.Get(pixels, 2, 0xffff) || pixels > r.Left() / 4)
      return false;
    auto& mask = f.masks[g];
    mask.resize(pixels);
    for (GlyphPixel& p : mask) {
      uint64_t dx = 0, dy = 0;  // there are 4 bytes (checked above)
      r.Get(dx, 2);
      r.Get(dy, 2);
      p.dx = static_cast<int16_t>(dx);
      p.dy = static_cast<int16_t>(dy);
    }
  }
  return true;
}

// The fingerprint's text of one file: its name (as the caller calls it, so
// that a moved home folder without fonts of its own changes nothing), size
// and time, or "-" when it is not there.
void AddFile(std::string& out, const fs::path& path, const std::string& name) {
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  // After a failed size the time is not asked for, since a successful second call would clear ec
  // and hide the failure.
  const auto time = ec ? fs::file_time_type{} : fs::last_write_time(path, ec);
  out += name;
  if (ec) {
    out += " -\n";
    return;
  }
  out += ' ' + std::to_string(size) + ' ' + std::to_string(time.time_since_epoch().count()) + '\n';
}

// The entries of a folder, sorted, each with its size and time (a link as
// what it links to), named name/entry; with recurse, the folders below too
// (their times only: a file added or removed changes its folder's time).
// budget bounds the entries looked at.
void AddFolder(std::string& out, const fs::path& dir, const std::string& name, bool recurse,
               std::size_t& budget) {
  std::error_code ec;
  std::vector<fs::directory_entry> entries;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (budget == 0) {
      out += "(more)\n";
      break;
    }
    --budget;
    entries.push_back(*it);
  }
  // The system lists a folder in no fixed order; unsorted, the same files could hash differently.
  std::sort(entries.begin(), entries.end());
  // ec still holds the loop's outcome here, so a folder that is missing or unreadable differs from
  // an empty one.
  out += name + (ec ? " -\n" : " {\n");
  for (const fs::directory_entry& e : entries) {
    const std::string entry = name + '/' + e.path().filename().string();
    if (!recurse) {
      AddFile(out, e.path(), entry);
    } else if (e.is_directory(ec)) {
      // Plain files are passed over in this mode. An entry costs one of budget at whatever depth
      // it lies, so the walk stays bounded even if links lead back up.
      out += entry + ' ' + std::to_string(fs::last_write_time(e.path(), ec).time_since_epoch().count()) + '\n';
      AddFolder(out, e.path(), entry, true, budget);
    }
  }
  out += "}\n";
}

// The text keeps unset apart from empty: " unset" against "=".
std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string("=") + v : std::string(" unset");
}

// $name, else $HOME/fallback (a path that is not there without either).
fs::path XdgDir(const char* name, const char* fallback) {
  if (const char* v = std::getenv(name); v && *v) return v;
  if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home) / fallback;
  // UserGlyphCachePath compares with this very path to tell that no folder is known, so the two
  // must stay alike.
  return "/nonexistent";
}

}  // namespace

// Exact match of name, weight and height, by a plain scan. The pointer goes into fonts and holds
// until that vector is changed.
const GlyphFontMetrics* GlyphCache::FindFont(const std::string& name, bool bold, int cellHeight) const {
  for (const CachedFont& f : fonts)
    if (f.name == name && f.bold == bold && f.cellHeight == cellHeight) return &f;
  return nullptr;
}

// Binary search over units, whose index is shared with masks. nullptr means the font lacks the
// glyph; an empty mask is a glyph that has no pixels.
const std::vector<GlyphPixel>* GlyphCache::FindGlyph(const GlyphFontMetrics& font, char16_t unit) const {
  const auto& f = static_cast<const CachedFont&>(font);  // FindFont gives only CachedFonts
  const auto it = std::lower_bound(f.units.begin(), f.units.end(), unit);
  if (it == f.units.end() || *it != unit) return nullptr;
  return &f.masks[it - f.units.begin()];
}

std::string SerializeGlyphCache(const GlyphCache& cache) {
  std::string out(kMagic, 8);
  ByteWriter w(out);
  w.Put(kGlyphCacheVersion, 4);
  w.Put(cache.fingerprint, 8);
  for (const auto* files : {&cache.libraries, &cache.fontFiles}) {
    w.Put(files->size(), 4);
    for (const std::string& file : *files) w.PutText(file, 2);
  }
  w.Put(cache.fonts.size(), 4);
  for (const CachedFont& f : cache.fonts) {
    w.PutText(f.name, 2);
    w.Put(f.bold, 1);
    w.Put(static_cast<uint64_t>(f.cellHeight), 2);
    w.Put(static_cast<uint64_t>(f.cellWidth), 2);
    // Cast through uint16_t so that a negative ascent keeps its two low bytes: -2 is written as
    // 0xfffe.
    w.Put(static_cast<uint16_t>(f.ascent), 2);
    w.Put(f.units.size(), 4);
    for (std::size_t g = 0; g < f.units.size(); ++g) {
      w.Put(f.units[g], 2);
      w.Put(f.masks[g].size(), 2);
      for (const GlyphPixel& p : f.masks[g]) {
        w.Put(static_cast<uint16_t>(p.dx), 2);
        w.Put(static_cast<uint16_t>(p.dy), 2);
      }
    }
  }
  // The hash is taken before Put appends it, so it covers all bytes up to here and not itself.
  w.Put(Fnv1a64(out), 8);
  return out;
}

// Checks run from the outside in: size and magic, checksum, version, then the fields. On false,
// cache may hold part of the data and must not be used.
bool ParseGlyphCache(std::string_view bytes, GlyphCache& cache, std::string& reason) {
  cache = GlyphCache{};
  // Preset for the plain returns below; the other cases replace it and success clears it.
  reason = "the glyph cache is damaged";
  // Magic, version, fingerprint and checksum alone make 28 bytes, so a shorter input cannot be a
  // cache.
  if (bytes.size() < 8 + 4 + 8 + 8 || bytes.substr(0, 8) != std::string_view(kMagic, 8)) {
    reason = "the file is not a glyph cache";
    return false;
  }
  ByteReader sum(bytes.substr(bytes.size() - 8));
  uint64_t checksum, version;
  sum.Get(checksum, 8);
  const std::string_view body = bytes.substr(0, bytes.size() - 8);
  if (Fnv1a64(body) != checksum) return false;
  ByteReader r(body.substr(8));
  if (!r.Get(version, 4)) return false;
  if (version != kGlyphCacheVersion) {
    reason = "the glyph cache is of another version";
    return false;
  }
  uint32_t files, fonts;
  if (!r.Get(cache.fingerprint, 8)) return false;
  for (auto* list : {&cache.libraries, &cache.fontFiles}) {
    if (!r.Get(files, 4, kMaxLibraries)) return false;
    list->resize(files);
    for (std::string& file : *list)
      if (!r.GetText(file, 2, kMaxName)) return false;
  }
  if (!r.Get(fonts, 4, kMaxFonts)) return false;
  cache.fonts.resize(fonts);
  for (CachedFont& f : cache.fonts)
    if (!ParseFont(r, f)) return false;
  if (r.Left() != 0) return false;
  reason.clear();
  return true;
}

uint64_t FontFingerprint(const std::vector<std::string>& libraries,
                         const std::vector<std::string>& fontFiles) {
  std::string text = "QT_QPA_PLATFORM";
  text += std::getenv("QT_QPA_PLATFORM") ? Env("QT_QPA_PLATFORM") : "=offscreen";
  for (const char* name : {"FONTCONFIG_FILE", "FONTCONFIG_PATH", "FONTCONFIG_SYSROOT", "QT_QPA_FONTDIR",
                           "QT_FONT_DPI", "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS",
                           "QT_ENABLE_HIGHDPI_SCALING", "QT_USE_PHYSICAL_DPI",
                           "QT_SCALE_FACTOR_ROUNDING_POLICY", "QT_PLUGIN_PATH",
                           "QT_QPA_PLATFORM_PLUGIN_PATH", "QT_QPA_PLATFORMTHEME", "QT_QPA_GENERIC_PLUGINS",
                           "QT_HARFBUZZ", "QT_NO_FT_CACHE", "LD_LIBRARY_PATH", "LD_PRELOAD"})
    text += std::string("\n") + name + Env(name);
  text += '\n';
  for (const std::string& lib : libraries) AddFile(text, lib, lib);
  text += "fonts\n";
  for (const std::string& font : fontFiles) AddFile(text, font, font);

  // One budget for all the folder walks, spent in the order of the calls: large configuration
  // folders leave less for the font folders.
  std::size_t budget = kMaxFingerprintEntries;
  const char* configPath = std::getenv("FONTCONFIG_PATH");
  const fs::path config = configPath && *configPath ? fs::path(configPath) : fs::path("/etc/fonts");
  const char* configFile = std::getenv("FONTCONFIG_FILE");
  AddFile(text, configFile && *configFile ? fs::path(configFile) : config / "fonts.conf", "fonts.conf");
  AddFile(text, config / "local.conf", "local.conf");
  AddFolder(text, config / "conf.d", "conf.d", false, budget);
  const fs::path userConfig = XdgDir("XDG_CONFIG_HOME", ".config") / "fontconfig";
  const fs::path userFonts = XdgDir("XDG_DATA_HOME", ".local/share") / "fonts";
  const char* homeEnv = std::getenv("HOME");
  const fs::path home = homeEnv && *homeEnv ? fs::path(homeEnv) : fs::path("/nonexistent");
  AddFile(text, userConfig / "fonts.conf", "user fonts.conf");
  AddFolder(text, userConfig / "conf.d", "user conf.d", false, budget);
  AddFile(text, home / ".fonts.conf", "~/.fonts.conf");
  AddFolder(text, home / ".fonts.conf.d", "~/.fonts.conf.d", false, budget);
  AddFolder(text, home / ".fontconfig", "~/.fontconfig", false, budget);
  const std::pair<fs::path, std::string> fontDirs[] = {{"/usr/share/fonts", "fonts"},
                                                       {"/usr/local/share/fonts", "local fonts"},
                                                       {userFonts, "user fonts"},
                                                       {home / ".fonts", "~/.fonts"}};
  for (const auto& [dir, name] : fontDirs) {
    std::error_code ec;
    // AddFolder writes the times of the folders below but not of dir itself, so a font put
    // directly into dir shows up here. A missing dir gives a fixed time value.
    text += name + ' ' + std::to_string(fs::last_write_time(dir, ec).time_since_epoch().count()) + '\n';
    AddFolder(text, dir, name, true, budget);
  }
  return Fnv1a64(text);
}

namespace {

// The fingerprint of a cache's libraries and font files, computed once for
// the lists last asked about (the user's cache and the installed one mostly
// name the same files).
class FingerprintOnce {
 public:
  uint64_t Of(const GlyphCache& cache) {
    // known_ is needed for the first call: a cache with two empty lists would otherwise match the
    // initial members and get 0.
    if (!known_ || cache.libraries != libraries_ || cache.fontFiles != fontFiles_) {
      libraries_ = cache.libraries;
      fontFiles_ = cache.fontFiles;
      value_ = FontFingerprint(libraries_, fontFiles_);
      known_ = true;
    }
    return value_;
  }

 private:
  bool known_ = false;
  std::vector<std::string> libraries_, fontFiles_;
  uint64_t value_ = 0;
};

// Parsing has to come before the fingerprint, since the cache names the files to look at. The
// folder walk is thus last, and an unreadable or damaged file does not cost one.
bool LoadWithFingerprint(const fs::path& file, GlyphCache& cache, std::string& reason,
                         FingerprintOnce& fingerprint) {
  std::string bytes;
  try {
    bytes = ReadFileBytes(file, file.string(), kGlyphCacheMaxBytes);
  } catch (const VexaError& e) {
    reason = e.what();
    return false;
  }
  if (!ParseGlyphCache(bytes, cache, reason)) return false;
  if (fingerprint.Of(cache) != cache.fingerprint) {
    cache = GlyphCache{};
    reason = "the fonts or Qt changed since the glyph cache was made";
    return false;
  }
  return true;
}

}  // namespace

bool LoadGlyphCache(const fs::path& file, GlyphCache& cache, std::string& reason) {
  FingerprintOnce fingerprint;
  return LoadWithFingerprint(file, cache, reason, fingerprint);
}

fs::path GlyphCachePath(const fs::path& programs) {
  return PictureModulePath(programs).parent_path() / "vexa-glyphs.bin";
}

fs::path UserGlyphCachePath() {
  const fs::path dir = XdgDir("XDG_CACHE_HOME", ".cache");
  return dir == "/nonexistent" ? fs::path() : dir / "vexa" / "vexa-glyphs.bin";
}

// Both tries share one FingerprintOnce, which saves a second folder walk when their lists agree.
// The reason of a failed first try is overwritten or cleared by the second.
bool LoadUsableGlyphCache(const fs::path& programs, GlyphCache& cache, std::string& reason) {
  FingerprintOnce fingerprint;
  const fs::path user = UserGlyphCachePath();
  std::error_code ec;
  if (!user.empty() && fs::is_regular_file(user, ec) &&
      LoadWithFingerprint(user, cache, reason, fingerprint))
    return true;
  return LoadWithFingerprint(GlyphCachePath(programs), cache, reason, fingerprint);
}
