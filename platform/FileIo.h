// Whole-file reading and replacing, the one way every task file, result file
// and copy of VEXA goes through the file system.
//
//  - ReadFileBytes refuses before reading anything that is not a regular file
//    (a folder, a FIFO, a device such as /dev/zero) and a file larger than
//    MaxReadBytes; a read error is an error, never a short or an endless read.
//  - WriteFileReplacing writes a new file under a unique temporary name beside the
//    destination and renames it over the destination, so that a failure
//    half-way (a full disk) leaves the old file as it was and no truncated one.
//  - OpenForWriting creates or empties a file for writing; a symbolic link of
//    that name is replaced by a regular file, never followed.
// Every failure raises VexaError naming the file and the system's reason.
#pragma once

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <string>

// The largest file any reader takes (64 MiB).
inline constexpr std::size_t MaxReadBytes = std::size_t(64) << 20;

// The bytes of path; name is how messages call the file.
std::string ReadFileBytes(const std::filesystem::path& path, const std::string& name,
                          std::size_t limit = MaxReadBytes);

// Replaces destination by bytes (see above).
void WriteFileReplacing(const std::filesystem::path& destination, const std::string& bytes,
                        const std::string& name);

// Creates or empties path for binary writing (see above).
std::FILE* OpenForWriting(const std::filesystem::path& path, const std::string& name);

// Writing to a pipe whose reader has gone (vexa-batch | head) becomes a
// write error of that stream instead of ending the process (SIGPIPE).
void IgnoreBrokenPipe();
