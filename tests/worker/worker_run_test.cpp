// Runs in a worker process: faults of the plug-in end the run with their
// message and leave complete records; a Stop (time limit, signal) ends the
// run as a No to "Continue calculations?" does; a hung plug-in is killed
// after the grace time; the output is the same as a run in the process.
#include <gtest/gtest.h>

#include <csignal>

#include <chrono>
#include <cstdlib>
#include <regex>
#include <sstream>

#include "platform/Cp1251.h"
#include "platform/Library.h"
#include "platform/FileRetire.h"
#include "platform/Process.h"
#include "batch/Batch.h"
#include "support/TestSupport.h"

namespace {

const std::string kPlugin = std::string("Special") + LibrarySuffix();
const std::string kWorker = BinProgram("vexa-worker").string();

// The workers a run can have: the vexa-worker program, and (not on Windows)
// a copy of the process ("").
std::vector<std::string> Workers() {
#if defined(_WIN32)
  return {kWorker};
#else
  return {kWorker, ""};
#endif
}

// The worker's name in a test's trace.
std::string WorkerLabel(const std::string& worker) {
  return worker.empty() ? " in a copy of the process" : " in vexa-worker";
}

// LUSS in a fresh working folder, with the fault plug-in when fault >= 0.
struct WorkerRun {
  TempDir dir;
  std::ostringstream out, err;
  double seconds = 0;

  explicit WorkerRun(int fault) {
    CopyExampleTask("LUSS", dir.path());
    if (fault < 0) return;
    fs::copy_file(TestPluginDir("worker_faults") / kPlugin, dir / "LUSS" / kPlugin,
                  fs::copy_options::overwrite_existing);
    WriteBytes(dir.path() / "LUSS" / "Model.dat",
               "Model constants\r\n---------------\r\n" + std::to_string(fault) + "   SPar[0]\r\n");
  }
  // worker "": the worker code in a copy of this process, as vexa-batch
  // starts it (the test process must then run a single thread).
  // With ending, a worker that sent Done is left there, as vexa-batch's
  // main has it.
  int Run(std::vector<std::string> options, const std::string& worker = kWorker, ChildProcess* ending = nullptr) {
    options.insert(options.begin(), {"-C", dir.path().string(), "--no-png"});
    options.push_back("LUSS");
    if (worker.empty()) WaitForRetiredFiles();
    const auto t0 = std::chrono::steady_clock::now();
    const int code = RunBatch(options, out, err, worker, ending);
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return code;
  }
  std::string File(const char* name) const { return ReadBytes(dir / name); }
  // What was printed on a stream, the folder's name as "WORK".
  std::string Printed(const std::ostringstream& stream) const {
    std::string text = stream.str();
    const std::string folder = dir.path().string();
    for (auto at = text.find(folder); at != std::string::npos; at = text.find(folder)) text.replace(at, folder.size(), "WORK");
    return text;
  }
};

// The result files of a sound run of the same model, for the prefixes.
const WorkerRun& SoundRun() {
  static WorkerRun run(0);
  static const int code = run.Run({"--in-process"});
  EXPECT_EQ(code, ExitNormal) << run.err.str();
  return run;
}

// The parameter value of the last progress line.
std::string LastLam(const std::string& out) {
  std::string lam;
  const std::regex line("step [0-9]+: lam =\\s*(\\S+)");
  for (auto it = std::sregex_iterator(out.begin(), out.end(), line); it != std::sregex_iterator(); ++it)
    lam = (*it)[1];
  return lam;
}

TEST(WorkerRun, AFaultOfThePluginEndsTheRunWithItsMessageAndCompleteRecords) {
  // SIGABRT is 6 on POSIX systems, 22 on Windows.
  const std::string abort = "The model plug-in ended the run (signal " + std::to_string(SIGABRT) +
                            ", abort) in Jacob during step 4;";
  struct Case {
    int fault;
    std::vector<const char*> words;
  } cases[] = {
      {1, {"The model plug-in ended the run (signal 11, segmentation fault) in Jacob during step 4; "
           "the results up to step 3 are in the working folder"}},
      {2, {"The model plug-in ended the run (exit status 0) in Jacob during step 4;"}},
      {3, {"Jacob", "the model's table is empty"}},
      {5, {abort.c_str()}},
  };
  const WorkerRun& sound = SoundRun();
  // The worker program, and (where the system can copy a process) the
  // worker code in a copy of the supervisor, end alike.
  for (const std::string& worker : Workers())
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.fault) + WorkerLabel(worker));
    WorkerRun run(c.fault);
    EXPECT_EQ(run.Run({}, worker), ExitError);
    for (const char* w : c.words) EXPECT_NE(run.err.str().find(w), std::string::npos) << run.err.str();
    EXPECT_NE(run.out.str().find("step 3: "), std::string::npos);
    EXPECT_EQ(run.out.str().find("step 4: "), std::string::npos);
    // Every record written stays whole: each result file is a prefix of the
    // sound run's, ending at a line end, and holds the records of step 3
    // (Graf_.rsl, a snapshot rewritten at every step, is no log).
    for (const char* name : {"Step_.rsl", "Solv_.rsl", "Bif1_.rsl", "Sdop_.rsl"}) {
      const std::string part = run.File(name), whole = sound.File(name);
      EXPECT_EQ(whole.compare(0, part.size(), part), 0) << name;
      EXPECT_TRUE(part.size() >= 2 && part.compare(part.size() - 2, 2, "\r\n") == 0) << name;
    }
    EXPECT_NE(run.File("Step_.rsl").find("ISTEP = 3\r\n"), std::string::npos);
  }
}

