// vexa-batch's options, answers and exit status.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#if defined(_WIN32)
#include <process.h>
#define getpid _getpid
#else
#include <unistd.h>
#endif

#include "platform/FolderLock.h"
#include "run/Batch.h"
#include "support/TestSupport.h"

namespace {

struct Batch {
  std::ostringstream out, err;
  int Run(std::vector<std::string> args) { return RunBatch(args, out, err, nullptr); }
};

TEST(Batch, UsageErrorsExitWithTwo) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"--start=maybe", "LUSS"},
      {"--add-steps", "ten", "LUSS"},
      {"--add-steps", "1.5", "LUSS"},
      {"--add-steps"},
      {"--frobnicate", "LUSS"},
      {"LUSS", "ZERNO_P"},
  };
  for (const auto& args : cases) {
    Batch b;
    EXPECT_EQ(b.Run(args), ExitUsage) << (args.empty() ? "(none)" : args[0]);
    EXPECT_NE(b.err.str().find("vexa-batch: "), std::string::npos);
    EXPECT_TRUE(b.out.str().empty());
  }
}

TEST(Batch, HelpDocumentsTheOptions) {
  Batch b;
  EXPECT_EQ(b.Run({"--help"}), ExitNormal);
  for (const char* word : {"--keep-data", "--start=", "--continue=", "--add-steps", "--png", "--png-each",
                           "--quiet", "--no-estimates", "-C DIR", "Exit status"})
    EXPECT_NE(b.out.str().find(word), std::string::npos) << word;
}

TEST(Batch, ErrorsExitWithOne) {
  TempDir dir;
  CopyExampleTask("LUSS", dir.path());
  const std::string work = dir.path().string();
  struct Case {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"-C", work, "../LUSS"}, "Invalid task name"},
      {{"-C", work, "NOSUCH"}, "File not found"},
      {{"-C", work + "/missing", "LUSS"}, "does not exist"},
  };
  for (const Case& c : cases) {
    Batch b;
    EXPECT_EQ(b.Run(c.args), ExitError) << c.args.back();
    EXPECT_NE(b.err.str().find(c.message), std::string::npos) << b.err.str();
  }
}

TEST(Batch, AnswersTheStartQuestionAndCopiesTheTaskData) {
  TempDir dir;
  CopyExampleTask("LUSS", dir.path());
  fs::remove(dir / "Methd.dat");
  Batch b;
  EXPECT_EQ(b.Run({"-C", dir.path().string(), "--start=no", "--no-png", "LUSS"}), ExitNormal)
      << b.err.str();
  EXPECT_TRUE(fs::exists(dir / "Methd.dat"));  // selected as the main window would
  EXPECT_NE(b.out.str().find("question: Start the program? -> No\n"), std::string::npos) << b.out.str();
  EXPECT_NE(b.out.str().find("ISTOP = 0"), std::string::npos);

  // --keep-data runs on the working files as they are.
  fs::remove(dir / "Methd.dat");
  Batch again;
  EXPECT_EQ(again.Run({"-C", dir.path().string(), "--keep-data", "--start=no", "LUSS"}), ExitError);
  EXPECT_NE(again.err.str().find("File not found: Methd.dat"), std::string::npos) << again.err.str();
}

// -C to a folder that cannot be looked at is a usage error.
TEST(Batch, AnUnusableWorkingFolderIsAUsageError) {
#if defined(_WIN32)
  GTEST_SKIP() << "symbolic links need a privilege on Windows";
#endif
  TempDir dir;
  fs::create_symlink(dir / "loop", dir / "loop");
  const std::string cases[] = {(dir / "loop").string(), dir.path().string() + "/" + std::string(5000, 'x')};
  for (const std::string& folder : cases) {
    Batch b;
    EXPECT_EQ(b.Run({"-C", folder, "LUSS"}), ExitUsage) << folder.substr(0, 80);
    EXPECT_EQ(b.err.str().rfind("vexa-batch: -C ", 0), 0u) << b.err.str().substr(0, 200);
  }
}

// A data file that is not a file (a folder, a device) is an error of the
// copy or of the reader, never an abort.
TEST(Batch, ADataFileThatIsNotAFileExitsWithOne) {
  TempDir dir;
  CopyExampleTask("LUSS", dir.path());
  fs::remove(dir / "LUSS" / "Comp.dat");
  fs::create_directories(dir / "LUSS" / "Comp.dat");
  Batch copy;
  EXPECT_EQ(copy.Run({"-C", dir.path().string(), "LUSS"}), ExitError);
  EXPECT_NE(copy.err.str().find("Comp.dat: it is a folder, not a file"), std::string::npos) << copy.err.str();

#if !defined(_WIN32)
  fs::remove(dir / "Stand.dat");
  fs::create_symlink("/dev/zero", dir / "Stand.dat");
  Batch read;
  EXPECT_EQ(read.Run({"-C", dir.path().string(), "--keep-data", "LUSS"}), ExitError);
  EXPECT_NE(read.err.str().find("Cannot read Stand.dat: it is not a regular file"), std::string::npos)
      << read.err.str();
#endif
}

// While a run holds the working folder, a second one is refused at once,
// before it copies anything, naming the folder and the holder.
TEST(Batch, ASecondRunInTheSameFolderIsRefused) {
  TempDir dir;
  CopyExampleTask("LUSS", dir.path());
  WriteBytes(dir / "Comp.dat", "edited\r\n");
  FolderLock held(dir.path());
  Batch b;
  EXPECT_EQ(b.Run({"-C", dir.path().string(), "LUSS"}), ExitError);
  EXPECT_NE(b.err.str().find("is in use by another run of VEXA (process " + std::to_string(getpid()) + ")"),
            std::string::npos)
      << b.err.str();
  EXPECT_EQ(ReadBytes(dir / "Comp.dat"), "edited\r\n");
  EXPECT_FALSE(fs::exists(dir / "Check.rsl"));
}

// A reader of the output that goes away (vexa-batch | true) stops the
// progress lines only: the run goes to its end and writes the same result
// files as a run whose output is read.
TEST(Batch, AClosedOutputDoesNotCutTheRun) {
#if defined(_WIN32)
  GTEST_SKIP() << "no SIGPIPE on Windows";
#endif
  TempDir read, closed;
  CopyExampleTask("LUSS", read.path());
  CopyExampleTask("LUSS", closed.path());
  const std::string batch = "\"" VEXA_BIN_DIR "/vexa-batch\" --no-png -C ";
  ASSERT_EQ(std::system((batch + "\"" + read.path().string() + "\" LUSS > /dev/null 2>&1").c_str()), 3 << 8);
  const std::string piped = "bash -c '" + batch + "\"" + closed.path().string() +
                            "\" LUSS 2>/dev/null | true; exit ${PIPESTATUS[0]}'";
  EXPECT_EQ(std::system(piped.c_str()), 3 << 8);  // stop code 7 of LUSS, not SIGPIPE
  for (const char* name : {"Check.rsl", "Step_.rsl", "Solv_.rsl", "Bif1_.rsl", "Bif2_.rsl", "Graf_.rsl",
                           "Cont_.rsl", "Sdop_.rsl", "Sold_.rsl", "Param.rsl"})
    EXPECT_EQ(ReadBytes(closed / name), ReadBytes(read / name)) << name;
  EXPECT_NE(ReadBytes(closed / "Check.rsl").find(" Infost:   ISTOP = 7"), std::string::npos);
}

}  // namespace

