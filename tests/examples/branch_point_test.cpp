// Branch points of a run: the straight column of ELASTICA meets the buckled
// branches at lam = (k pi)^2, and the discrete branch points converge to them
// as h^4; no example with turning points only reports one.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "estimate/EventEstimate.h"
#include "picture/RecordingCanvas.h"
#include "plot/Curves.h"
#include "plot/Mapping.h"
#include "batch/Batch.h"
#include "support/TaskRun.h"
#include "support/ObserverHooks.h"

namespace {

struct Events {
  std::vector<double> branchPoints;  // reported parameter values
  std::vector<EventCorrection> corrections;
  std::vector<EventEstimate> estimates;  // of the branch points
  int turningPoints = 0;
};

Events RunEvents(TaskRun& run, bool estimates = false) {
  Events e;
  EXPECT_TRUE(LoadPlugin(run.s, run.loader, run.dialogs));
  RunServices services{run.dialogs, run.canvas, run.locale, run.loader};
  ObserverHooks hooks;
  services.observers.push_back(&hooks);
  services.estimates = estimates;
  hooks.onEstimate = [&](const EventEstimate& x) {
    if (x.kind == "branch point") e.estimates.push_back(x);
  };
  hooks.onEvent = [&](const char* kind, double q) {
    if (std::string(kind) == "branch point") e.branchPoints.push_back(q);
    if (std::string(kind) == "turning point") ++e.turningPoints;
  };
  hooks.onCorrection = [&](const EventCorrection& c) {
    if (c.kind == "branch point") e.corrections.push_back(c);
  };
  EXPECT_EQ(ExecuteRun(run.s, services).outcome, RunOutcome::Finished);
  return e;
}

Events Elastica(int Ndel) {
  TaskRun run("ELASTICA");
  run.SetValue("Dimns.dat", "Nmax", std::to_string(std::max(80, Ndel)));
  run.SetValue("Methd.dat", "Ndel", std::to_string(Ndel));
  run.SetValue("Methd.dat", "I9", std::to_string(Ndel + 2));
  return RunEvents(run);
}

TEST(BranchPoints, ElasticaStraightColumnMeetsModesOneToThreeAtFourthOrder) {
  SKIP_WITHOUT_EQUATIONS();
  const Events coarse = Elastica(40), fine = Elastica(80);
  ASSERT_EQ(coarse.branchPoints.size(), 3u);
  ASSERT_EQ(fine.branchPoints.size(), 3u);
  EXPECT_EQ(coarse.turningPoints, 0);
  for (int k = 1; k <= 3; ++k) {
    SCOPED_TRACE("mode " + std::to_string(k));
    const double exact = std::pow(k * std::numbers::pi, 2);
    const double e40 = coarse.branchPoints[k - 1] - exact;
    const double e80 = fine.branchPoints[k - 1] - exact;
    EXPECT_TRUE(coarse.corrections[k - 1].corrected) << coarse.corrections[k - 1].failure;
    EXPECT_LT(std::fabs(e40), 2e-5 * exact);
    EXPECT_GT(e40 / e80, 14.0);  // the discrete branch point, not a step's end
    EXPECT_LT(e40 / e80, 18.0);
  }
}

TEST(BranchPoints, TheFirstStepOfABranchIsWatchedInEitherDirection) {
  SKIP_WITHOUT_EQUATIONS();
  // From lam = 9.5 the first step (of 1) passes pi^2 = 9.87 up; from 10.5 down.
  for (const auto& [start, direction] : {std::pair{"9.5", "1.0"}, std::pair{"10.5", "-1.0"}}) {
    SCOPED_TRACE(start);
    TaskRun run("ELASTICA");
    run.SetValue("Methd.dat", "QMOD", start);
    run.SetValue("Methd.dat", "H8", direction);
    const Events e = RunEvents(run);
    ASSERT_GE(e.branchPoints.size(), 1u);
    EXPECT_NEAR(e.branchPoints[0], std::numbers::pi * std::numbers::pi, 1e-5);
  }
}

TEST(BranchPoints, ElasticaEstimatesAreOfFourthOrderAndImproveTheLoad) {
  SKIP_WITHOUT_EQUATIONS();
  TaskRun run("ELASTICA");
  const Events e = RunEvents(run, true);
  ASSERT_EQ(e.estimates.size(), 3u);
  for (int k = 1; k <= 3; ++k) {
    SCOPED_TRACE("mode " + std::to_string(k));
    const EventEstimate& x = e.estimates[k - 1];
    ASSERT_TRUE(x.available) << x.failure;
    EXPECT_EQ(x.number, k);
    const double exact = std::pow(k * std::numbers::pi, 2);
    const EstimatedValue& v = x.values[0];
    EXPECT_NEAR(v.order, 4.0, 0.1);
    // estimate = value - fine is the value's error to within 1/16 of it
    EXPECT_NEAR(v.estimate, v.value - exact, 0.1 * std::fabs(v.value - exact));
    EXPECT_LT(std::fabs(v.improved - exact), 0.01 * std::fabs(v.value - exact));
  }
  EXPECT_NE(run.Text("Estim_.rsl").find("\r\nIBP = 3\r\n"), std::string::npos);
}

TEST(BranchPoints, ExamplesWithTurningPointsReportNone) {
  for (const char* task : {"LUSS", "ZERNO_P", "REACTOR", "VANDERPOL"}) {
    SCOPED_TRACE(task);
    TaskRun run(task);
    const Events e = RunEvents(run);
    EXPECT_TRUE(e.branchPoints.empty()) << e.branchPoints.front();
    if (std::string(task) == "LUSS" || std::string(task) == "ZERNO_P") {
      EXPECT_GE(e.turningPoints, 1);
    }
  }
}

// The crosses a run drew: the centres (x, y) and colours of the pairs of
// diagonal arms DrawDiagramMark draws.
struct Mark {
  int x, y;
  Rgb color;
};
std::vector<Mark> MarksDrawn(const RecordingCanvas& canvas) {
  const int a = DiagramMarkArm;
  std::vector<Mark> marks;
  const auto lines = canvas.OfKind(CanvasOp::LineTo);
  for (std::size_t k = 0; k + 1 < lines.size(); ++k) {
    const CanvasOp &down = lines[k], &up = lines[k + 1];
    const bool cross = down.x2 - down.x1 == 2 * a + 1 && down.y2 - down.y1 == 2 * a + 1 &&
                       up.x1 == down.x1 && up.y1 == down.y1 + 2 * a && up.y2 == down.y1 - 1;
    if (cross) marks.push_back({down.x1 + a, down.y1 + a, down.state.pen});
  }
  return marks;
}

// The picture marks each branch point with a cross per diagram function, at
// its pixel by the run's mapping: the load located, th(0) = th(1) = 0 of the
// straight column; the legend's estimate row labels it B, a turning point T.
// A task without branch points has none.
TEST(BranchPoints, ThePictureMarksEachBranchPointAtItsPixel) {
  const std::pair<const char*, std::vector<std::string>> tasks[] = {{"ELASTICA", {"B1", "B2", "B3"}},
                                                                    {"LUSS", {"T1"}}};
  for (const auto& [task, labels] : tasks) {
    SCOPED_TRACE(task);
    if (std::string(task) == "ELASTICA" && !kReadsEquations) continue;
    TaskRun run(task);
    RecordingCanvas canvas;
    std::vector<double> located;
    ASSERT_TRUE(LoadPlugin(run.s, run.loader, run.dialogs));
    RunServices services{run.dialogs, canvas, run.locale, run.loader};
    ObserverHooks hooks;
    hooks.onEvent = [&](const char* kind, double q) {
      if (std::string(kind) == "branch point") located.push_back(q);
    };
    services.observers.push_back(&hooks);
    ASSERT_EQ(ExecuteRun(run.s, services).outcome, RunOutcome::Finished);
    const ProblemState& s = run.s;
    std::vector<Mark> expected;
    for (std::size_t k = 0; k < located.size(); ++k) {
      EXPECT_NEAR(located[k], std::pow((k + 1) * std::numbers::pi, 2), 1e-3);
      for (int L = 1; L <= s.MGrB; ++L)
        expected.push_back({PixelOf(s.BifScaleX, s.BifOffsetX, located[k]),
                            PixelOf(s.BifScaleY[L], s.BifOffsetY[L], 0.0), PaletteColor(L)});
    }
    const std::vector<Mark> drawn = MarksDrawn(canvas);
    ASSERT_EQ(drawn.size(), expected.size());
    for (std::size_t m = 0; m < drawn.size(); ++m) {
      EXPECT_EQ(drawn[m].x, expected[m].x) << m;
      EXPECT_EQ(drawn[m].y, expected[m].y) << m;
      EXPECT_EQ(drawn[m].color, expected[m].color) << m;
    }
    EXPECT_EQ(located.size(), std::string(task) == "ELASTICA" ? 3u : 0u);
    std::vector<std::string> drawnLabels;  // the estimate row's labels of turning and branch points
    for (const CanvasOp& op : canvas.OfKind(CanvasOp::TextOut))
      if (op.y1 == 514 && (op.text[0] == 'B' || op.text[0] == 'T')) drawnLabels.push_back(op.text.substr(0, 2));
    EXPECT_EQ(drawnLabels, labels);
  }
}

TEST(BranchPoints, BranchFileHoldsOneRecordPerPointInTheTablesLayout) {
  SKIP_WITHOUT_EQUATIONS();
  TaskRun run("ELASTICA");
  const Events e = RunEvents(run);
  ASSERT_EQ(e.branchPoints.size(), 3u);
  const std::string text = run.Text("Branch_.rsl");
  EXPECT_EQ(text.rfind(" --- ELASTICA --- \r\n", 0), 0u);
  for (int k = 1; k <= 3; ++k)
    EXPECT_NE(text.find("\r\nIBP = " + std::to_string(k) + "\r\nРешение при lam = "),
              std::string::npos);
  EXPECT_NE(text.find("\r\n041   1.00000E+00   0.00000E+00   0.00000E+00\r\n"),
            std::string::npos);
}

// A task with both kinds: th'' + lam f(th) = 0, th'(0) = th'(1) = 0, with
// f = th + th^3 - th^5. Its straight column meets the buckled branches at
// (k pi)^2, as the elastica's; the first buckled branch leaves it towards
// smaller loads and turns back at a fold. Along the column the run reports
// three branch points and no turning point; switched onto the buckled
// branch it reports the fold as a turning point and no branch point. The
// fold's reference: with F = th^2/2 + th^4/4 - th^6/6, a mode-1 solution of
// amplitude A has sqrt(lam) = 2 int_0^A du / sqrt(2 (F(A) - F(u))), by
// th = A sin(p) a smooth integral over p in [0, pi/2] (composite Simpson),
// minimized over A by golden section.
double FoldOfTheSofteningColumn() {
  const auto F = [](double u) { return u * u / 2 + std::pow(u, 4) / 4 - std::pow(u, 6) / 6; };
  const auto load = [&](double A) {
    const int n = 4000;
    const double h = std::numbers::pi / 2 / n;
    double sum = 0;
    for (int i = 0; i <= n; ++i) {
      const double p = i * h, d = F(A) - F(A * std::sin(p));
      // At p = pi/2 the integrand tends to sqrt(A / f(A)) = 1 / sqrt(1 + A^2 - A^4).
      const double g = i == n ? 1 / std::sqrt(1 + A * A - std::pow(A, 4))
                              : A * std::cos(p) / std::sqrt(2 * d);
      sum += (i == 0 || i == n ? 1 : i % 2 ? 4 : 2) * g;
    }
    return std::pow(2 * sum * h / 3, 2);
  };
  double a = 0.5, b = 1.0;
  const double r = (std::sqrt(5.0) - 1) / 2;
  for (int k = 0; k < 100; ++k) {
    const double c = b - r * (b - a), d = a + r * (b - a);
    (load(c) < load(d) ? b : a) = load(c) < load(d) ? d : c;
  }
  return load((a + b) / 2);
}

std::vector<std::pair<std::string, double>> SummaryEvents(const std::string& out) {
  std::vector<std::pair<std::string, double>> events;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);)
    for (const char* kind : {"turning point", "branch point"})
      if (line.rfind(std::string(kind) + " at lam = ", 0) == 0)
        events.emplace_back(kind, std::stod(line.substr(std::string(kind).size() + 10)));
  return events;
}

