// The one read path and the replacing writer of the platform.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#if defined(_WIN32)
#include <process.h>
#define getpid _getpid
#else
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "platform/Error.h"
#include "platform/FileIo.h"
#include "platform/FileRetire.h"
#include "platform/FolderLock.h"
#include "platform/TextFile.h"
#include "support/TestSupport.h"

namespace {

std::string ErrorOf(const fs::path& file) {
  try {
    ReadFileBytes(file, "Comp.dat");
  } catch (const VexaError& e) {
    EXPECT_EQ(e.file, "Comp.dat");
    return e.what();
  }
  return "(no error)";
}

// Folders, pipes, devices and oversized files are refused before they are
// read (a pipe would block, /dev/zero would never end), each with its reason.
TEST(ReadFileBytes, RefusesWhatIsNotARegularFileOfBoundedSize) {
  TempDir dir;
  fs::create_directories(dir / "folder");
  WriteBytes(dir / "big", "x");
  fs::resize_file(dir / "big", MaxReadBytes + 1);  // sparse where the file system can
  struct Case {
    const char* file;
    const char* message;
  };
  std::vector<Case> cases = {
      {"folder", "Cannot read Comp.dat: it is a folder, not a file"},
      {"big", "Cannot read Comp.dat: the file has 67108865 bytes, more than the 64 MiB"},
      {"missing", "File not found: Comp.dat"},
  };
#if !defined(_WIN32)
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", dir / "zero");
  cases.push_back({"fifo", "Cannot read Comp.dat: it is not a regular file (a device, a pipe or a socket)"});
  cases.push_back({"zero", "Cannot read Comp.dat: it is not a regular file (a device, a pipe or a socket)"});
#endif
  for (const Case& c : cases) EXPECT_EQ(ErrorOf(dir / c.file).rfind(c.message, 0), 0u) << ErrorOf(dir / c.file);

  WriteBytes(dir / "ok", std::string("a\0b", 3));
  EXPECT_EQ(ReadFileBytes(dir / "ok", "ok"), std::string("a\0b", 3));
}

// A result file name that is a symbolic link is replaced by a regular file;
// the file it pointed to is never written.
TEST(TextWriter, ReplacesASymbolicLinkInsteadOfFollowingIt) {
#if defined(_WIN32)
  GTEST_SKIP() << "symbolic links need a privilege on Windows";
#endif
  TempDir dir;
  WriteBytes(dir / "victim", "precious");
  fs::create_symlink(dir / "victim", dir / "Check.rsl");
  TextWriter f;
  f.Open(dir / "Check.rsl", "Check.rsl");
  f.WriteLine("new");
  f.Close();
  EXPECT_EQ(ReadBytes(dir / "victim"), "precious");
  EXPECT_FALSE(fs::is_symlink(dir / "Check.rsl"));
  EXPECT_EQ(ReadBytes(dir / "Check.rsl"), "new\r\n");
}

// A replacement that fails (a full disk) leaves the old file whole and no
// temporary file behind.
TEST(WriteFileReplacing, AFailureKeepsTheOldFile) {
  TempDir dir;
  WriteBytes(dir / "plot.png", "old picture");
  fs::create_directories(dir / "folder" / "inside");
  EXPECT_THROW(WriteFileReplacing(dir / "folder", "bytes", "folder"), VexaError);
  EXPECT_TRUE(fs::is_directory(dir / "folder" / "inside"));
  WriteFileReplacing(dir / "plot.png", "new picture", "plot.png");
  EXPECT_EQ(ReadBytes(dir / "plot.png"), "new picture");
  WaitForRetiredFiles();  // the old picture's hidden name goes in the background
  int files = 0;
  for (const auto& e : fs::directory_iterator(dir.path())) files += e.is_regular_file();
  EXPECT_EQ(files, 1);
}

#if !defined(_WIN32)
// Emptying a result file or replacing a file moves the old one out of the
// way instead of freeing its blocks in the call; what a reader of the name
// sees is as before: the new contents only, the file's permissions kept, a
// second hard link of the old file still emptied in place, and nothing left
// in the folder once the old files are deleted.
TEST(FileRetire, OldContentsGoInTheBackgroundAndTheNameShowsOnlyTheNew) {
  TempDir dir;
  WriteBytes(dir / "Step_.rsl", std::string(100000, 'o'));
  chmod((dir / "Step_.rsl").c_str(), 0640);
  WriteBytes(dir / "Bif1_.rsl", "old record");
  fs::create_hard_link(dir / "Bif1_.rsl", dir / "second-name");
  WriteBytes(dir / "plot.png", "old picture");
  WriteBytes(dir / "empty.rsl", "");

  // A reader that has the old file open keeps reading the old contents.
  std::FILE* reader = std::fopen((dir / "Step_.rsl").c_str(), "rb");
  ASSERT_NE(reader, nullptr);
  for (const char* name : {"Step_.rsl", "Bif1_.rsl", "empty.rsl"}) {
    TextWriter f;
    f.Open(dir / name, name);
    f.WriteLine("new");
    f.Close();
    EXPECT_EQ(ReadBytes(dir / name), "new\r\n") << name;
  }
  WriteFileReplacing(dir / "plot.png", "new picture", "plot.png");
  EXPECT_EQ(ReadBytes(dir / "plot.png"), "new picture");
  char first = 0;
  EXPECT_EQ(std::fread(&first, 1, 1, reader), 1u);
  EXPECT_EQ(first, 'o');
  std::fclose(reader);

  struct stat st {};
  ASSERT_EQ(stat((dir / "Step_.rsl").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(ReadBytes(dir / "second-name"), "new\r\n");  // one file, emptied in place

  WaitForRetiredFiles();
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Bif1_.rsl", "Step_.rsl", "empty.rsl", "plot.png",
                                             "second-name"}));
}
#endif

