#include "platform/FileIo.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <random>
#include <system_error>

#include "platform/Error.h"
#include "platform/FileRetire.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

[[noreturn]] void Fail(const std::string& what, const std::string& name, int error) {
  throw VexaError(what + " " + name + ": " + std::strerror(error), name);
}

// Refuses what is not a regular file, or is larger than limit, by its status.
void RequireRegular(const std::filesystem::file_status& status, std::uintmax_t size,
                    const std::string& name, std::size_t limit) {
  using std::filesystem::file_type;
  switch (status.type()) {
    case file_type::regular:
      break;
    case file_type::directory:
      throw VexaError("Cannot read " + name + ": it is a folder, not a file", name);
    default:
      throw VexaError("Cannot read " + name +
                          ": it is not a regular file (a device, a pipe or a socket)",
                      name);
  }
  if (size > limit)
    throw VexaError("Cannot read " + name + ": the file has " + std::to_string(size) +
                        " bytes, more than the " + std::to_string(limit >> 20) +
                        " MiB a file of VEXA may have",
                    name);
}

std::string TooLarge(const std::string& name, std::size_t limit) {
  return "Cannot read " + name + ": the file grew beyond the " + std::to_string(limit >> 20) +
         " MiB a file of VEXA may have";
}

unsigned long ProcessId() {
#if defined(_WIN32)
  return static_cast<unsigned long>(_getpid());
#else
  return static_cast<unsigned long>(getpid());
#endif
}

// A new, empty file beside destination with a name no other process or
// earlier call uses; created exclusively, so that it is never someone else's.
std::FILE* CreateTemporary(const std::filesystem::path& destination, const std::string& name,
                           std::filesystem::path& temporary) {
  static thread_local std::mt19937_64 random{std::random_device{}() ^ (uint64_t(ProcessId()) << 32)};
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = destination;
    temporary += ".tmp-" + std::to_string(ProcessId()) + "-" + std::to_string(random() % 1000000000);
#if defined(_WIN32)
    const int fd = _wopen(temporary.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY,
                          _S_IREAD | _S_IWRITE);
#else
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
#endif
    if (fd >= 0) {
#if defined(_WIN32)
      std::FILE* f = _fdopen(fd, "wb");
#else
      std::FILE* f = fdopen(fd, "wb");
#endif
      if (!f) Fail("Cannot create file", name, errno);
      return f;
    }
    if (errno != EEXIST) Fail("Cannot create file", name, errno);
  }
  Fail("Cannot create file", name, EEXIST);
}

void RemoveQuietly(const std::filesystem::path& path) {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

void RenameOver(const std::filesystem::path& temporary, const std::filesystem::path& destination,
                const std::string& name) {
  // The old file keeps a hidden name until the rename is done, so that the
  // rename itself frees nothing (see FileRetire.h).
  std::string held = HoldForRetirement(destination);
  std::error_code ec;
  std::filesystem::rename(temporary, destination, ec);
  DeleteInBackground(std::move(held));
  if (ec) {
    RemoveQuietly(temporary);
    throw VexaError("Cannot replace file " + name + ": " + ec.message(), name);
  }
}

}  // namespace

std::string ReadFileBytes(const std::filesystem::path& path, const std::string& name,
                          std::size_t limit) {
  // The status first: opening a FIFO would wait for a writer, and opening a
  // device may have effects of its own.
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  if (ec || !std::filesystem::exists(status)) {
    if (!ec || ec == std::errc::no_such_file_or_directory) throw VexaError("File not found: " + name, name);
    throw VexaError("Cannot read " + name + ": " + ec.message(), name);
  }
  const std::uintmax_t size =
      std::filesystem::is_regular_file(status) ? std::filesystem::file_size(path, ec) : 0;
  RequireRegular(status, ec ? 0 : size, name, limit);

  std::string bytes;
#if defined(_WIN32)
  std::FILE* f = _wfopen(path.c_str(), L"rb");
  if (!f) Fail("Cannot read", name, errno);
  char buffer[65536];
  while (true) {
    const std::size_t got = std::fread(buffer, 1, sizeof buffer, f);
    bytes.append(buffer, got);
    if (bytes.size() > limit) {
      std::fclose(f);
      throw VexaError(TooLarge(name, limit), name);
    }
    if (got < sizeof buffer) break;
  }
  const bool failed = std::ferror(f) != 0;
  const int error = errno;
  std::fclose(f);
  if (failed) Fail("Read error in", name, error);
#else
  // The file may have been replaced since its status was taken: the status
  // of what was opened decides again.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    if (errno == ENOENT) throw VexaError("File not found: " + name, name);
    Fail("Cannot read", name, errno);
  }
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    const int error = errno;
    close(fd);
    Fail("Cannot read", name, error);
  }
  if (!S_ISREG(st.st_mode)) {
    close(fd);
    using std::filesystem::file_type;
    RequireRegular(std::filesystem::file_status(S_ISDIR(st.st_mode) ? file_type::directory : file_type::unknown),
                   0, name, limit);
  }
  char buffer[65536];
  while (true) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      close(fd);
      Fail("Read error in", name, error);
    }
    if (got == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
    if (bytes.size() > limit) {
      close(fd);
      throw VexaError(TooLarge(name, limit), name);
    }
  }
  close(fd);
