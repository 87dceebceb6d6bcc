// Whole continuation runs on scalar problems whose branches are known in
// closed form: a straight line, the unit circle with its two turning points,
// and problems built to end with each stop code.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "report/FinalReport.h"
#include "step_run_support.h"

namespace {

using steprun::TaskRun;
using steprun::Task;

// y = q t: every accepted point has V[1] = 0 and V[N5] = q; along QMOD with
// steps of 0.125 the points are q = 0.125 k exactly.
TEST(ContinuationRun, StraightLineRunsToEStepWithOneCrossingOfQsolv) {
  Task t;
  t.plugin = "cont_line";
  t.EStep = 5;
  t.Qsolv = 0.3;
  TaskRun r;
  r.Execute(t);
  ASSERT_EQ(r.result.outcome, RunOutcome::Finished) << r.result.error;
  EXPECT_EQ(r.s.ISTOP, 0);
  EXPECT_TRUE(r.Shown("message: IStep = EStep ... END"));
  ASSERT_EQ(r.points.size(), 6u);
  for (std::size_t k = 0; k < r.points.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_NEAR(r.points[k].q, 0.125 * k, 1e-12);
    EXPECT_NEAR(r.points[k].left, 0.0, 1e-12);
    EXPECT_NEAR(r.points[k].right, r.points[k].q, 1e-12);
  }
  // The crossing lies on the step from 0.25 to 0.375; the bisection leaves
  // at most 2^-16 of that step.
  ASSERT_EQ(r.events.size(), 1u);
  EXPECT_EQ(r.events[0].first, "crossing");
  EXPECT_NEAR(r.events[0].second, 0.3, 0.125 * std::ldexp(1.0, -16));
  EXPECT_EQ(TaskRun::Count(r.File("Solv_.rsl"), "ISOLV = "), 1);
  EXPECT_EQ(TaskRun::Count(r.File("Step_.rsl"), "ISTEP = "), 6);
  EXPECT_EQ(TaskRun::Count(r.File("Step_.rsl"), "ISTEP = 5"), 1);
  EXPECT_NE(r.File("Check.rsl").find(" Infost:   ISTOP = 0"), std::string::npos);
}

// The rows of the diagram table in Bif2_.rsl: (label, BifQ) of each line
// between the rule line and the closing blank line.
std::vector<std::pair<int, double>> DiagramRows(const std::string& bif2) {
  std::vector<std::pair<int, double>> rows;
  std::istringstream in(bif2);
  std::string line;
  bool table = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("  ----------", 0) == 0) {
      table = true;
    } else if (table && line != " ") {
      std::istringstream row(line);
      int label = -1;
      double q = 0;
      row >> label >> q;
      rows.emplace_back(label, q);
    }
  }
  return rows;
}

// Every accepted point has its row in Bif2_.rsl, however the run ends: at
// EStep, at a declined "Add number of steps", or with a stop code while the
// next point iterates. y = q t along QMOD: the points are q = 0.125 k.
TEST(ContinuationRun, DiagramTableHoldsEveryAcceptedPoint) {
  struct Case {
    const char* what;
    int EStep, MSTEP;
    double Qmax;
    int points, istop;
  } cases[] = {
      {"EStep = 0: the one point computed", 0, 100000, 10, 1, 0},
      {"EStep = 5", 5, 100000, 10, 6, 0},
      {"no steps added at MSTEP = 2", 20, 2, 10, 3, 0},
      {"the region's edge while iterating", 20, 100000, 0.5, 5, StopStepRegion},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Task t;
    t.plugin = "cont_line";
    t.EStep = c.EStep;
    t.MSTEP = c.MSTEP;
    t.Qmax = c.Qmax;
    TaskRun r;
    r.Execute(t);
    ASSERT_EQ(r.result.outcome, RunOutcome::Finished) << r.result.error;
    EXPECT_EQ(r.s.ISTOP, c.istop);
    ASSERT_EQ(r.points.size(), static_cast<std::size_t>(c.points));
    const auto rows = DiagramRows(r.File("Bif2_.rsl"));
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(c.points));
    for (int k = 0; k < c.points; ++k) {
      EXPECT_EQ(rows[k].first, k);
      EXPECT_NEAR(rows[k].second, 0.125 * k, 5e-6 * 0.125 * k);
    }
  }
}