// The last "ISTEP = n" record of Step_.rsl.
int LastStepRecord(const std::string& step) {
  int n = -1;
  const std::regex record("\r\nISTEP = ([0-9]+)\r\n");
  for (auto it = std::sregex_iterator(step.begin(), step.end(), record); it != std::sregex_iterator(); ++it)
    n = std::stoi((*it)[1]);
  return n;
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A worker that dies (a fatal signal, exit(), SIGKILL as kill -9 gives it)
// leaves the folder of a run that ended early: the supervisor adds the final
// report from what the worker sent. It is the report the run driver writes
// when an exception of the plug-in ends the run at the same moment (Bif2_.rsl
// byte for byte), its rows those of the sound run's table, Check.rsl's last
// line the model's stop code, and the message names the step Step_.rsl
// ends with and the last complete one.
TEST(WorkerRun, ADeadWorkersFolderReadsAsARunThatEndedEarly) {
  struct Case {
    int fault, reference;  // the fault, and the exception at the same moment
    const char* words;
    int lastRecord;  // the last step record of Step_.rsl
    bool quiet;
  } cases[] = {
      {1, 3, "(signal 11, segmentation fault) in Jacob during step 4; the results up to step 3 ", 3, false},
      {2, 3, "(exit status 0) in Jacob during step 4; the results up to step 3 ", 3, true},
#if defined(SIGKILL)
      {8, 9, "(signal 9, killed) during step 3; the results up to step 2 ", 3, false},
#endif
  };
  const WorkerRun& sound = SoundRun();
  std::string soundTable = sound.File("Bif2_.rsl");
  for (const std::string& worker : Workers())
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(c.fault) + WorkerLabel(worker));
      WorkerRun reference(c.reference), run(c.fault);
      std::vector<std::string> options;
      if (c.quiet) options.push_back("--quiet");
      EXPECT_EQ(reference.Run(options, worker), ExitError);
      EXPECT_EQ(run.Run(options, worker), ExitError);
      EXPECT_NE(run.err.str().find(c.words), std::string::npos) << run.err.str();
      EXPECT_NE(run.err.str().find("with the final report of a run that ended early (ISTOP = 11)"),
                std::string::npos);
      EXPECT_EQ(LastStepRecord(run.File("Step_.rsl")), c.lastRecord);

      const std::string table = run.File("Bif2_.rsl");
      EXPECT_EQ(table, reference.File("Bif2_.rsl"));
      ASSERT_TRUE(EndsWith(table, "\r\n \r\n"));
      EXPECT_EQ(soundTable.compare(0, table.size() - 3, table, 0, table.size() - 3), 0) << table;
      const std::string check = run.File("Check.rsl");
      for (const std::string& file : {check, reference.File("Check.rsl")})
        EXPECT_TRUE(EndsWith(file, "\r\n Infost:   ISTOP = 11\r\n")) << file.substr(file.size() - 60);
      EXPECT_EQ(check.find(" Infost:"), check.rfind(" Infost:"));  // one stop line
    }
#if defined(SIGKILL)
  // A quiet worker killed may take the progress it held back with it: the
  // message still names the step Step_.rsl ends with, and the report is added.
  WorkerRun run(8);
  EXPECT_EQ(run.Run({"--quiet"}), ExitError);
  EXPECT_NE(run.err.str().find("(signal 9, killed) during step 3; "), std::string::npos) << run.err.str();
  EXPECT_TRUE(EndsWith(run.File("Check.rsl"), "\r\n Infost:   ISTOP = 11\r\n"));
