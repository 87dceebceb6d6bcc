// vexa-batch's options, answers and exit status.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#if defined(_WIN32)
#include <process.h>
#define getpid _getpid
#else
#include <unistd.h>
#endif

#include "platform/FolderLock.h"
#include "batch/Batch.h"
#include "support/TaskRun.h"
#include "support/TestSupport.h"

namespace {

struct Batch {
  std::ostringstream out, err;
  int Run(std::vector<std::string> args) { return RunBatch(args, out, err, BinProgram("vexa-worker")); }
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
      {"--timeout", "0", "LUSS"},
      {"--timeout", "soon", "LUSS"},
      {"--frames", "3,4", "LUSS"},
      {"--answers-in-worker", "LUSS"},
      {"--png", "-", "--json", "-", "LUSS"},  // standard output for one output only
      {"--png-each", "-", "LUSS"},
      {"--at", "2,x", "LUSS"},
      {"--at", "", "LUSS"},
      {"--switch", "Branch_.rsl:0", "LUSS"},
      {"--start-from", ":2", "LUSS"},
      {"--reverse", "LUSS"},  // without a start to reverse
      {"--switch", "Branch_.rsl", "--start-from", "Cont_.rsl", "LUSS"},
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
                           "--quiet", "--no-estimates", "-C DIR", "--timeout", "--in-process", "--svg", "Exit status",
                           "--switch FILE[:K]", "--start-from FILE[:K]", "--reverse", "--at V1,V2"})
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

// -C to a folder that is missing, is a file or cannot be looked at is a
// usage error.
TEST(Batch, AnUnusableWorkingFolderIsAUsageError) {
  TempDir dir;
  WriteBytes(dir / "file", "");
  std::vector<std::string> cases = {(dir / "missing").string(), (dir / "file").string(),
                                    dir.path().string() + "/" + std::string(5000, 'x')};
#if !defined(_WIN32)  // symbolic links need a privilege on Windows
  fs::create_symlink(dir / "loop", dir / "loop");
  cases.push_back((dir / "loop").string());
#endif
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
  ASSERT_EQ(std::system((batch + "\"" + read.path().string() + "\" LUSS > /dev/null 2>&1").c_str()), 0);
  const std::string piped = "bash -c '" + batch + "\"" + closed.path().string() +
                            "\" LUSS 2>/dev/null | true; exit ${PIPESTATUS[0]}'";
  EXPECT_EQ(std::system(piped.c_str()), 0);  // stop code 7 of LUSS, not SIGPIPE
  for (const char* name : {"Check.rsl", "Step_.rsl", "Solv_.rsl", "Bif1_.rsl", "Bif2_.rsl", "Graf_.rsl",
                           "Cont_.rsl", "Sdop_.rsl", "Sold_.rsl", "Param.rsl"})
    EXPECT_EQ(ReadBytes(closed / name), ReadBytes(read / name)) << name;
  EXPECT_NE(ReadBytes(closed / "Check.rsl").find(" Infost:   ISTOP = 7"), std::string::npos);
}

#if VEXA_WITH_EQUATIONS
// The programs link no GiNaC: an equations task runs through the module they
// load, in the worker process and in vexa-batch's own (--in-process), with
// the result files of the task's plug-in.
TEST(Batch, AnEquationsTaskRunsThroughTheLoadedModule) {
  const std::string batch = "\"" VEXA_BIN_DIR "/vexa-batch\" --quiet --no-png -C ";
  TempDir plugin, worker, inProcess;
  const std::pair<TempDir*, const char*> runs[] = {{&plugin, "--model=plugin"},
                                                   {&worker, "--model=equations"},
                                                   {&inProcess, "--model=equations --in-process"}};
  for (const auto& [dir, options] : runs) {
    CopyExampleTask("LUSS", dir->path());
    const std::string command = batch + "\"" + dir->path().string() + "\" " + options + " LUSS";
    ASSERT_EQ(std::system((command + " > /dev/null 2>&1").c_str()), 0) << options;
  }
  for (const char* name : {"Check.rsl", "Step_.rsl", "Solv_.rsl", "Bif1_.rsl", "Graf_.rsl",
                           "Cont_.rsl", "Sdop_.rsl", "Param.rsl"}) {
    EXPECT_EQ(ReadBytes(worker / name), ReadBytes(plugin / name)) << name;
    EXPECT_EQ(ReadBytes(inProcess / name), ReadBytes(plugin / name)) << name;
  }
}
#endif

// A LUSS working folder whose task files are edited before the run.
struct LussFolder {
  TempDir dir;
  LussFolder() { CopyExampleTask("LUSS", dir.path()); }
  void Edit(const std::string& from, const std::string& to) {
    const fs::path file = dir / "LUSS" / "Methd.dat";
    std::string text = ReadBytes(file);
    const auto at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
    WriteBytes(file, text);
  }
};

