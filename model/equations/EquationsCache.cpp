/*
 * Stores compiled equations on disk and hands them back only to a caller whose key matches in
 * full. The key text gathers the inputs of a compilation, its hash names the file, and the file
 * repeats the whole key before the payload. Reading checks size, magic, version, checksum and key
 * before it copies the payload out. Writing makes the folder, replaces the entry and then prunes
 * the oldest ones. Failures to read or write come back as false, so the caller can compile
 * instead.
 */
#include "model/equations/EquationsCache.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <vector>

#include "platform/Bytes.h"
#include "platform/Error.h"
#include "platform/FileIo.h"
#include "platform/Version.h"

namespace fs = std::filesystem;

#ifndef VEXA_GINAC_VERSION
#define VEXA_GINAC_VERSION "unknown"
#endif

namespace {

constexpr char kMagic[9] = "VEXATAPE";
// The header is the magic, the version and the key size, 20 bytes; the trailer is the checksum.
// The payload size sits between key and payload and is counted apart as 8.
constexpr std::size_t kHeader = 8 + 4 + 8, kTrailer = 8;
// The largest entry read: far beyond the tapes of the largest model the
// compiler's budget lets through.
constexpr std::size_t kMaxBytes = std::size_t(64) << 20;

bool IsEntry(const fs::path& p) {
  const std::string name = p.filename().string();
  return name.rfind("equations-", 0) == 0 && p.extension() == ".tape";
}

// Removes the oldest entries of folder beyond kEquationsCacheEntries.
void Prune(const fs::path& folder) {
  std::error_code ec;
  std::vector<std::pair<fs::file_time_type, fs::path>> entries;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (IsEntry(it->path())) entries.emplace_back(it->last_write_time(ec), it->path());
  if (entries.size() <= kEquationsCacheEntries) return;
  std::sort(entries.begin(), entries.end());
  // Sorted oldest first, with the path deciding equal times: of 66 entries, indices 0 and 1 go and
  // 64 stay. A failed removal does not stop the loop.
  for (std::size_t i = 0; i + kEquationsCacheEntries < entries.size(); ++i) fs::remove(entries[i].second, ec);
}

}  // namespace

fs::path EquationsCacheFolder() {
  const char* off = std::getenv("VEXA_NO_EQUATIONS_CACHE");
  if (off && *off && std::string_view(off) != "0") return {};
  if (const char* v = std::getenv("XDG_CACHE_HOME"); v && *v) return fs::path(v) / "vexa";
  if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home) / ".cache" / "vexa";
  return {};
}

// The key's text: one line per field, the names each on a line of its own
// after its length, the file's bytes last after theirs.
std::string EquationsCacheKey(std::string_view text, const ModelTask& task, const std::string& compiler) {
  std::string key = "vexa " VEXA_VERSION "\nginac " VEXA_GINAC_VERSION "\ncompiler " + compiler + "\n";
  key += "NDIM " + std::to_string(task.NDIM) + " NDop " + std::to_string(task.NDop) + " NPAR " +
         std::to_string(task.NPAR) + "\n";
  // The length in front keeps neighbouring names apart: "a", "bc" gives "1 a", "2 bc", while "ab",
  // "c" gives "2 ab", "1 c".
  auto name = [&](const std::string& n) { key += std::to_string(n.size()) + " " + n + "\n"; };
  for (const auto& n : task.oboz) name(n);
  for (const auto& n : task.obozd) name(n);
  name(task.ImyaQ);
  key += std::to_string(text.size()) + "\n";
  key.append(text.data(), text.size());
  return key;
}

fs::path EquationsCacheFile(const fs::path& folder, std::string_view key) {
  char name[40];
  // The name takes 31 characters and the terminator, within the 40. Keys with equal hashes share a
  // file and overwrite each other; the key stored inside tells them apart.
  std::snprintf(name, sizeof name, "equations-%016llx.tape", static_cast<unsigned long long>(Fnv1a64(key)));
  return folder / name;
}

std::string EquationsCacheBytes(std::string_view key, std::string_view payload) {
  std::string out(kMagic, 8);
  ByteWriter w(out);
  w.Put(kEquationsCacheVersion, 4);
  w.Put(key.size(), 8);
  out.append(key.data(), key.size());
  w.Put(payload.size(), 8);
  out.append(payload.data(), payload.size());
  // The hash is taken before Put appends it, so it covers everything but itself.
  w.Put(Fnv1a64(out), 8);
  return out;
}

bool ParseEquationsCache(std::string_view bytes, std::string_view key, std::string_view& payload) {
  if (bytes.size() < kHeader + 8 + kTrailer || bytes.substr(0, 8) != std::string_view(kMagic, 8)) return false;
  const std::string_view body = bytes.substr(0, bytes.size() - kTrailer);
  ByteReader r(bytes.substr(8));
  std::uint64_t version = 0, checksum = 0, keySize = 0, payloadSize = 0;
  r.Get(version, 4);
  if (version != kEquationsCacheVersion) return false;
  ByteReader(bytes.substr(body.size())).Get(checksum, 8);
  if (checksum != Fnv1a64(body)) return false;
  r.Get(keySize, 8);
  // The size test on entry leaves body at least 28 bytes, so these unsigned subtractions cannot
  // wrap.
  if (keySize != key.size() || keySize > body.size() - kHeader - 8) return false;
  if (body.substr(kHeader, key.size()) != key) return false;
  ByteReader(body.substr(kHeader + key.size())).Get(payloadSize, 8);
  // Must match exactly, so spare bytes are refused too: a key of 100 and a payload of 50 make a
  // body of 178, and 178 - 20 - 100 - 8 = 50.
  if (payloadSize != body.size() - kHeader - key.size() - 8) return false;
  payload = body.substr(kHeader + key.size() + 8);
  return true;
}

bool ReadEquationsCache(const fs::path& file, std::string_view key, std::string& payload) {
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return false;
  std::string bytes;
  try {
    bytes = ReadFileBytes(file, file.string(), kMaxBytes);
  } catch (const VexaError&) {
    return false;
  }
  std::string_view view;
  if (!ParseEquationsCache(bytes, key, view)) return false;
  // The view points into the local bytes, so the payload is copied before they go.
  payload.assign(view);
  return true;
}

bool WriteEquationsCache(const fs::path& file, std::string_view key, std::string_view payload) {
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  if (ec) return false;
  try {
    WriteFileReplacing(file, EquationsCacheBytes(key, payload), file.string(), Flush::None);
  } catch (const VexaError&) {
    return false;
  }
  Prune(file.parent_path());
  return true;
}