#endif
}

// A worker that sent Done is left to the caller, still to be reaped, and
// its run reads as one reaped at once (the same output and files); one
// that died before Done is reaped within the run, whose exit status and
// message stay those of a dying worker.
TEST(WorkerRun, AWorkerThatSentDoneIsReapedByTheCallerAndADyingOneWithinTheRun) {
  struct Case {
    int fault;
    int code;
    bool leftRunning;
    const char* words;
  } cases[] = {
      {0, ExitNormal, true, "Run of LUSS finished"},
      {1, ExitError, false, "(signal 11, segmentation fault) in Jacob during step 4;"},
      {2, ExitError, false, "(exit status 0) in Jacob during step 4;"},
  };
  for (const std::string& worker : Workers())
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(c.fault) + WorkerLabel(worker));
      WorkerRun reaped(c.fault), left(c.fault);
      ChildProcess ending;
      EXPECT_EQ(reaped.Run({}, worker), c.code);
      EXPECT_EQ(left.Run({}, worker, &ending), c.code);
      EXPECT_EQ(ending.Running(), c.leftRunning);
      const ExitStatus status = ending.Wait();
      EXPECT_FALSE(ending.Running());
      if (c.leftRunning) {
        EXPECT_FALSE(status.signaled);
        EXPECT_EQ(status.code, ExitNormal);
      }
      EXPECT_NE(left.err.str().find(c.words) + left.out.str().find(c.words), 2 * std::string::npos);
      EXPECT_EQ(left.Printed(left.err), reaped.Printed(reaped.err));
      EXPECT_EQ(left.Printed(left.out), reaped.Printed(reaped.out));
      for (const char* name : {"Step_.rsl", "Bif2_.rsl", "Check.rsl"}) EXPECT_EQ(left.File(name), reaped.File(name)) << name;
    }
}

// A quiet run sends only the latest progress, at most some milliseconds
// late; a fault still names the step of the last accepted point.
TEST(WorkerRun, AQuietRunsFaultNamesTheLastAcceptedPoint) {
  for (const std::string& worker : Workers())
    for (int fault : {1, 2}) {
      SCOPED_TRACE(std::to_string(fault) + WorkerLabel(worker));
      WorkerRun run(fault);
      EXPECT_EQ(run.Run({"--quiet"}, worker), ExitError);
      EXPECT_NE(run.err.str().find(" in Jacob during step 4; the results up to step 3 "), std::string::npos)
          << run.err.str();
    }
}

TEST(WorkerRun, AStopEndsTheRunAtTheNextAcceptedPointWithItsFinalReport) {
  for (bool inProcess : {false, true}) {
    SCOPED_TRACE(inProcess ? "in process" : "worker");
    WorkerRun run(6);  // 20 ms per accepted point
    std::vector<std::string> options = {"--timeout", "0.3"};
    if (inProcess) options.push_back("--in-process");
    EXPECT_EQ(run.Run(options), ExitTimeout) << run.err.str();
    EXPECT_NE(run.err.str().find("time limit of 0.3 s ran out"), std::string::npos) << run.err.str();
    EXPECT_NE(run.out.str().find("Run of LUSS finished: ISTOP = 8"), std::string::npos) << run.out.str();
    EXPECT_NE(Utf8FromCp1251File(run.dir / "Check.rsl").find("ISTOP = 8"), std::string::npos);
    // Cont_.rsl: the accepted solution at the last parameter printed, on the
    // 11 nodes of the mesh (header, 3 + 11 lines of mesh, 11 x 3 of values).
    const std::string cont = run.File("Cont_.rsl");
    const std::string lam = LastLam(run.out.str());
    ASSERT_FALSE(lam.empty());
    std::smatch m;
    ASSERT_TRUE(std::regex_search(cont, m, std::regex(" QSOLV = (\\S+)\r\n"))) << cont;
    EXPECT_NEAR(std::stod(m[1]), std::stod(lam), 1e-5 * std::abs(std::stod(lam)) + 1e-12);
    EXPECT_EQ(std::count(cont.begin(), cont.end(), '\n'), 1 + 3 + 11 + 1 + 11 * 3);
    EXPECT_LT(run.seconds, 1.5);
  }
}