// 0 for the ways a branch normally ends (the step budget, the region's edge,
// the user's No), 3 when the run could not go on.
TEST(Batch, ExitStatusFollowsTheStopCode) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> edits;
    const char* option;
    const char* istop;
    int status;
  } cases[] = {
      {"the region's edge", {}, "--continue=yes", "ISTOP = 7 ", ExitNormal},
      {"No at the crossing", {}, "--continue=no", "ISTOP = 8\n", ExitNormal},
      {"the step budget", {{"200       MSTEP", "3         MSTEP"}}, "--continue=yes", "ISTOP = 0\n", ExitNormal},
      {"no start beyond the turning point",
       {{"0.0       QMOD", "5.0       QMOD"}, {"4.0       Qmax", "10.0      Qmax"}},
       "--continue=yes", "ISTOP = 2 ", ExitStopCode},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LussFolder f;
    for (const auto& [from, to] : c.edits) f.Edit(from, to);
    Batch b;
    EXPECT_EQ(b.Run({"-C", f.dir.path().string(), "--quiet", "--no-png", c.option, "LUSS"}), c.status)
        << b.out.str() << b.err.str();
    EXPECT_NE(b.out.str().find(c.istop), std::string::npos) << b.out.str();
    // The reason of a 3 is on stderr too, where a script looks for failures.
    const bool told = b.err.str().find("vexa-batch: the run of LUSS ended with " + std::string(c.istop)) !=
                      std::string::npos;
    EXPECT_EQ(told, c.status == ExitStopCode) << b.err.str();
  }
}

// Each progress line shows the continuation unknown its Step_.rsl record
// shows (the last record of that ISTEP: a restart writes the point twice);
// the summary gives the events with 12 significant digits, which round to
// the six of Bif1_.rsl and Solv_.rsl.
TEST(Batch, ProgressAndSummaryTellWhatTheFilesHold) {
  LussFolder f;
  Batch b;
  ASSERT_EQ(b.Run({"-C", f.dir.path().string(), "--no-png", "LUSS"}), ExitNormal) << b.err.str();
  const std::string out = b.out.str();

  std::map<int, std::string> recorded;  // ISTEP -> "(I9,J9)" of its last record
  {
    std::istringstream in(Utf8FromCp1251File(f.dir / "Step_.rsl"));
    std::string line;
    int istep = -1;
    while (std::getline(in, line)) {
      if (line.rfind("ISTEP = ", 0) == 0) istep = std::stoi(line.substr(8));
      const auto open = line.rfind("    (");
      if (line.rfind("Решение при ", 0) == 0 && open != std::string::npos)
        recorded[istep] = line.substr(open + 4, line.find(')', open) - open - 3);
    }
  }
  std::istringstream in(out);
  std::string line;
  int lines = 0, nodeUnknowns = 0;
  static const std::regex progress(R"(^step (\d+): lam =[ -]\d\.\d{5}E[+-]\d\d  (\(\d+,\d+\)) )");
  while (std::getline(in, line)) {
    std::smatch m;
    if (!std::regex_search(line, m, progress)) continue;
    ++lines;
    EXPECT_EQ(m[2].str(), recorded[std::stoi(m[1].str())]) << line;
    if (m[2].str() != "(12,0)") ++nodeUnknowns;
  }
  EXPECT_GT(lines, 20);
  EXPECT_GT(nodeUnknowns, 0) << "the branch should pass the turning point along a node value";

  const auto bif1 = Utf8FromCp1251File(f.dir / "Bif1_.rsl");
  const auto title = bif1.find("Решение при lam = ");
  ASSERT_NE(title, std::string::npos);
  const double six = std::strtod(bif1.c_str() + title + std::string("Решение при lam = ").size(), nullptr);
  std::smatch m;
  static const std::regex turning(R"(turning point at lam =( \d\.\d{11}E[+-]\d\d)\n)");
  ASSERT_TRUE(std::regex_search(out, m, turning)) << out;
  const double twelve = std::strtod(m[1].str().c_str(), nullptr);
  EXPECT_NEAR(twelve, six, 5e-6 * six);
  EXPECT_NE(twelve, six);
}

// Through the worker as a user runs it: the branch points of a run, then the
// other branch of the first one, from the same Branch_.rsl (read before the
// run writes it anew).
TEST(Batch, SwitchesToTheOtherBranchOfABranchPointOfTheRunBefore) {
  SKIP_WITHOUT_EQUATIONS();
  TempDir dir;
  CopyExampleTask("ELASTICA", dir.path());
  const std::string folder = dir.path().string();
  Batch first;
  ASSERT_EQ(first.Run({"-C", folder, "--no-png", "--quiet", "--no-estimates", "ELASTICA"}), ExitNormal)
      << first.err.str();
  EXPECT_NE(first.out.str().find("branch point at lam = 9.8696"), std::string::npos) << first.out.str();
  Batch second;
  ASSERT_EQ(second.Run({"-C", folder, "--no-png", "--quiet", "--no-estimates", "--switch",
                        "Branch_.rsl:1", "ELASTICA"}),
            ExitNormal)
      << second.err.str();
  EXPECT_EQ(second.out.str().find("branch point at"), std::string::npos) << second.out.str();
  // The buckled column: th(0) of the last point far from the straight column's 0.
  const std::string step = ReadBytes(dir / "Step_.rsl");
  const auto last = step.rfind("\n001 ");
  ASSERT_NE(last, std::string::npos);
  std::istringstream row(step.substr(last + 1, step.find('\n', last + 1) - last - 1));
  std::string label;
  double x = 1, th0 = 0;
  row >> label >> x >> th0;
  EXPECT_EQ(x, 0.0);
  EXPECT_GT(std::fabs(th0), 1.0);
  Batch missing;
  EXPECT_EQ(missing.Run({"-C", folder, "--no-png", "--quiet", "--switch", "Branch_.rsl:9", "ELASTICA"}),
            ExitError);
  EXPECT_NE(missing.err.str().find("not number 9"), std::string::npos) << missing.err.str();
}

}  // namespace