#endif
  return bytes;
}

void WriteFileReplacing(const std::filesystem::path& destination, const std::string& bytes,
                        const std::string& name, Flush flush) {
  std::filesystem::path temporary;
  std::FILE* f = CreateTemporary(destination, name, temporary);
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  ok = std::fflush(f) == 0 && ok;
#if !defined(_WIN32)
  // On the disk before it takes the old file's place: a crash then leaves
  // the old file or the new one, never an empty one.
  if (flush == Flush::ToDisk) ok = fsync(fileno(f)) == 0 && ok;
#else
  (void)flush;
#endif
  const int error = errno;
  ok = std::fclose(f) == 0 && ok;
  if (!ok) {
    RemoveQuietly(temporary);
    Fail("Cannot write file", name, error ? error : EIO);
  }
  RenameOver(temporary, destination, name);
}

bool WriteFileUnlessSame(const std::filesystem::path& destination, const std::string& bytes,
                         const std::string& name, Flush flush) {
  std::error_code ec;
  const auto status = std::filesystem::symlink_status(destination, ec);
  if (!ec && std::filesystem::is_regular_file(status) &&
      std::filesystem::file_size(destination, ec) == bytes.size() && !ec) {
    try {
      if (ReadFileBytes(destination, name, bytes.size()) == bytes) return false;
    } catch (const VexaError&) {
      // unreadable: replaced below, which says what fails
    }
  }
  WriteFileReplacing(destination, bytes, name, flush);
  return true;
}

namespace {

// Writes all of bytes to the descriptor fd (a pipe or a device may take them
// in parts); false with errno set when a write fails or takes nothing.
bool WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
#if defined(_WIN32)
    const int chunk = static_cast<int>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
    const int got = _write(fd, bytes.data() + done, static_cast<unsigned>(chunk));
#else
    const ssize_t got = write(fd, bytes.data() + done, bytes.size() - done);
    if (got < 0 && errno == EINTR) continue;
#endif
    if (got < 0) return false;
    if (got == 0) {
      errno = EIO;
      return false;
    }
    done += static_cast<std::size_t>(got);
  }
  return true;
}

void WriteToStandardOutput(const std::string& bytes) {
  std::fflush(stdout);  // what the C streams hold goes first
#if defined(_WIN32)
  _setmode(1, _O_BINARY);
#endif
  if (!WriteAll(1, bytes)) Fail("Cannot write to", "standard output", errno);
}

#if !defined(_WIN32)
// Writes bytes into the existing file path, which is no regular file (a FIFO,
// a character device), as it is: opened, written, closed; nothing replaced.
void WriteInPlace(const std::filesystem::path& path, const std::string& bytes, const std::string& name) {
  const int fd = open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) Fail("Cannot open", name, errno);
  bool ok = WriteAll(fd, bytes);
  int error = ok ? 0 : errno;
  if (close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (!ok) Fail("Cannot write", name, error);
}
#endif

}  // namespace

std::string ReadFileTail(const std::filesystem::path& path, const std::string& name, std::size_t limit) {
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec || size <= limit) return ReadFileBytes(path, name, limit);
#if defined(_WIN32)
  std::FILE* f = _wfopen(path.c_str(), L"rb");
#else
  std::FILE* f = std::fopen(path.c_str(), "rb");
