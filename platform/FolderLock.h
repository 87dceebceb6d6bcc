// One run per working folder: an advisory lock on the lock file "vexa.lock"
// of the folder, held for the whole run. The operating system releases it
// when the holder ends in any way (a crash too), so a lock is never stale.
// The holder writes its process id into the file, so that a refused run can
// say who holds the folder.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

class FolderLock {
 public:
  // Takes the lock on folder, at once or not at all. Raises VexaError naming
  // the folder and, when known, the process that holds it, or the reason the
  // lock file cannot be made.
  explicit FolderLock(const std::filesystem::path& folder);
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  // The lock file's name in the folder.
  static constexpr const char* FileName = "vexa.lock";

 private:
  struct Handle;
  std::unique_ptr<Handle> handle_;
};
