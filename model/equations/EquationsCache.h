// The cache of compiled equations: the bytes of CompiledEquations
// (model/equations/CompiledEquations.h) of an equations file for a task,
// kept in the user's cache folder, so that a run of a file compiled before
// neither loads the equations module (GiNaC) nor compiles.
//
// The key of an entry is everything the compiled bytes depend on: the
// program's version and the GiNaC version it was built against, the
// compiler's file (path, size and modification time: a rebuilt module makes
// new entries), the task's dimensions and names, and the file's bytes. The
// file of an entry is named after the key's hash and holds the whole key,
// which must equal the one asked for. The file (integers little-endian):
//
//   "VEXATAPE", u32 version (kEquationsCacheVersion),
//   u64 key size, the key, u64 payload size, the payload,
//   u64 FNV-1a of all bytes before it.
//
// A file that is not exactly that (cut short, too long, damaged, of another
// version, of another key) is ignored, and so is a payload that
// ReadCompiledEquations refuses; the entry is then compiled and written
// again. An entry is written under a temporary name and renamed over the old
// one, so that runs at the same time each see a whole file. Where the folder
// cannot be made or written, the run goes on without the cache, silently.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "model/Model.h"

inline constexpr std::uint32_t kEquationsCacheVersion = 2;
// The entries kept in the folder; writing one more removes the oldest.
inline constexpr std::size_t kEquationsCacheEntries = 64;

// The folder of the cache: $XDG_CACHE_HOME/vexa, else $HOME/.cache/vexa;
// empty (no cache) without either, or when VEXA_NO_EQUATIONS_CACHE is set
// to anything but "" or "0".
std::filesystem::path EquationsCacheFolder();

// The key of text (an equations file's bytes) for task and the compiler of
// EquationsCompilerIdentity (model/equations/EquationsModule.h).
std::string EquationsCacheKey(std::string_view text, const ModelTask& task, const std::string& compiler);

// folder / "equations-<16 hex digits of the key's FNV-1a>.tape".
std::filesystem::path EquationsCacheFile(const std::filesystem::path& folder, std::string_view key);

// The file's bytes of an entry.
std::string EquationsCacheBytes(std::string_view key, std::string_view payload);
// The payload of bytes when they are a whole entry of this version for key;
// false otherwise.
bool ParseEquationsCache(std::string_view bytes, std::string_view key, std::string_view& payload);

// The payload of the entry in file for key; false when there is none that
// serves (missing, unreadable, or refused by ParseEquationsCache).
bool ReadEquationsCache(const std::filesystem::path& file, std::string_view key, std::string& payload);
// Writes the entry (its folder made first) and removes the oldest entries
// beyond kEquationsCacheEntries; false, with nothing raised, when it could not.
bool WriteEquationsCache(const std::filesystem::path& file, std::string_view key, std::string_view payload);