#endif
  if (!f) Fail("Cannot read", name, errno);
  std::string bytes(limit, '\0');
  const bool ok = std::fseek(f, -static_cast<long>(limit), SEEK_END) == 0 &&
                  std::fread(bytes.data(), 1, limit, f) == limit;
  const int error = errno;
  std::fclose(f);
  if (!ok) Fail("Read error in", name, error ? error : EIO);
  return bytes;
}

std::filesystem::path FinalLinkTarget(const std::filesystem::path& path, const std::string& name) {
  std::filesystem::path at = path;
  for (int hops = 0; hops <= 40; ++hops) {
    std::error_code ec;
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(at, ec))) return at;
    const std::filesystem::path target = std::filesystem::read_symlink(at, ec);
    if (ec) throw VexaError("Cannot follow the link " + name + ": " + ec.message(), name);
    at = target.is_absolute() ? target : at.parent_path() / target;
  }
  Fail("Cannot follow the link", name, ELOOP);
}

void WriteNamedOutput(const std::filesystem::path& destination, const std::string& bytes,
                      const std::string& name, Flush flush) {
  if (IsStandardOutput(destination)) {
    WriteToStandardOutput(bytes);
    return;
  }
#if !defined(_WIN32)
  // What the name leads to, links followed: a FIFO or a device is written
  // as it is (renaming a file over /dev/full would replace the device).
  struct stat st {};
  if (stat(destination.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
    WriteInPlace(destination, bytes, name);
    return;
  }
#endif
  WriteFileReplacing(FinalLinkTarget(destination, name), bytes, name, flush);
}

std::FILE* OpenForAppending(const std::filesystem::path& path, const std::string& name) {
#if defined(_WIN32)
  // "r+b": the file must exist (the caller writes at its end).
  std::FILE* f = _wfopen(path.c_str(), L"r+b");
  if (!f) Fail("Cannot open file", name, errno);
  if (std::fseek(f, 0, SEEK_END) != 0) {
    const int error = errno;
    std::fclose(f);
    Fail("Cannot open file", name, error);
  }
  return f;
#else
  const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) Fail("Cannot open file", name, errno);
  std::FILE* f = fdopen(fd, "ab");
  if (!f) {
    const int error = errno;
    close(fd);
    Fail("Cannot open file", name, error);
  }
  return f;
#endif
}

std::FILE* OpenForWriting(const std::filesystem::path& path, const std::string& name) {
  std::error_code ec;
  if (std::filesystem::is_symlink(std::filesystem::symlink_status(path, ec))) {
    // The link itself goes; the file it points to is never written.
    if (!std::filesystem::remove(path, ec) && ec) Fail("Cannot create file", name, ec.value());
  }
#if defined(_WIN32)
  std::FILE* f = _wfopen(path.c_str(), L"wb");
  if (!f) Fail("Cannot create file", name, errno);
  return f;
#else
  // An old file with contents is retired rather than truncated (FileRetire.h);
  // the new one gets its permissions.
  struct stat old {};
  const bool had = lstat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode);
  const bool retired = had && RetireFile(path);
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd >= 0 && retired) (void)fchmod(fd, old.st_mode & 07777);
  if (fd < 0) Fail("Cannot create file", name, errno);
  std::FILE* f = fdopen(fd, "wb");
  if (!f) {
    const int error = errno;
    close(fd);
    Fail("Cannot create file", name, error);
  }
  return f;
#endif
}

std::string ReadOpenFile(std::FILE* f, std::uint64_t length, const std::filesystem::path& path,
                         const std::string& name, std::size_t limit) {
#if defined(_WIN32)
  (void)f;
  (void)length;
  return ReadFileBytes(path, name, limit);
#else
  (void)path;
  if (length > limit) throw VexaError(TooLarge(name, limit), name);
  std::string bytes(static_cast<std::size_t>(length), '\0');
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t got = pread(fileno(f), bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) Fail("Read error in", name, errno);
    if (got == 0) break;  // cut short by someone else: what is there
    done += static_cast<std::size_t>(got);
  }
  bytes.resize(done);
  return bytes;
#endif
}

void IgnoreBrokenPipe() {
#if !defined(_WIN32)
  std::signal(SIGPIPE, SIG_IGN);
#endif
}
