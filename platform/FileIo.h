// Whole-file reading and replacing, the one way every task file, result file
// and copy of VEXA goes through the file system.
//
//  - ReadFileBytes refuses before reading anything that is not a regular file
//    (a folder, a FIFO, a device such as /dev/zero) and a file larger than
//    MaxReadBytes; a read error is an error, never a short or an endless read.
//  - WriteFileReplacing writes a new file under a unique temporary name beside the
//    destination and renames it over the destination, so that a failure
//    half-way (a full disk) leaves the old file as it was and no truncated one.
//    With Flush::ToDisk the new file is on the disk before the rename (a crash
//    of the system then leaves the old file or the new one); Flush::None is
//    for copies whose source stays, such as the working folder's copies of a
//    task's data files.
//  - OpenForWriting creates or empties a file for writing; a symbolic link of
//    that name is replaced by a regular file, never followed.
//  - WriteNamedOutput writes an output whose name the user gave (--json,
//    --png, --svg, Save picture...): "-" is standard output; an existing
//    file that is no regular file (a FIFO, a device) is written in place,
//    never replaced; a symbolic link is followed and its target replaced in
//    the target's own folder; anything else is replaced as by
//    WriteFileReplacing.
//  - OpenForAppending opens an existing file to add to its end.
// Every failure raises VexaError naming the file and the system's reason.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

// The largest file any reader takes (64 MiB).
inline constexpr std::size_t MaxReadBytes = std::size_t(64) << 20;

// The bytes of path; name is how messages call the file.
std::string ReadFileBytes(const std::filesystem::path& path, const std::string& name,
                          std::size_t limit = MaxReadBytes);

enum class Flush { ToDisk, None };

// Replaces destination by bytes (see above).
void WriteFileReplacing(const std::filesystem::path& destination, const std::string& bytes,
                        const std::string& name, Flush flush = Flush::ToDisk);

// WriteFileReplacing, except that a destination that is a regular file (not
// a link) already holding exactly bytes is left as it is: nothing written,
// nothing flushed. Returns true when the file was written.
bool WriteFileUnlessSame(const std::filesystem::path& destination, const std::string& bytes,
                         const std::string& name, Flush flush);

// The last limit bytes of the regular file path (all of it when shorter);
// errors as ReadFileBytes.
std::string ReadFileTail(const std::filesystem::path& path, const std::string& name, std::size_t limit);

// The name by which the user asks for standard output instead of a file.
inline bool IsStandardOutput(const std::filesystem::path& path) { return path == "-"; }

// Writes bytes to the output the user named destination (see above); a write
// that fails or is cut short (a full device, a closed pipe) is an error.
void WriteNamedOutput(const std::filesystem::path& destination, const std::string& bytes,
                      const std::string& name, Flush flush = Flush::None);

// The file a chain of symbolic links starting at path ends in (path itself
// when it is no link); the target need not exist. Raises VexaError for a
// chain of more than 40 links.
std::filesystem::path FinalLinkTarget(const std::filesystem::path& path, const std::string& name);

// Opens the existing file path for binary writing at its end (a symbolic
// link of that name is refused, never followed).
std::FILE* OpenForAppending(const std::filesystem::path& path, const std::string& name);

// Creates or empties path for binary writing (see above); the file can be
// read back through the stream (ReadOpenFile).
std::FILE* OpenForWriting(const std::filesystem::path& path, const std::string& name);

// The first length bytes of a file open for writing (OpenForWriting), read
// back from the file through its descriptor, from the start, without moving
// the stream; where that cannot be done (Windows), ReadFileBytes(path).
// Errors as ReadFileBytes.
std::string ReadOpenFile(std::FILE* f, std::uint64_t length, const std::filesystem::path& path,
                         const std::string& name, std::size_t limit = MaxReadBytes);

// Writing to a pipe whose reader has gone (vexa-batch | head) becomes a
// write error of that stream instead of ending the process (SIGPIPE).
void IgnoreBrokenPipe();
