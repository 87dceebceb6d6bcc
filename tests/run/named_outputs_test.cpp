// The outputs a user names on vexa-batch's command line (--json, --png,
// --svg, --png-each): "-" is standard output, a link is followed, a FIFO or
// a device is written as it is, and a failure says why and ends non-zero.
// The task's own name: "--" lets one start with '-', a control character in
// it is refused.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <thread>
#include <vector>

#if !defined(_WIN32)
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "platform/FileRetire.h"
#include "batch/Batch.h"
#include "support/TestSupport.h"

namespace {

const std::string kWorker = BinProgram("vexa-worker").string();

// LUSS in a fresh working folder, run by vexa-batch with its worker.
struct NamedRun {
  TempDir dir;
  std::ostringstream out, err;
  NamedRun() { CopyExampleTask("LUSS", dir.path()); }
  int Run(std::vector<std::string> options, const std::string& task = "LUSS") {
    options.insert(options.begin(), {"-C", dir.path().string(), "--quiet"});
    options.push_back(task);
    return RunBatch(options, out, err, kWorker);
  }
};

bool HasPictures() { return fs::exists(VEXA_BIN_DIR "/vexa-picture.so"); }

#if !defined(_WIN32)
// The shell command line of vexa-batch on LUSS in dir with options.
std::string BatchLine(const fs::path& dir, const std::string& options) {
  return "\"" VEXA_BIN_DIR "/vexa-batch\" -C \"" + dir.string() + "\" --quiet " + options + " LUSS";
}

// "-" gives standard output to that output alone: the run's own lines go to
// the error output, and no file named "-" is made.
TEST(NamedOutputs, DashIsStandardOutputForThatOutputAlone) {
  struct Case {
    const char* options;
    std::string starts;  // what standard output starts with
    std::string ends;
    bool needsPictures;
  } cases[] = {
      {"--no-png --json -", "{\"format\":\"vexa-run\"", "}\n", false},
      {"--png -", "\x89PNG\r\n\x1a\n", std::string("IEND\xae\x42\x60\x82", 8), true},
      {"--no-png --svg -", "<?xml", "</svg>\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    if (c.needsPictures && !HasPictures()) continue;
    TempDir dir;
    CopyExampleTask("LUSS", dir.path());
    const fs::path out = dir / "out.bin", err = dir / "err.txt";
    ASSERT_EQ(RunShell(BatchLine(dir.path(), c.options) + " > \"" + out.string() + "\" 2> \"" + err.string() + "\""),
              0)
        << ReadBytes(err);
    const std::string bytes = ReadBytes(out);
    EXPECT_EQ(bytes.rfind(c.starts, 0), 0u) << bytes.substr(0, 80);
    ASSERT_GE(bytes.size(), c.ends.size());
    EXPECT_EQ(bytes.compare(bytes.size() - c.ends.size(), c.ends.size(), c.ends), 0);
    EXPECT_NE(ReadBytes(err).find("question: Start the program? -> Yes"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir / "-"));
  }
}

// A link is followed (the target replaced in its own folder, the link kept),
// for every output; a FIFO is written into, not replaced.
TEST(NamedOutputs, ALinkIsFollowedAndAFifoWrittenInto) {
  struct Case {
    const char* option;
    const char* starts;
    bool needsPictures;
  } cases[] = {
      {"--json", "{\"format\"", false},
      {"--png", "\x89PNG", true},
      {"--svg", "<?xml", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    if (c.needsPictures && !HasPictures()) continue;
    NamedRun run;
    TempDir elsewhere;
    fs::create_symlink(elsewhere / "target", run.dir / "link");
    std::vector<std::string> options = {c.option, "link"};
    if (std::string(c.option) != "--png") options.insert(options.begin(), "--no-png");
    EXPECT_EQ(run.Run(options), ExitNormal) << run.err.str();
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(run.dir / "link")));
    EXPECT_EQ(ReadBytes(elsewhere / "target").rfind(c.starts, 0), 0u);
  }

  NamedRun run;
  const fs::path fifo = run.dir / "record.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  std::string got;
  std::thread reader([&] {
    char buf[65536];
    pollfd p{fd, POLLIN, 0};
    while (poll(&p, 1, 30000) > 0) {
      const ssize_t n = read(fd, buf, sizeof buf);
      if (n > 0) got.append(buf, static_cast<std::size_t>(n));
      if (n == 0 && (p.revents & POLLHUP)) break;
    }
    close(fd);
  });
  EXPECT_EQ(run.Run({"--no-png", "--json", fifo.string()}), ExitNormal) << run.err.str();
  reader.join();
  EXPECT_TRUE(fs::is_fifo(fs::symlink_status(fifo)));
  EXPECT_EQ(got.rfind("{\"format\":\"vexa-run\"", 0), 0u) << got.substr(0, 80);
}

// An output that cannot be written says which and why, and the run exits 1;
// /dev/full stays the device (only touched once the FIFO above showed that
// such a name is written in place).
TEST(NamedOutputs, AnOutputThatCannotBeWrittenSaysWhyAndExitsWithOne) {
  struct stat device {};
  const bool full = stat("/dev/full", &device) == 0 && S_ISCHR(device.st_mode);
  NamedRun missing;
  const std::string file = (missing.dir / "no" / "run.json").string();
  EXPECT_EQ(missing.Run({"--no-png", "--json", file}), ExitError);
  EXPECT_NE(missing.err.str().find(file + ": No such file or directory"), std::string::npos) << missing.err.str();
  if (!full) GTEST_SKIP() << "no /dev/full";
  NamedRun run;
  EXPECT_EQ(run.Run({"--no-png", "--json", "/dev/full"}), ExitError);
  EXPECT_NE(run.err.str().find("Cannot write /dev/full: No space left on device"), std::string::npos)
      << run.err.str();
  struct stat after {};
  ASSERT_EQ(stat("/dev/full", &after), 0);
  EXPECT_TRUE(S_ISCHR(after.st_mode));
  EXPECT_EQ(after.st_rdev, device.st_rdev);
}
#endif

// --png-each needs a folder: a file is refused before the run, a folder that
// cannot be made is said once and ends the run's status with 1.
TEST(NamedOutputs, PicturesPerPointNeedAFolder) {
  {
    NamedRun run;
    EXPECT_EQ(run.Run({"--no-png", "--png-each", "Comp.dat"}), ExitUsage);
    EXPECT_NE(run.err.str().find("--png-each takes a folder; "), std::string::npos) << run.err.str();
    EXPECT_FALSE(fs::exists(run.dir / "Check.rsl"));
  }
  if (!HasPictures()) GTEST_SKIP() << "built without the picture module";
  NamedRun run;
  EXPECT_EQ(run.Run({"--no-png", "--png-each", "Comp.dat/frames"}), ExitError);
  const std::string err = run.err.str();
  const auto first = err.find("no further pictures per point are saved");
  EXPECT_NE(first, std::string::npos) << err;
  EXPECT_EQ(err.find("no further pictures", first + 1), std::string::npos) << err;
  EXPECT_NE(ReadBytes(run.dir / "Check.rsl").find(" Infost:   ISTOP = 7"), std::string::npos);
}

// "--" ends the options, in the worker program and in a copy of the process
// alike; a task name with a control character is refused, shown escaped.
TEST(NamedOutputs, TaskNamesAfterTheOptionsEndAndWithControlCharacters) {
  std::vector<std::string> workers = {kWorker};
#if !defined(_WIN32)
  workers.push_back("");
#endif
  for (const std::string& worker : workers) {
    SCOPED_TRACE(worker.empty() ? "copy of the process" : "vexa-worker");
    if (worker.empty()) WaitForRetiredFiles();  // a copy is made of a process of one thread only
    NamedRun run;
    fs::rename(run.dir / "LUSS", run.dir / "-dash");
    std::vector<std::string> args = {"-C", run.dir.path().string(), "--quiet", "--no-png", "--", "-dash"};
    EXPECT_EQ(RunBatch(args, run.out, run.err, worker), ExitNormal) << run.err.str();
    EXPECT_EQ(ReadBytes(run.dir / "Step_.rsl").rfind(" --- -dash --- \r\n", 0), 0u);
  }
  NamedRun run;
  EXPECT_EQ(run.Run({"--no-png"}, "LU\nSS"), ExitUsage);
  EXPECT_NE(run.err.str().find("the task name 'LU\\nSS' holds a control character"), std::string::npos)
      << run.err.str();
}

}  // namespace
