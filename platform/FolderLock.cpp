#include "platform/FolderLock.h"

#include <cerrno>
#include <cstring>

#include "platform/Error.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace {

std::string Busy(const std::filesystem::path& folder, const std::string& holder) {
  std::string text = "The working folder " + folder.string() + " is in use by another run of VEXA";
  if (!holder.empty()) text += " (process " + holder + ")";
  return text + "; wait until it ends, or use another working folder";
}

// The process id the holder wrote, or empty.
std::string Holder(const std::string& content) {
  std::string id;
  for (char c : content) {
    if (c < '0' || c > '9') break;
    id += c;
  }
  return id;
}

}  // namespace

#if defined(_WIN32)

struct FolderLock::Handle {
  HANDLE file = INVALID_HANDLE_VALUE;
};

FolderLock::FolderLock(const std::filesystem::path& folder) : handle_(std::make_unique<Handle>()) {
  const std::filesystem::path path = folder / FileName;
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE)
    throw VexaError("Cannot make the lock file " + path.string() + " (error " +
                    std::to_string(GetLastError()) + ")");
  // The lock covers a range beyond the process id, so that others can still
  // read the id.
  OVERLAPPED at{};
  at.Offset = 0x10000;
  if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
    char buffer[32] = {};
    DWORD got = 0;
    ReadFile(h, buffer, sizeof buffer - 1, &got, nullptr);
    CloseHandle(h);
    throw VexaError(Busy(folder, Holder(std::string(buffer, got))));
  }
  const std::string id = std::to_string(GetCurrentProcessId()) + "\r\n";
  DWORD written = 0;
  SetFilePointer(h, 0, nullptr, FILE_BEGIN);
  WriteFile(h, id.data(), static_cast<DWORD>(id.size()), &written, nullptr);
  SetEndOfFile(h);
  handle_->file = h;
}

FolderLock::~FolderLock() {
  if (handle_->file != INVALID_HANDLE_VALUE) CloseHandle(handle_->file);  // releases the lock
}

#else

struct FolderLock::Handle {
  int fd = -1;
};

FolderLock::FolderLock(const std::filesystem::path& folder) : handle_(std::make_unique<Handle>()) {
  const std::filesystem::path path = folder / FileName;
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0)
    throw VexaError("Cannot make the lock file " + path.string() + ": " + std::strerror(errno));
  // flock locks belong to the open file, so that two runs of one process
  // exclude each other too, and the system drops them with the last
  // descriptor of a process that ends.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    char buffer[32] = {};
    const ssize_t got = pread(fd, buffer, sizeof buffer - 1, 0);
    close(fd);
    if (error == EWOULDBLOCK)
      throw VexaError(Busy(folder, got > 0 ? Holder(std::string(buffer, static_cast<std::size_t>(got))) : ""));
    throw VexaError("Cannot lock the working folder " + folder.string() + ": " + std::strerror(error));
  }
  const std::string id = std::to_string(getpid()) + "\n";
  // Written over the old id and cut to its length: emptying the file first
  // would free its block, which some file systems give back to the disk
  // before the call returns. The id is only for messages; the lock holds
  // without it.
  if (pwrite(fd, id.data(), id.size(), 0) == static_cast<ssize_t>(id.size())) {
    // A cut that fails leaves digits of a longer old id behind, which only a
    // message would show ((void) does not quiet warn_unused_result in GCC).
    if (ftruncate(fd, static_cast<off_t>(id.size())) != 0) {
    }
  }
  handle_->fd = fd;
}

FolderLock::~FolderLock() {
  if (handle_->fd >= 0) close(handle_->fd);  // releases the lock
}

#endif
