// Reporting of accepted points: which events a step reports (and in which
// order), and the step budget with its questions.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "continuation/Reporting.h"
#include "step_fixture.h"

namespace {

using stepfix::Log;
using stepfix::StepFixture;

// A straight branch along QMOD: V = Y_latest + (q - QLast) * YDot_latest.
class EventTest : public StepFixture {
 protected:
  void SetUp() override {
    StepFixture::SetUp();
    s.I1 = 1;
    s.ISTEP = 4;
    s.Qsolv = 1.0;
    for (int i = 1; i <= s.N5; ++i)
      for (int j = 1; j <= s.NDIM; ++j) {
        s.Y[s.N5 + i][j] = i - j;
        s.YDot[s.N5 + i][j] = 0.25 * j;
      }
  }
  // The step from QLast = q0 to QMOD = q1, the parameter's derivative d0 at
  // the start and d1 at the end (raw tangent -d1).
  void Step(double q0, double q1, double d0 = 1.0, double d1 = 1.0) {
    s.QLast = q0;
    s.QLastDot = d0;
    s.QMOD = q1;
    for (int i = 1; i <= s.N5; ++i)
      for (int j = 1; j <= s.NDIM; ++j) {
        s.V[i][j] = s.Y[s.N5 + i][j] + (q1 - q0) * s.YDot[s.N5 + i][j];
        T(i, j) = -s.YDot[s.N5 + i][j];
      }
    TQ() = -d1;
  }
  std::vector<std::string> EventKinds() const {
    std::vector<std::string> kinds;
    for (const auto& e : events) kinds.push_back(e.first);
    return kinds;
  }
};

TEST_F(EventTest, StepEndingExactlyOnQsolvReportsOneCrossingAndTheNextStepNone) {
  Step(0.5, 1.0);
  ReportAcceptedPoint(s, rc);
  ASSERT_EQ(s.ISOLV, 1);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].first, "crossing");
  EXPECT_NEAR(events[0].second, 1.0, 1e-4);  // located near the end of the step
  EXPECT_EQ(Log().vychBiCalls, 1);
  EXPECT_DOUBLE_EQ(Log().vychBiQ[0], events[0].second);
  EXPECT_EQ(Count(File("Solv_.rsl"), "ISOLV = 1"), 1);

  // The next step starts exactly on Qsolv.
  for (int i = 1; i <= s.N5; ++i)
    for (int j = 1; j <= s.NDIM; ++j) s.Y[s.N5 + i][j] = s.V[i][j];
  Step(1.0, 1.5);
  ReportAcceptedPoint(s, rc);
  EXPECT_EQ(s.ISOLV, 1);
  EXPECT_EQ(events.size(), 1u);
  EXPECT_EQ(Count(File("Step_.rsl"), "ISTEP = 4"), 2);
}

