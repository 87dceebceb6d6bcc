// Whole runs of LUSS: the crossings of Qsolv reported once each, at Qsolv
// itself, and the estimates where they show (vexa-batch's summary, Estim_.rsl,
// the diagram legend of the picture), or not at all with --no-estimates.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <regex>
#include <sstream>

#include "examples/References.h"
#include "platform/Cp1251.h"
#include "picture/RecordingCanvas.h"
#include "batch/Batch.h"
#include "support/TaskRun.h"
#include "support/ObserverHooks.h"

namespace {

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (auto p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

std::string BatchRun(const fs::path& work, std::vector<std::string> extra = {}) {
  std::ostringstream out, err;
  std::vector<std::string> args = {"-C", work.string(), "--quiet"};
  args.insert(args.end(), extra.begin(), extra.end());
  args.push_back("LUSS");
  EXPECT_EQ(RunBatch(args, out, err, BinProgram("vexa-worker")), ExitNormal) << err.str();  // ends at the edge, 7
  return out.str();
}

// LUSS crosses Qsolv = 1 on the lower and on the upper branch.
TEST(QsolvCrossing, ReportedAtQsolvItselfInEveryFile) {
  TaskRun run;
  ASSERT_EQ(run.Run().outcome, RunOutcome::Finished);
  const std::string solv = run.Text("Solv_.rsl"), sold = run.Text("Sold_.rsl");
  EXPECT_EQ(Count(solv, "ISOLV = "), 2);
  EXPECT_EQ(Count(solv, "Решение при lam =  1.00000E+00"), 2) << solv.substr(0, 200);
  EXPECT_EQ(Count(sold, "Дополнение при lam =  1.00000E+00"), 2);
}

// Qsolv 5e-7 past the end of an accepted step (a point of the run without a
// crossing): one record and one pause per branch, as for any other Qsolv.
TEST(QsolvCrossing, JustPastAStepEndReportedOncePerBranch) {
  std::vector<double> points;
  {
    TaskRun first;
    first.SetValue("Methd.dat", "Qsolv", "10.0");
    ASSERT_TRUE(LoadPlugin(first.s, first.loader, first.dialogs));
    RunServices services{first.dialogs, first.canvas, first.locale, first.loader};
    ObserverHooks hooks;
    services.observers.push_back(&hooks);
    hooks.onAcceptedPoint = [&](const ProblemState& st, const RunContext&) { points.push_back(st.QMOD); };
    ASSERT_EQ(ExecuteRun(first.s, services).outcome, RunOutcome::Finished);
  }
  // The last point of the lower branch below 0.9 (the upper branch ends near 0.55).
  std::size_t k = 0;
  while (k + 1 < points.size() && points[k + 1] < 0.9 && points[k] < points[k + 1]) ++k;
  ASSERT_GT(points[k], 0.6);
  char qsolv[32];
  std::snprintf(qsolv, sizeof qsolv, "%.17g", points[k] + 5e-7);
  TaskRun run;
  run.SetValue("Methd.dat", "Qsolv", qsolv);
  ASSERT_EQ(run.Run().outcome, RunOutcome::Finished);
  EXPECT_EQ(Count(run.Text("Solv_.rsl"), "ISOLV = "), 2);
  int pauses = 0;
  for (const std::string& shown : run.dialogs.Transcript())
    pauses += shown.find("Continue calculations?") != std::string::npos;
  EXPECT_EQ(pauses, 2);
}

// The summary gives 12 significant digits; Estim_.rsl holds the same in the
// files' conventions, and its improved value is within 1e-7 of lam* (the run's
// own value is 1.2e-4 off on 10 intervals).
TEST(EstimateOutput, SummaryAndEstimFile) {
  TempDir dir;
  CopyExampleTask("LUSS", dir.path());
  const std::string out = BatchRun(dir.path());
  EXPECT_TRUE(std::regex_search(out, std::regex("estimate of the turning point 1: lam = 3\\.51[0-9]{9}E\\+00  estimate = 1\\.[0-9]{11}E-04  improved = 3\\.51383[0-9]{6}E\\+00")))
      << out;
  EXPECT_EQ(Count(out, "estimate of the crossing "), 2);

  const std::string bytes = ReadBytes(dir / "Estim_.rsl");
  EXPECT_EQ(bytes.rfind(" --- LUSS --- \r\nISOLV = 1\r\n", 0), 0u);
  EXPECT_EQ(Count(bytes, "\n"), Count(bytes, "\r\n"));
  const std::string text = Cp1251ToUtf8(bytes);
  const std::string heading =
      "____________  ______value_______  _______fine_______  _____estimate_____  "
      "_____improved_____  __order__\r\n";
  EXPECT_EQ(Count(text, heading), 3);
  EXPECT_EQ(Count(text, "IBIF = 1\r\nОценка при lam =  3.51397E+00    ("), 1) << text;
  const auto row = text.find("\r\nlam           ");
  ASSERT_NE(row, std::string::npos);
  std::istringstream cells(text.substr(row + 2));
  std::string name;
  double value = 0, fine = 0, estimate = 0, improved = 0;
  cells >> name >> value >> fine >> estimate >> improved;
  const double lamStar = reference::LussTurningPoint().lambda;
  EXPECT_NEAR(improved, lamStar, 1e-7);
  EXPECT_GT(std::fabs(value - lamStar), 1e-5);
  EXPECT_NEAR(estimate, value - fine, 1e-11);  // 12 digits each
}

// --no-estimates: nothing but the header in Estim_.rsl, no summary lines, and
// every other result file byte for byte as with the estimates.
TEST(EstimateOutput, NoEstimatesLeavesTheOtherFilesAsTheyAre) {
  TempDir with, without;
  CopyExampleTask("LUSS", with.path());
  CopyExampleTask("LUSS", without.path());
  BatchRun(with.path());
  const std::string out = BatchRun(without.path(), {"--no-estimates"});
  EXPECT_EQ(out.find("estimate of"), std::string::npos);
  EXPECT_EQ(ReadBytes(without / "Estim_.rsl"), " --- LUSS --- \r\n");
  for (const char* file : {"Step_.rsl", "Solv_.rsl", "Sold_.rsl", "Bif1_.rsl", "Bif2_.rsl", "Sdop_.rsl",
                           "Graf_.rsl", "Cont_.rsl"})
    EXPECT_EQ(ReadBytes(with / file), ReadBytes(without / file)) << file;
}

// The diagram legend's free row (y = 514) shows the latest event's estimate:
// after LUSS's turning point "T1" with the estimate, after a crossing "S" and
// its number with the diagram value's estimate.
TEST(EstimateOutput, DiagramLegendShowsTheEstimate) {
  TaskRun run;
  RecordingCanvas canvas;
  ASSERT_TRUE(LoadPlugin(run.s, run.loader, run.dialogs));
  RunServices services{run.dialogs, canvas, run.locale, run.loader};
  ASSERT_EQ(ExecuteRun(run.s, services).outcome, RunOutcome::Finished);
  std::vector<std::string> texts;
  for (const CanvasOp& op : canvas.OfKind(CanvasOp::TextOut))
    if (op.y1 == 514 && op.text.find_first_not_of(' ') != std::string::npos) texts.push_back(op.text);
  ASSERT_EQ(texts.size(), 5u);  // S1 and its value, T1 with its estimate, S2 and its value
  EXPECT_EQ(texts[0], "S1");
  EXPECT_EQ(texts[2].substr(0, 2), "T1");
  EXPECT_TRUE(std::regex_match(texts[2], std::regex("T1 1\\.[0-9]E-04"))) << texts[2];
  EXPECT_EQ(texts[3], "S2");
}

}  // namespace