// Only a regular file already holding the bytes is left alone; a link is
// replaced by a file (its target untouched), other contents are replaced.
TEST(WriteFileUnlessSame, WritesUnlessTheFileHoldsTheBytes) {
  TempDir dir;
  WriteBytes(dir / "target", "same");
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> before;
    bool written;
  } cases[] = {
      {"missing", [](const fs::path&) {}, true},
      {"same bytes", [](const fs::path& f) { WriteBytes(f, "same"); }, false},
      {"other bytes of that size", [](const fs::path& f) { WriteBytes(f, "SAME"); }, true},
      {"longer", [](const fs::path& f) { WriteBytes(f, "same!"); }, true},
#if !defined(_WIN32)  // symbolic links need a privilege on Windows
      {"link to the same bytes", [&](const fs::path& f) { fs::create_symlink(dir / "target", f); }, true},
#endif
  };
  int k = 0;
  for (const Case& c : cases) {
    const fs::path file = dir / ("file" + std::to_string(++k));
    c.before(file);
    EXPECT_EQ(WriteFileUnlessSame(file, "same", "file", Flush::None), c.written) << c.what;
    EXPECT_FALSE(fs::is_symlink(file)) << c.what;
    EXPECT_EQ(ReadBytes(file), "same") << c.what;
  }
  EXPECT_EQ(ReadBytes(dir / "target"), "same");
}

// One holder at a time, also within one process; the refusal names the
// folder and the holder's process id; the lock goes with its holder.
TEST(FolderLock, ASecondHolderIsRefusedAtOnce) {
  TempDir dir;
  {
    FolderLock first(dir.path());
    try {
      FolderLock second(dir.path());
      ADD_FAILURE() << "taken twice";
    } catch (const VexaError& e) {
      const std::string text = e.what();
      EXPECT_NE(text.find("The working folder " + dir.path().string() + " is in use by another run"),
                std::string::npos)
          << text;
      EXPECT_NE(text.find("(process " + std::to_string(getpid()) + ")"), std::string::npos) << text;
    }
  }
  EXPECT_NO_THROW(FolderLock again(dir.path()));

#if !defined(_WIN32)
  // A holder that dies without a word leaves no stale lock.
  const pid_t child = fork();
  if (child == 0) {
    new FolderLock(dir.path());  // never released by the child itself
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_NO_THROW(FolderLock after(dir.path()));
#endif
}

}  // namespace