// Steps ending just before or just past Qsolv (within 1e-6 of it): the
// crossing is reported once, by the step across which QMOD - Qsolv changes
// sign, with one pause.
TEST_F(EventTest, StepEndingNearQsolvReportsTheCrossingOnceWithOnePause) {
  for (const double q1 : {1.0 + 5e-7, 1.0 - 5e-7}) {
    SCOPED_TRACE(q1);
    Fresh();
    s.IPAUS = 1;
    Step(0.5, q1);
    ReportAcceptedPoint(s, rc);
    EXPECT_EQ(s.ISOLV, q1 > 1.0 ? 1 : 0);
    Step(q1, 1.5);
    ReportAcceptedPoint(s, rc);
    EXPECT_EQ(s.ISOLV, 1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_NEAR(events[0].second, 1.0, 2e-5);
    EXPECT_EQ(Count(File("Solv_.rsl"), "ISOLV = "), 1);
    int pauses = 0;
    for (const std::string& shown : dialogs.Transcript())
      pauses += shown.find("Continue calculations?") != std::string::npos;
    EXPECT_EQ(pauses, 1);
  }
}

TEST_F(EventTest, NoEventsAtTheFirstPointOnOneSideOrWithoutAnIncrement) {
  struct Case {
    const char* name;
    int I1;
    double q0, q1;
    double d1;             // the parameter's derivative at the end (-1: it changed sign)
    bool nodeUnknownHeld;  // the continuation unknown V[2][1] did not move: ds = 0
  } cases[] = {
      {"first point of a branch", 0, 0.5, 1.5, -1.0, false},
      {"both ends on one side, more than 1e-6 away", 1, 1.1, 1.5, 1.0, false},
      {"ds = 0", 1, 0.5, 1.5, -1.0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    s.I1 = c.I1;
    Step(c.q0, c.q1, 1.0, c.d1);
    if (c.nodeUnknownHeld) {
      s.I9 = 2;
      s.J9 = 1;
      s.V[2][1] = s.Y[s.N5 + 2][1];
    }
    ReportAcceptedPoint(s, rc);
    EXPECT_EQ(s.ISOLV, 0);
    EXPECT_EQ(s.IBIF, 0);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(Log().vychBiCalls, 0);
    EXPECT_EQ(Count(File("Step_.rsl"), "ISTEP = 4"), 1);
  }
}

TEST_F(EventTest, CrossingComesBeforeTheTurningPointOnTheSameStep) {
  // q rises from 0.5 with derivative 1 and ends at 1.2 falling (derivative -1).
  Step(0.5, 1.2, 1.0, -1.0);
  ReportAcceptedPoint(s, rc);
  EXPECT_EQ(EventKinds(), (std::vector<std::string>{"crossing", "turning point"}));
  EXPECT_EQ(s.ISOLV, 1);
  EXPECT_EQ(s.IBIF, 1);
  EXPECT_EQ(Log().vychBiCalls, 1);  // the turning point gets no diagram values
  EXPECT_EQ(Count(File("Bif1_.rsl"), "IBIF = 1"), 1);
  // The turning point lies above both ends of the step.
  EXPECT_GT(events[1].second, 1.2);
}

// A run whose tables nobody reads (a fold curve's extended runs) writes no
// Step_ and Graf_ records; its events and their files stay as they are.
TEST_F(EventTest, WithoutTablesNoStepOrProfileRecordsButTheSameEvents) {
  for (bool tables : {true, false}) {
    SCOPED_TRACE(tables);
    Fresh();
    rc.writeTables = tables;
    Step(0.5, 1.2, 1.0, -1.0);
    ReportAcceptedPoint(s, rc);
    EXPECT_TRUE(CompleteStep(s, rc));
    EXPECT_EQ(EventKinds(), (std::vector<std::string>{"crossing", "turning point"}));
    EXPECT_EQ(Count(File("Bif1_.rsl"), "IBIF = 1"), 1);
    EXPECT_EQ(Count(File("Solv_.rsl"), "ISOLV = 1"), 1);
    EXPECT_EQ(Count(File("Step_.rsl"), "ISTEP = "), tables ? 1 : 0);
    EXPECT_EQ(Count(File("Graf_.rsl"), "MST"), tables ? 1 : 0);
    EXPECT_EQ(acceptedCalls, 1);
  }
}

TEST_F(EventTest, AdditionalFunctionsOfACrossingOnlyWithNDop) {
  for (int ndop : {0, 1}) {
    SCOPED_TRACE(ndop);
    Fresh();
    s.NDop = ndop;
    s.Sdop.Resize(s.NM5 + 1, ndop + 1);
    Step(0.5, 1.5);
    ReportAcceptedPoint(s, rc);
    EXPECT_EQ(s.ISOLV, 1);
    EXPECT_EQ(Log().vychvdCalls, ndop);
    EXPECT_EQ(Count(File("Sold_.rsl"), "ISOLV = 1"), ndop);
  }
}

// ------------------------------------------------------ step budget

class BudgetTest : public StepFixture {
 protected:
  std::vector<std::string> Inputs() const {
    std::vector<std::string> lines;
    for (const auto& line : dialogs.Transcript())
      if (line.rfind("input: Input Box: Add number of steps", 0) == 0) lines.push_back(line);
    return lines;
  }
  int Messages() const {
    int n = 0;
    for (const auto& line : dialogs.Transcript()) n += line.rfind("message: ", 0) == 0;
    return n;
  }
};

TEST_F(BudgetTest, EStepReachedEndsTheRunWithItsMessageBeforeTheBudgetQuestion) {
  s.EStep = 0;
  s.MSTEP = 0;
  s.QMOD = 0.75;
  EXPECT_FALSE(CompleteStep(s, rc));
  ASSERT_FALSE(dialogs.Transcript().empty());
  EXPECT_EQ(dialogs.Transcript().back(), "message: IStep = EStep ... END");
  EXPECT_TRUE(Inputs().empty());
  EXPECT_EQ(s.ISTEP, 0);
  EXPECT_EQ(s.ISTOP, 0);
  // The point was completed all the same.
  EXPECT_EQ(acceptedCalls, 1);
  EXPECT_DOUBLE_EQ(s.BifQ[1], 0.75);
}

TEST_F(BudgetTest, ProgressCallbackSeesTheDiagramValuesOfThePoint) {
  s.ISTEP = 3;
  s.QMOD = 2.5;
  s.V[1][1] = -4;
  double q = 0, y1 = 0;
  hooks.onAcceptedPoint = [&](const ProblemState& st, const RunContext&) {
    q = st.BifQ[st.ISTEP + 1];
    y1 = st.BifY1[st.ISTEP + 1];
  };
  EXPECT_TRUE(CompleteStep(s, rc));
  EXPECT_EQ(q, 2.5);
  EXPECT_EQ(y1, -4);
  EXPECT_EQ(s.ISTEP, 4);
}

TEST_F(BudgetTest, AnswersToAddNumberOfSteps) {
  struct Case {
    const char* name;
    std::vector<std::string> answers;
    bool goesOn;
    int asked, messages, mstep;
  } cases[] = {
      {"Cancel gives the default 0: the run ends", {}, false, 1, 0, 5},
      {"0 ends the run", {"0"}, false, 1, 0, 5},
      {"texts that are not integers are asked again", {"abc", "2.5", "", " 3 "}, true, 4, 3, 8},
      {"a negative number lowers the budget", {"-2"}, true, 1, 0, 3},
      {"the budget saturates", {"2147483647"}, true, 1, 0, std::numeric_limits<int32_t>::max()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    s.ISTEP = 5;
    s.MSTEP = 5;
    for (const auto& a : c.answers) dialogs.AddInput("Add number of steps", a);
    const std::size_t before = dialogs.Transcript().size();
    EXPECT_EQ(CompleteStep(s, rc), c.goesOn);
    EXPECT_EQ(int(Inputs().size()), c.asked);
    EXPECT_EQ(Messages(), c.messages);
    EXPECT_EQ(s.MSTEP, c.mstep);
    EXPECT_EQ(s.ISTEP, c.goesOn ? 6 : 5);
    EXPECT_GT(dialogs.Transcript().size(), before);
  }
}

TEST_F(BudgetTest, BudgetBelowTheStepNumberIsNeverAskedAgain) {
  s.MSTEP = 0;
  dialogs.AddInput("Add number of steps", "-1");
  for (int k = 0; k < 4; ++k) EXPECT_TRUE(CompleteStep(s, rc));
  EXPECT_EQ(Inputs().size(), 1u);
  EXPECT_EQ(s.ISTEP, 4);
}

TEST_F(BudgetTest, AdditionalFunctionsOfThePointOnlyWithNDop) {
  for (int ndop : {0, 1}) {
    SCOPED_TRACE(ndop);
    Fresh();
    s.NDop = ndop;
    s.Sdop.Resize(s.NM5 + 1, ndop + 1);
    EXPECT_TRUE(CompleteStep(s, rc));
    EXPECT_EQ(Log().vychvdCalls, ndop);
    EXPECT_EQ(Count(File("Sdop_.rsl"), "ISTEP = 0"), ndop);
  }
}

}  // namespace