// u^2 + q^2 = 1 from (1, 0) with q increasing: around the circle, the
// continuation unknown switches to u near the turning points q = 1 and q = -1.
TEST(ContinuationRun, CircleIsFollowedThroughBothTurningPoints) {
  Task t;
  t.plugin = "cont_circle";
  t.v0 = 1;
  t.I2 = 0;
  t.h = t.H9 = t.HMOD = 0.05;
  t.ql = t.Qmin = -2;
  t.qr = t.Qmax = 2;
  t.EStep = 150;
  TaskRun r;
  r.Execute(t);
  ASSERT_EQ(r.result.outcome, RunOutcome::Finished) << r.result.error;
  EXPECT_EQ(r.s.ISTOP, 0);
  ASSERT_EQ(r.points.size(), 151u);
  for (const auto& p : r.points) {
    EXPECT_NEAR(p.left * p.left + p.q * p.q, 1.0, 1e-9);
    EXPECT_NEAR(p.left, p.right, 1e-9);
  }
  // The branch went round: it passed u < 0 and came back to u > 0.
  std::size_t turning = 0;
  double expected = 1.0;
  for (const auto& e : r.events) {
    if (e.first != "turning point") continue;
    SCOPED_TRACE(turning);
    EXPECT_NEAR(e.second, expected, 1e-6);
    expected = -expected;
    ++turning;
  }
  EXPECT_GE(turning, 2u);
  EXPECT_EQ(TaskRun::Count(r.File("Bif1_.rsl"), "IBIF = "), int(turning));
}

// With N7 = 3 and E4 below the normalised tangent's unit entry, the branch
// restarts again and again: the point is converged again after the mesh
// adaptation and its step record is written a second time under its number.
TEST(ContinuationRun, RestartedBranchesStayOnTheCircle) {
  Task t;
  t.plugin = "cont_circle";
  t.v0 = 1;
  t.I2 = 0;
  t.h = t.H9 = t.HMOD = 0.05;
  t.ql = t.Qmin = -2;
  t.qr = t.Qmax = 2;
  t.N7 = 3;
  t.E4 = 0.5;
  t.EStep = 12;
  TaskRun r;
  r.Execute(t);
  ASSERT_EQ(r.result.outcome, RunOutcome::Finished) << r.result.error;
  EXPECT_EQ(r.s.ISTOP, 0);
  ASSERT_EQ(r.points.size(), 13u);
  for (const auto& p : r.points) EXPECT_NEAR(p.left * p.left + p.q * p.q, 1.0, 1e-9);
  // The restart test runs at the fourth point of a branch (I1 = N7 before it
  // is counted): points 3, 6, 9 and 12 restart and are written twice.
  const std::string steps = r.File("Step_.rsl");
  for (int k = 0; k <= 12; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(TaskRun::Count(steps, "ISTEP = " + std::to_string(k) + "\r\n"),
              k > 0 && k % 3 == 0 ? 2 : 1);
  }
  // The branch keeps its direction across the restarts: q grows from 0.
  for (std::size_t k = 1; k < r.points.size(); ++k) EXPECT_GT(r.points[k].q, r.points[k - 1].q);
}

// ------------------------------------------------------- stop codes

struct StopCase {
  const char* name;
  int code;
  const char* message;  // the final message, or nullptr for none
  Task task;
  bool declineAtQsolv = false;
  const char* detail = nullptr;  // what the message names after its first line
};

Task LineTask() {
  Task t;
  t.plugin = "cont_line";
  return t;
}

