// vexa-batch --fold: the option, Fold_.rsl in the files' conventions, the
// summary, and the normal run's result files left exactly as a run without
// --fold writes them.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "batch/FoldBatch.h"
#include "platform/Cp1251.h"
#include "platform/Library.h"
#include "batch/Batch.h"
#include "support/TestSupport.h"

namespace {

// Runs vexa-batch with --fold on copies of the example task ZERNO_P and checks exit codes,
// messages and files. The first tests call RunBatch in process, where Batch keeps both streams as
// strings; the last starts the built program through the shell and reads its output from a file.
// The streams only accumulate, so each run gets its own Batch.
struct Batch {
  std::ostringstream out, err;
  int Run(std::vector<std::string> args) { return RunBatch(args, out, err, nullptr); }
};

TEST(FoldBatch, UsageErrors) {
  const std::vector<std::vector<std::string>> cases = {
      {"--fold", "beta", "ZERNO_P"},
      {"--fold", "beta=0.2", "ZERNO_P"},
      {"--fold", "beta=low..0.6", "ZERNO_P"},
      {"--fold", "beta=0.6..0.2", "ZERNO_P"},
      {"--fold", "=0.2..0.6", "ZERNO_P"},
      {"--fold-at", "0.3", "ZERNO_P"},
      {"--fold", "beta=0.2..0.6", "--fold-at", "x", "ZERNO_P"},
      {"--fold-from", "Bif1_.rsl", "ZERNO_P"},
      {"--fold", "beta=0.2..0.6", "--fold-from", "Bif1_.rsl:0", "ZERNO_P"},
      {"--fold", "beta=0.2..0.6", "--fold-from", ":2", "ZERNO_P"},
  };
  for (const auto& args : cases) {
    Batch b;
    // args[1] labels a failure, so a case needs at least two strings.
    EXPECT_EQ(b.Run(args), ExitUsage) << args[1];
    EXPECT_NE(b.err.str().find("vexa-batch: "), std::string::npos);
  }
}

// The extended problem of a task with four components has ten, more than a
// task may have: its solve is one of the kernels too.
TEST(FoldBatch, FollowsTheFoldOfATaskWithFourComponents) {
  TempDir dir;
  CopyExampleTask("REACTOR", dir.path());
  Batch b;
  EXPECT_EQ(b.Run({"-C", dir.path().string(), "--quiet", "--no-png", "--fold", "SPar[3]=0.8..1.2",
                   "REACTOR"}),
            ExitNormal)
      << b.err.str();
  // Both ends of the range reached.
  EXPECT_NE(b.out.str().find("stop codes 7 (increasing) and 7 (decreasing), in Fold_.rsl"), std::string::npos)
      << b.out.str();
  EXPECT_NE(ReadBytes(dir / "Fold_.rsl").rfind(" --- REACTOR --- \r\n", 0), std::string::npos);
}

TEST(FoldBatch, WritesFoldFileAndSummaryAndLeavesTheRunsFilesAlone) {
  const char* runFiles[] = {"Step_.rsl", "Bif1_.rsl", "Bif2_.rsl", "Solv_.rsl", "Sdop_.rsl"};
  TempDir plain;
  CopyExampleTask("ZERNO_P", plain.path());
  Batch first;
  const int plainExit = first.Run({"-C", plain.path().string(), "--quiet", "ZERNO_P"});

  TempDir dir;
  CopyExampleTask("ZERNO_P", dir.path());
  Batch b;
  EXPECT_EQ(b.Run({"-C", dir.path().string(), "--quiet", "--fold", "beta=0.2..0.6", "--fold-at",
                   "0.3", "ZERNO_P"}),
            plainExit)
      << b.err.str();
  for (const char* name : runFiles)
    EXPECT_EQ(ReadBytes(dir / name), ReadBytes(plain / name)) << name;

  const std::string bytes = ReadBytes(dir / "Fold_.rsl");
  ASSERT_EQ(bytes.rfind(" --- ZERNO_P --- \r\n", 0), 0u);
  for (std::size_t at = bytes.find('\n'); at != std::string::npos; at = bytes.find('\n', at + 1))
    EXPECT_EQ(bytes[at - 1], '\r') << "line end at byte " << at;
  const std::string text = Cp1251ToUtf8(bytes);
  EXPECT_NE(text.find("Точки сборки: 1\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Точки поворота при beta = 3.00000000000E-01: 2\r\n"), std::string::npos);
  // A row: label, then the constant, the parameter and the two diagram values
  // with 12 significant digits, then the continuation unknown.
  const std::regex row(R"(\n\d{3}(  [ -]\d\.\d{11}E[+-]\d\d){4}  \(\d+,\d+\)\r)");
  EXPECT_TRUE(std::regex_search(text, row)) << text.substr(0, 400);

  const std::string out = b.out.str();
  EXPECT_TRUE(std::regex_search(out, std::regex(R"(cusp at beta = 2\.594\d{8}e-01, phi = 4\.9695\d{7}e-01)")))
      << out;
  EXPECT_NE(out.find("Fold curve in beta (SPar[1])"), std::string::npos);
  EXPECT_TRUE(std::regex_search(out, std::regex(R"(cusp at beta = .* \(located at beta = 2\.594\d{8}e-01\)\n)")))
      << out;

  // After the stop codes: the corrections (located, corrected), then the
  // estimates in the records of Estim_.rsl, the requested points' with the
  // task's parameter first.
  const std::string crlf = "\r\n";
  EXPECT_TRUE(std::regex_search(
      text, std::regex("Остановы: 7 7" + crlf + R"(Уточнение точек сборки \(найдено, уточнено\): 1)" + crlf +
                       R"(001   2\.594\d{8}E-01   2\.594\d{8}E-01)" + crlf +
                       R"(Уточнение точек поворота при заданном значении \(найдено, уточнено\): 2)" + crlf +
                       R"(001   3\.00000000000E-01   3\.00000000000E-01)" + crlf)))
      << text;
  EXPECT_NE(text.find("Оценки погрешности: 3" + crlf), std::string::npos);
  EXPECT_TRUE(std::regex_search(
      text, std::regex("ISOLV = 1" + crlf + R"(Оценка при beta =  3\.00000E-01    \(\d+,\d+\))" + crlf +
                       "_{12}  _{6}value[^\r]*" + crlf + R"(phi            4\.46\d{9}E-01  )")))
      << text;
}

// A cusp whose correction failed is shown as located, with the reason.
TEST(FoldBatch, TheSummarySaysWhenACorrectionFailed) {
  ProblemState s;
  s.ImyaQ = "phi";
  s.MGrB = 0;
  FoldCurve c;
  c.name = "beta";
  FoldPoint p;
  p.p = p.located = 0.25;
  p.failure = "12 points without convergence";
  c.cusps = {p};
  std::ostringstream out;
  PrintFoldSummary(out, s, c);
  EXPECT_NE(out.str().find("cusp at beta = 2.50000000000e-01, phi = 0.00000000000e+00 (as located; "
                           "not corrected to the discrete solution: 12 points without convergence)\n"),
            std::string::npos)
      << out.str();
}

TEST(FoldBatch, ABranchWithoutTurningPointIsAnError) {
  TempDir dir;
  CopyExampleTask("ZERNO_P", dir.path());
  // The pattern needs the exact spacing before Qmax; without a match regex_replace returns the
  // text unchanged and the branch keeps its turning points.
  WriteBytes(dir / "ZERNO_P" / "Methd.dat",
             std::regex_replace(ReadBytes(dir / "ZERNO_P" / "Methd.dat"),
                                std::regex("0\\.5       Qmax"), "0.3       Qmax"));
  Batch b;
  EXPECT_EQ(b.Run({"-C", dir.path().string(), "--quiet", "--fold", "beta=0.2..0.6", "ZERNO_P"}),
            ExitError);
  EXPECT_NE(b.err.str().find("has no turning point"), std::string::npos) << b.err.str();
  EXPECT_FALSE(fs::exists(dir / "Fold_.rsl"));
}

}  // namespace