TEST(BranchPoints, ATaskWithBothKindsTellsThemApart) {
  SKIP_WITHOUT_EQUATIONS();
  TempDir dir;
  CopyExampleTask("ELASTICA", dir.path());
  const auto file = dir / "ELASTICA" / "Model.eqn";
  std::string model = ReadBytes(file);
  const std::string rhs = "dth' = -lam*sin(th)";
  ASSERT_NE(model.find(rhs + "\n"), std::string::npos);
  model.replace(model.find(rhs + "\n"), rhs.size(), "dth' = -lam*(th + th^3 - th^5)");
  WriteBytes(file, model);
  const std::string folder = dir.path().string();
  std::ostringstream out, err;
  ASSERT_EQ(RunBatch({"-C", folder, "--no-png", "--quiet", "--no-estimates", "ELASTICA"}, out, err, nullptr),
            ExitNormal)
      << err.str();
  const auto column = SummaryEvents(out.str());
  ASSERT_EQ(column.size(), 3u) << out.str();
  for (int k = 1; k <= 3; ++k) {
    EXPECT_EQ(column[k - 1].first, "branch point");
    EXPECT_NEAR(column[k - 1].second, std::pow(k * std::numbers::pi, 2), 2e-5 * std::pow(k * std::numbers::pi, 2));
  }
  std::ostringstream out2, err2;
  // The buckled branch ends where its Newton passes fail at large amplitude (stop code 3).
  RunBatch({"-C", folder, "--no-png", "--quiet", "--no-estimates", "--switch", "Branch_.rsl:1", "ELASTICA"}, out2,
           err2, nullptr);
  const auto buckled = SummaryEvents(out2.str());
  ASSERT_EQ(buckled.size(), 1u) << out2.str();
  EXPECT_EQ(buckled[0].first, "turning point");
  const double fold = FoldOfTheSofteningColumn();
  EXPECT_NEAR(buckled[0].second, fold, 1e-6 * fold);
}

}  // namespace