std::vector<StopCase> StopCases() {
  std::vector<StopCase> cases;
  {
    StopCase c{"no solution at the start", StopStartNotConv, " Stop: I1=0, I0=N9", {}};
    c.task.plugin = "cont_stops";
    c.task.spar0 = 0;
    c.task.v0 = 0.7;
    c.task.N8 = 3;
    c.task.N9 = 6;
    cases.push_back(c);
  }
  {
    StopCase c{"the branch ends at a fold", StopStepIter, " Stop: ITER, abs(H7)<E1*H5", {}};
    c.task.plugin = "cont_stops";
    c.task.spar0 = 1;
    c.task.v0 = 1;
    c.task.QMOD = 1;
    c.task.H8 = -1;
    c.task.EStep = 1000;
    cases.push_back(c);
  }
  {
    StopCase c{"numerical derivative of a cusp", StopHmin, " Stop: H < HMIN", {}};
    c.task.plugin = "cont_stops";
    c.task.spar0 = 2;
    c.task.v0 = 1;
    c.task.JN = 2;
    cases.push_back(c);
  }
  {
    StopCase c{"start outside the bounds", StopStartOutside, " Stop: IREG=1, I1=0", LineTask()};
    c.task.ql = 0.5;
    cases.push_back(c);
  }
  {
    StopCase c{"the branch reaches Qmax", StopStepRegion, " Stop: IREG, abs(H7)<E1*H5", LineTask()};
    c.task.Qmax = 0.5;
    c.task.EStep = 1000;
    cases.push_back(c);
  }
  {
    StopCase c{"No at the solution for Qsolv", StopUser, nullptr, LineTask()};
    c.task.Qsolv = 0.3;
    c.task.IPAUS = 1;
    c.declineAtQsolv = true;
    cases.push_back(c);
  }
  {
    StopCase c{"tangent zero along the chosen component", StopZeroDivisor, " Stop: zero divisor",
               {}};
    c.task.plugin = "cont_stops";
    c.task.spar0 = 3;
    c.task.v0 = 1;
    c.task.I2 = 1;
    c.detail = "the tangent component p of the new continuation unknown V[3][1] is 0";
    cases.push_back(c);
  }
  return cases;
}

TEST(ContinuationRun, EachStopCodeIsRecordedAndAnnounced) {
  for (const StopCase& c : StopCases()) {
    SCOPED_TRACE(c.name);
    TaskRun r;
    r.Execute(c.task, [&](ScriptedDialogs& d) {
      if (c.declineAtQsolv) d.SetAnswer("Continue calculations?", Answer::No);
    });
    ASSERT_EQ(r.result.outcome, RunOutcome::Finished) << r.result.error;
    EXPECT_EQ(r.s.ISTOP, c.code);
    EXPECT_NE(r.File("Check.rsl").find(" Infost:   ISTOP = " + std::to_string(c.code)),
              std::string::npos);
    bool shown = false;
    for (const auto& line : r.dialogs.Transcript())
      if (c.message && line.rfind(std::string("message: ") + c.message, 0) == 0) {
        shown = true;
        if (c.detail) {
          EXPECT_NE(line.find(c.detail), std::string::npos) << line;
        }
      }
    if (c.message) {
      EXPECT_TRUE(shown);
    } else {
      for (const auto& line : r.dialogs.Transcript())
        EXPECT_EQ(line.find("message: "), std::string::npos) << line;
    }
  }
}

TEST(ContinuationRun, DecliningAtQsolvStillCompletesThatPoint) {
  Task t = LineTask();
  t.Qsolv = 0.3;
  t.IPAUS = 1;
  TaskRun r;
  r.Execute(t, [](ScriptedDialogs& d) { d.SetAnswer("Continue calculations?", Answer::No); });
  ASSERT_EQ(r.result.outcome, RunOutcome::Finished) << r.result.error;
  EXPECT_EQ(r.s.ISTOP, StopUser);
  // The point after the crossing (q = 0.375) has its step record and was completed.
  ASSERT_EQ(r.points.size(), 4u);
  EXPECT_NEAR(r.points.back().q, 0.375, 1e-12);
  EXPECT_EQ(TaskRun::Count(r.File("Step_.rsl"), "ISTEP = 3"), 1);
  EXPECT_NE(r.File("Cont_.rsl").find(" QSOLV = "), std::string::npos);
}

}  // namespace