TEST(WorkerRun, AHungPluginIsKilledAfterTheGraceTime) {
  for (int fault : {4, 7}) {  // in Jacob, in VychBi
    SCOPED_TRACE(fault);
    WorkerRun run(fault);
    // The time limit leaves a loaded machine (sanitizers, Wine) time to reach
    // the hang, so that the Stop finds the plug-in hung, not between steps.
    // Quiet (VychBi): the supervisor takes only the latest progress, which
    // still reaches it before the hang is reported.
    std::vector<std::string> options = {"--timeout", "1"};
    if (fault == 7) options.push_back("--quiet");
    EXPECT_EQ(run.Run(options), ExitTimeout);
    const char* where = fault == 4 ? "in Jacob during step 4" : "in VychBi during step 3";
    EXPECT_NE(run.err.str().find(std::string("The model plug-in did not stop within 2 seconds and was "
                                             "ended ") + where),
              std::string::npos)
        << run.err.str();
    EXPECT_GE(run.seconds, 3.0);   // the time limit, then the grace time
    EXPECT_LT(run.seconds, 10.0);
  }
}

// The worker answers the boxes from the options itself: the same lines, in
// the same places of the output, and the same run for every answer.
TEST(WorkerRun, PrintsAndWritesWhatARunInTheProcessDoes) {
  for (const char* answer : {"--continue=yes", "--continue=no", "--start=no"}) {
    SCOPED_TRACE(answer);
    WorkerRun worker(-1), inProcess(-1);
    EXPECT_EQ(worker.Run({answer}), ExitNormal) << worker.err.str();
    EXPECT_EQ(inProcess.Run({answer, "--in-process"}), ExitNormal);
    std::string out = worker.out.str();
    const std::string a = worker.dir.path().string(), b = inProcess.dir.path().string();
    out.replace(out.find(a), a.size(), b);
    EXPECT_EQ(out, inProcess.out.str());
    EXPECT_NE(out.find("question: "), std::string::npos);
    EXPECT_EQ(worker.err.str(), inProcess.err.str());
    for (const char* name : {"Check.rsl", "Step_.rsl", "Solv_.rsl", "Bif1_.rsl", "Bif2_.rsl", "Graf_.rsl",
                             "Cont_.rsl", "Sdop_.rsl", "Sold_.rsl"})
      EXPECT_EQ(worker.File(name), inProcess.File(name)) << name;
  }
}

#if defined(__linux__)
// vexa-batch as its own process, for what only a process shows: a signal,
// and the libraries it loads. The command's output goes to a file.
int Shell(const std::string& command, const fs::path& output) {
  const int status = std::system((command + " > \"" + output.string() + "\" 2>&1").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(WorkerRun, SigtermStopsTheRunLikeATimeLimit) {
  WorkerRun run(6);
  const int code = Shell("timeout --preserve-status -s TERM 0.3 \"" VEXA_BIN_DIR "/vexa-batch\" -C \"" +
                             run.dir.path().string() + "\" --no-png LUSS",
                         run.dir / "out.txt");
  const std::string out = ReadBytes(run.dir / "out.txt");
  EXPECT_EQ(code, 128 + 15) << out;
  EXPECT_NE(out.find("Run of LUSS finished: ISTOP = 8"), std::string::npos) << out;
  EXPECT_NE(out.find("stopped by signal 15"), std::string::npos) << out;
}

// (A PNG alone is drawn without Qt from the glyph cache: tests/qt/plot_batch_test.cpp.)
TEST(WorkerRun, NoPictureLoadsNoQtAndAnSvgPictureDoes) {
  WorkerRun run(-1);
  const std::string batch = "LD_DEBUG=libs \"" VEXA_BIN_DIR "/vexa-batch\" -C \"" + run.dir.path().string() + "\" ";
  EXPECT_EQ(Shell(batch + "--no-png LUSS", run.dir / "libs.txt"), ExitNormal);
  const std::string libs = ReadBytes(run.dir / "libs.txt");
  ASSERT_NE(libs.find("calling init"), std::string::npos) << "LD_DEBUG gave nothing";
  for (const char* lib : {"libQt", "libfontconfig", "libX11", "libxcb", "libfreetype"})
    EXPECT_EQ(libs.find(lib), std::string::npos) << lib;
  if (!fs::exists(VEXA_BIN_DIR "/vexa-picture.so")) GTEST_SKIP() << "built without Qt";
  EXPECT_EQ(Shell(batch + "--svg plot.svg LUSS", run.dir / "libs2.txt"), ExitNormal);
  EXPECT_NE(ReadBytes(run.dir / "libs2.txt").find("libQt6Gui"), std::string::npos);
}
#endif

}  // namespace
