// The one read path and the replacing writer of the platform.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>
#include <functional>
#include <vector>

#if defined(_WIN32)
#include <process.h>
#define getpid _getpid
#else
#include <fcntl.h>
#include <poll.h>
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

#if !defined(_WIN32)
// What a FIFO's reader gets: the reader runs on a thread of its own while
// the writer writes, and gives up after 10 s without data (a writer that
// replaced the FIFO instead of writing into it).
struct FifoReader {
  explicit FifoReader(const fs::path& fifo)
      : fd(open(fifo.c_str(), O_RDONLY | O_NONBLOCK)), thread([this] { bytes = ReadFifo(); }) {}
  std::string ReadFifo() const {
    std::string got;
    char buf[4096];
    pollfd p{fd, POLLIN, 0};
    while (fd >= 0 && poll(&p, 1, 10000) > 0) {
      const ssize_t n = read(fd, buf, sizeof buf);
      if (n > 0) got.append(buf, static_cast<std::size_t>(n));
      if (n == 0 && (p.revents & POLLHUP)) break;  // the writer has closed it
    }
    if (fd >= 0) close(fd);
    return got;
  }
  int fd;
  std::string Take() {
    thread.join();
    return bytes;
  }
  std::string bytes;
  std::thread thread;
};

// An output the user names is written where the name leads: a regular file
// and the target of a link (even one that does not exist yet) are replaced
// in their own folder, the link staying a link; a FIFO is written as it is.
TEST(WriteNamedOutput, WritesWhereTheNameLeads) {
  TempDir dir, elsewhere;
  WriteBytes(dir / "plain.json", "old");
  WriteBytes(elsewhere / "target.json", "old");
  fs::create_symlink(elsewhere / "target.json", dir / "link.json");
  fs::create_symlink("hop.json", dir / "chain.json");  // relative, through a second link
  fs::create_symlink(elsewhere / "new.json", dir / "hop.json");
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);

  FifoReader reader(dir / "fifo");
  WriteNamedOutput(dir / "fifo", "through the pipe", "fifo");
  EXPECT_EQ(reader.Take(), "through the pipe");
  EXPECT_TRUE(fs::is_fifo(fs::symlink_status(dir / "fifo")));

  struct Case {
    const char* name;
    fs::path written;  // where the bytes end up
  } cases[] = {
      {"plain.json", dir / "plain.json"},
      {"link.json", elsewhere / "target.json"},
      {"chain.json", elsewhere / "new.json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteNamedOutput(dir / c.name, std::string("new ") + c.name, c.name);
    EXPECT_EQ(ReadBytes(c.written), std::string("new ") + c.name);
  }
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / "link.json")));
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / "chain.json")));
  WaitForRetiredFiles();
  std::size_t files = 0;  // no temporary file left beside the links
  for (const auto& e : fs::directory_iterator(dir.path())) files += fs::is_regular_file(e.symlink_status());
  EXPECT_EQ(files, 1u);  // plain.json

  fs::create_symlink("loop", dir / "loop");
  EXPECT_THROW(WriteNamedOutput(dir / "loop", "x", "loop"), VexaError);
}

// A device is written in place and its errors are errors with their reason:
// /dev/full is never replaced (the FIFO case above shows the in-place path
// before the device is touched); "-" is the standard output.
TEST(WriteNamedOutput, ADeviceIsWrittenInPlaceAndDashIsStandardOutput) {
  TempDir dir;
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  FifoReader reader(dir / "fifo");
  WriteNamedOutput(dir / "fifo", "x", "fifo");
  reader.Take();
  ASSERT_TRUE(fs::is_fifo(fs::symlink_status(dir / "fifo"))) << "not written in place: /dev/full left alone";

  struct stat before {};
  if (stat("/dev/full", &before) != 0 || !S_ISCHR(before.st_mode)) GTEST_SKIP() << "no /dev/full";
  try {
    WriteNamedOutput("/dev/full", "bytes", "/dev/full");
    ADD_FAILURE() << "no error";
  } catch (const VexaError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot write /dev/full: " + std::string(std::strerror(ENOSPC)));
  }
  struct stat after {};
  ASSERT_EQ(stat("/dev/full", &after), 0);
  EXPECT_TRUE(S_ISCHR(after.st_mode));
  EXPECT_EQ(after.st_rdev, before.st_rdev);

  // Standard output taken over by a file for the call.
  std::fflush(stdout);
  const int saved = dup(1);
  const int file = open((dir / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(file, 0);
  dup2(file, 1);
  close(file);
  WriteNamedOutput("-", std::string("to\0stdout", 9), "-");
  dup2(saved, 1);
  close(saved);
  EXPECT_EQ(ReadBytes(dir / "stdout"), std::string("to\0stdout", 9));
  EXPECT_FALSE(fs::exists("-"));
}
#endif

// An error's text shows the control characters a file or a plug-in put in
// it instead of ending at a NUL or breaking at a carriage return; line
// breaks of a message of several lines stay.
TEST(VexaError, ControlCharactersAreShownEscaped) {
  struct Case {
    std::string message, shown;
  } cases[] = {
      {std::string("token 'a\0b' in Comp.dat", 23), "token 'a\\0b' in Comp.dat"},
      {"cr\rand\x01 bell\x7f", "cr\\rand\\x01 bell\\x7F"},
      {"two\nlines\tand a tab", "two\nlines\tand a tab"},
      {"plain \xd0\xbb\xd0\xb0\xd0\xbc", "plain \xd0\xbb\xd0\xb0\xd0\xbc"},
  };
  for (const Case& c : cases) EXPECT_EQ(std::string(VexaError(c.message).what()), c.shown);
  EXPECT_EQ(Escaped("a\nb\tc"), "a\\nb\\tc");
}

}  // namespace