namespace {

// The real vexa-batch (a worker process) saves the fold picture beside the
// plot picture, and with --no-png neither.
TEST(FoldBatch, TheProgramSavesTheFoldPictureBesideThePlot) {
  if (!fs::exists(BinProgram("vexa-batch"))) GTEST_SKIP() << "no vexa-batch";
  TempDir dir;
  CopyExampleTask("ZERNO_P", dir.path());
  const std::string batch = "\"" + BinProgram("vexa-batch").string() + "\" -C \"" +
                            dir.path().string() + "\" --quiet --fold beta=0.2..0.6 ";
  const std::string out = " > \"" + (dir / "out.txt").string() + "\" 2>&1";
  ASSERT_EQ(RunShell(batch + "--no-png ZERNO_P" + out), ExitNormal) << ReadBytes(dir / "out.txt");
  EXPECT_FALSE(fs::exists(dir / "Fold.png"));
  EXPECT_NE(ReadBytes(dir / "out.txt").find("cusp at beta = 2.594"), std::string::npos);
  if (!fs::exists(BinProgram("vexa-batch").parent_path() / (std::string("vexa-picture") + LibrarySuffix())))
    GTEST_SKIP() << "built without the picture module";
  ASSERT_EQ(RunShell(batch + "ZERNO_P" + out), ExitNormal) << ReadBytes(dir / "out.txt");
  EXPECT_EQ(ReadBytes(dir / "Fold.png").substr(0, 4), "\x89PNG");
  EXPECT_NE(ReadBytes(dir / "out.txt").find("Fold picture: "), std::string::npos);

  // A plot picture on standard output leaves the fold picture in the working folder.
  fs::remove(dir / "Fold.png");
  const bool here = fs::exists("Fold.png");
  ASSERT_EQ(RunShell(batch + "--png - ZERNO_P > \"" + (dir / "plot.bin").string() + "\" 2> \"" +
                     (dir / "out.txt").string() + "\""),
            ExitNormal)
      << ReadBytes(dir / "out.txt");
  EXPECT_EQ(ReadBytes(dir / "plot.bin").substr(0, 4), "\x89PNG");
  EXPECT_EQ(ReadBytes(dir / "Fold.png").substr(0, 4), "\x89PNG");
  EXPECT_EQ(fs::exists("Fold.png"), here);
}

}  // namespace
