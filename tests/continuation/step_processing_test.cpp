// ProcessIteration driven pass by pass: the block solve's correction and raw
// tangent are set by hand, and the outcome is compared with what the method
// prescribes for that situation, computed here independently.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "continuation/StepProcessing.h"
#include "step_fixture.h"

namespace {

using stepfix::StepFixture;

class ProcessIterationTest : public StepFixture {};

// ------------------------------------------------ correction and norm

TEST_F(ProcessIterationTest, CorrectionIsSubtractedAndItsNormIsRelativeOnlyForLargeIterates) {
  struct Case {
    double v;      // every V[i][j] before the correction
    double q;      // QMOD before
    double big;    // dV[2][1]
    double norm;   // expected CorrNorm
  } cases[] = {
      {0.5, 0.25, 0.5, 0.5},     // all |values| <= 1: absolute
      {1.0, -1.0, -3.0, 3.0},    // M = 1 is not > 1: absolute, though V becomes 4
      {4.0, 0.5, 0.5, 0.125},    // M = 4 from V
      {0.5, -8.0, 2.0, 0.25},    // M = 8 from QMOD
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.norm);
    for (int i = 1; i <= s.N5; ++i)
      for (int j = 1; j <= s.NDIM; ++j) s.V[i][j] = c.v;
    s.QMOD = c.q;
    SetCorrection(0.01);
    dV(2, 1) = c.big;
    s.SolutionCount = 1;
    s.I0 = 0;
    ProcessIteration(s, rc);
    EXPECT_DOUBLE_EQ(s.CorrNorm, c.norm);
    EXPECT_DOUBLE_EQ(s.V[2][1], c.v - c.big);
    EXPECT_DOUBLE_EQ(s.V[3][2], c.v - 0.01);
    EXPECT_DOUBLE_EQ(s.QMOD, c.q - 0.01);
    EXPECT_EQ(s.NextAction, 2);
  }
}

TEST_F(ProcessIterationTest, CorrectionEqualToToleranceConfirmsButDoesNotAccept) {
  s.E0 = 0.25;
  for (int count : {1, 2}) {
    SCOPED_TRACE(count);
    s.SolutionCount = count;
    s.I0 = 3;
    SetCorrection(0);
    dQ() = 0.25;  // CorrNorm = E0 exactly
    ProcessIteration(s, rc);
    EXPECT_EQ(s.NextAction, 1);
    EXPECT_EQ(s.SolutionCount, 2);
    EXPECT_EQ(s.I0, 4);
    EXPECT_EQ(s.ISTEP, 0);
  }
  EXPECT_EQ(Count(File("Step_.rsl"), "ISTEP ="), 0);
  // Just below the tolerance while confirming: the point is accepted, I0 not counted.
  SetTangentAlongQ();
  SetCorrection(0);
  dQ() = 0.24;
  ProcessIteration(s, rc);
  EXPECT_EQ(s.I1, 1);
  EXPECT_EQ(s.ISTEP, 1);
  EXPECT_EQ(s.NextAction, 4);
  EXPECT_EQ(Count(File("Step_.rsl"), "ISTEP = 0"), 1);
}

// ---------------------------------------------------- iteration limits

TEST_F(ProcessIterationTest, StartingPointIteratesUntilN9ThenStops) {
  struct Case {
    int n8, n9;
    std::vector<int> actions;  // NextAction after passes 1, 2, ...; 0 = stop 2
  } cases[] = {
      {2, 4, {2, 2, 3, 0}},
      {2, 3, {2, 2, 0}},  // N9 <= N8 + 1: the first pass beyond N8 stops
      {0, 1, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "N8 = " << c.n8 << ", N9 = " << c.n9);
    s.N8 = c.n8;
    s.N9 = c.n9;
    s.I0 = 0;
    s.ISTOP = 0;
    for (std::size_t k = 0; k < c.actions.size(); ++k) {
      SetCorrection(1.0);
      ProcessIteration(s, rc);
      EXPECT_EQ(s.NextAction, c.actions[k]) << "pass " << k + 1;
      EXPECT_EQ(s.I0, int(k) + 1);
    }
    EXPECT_EQ(s.ISTOP, StopStartNotConv);
  }
}

// A branch point: latest accepted point at (V = 1 + s, QMOD = 2 s) for s = 0,
// its tangent (1, 2), QMOD the continuation unknown.
class LaterStepTest : public StepFixture {
 protected:
  void SetUp() override {
    StepFixture::SetUp();
    s.I1 = 1;
    s.ISTEP = 1;
    for (int i = 1; i <= s.N5; ++i)
      for (int j = 1; j <= s.NDIM; ++j) {
        s.Y[s.N5 + i][j] = 1.0 + i + j;
        s.YDot[s.N5 + i][j] = 0.5 * j;
      }
    s.QLast = 0.5;
    s.QLastDot = 1.0;
    rc.H5 = 0.1;
    rc.H7 = 0.4;
  }
  // A pass whose correction is too large, beyond the N8 iterations.
  void FailingPass() {
    s.I0 = s.N8;
    s.SolutionCount = 1;
    SetCorrection(1.0);
    ProcessIteration(s, rc);
  }
};

TEST_F(LaterStepTest, IterationsBeyondN8HalveTheStepAndPredictLinearlyFromTheLatestPoint) {
  FailingPass();
  EXPECT_EQ(s.NextAction, 4);
  EXPECT_EQ(s.ISTOP, 0);
  EXPECT_DOUBLE_EQ(rc.H7, 0.2);
  EXPECT_EQ(s.I0, 0);
  for (int i = 1; i <= s.N5; ++i)
    for (int j = 1; j <= s.NDIM; ++j)
      EXPECT_DOUBLE_EQ(s.V[i][j], 1.0 + i + j + 0.2 * 0.5 * j);
  EXPECT_DOUBLE_EQ(s.QMOD, 0.7);
}

TEST_F(LaterStepTest, FromTheSecondPointOnThePredictionIsTheCubicThroughTheLastTwoPoints) {
  // Cubics in the continuation unknown s, older point at s = -0.5, latest at 0.
  auto f = [](int i, int j, double x) { return i + j * x - 0.5 * i * x * x + 0.25 * j * x * x * x; };
  auto df = [](int i, int j, double x) { return j - i * x + 0.75 * j * x * x; };
  auto q = [](double x) { return 2 + x + x * x * x; };
  auto dq = [](double x) { return 1 + 3 * x * x; };
  const double delta = 0.5;
  s.I1 = 2;
  for (int i = 1; i <= s.N5; ++i)
    for (int j = 1; j <= s.NDIM; ++j) {
      s.Y[i][j] = f(i, j, -delta);
      s.YDot[i][j] = df(i, j, -delta);
      s.Y[s.N5 + i][j] = f(i, j, 0);
      s.YDot[s.N5 + i][j] = df(i, j, 0);
    }
  s.QOld = q(-delta);
  rc.QOldDot = dq(-delta);
  s.QLast = q(0);
  s.QLastDot = dq(0);
  rc.DeltaLast = delta;
  rc.H7 = 0.6;
  FailingPass();
  ASSERT_EQ(s.NextAction, 4);
  for (int i = 1; i <= s.N5; ++i)
    for (int j = 1; j <= s.NDIM; ++j) EXPECT_NEAR(s.V[i][j], f(i, j, 0.3), 1e-13);
  EXPECT_NEAR(s.QMOD, q(0.3), 1e-13);
}

TEST_F(LaterStepTest, StepHalvedDownToE1H5StopsWithCode3) {
  struct Case {
    double h7;
    bool stops;
  } cases[] = {{0.25, true}, {0.2500001, false}};  // halved against E1*H5 = 0.125
  for (const Case& c : cases) {
    SCOPED_TRACE(c.h7);
    Fresh();
    s.E1 = 0.25;
    rc.H5 = 0.5;
    rc.H7 = c.h7;
    FailingPass();
    EXPECT_EQ(s.ISTOP, c.stops ? StopStepIter : 0);
    EXPECT_EQ(s.NextAction, c.stops ? 0 : 4);
  }
}

// ------------------------------------------------------ region test

TEST_F(LaterStepTest, PredictionOutsideTheRegionIsHalvedUntilInsideWithTheBoundInside) {
  s.Qmax = 1.0;
  rc.H7 = 2.0;  // halved by the failure to 1.0 (QMOD 1.5), then 0.5 (QMOD = 1.0 = Qmax)
  FailingPass();
  EXPECT_EQ(s.NextAction, 4);
  EXPECT_DOUBLE_EQ(rc.H7, 0.5);
  EXPECT_DOUBLE_EQ(s.QMOD, 1.0);
  EXPECT_EQ(s.SolutionCount, 1);
}

TEST_F(LaterStepTest, ConvergedPointOutsideTheRegionIsPredictedAgainWithHalfTheStep) {
  s.Qr[2] = 6.25;
  // The iterate V = latest + 0.5*tangent has V[3][2] = 6.5 > 6.25: outside;
  // with half the step V[3][2] = 6.25 is inside.
  rc.H7 = 0.5;
  for (int i = 1; i <= s.N5; ++i)
    for (int j = 1; j <= s.NDIM; ++j) s.V[i][j] = s.Y[s.N5 + i][j] + 0.5 * s.YDot[s.N5 + i][j];
  s.QMOD = 1.0;
  Confirming();
  SetTangentAlongQ();
  ProcessIteration(s, rc);
  EXPECT_EQ(s.I1, 1);  // not accepted
  EXPECT_EQ(s.SolutionCount, 1);
  EXPECT_EQ(s.NextAction, 4);
  EXPECT_DOUBLE_EQ(rc.H7, 0.25);
  EXPECT_DOUBLE_EQ(s.V[3][2], 6.25);
  EXPECT_DOUBLE_EQ(s.QMOD, 0.75);
  EXPECT_EQ(Count(File("Step_.rsl"), "ISTEP ="), 0);
}

TEST_F(LaterStepTest, LeavingTheRegionAtEveryHalvingStopsWithCode7) {
  s.Qmax = 0.5;  // the latest point lies on the bound: every step forward leaves
  FailingPass();
  EXPECT_EQ(s.ISTOP, StopStepRegion);
  EXPECT_EQ(s.NextAction, 0);
  EXPECT_LE(std::fabs(rc.H7), s.E1 * rc.H5);
}

TEST_F(ProcessIterationTest, ConvergedStartingPointOutsideTheRegionStopsWithCode5) {
  s.V[2][1] = 101;
  Confirming();
  SetTangentAlongQ();
  ProcessIteration(s, rc);
  EXPECT_EQ(s.ISTOP, StopStartOutside);
  EXPECT_EQ(s.NextAction, 0);
  EXPECT_EQ(Count(File("Step_.rsl"), "ISTEP ="), 0);
}

// ------------------------------------- choice of the continuation unknown

TEST_F(ProcessIterationTest, ChoiceOfTheContinuationUnknownFollowsI2WithTiesToTheLater) {
  // Raw tangents (the block solve's sign) and scales; the choice is read from
  // the normalised tangent stored for the latest point.
  struct Case {
    const char* name;
    int I2;
    double ys2, qmods, tq;  // Ys[2], Qmods, raw TQ
    int I9, J9;             // expected choice
    double p;               // expected chosen entry of the reversed tangent
  } cases[] = {
      {"I2 = N1: always QMOD", 3, 1, 1, -0.01, 4, 0, 0.01},
      {"I2 = 1: largest |T[i][1]|, tie to the later node", 1, 1, 1, -9, 3, 1, 0.5},
      {"I2 = 2: component 2", 2, 1, 1, -9, 2, 2, -0.4},
      {"I2 = 0: scaled tie node/node to the later, node/QMOD to QMOD", 0, 2, 1, 0.5, 4, 0, -0.5},
      {"I2 = 0: QMOD just below the largest scaled node entry", 0, 2, 1, 0.49, 3, 1, 0.5},
      {"I2 = -1 as 0, Qmods scales QMOD", -1, 2, 0.5, 0.3, 4, 0, -0.3},
      {"I2 > N1: never QMOD", 4, 2, 1, -100, 3, 1, 0.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    s.I2 = c.I2;
    s.Ys[2] = c.ys2;
    s.Qmods = c.qmods;
    // Reversed tangent (derivative along the branch) = -raw.
    //   node 1: ( 0.3, 0.2)   node 2: (-0.5, 0.8)   node 3: (0.5, 0.1)
    // scaled with Ys = (1, 2): 0.3, 0.1 / 0.5, 0.4 / 0.5, 0.05: tie 0.5 at nodes 2 and 3
    const double rev[4][3] = {{0, 0, 0}, {0, 0.3, 0.2}, {0, -0.5, 0.8}, {0, 0.5, 0.1}};
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 2; ++j) T(i, j) = -rev[i][j];
    // Component 2 alone: node 2 holds the largest |T[i][2]|.
    if (c.I2 == 2) T(2, 2) = 0.4, T(1, 2) = -0.2, T(3, 2) = -0.1;
    TQ() = c.tq;
    Confirming();
    ProcessIteration(s, rc);
    ASSERT_EQ(s.ISTOP, 0);
    EXPECT_EQ(s.I9, c.I9);
    EXPECT_EQ(s.J9, c.J9);
    const double chosen = c.J9 == 0 ? s.QLastDot : s.YDot[s.N5 + c.I9][c.J9];
    EXPECT_DOUBLE_EQ(chosen, 1.0);
    // Every stored entry is the reversed tangent divided by p.
    const double p = c.p;
    EXPECT_DOUBLE_EQ(s.QLastDot, -c.tq / p);
    EXPECT_DOUBLE_EQ(s.YDot[s.N5 + 1][1], 0.3 / p);
    // First point: the reference step of the chosen unknown.
    EXPECT_DOUBLE_EQ(rc.H5, c.J9 == 0 ? s.H9 : s.H[c.J9]);
    EXPECT_EQ(s.NextAction, 4);
  }
}

// ---------------------------------------------- first point direction

TEST_F(ProcessIterationTest, FirstPointStepSignFollowsH8AndTheDirectionComponent) {
  struct Case {
    double h8;
    double dirTangent;  // normalised tangent of the indicator V[2][1]
    double h7;          // expected step
  } cases[] = {
      {-1, 0.0, -0.1},   // w = 0 counts as +1: reversed for H8 = -1
      {-1, -0.5, 0.1},   // w < 0 agrees with H8 = -1
      {1, 0.0, 0.1},
      {1, -0.5, -0.1},
      {1, 0.5, 0.1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "H8 = " << c.h8 << ", tangent " << c.dirTangent);
    Fresh();
    s.H8 = c.h8;
    s.IDir = 2;
    s.JDir = 1;
    SetTangentAlongQ();  // QMOD stays the unknown, p = 1
    T(2, 1) = -c.dirTangent;
    Confirming();
    ProcessIteration(s, rc);
    ASSERT_EQ(s.NextAction, 4);
    EXPECT_DOUBLE_EQ(rc.H7, c.h7);
    EXPECT_DOUBLE_EQ(s.QMOD, s.QLast + c.h7);  // linear prediction along QMOD
  }
}

TEST_F(ProcessIterationTest, FirstPointWithN7ZeroKeepsAZeroStepAndStopsWithCode3) {
  s.N7 = 0;  // RestartMark = N7: H7 and H5 are kept, both 0
  SetTangentAlongQ();
  Confirming();
  ProcessIteration(s, rc);
  EXPECT_EQ(s.ISTEP, 1);
  EXPECT_EQ(s.ISTOP, StopStepIter);
  EXPECT_EQ(rc.H7, 0.0);
}

// --------------------------------------------- later points, restart

// A later step along QMOD from (V = Y latest, QLast = 0.5) to QMOD = 0.8.
class AcceptLaterTest : public LaterStepTest {
 protected:
  void AcceptAt(double q) {
    for (int i = 1; i <= s.N5; ++i)
      for (int j = 1; j <= s.NDIM; ++j)
        s.V[i][j] = s.Y[s.N5 + i][j] + (q - s.QLast) * s.YDot[s.N5 + i][j];
    s.QMOD = q;
    Confirming();
    ProcessIteration(s, rc);
  }
};

TEST_F(AcceptLaterTest, HistoryShiftsAndTheNextStepIsE2TimesTheLastCappedAtE3H5) {
  struct Case {
    double e2, e3, q, h7;
  } cases[] = {
      {1.5, 10, 0.8, 0.45},    // 1.5 * 0.3
      {1.5, 4, 0.8, 0.4},      // capped at 4 * 0.1
      {3.0, 4, 0.3, -0.4},     // a backward step keeps its sign when capped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.h7);
    Fresh();
    s.E2 = c.e2;
    s.E3 = c.e3;
    const double y1 = s.Y[s.N5 + 2][1], d1 = s.YDot[s.N5 + 2][1];
    SetTangentAlongQ();
    T(2, 1) = -4.0;  // new tangent entry; QMOD chosen with p = 1
    AcceptAt(c.q);
    ASSERT_EQ(s.ISTOP, 0);
    EXPECT_EQ(s.I1, 2);
    EXPECT_DOUBLE_EQ(rc.DeltaLast, c.q - 0.5);
    EXPECT_DOUBLE_EQ(rc.H5, s.HMOD);
    EXPECT_DOUBLE_EQ(rc.H7, c.h7);
    // Older slot: the former latest point, its tangent divided by c = QLastDot = 1.
    EXPECT_DOUBLE_EQ(s.Y[2][1], y1);
    EXPECT_DOUBLE_EQ(s.YDot[2][1], d1);
    EXPECT_DOUBLE_EQ(s.QOld, 0.5);
    EXPECT_DOUBLE_EQ(s.QLast, c.q);
    EXPECT_DOUBLE_EQ(s.YDot[s.N5 + 2][1], 4.0);
    EXPECT_EQ(s.NextAction, 4);
  }
}

// The Newton rule on the fixture's N8 = 5 (m = 2 iterations count as easy):
// the last step 0.3 (or -0.2) doubled up to 2 iterations, times
// 2^(1 - 2 (I0 - 2)/3) beyond, halved from N8 on, within E1..E3 times H5 =
// 0.1; after a step that had to be halved (a failed pass first) no growth;
// along a node value newly chosen (I2 = 1: u at node 2, whose tangent entry
// at the latest point is 0.5, so that DeltaLast = 0.5 * 0.3) no more than the
// standard factor E2 = 1.
TEST_F(AcceptLaterTest, NewtonRuleScalesTheLastStepByItsIterationsWithinE1AndE3TimesH5) {
  struct Case {
    int I0;
    bool halved;
    int I2;
    double e1, e3, q, h7;
    int istop;
  } cases[] = {
      {1, false, 3, 1e-3, 10, 0.8, 0.6, 0},                    // 2 * 0.3
      {2, false, 3, 1e-3, 10, 0.8, 0.6, 0},                    // still easy
      {3, false, 3, 1e-3, 10, 0.8, 0.3 * std::cbrt(2.0), 0},   // 2^(1/3)
      {4, false, 3, 1e-3, 10, 0.3, -0.2 / std::cbrt(2.0), 0},  // 2^(-1/3), backward
      {5, false, 3, 1e-3, 10, 0.8, 0.15, 0},                   // N8: halved
      {6, false, 3, 1e-3, 10, 0.8, 0.15, 0},                   // N8 + 1: halved, no less
      {1, false, 3, 1e-3, 4, 0.8, 0.4, 0},                     // capped at E3 * H5
      {1, true, 3, 1e-3, 10, 0.8, 0.3, 0},                     // after a halving: kept
      {5, true, 3, 1e-3, 10, 0.8, 0.15, 0},                    // ... or still shrunk
      {1, false, 1, 1e-3, 10, 0.8, 0.15, 0},                   // a new unknown: E2 * 0.15
      {5, false, 1, 1e-3, 10, 0.8, 0.075, 0},                  // ... or shrunk as before
      {5, false, 3, 2.0, 10, 0.8, 0.2, StopStepIter},          // raised to E1 * H5: the step test ends it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("I0 = " + std::to_string(c.I0) + (c.halved ? ", halved" : "") +
                 ", E3 = " + std::to_string(c.e3));
    Fresh();
    s.StepControl = StepRule::Newton;
    s.I2 = c.I2;
    s.E1 = c.e1;
    s.E3 = c.e3;
    if (c.halved) FailingPass();
    SetTangentAlongQ();
    T(2, 1) = -4.0;
    s.I0 = c.I0;
    AcceptAt(c.q);
    EXPECT_EQ(s.ISTOP, c.istop);
    // The node's increment carries the rounding of V - Y at values near 4.
    EXPECT_NEAR(rc.DeltaLast, (c.q - 0.5) * (c.I2 == 1 ? 0.5 : 1.0), 1e-14);
    EXPECT_NEAR(rc.H7, c.h7, 1e-14);
  }
}

TEST_F(AcceptLaterTest, OlderTangentIsReexpressedAlongTheNewNodeUnknown) {
  s.I2 = 1;  // component 1 at its largest node
  s.YDot[s.N5 + 3][1] = 2.0;  // c: latest tangent along the new unknown V[3][1]
  s.YDot[s.N5 + 1][2] = 3.0;
  SetTangentAlongQ();
  T(3, 1) = -0.5;  // reversed: 0.5, the largest of component 1
  TQ() = -0.25;
  AcceptAt(0.8);
  ASSERT_EQ(s.ISTOP, 0);
  EXPECT_EQ(s.I9, 3);
  EXPECT_EQ(s.J9, 1);
  EXPECT_DOUBLE_EQ(s.YDot[1][2], 3.0 / 2.0);
  EXPECT_DOUBLE_EQ(rc.QOldDot, 1.0 / 2.0);
  EXPECT_DOUBLE_EQ(s.QLastDot, 0.25 / 0.5);
  EXPECT_DOUBLE_EQ(rc.H5, s.H[1]);
  EXPECT_NEAR(rc.DeltaLast, (0.8 - 0.5) * 2.0, 1e-14);  // V[3][1] - Y[N5+3][1] at acceptance
}

TEST_F(AcceptLaterTest, RestartTestPicksTheLargestEndEntryAndRestartsAboveE4) {
  struct Case {
    const char* name;
    double qLastDot;  // normalised tangent of QMOD
    double e4;
    int iDir, jDir;
    double h8;
    bool restart;
  } cases[] = {
      {"end node N5 wins a tie with node 1", 1.0, 1.5, 3, 2, -1, true},
      {"QMOD wins a tie with the end nodes", 2.0, 1.5, 4, 0, 1, true},
      {"largest entry below E4: no restart", 1.0, 2.5, 3, 2, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    s.N7 = 1;
    s.E4 = c.e4;
    s.I2 = 1;  // component 1 chosen at node 2 (its largest entry, 5)
    // Normalised tangent: node 1 (0.5, 2), node 2 (1, 9), node 3 (-0.9, -2), QMOD
    // qLastDot; the raw one is -5 times that (p = 5 at node 2, component 1).
    const double unit[4][3] = {{0, 0, 0}, {0, 0.5, 2}, {0, 1, 9}, {0, -0.9, -2}};
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 2; ++j) T(i, j) = -unit[i][j] * 5;
    TQ() = -c.qLastDot * 5;
    const int istep = s.ISTEP;
    AcceptAt(0.8);  // DeltaLast along V[2][1]: 0.3 * 0.5 > 0, so H7 > 0
    ASSERT_EQ(s.ISTOP, 0);
    EXPECT_EQ(s.I9, 2);
    EXPECT_GT(rc.H7, 0);
    EXPECT_EQ(s.IDir, c.iDir);
    EXPECT_EQ(s.JDir, c.jDir);
    EXPECT_EQ(s.H8, c.h8);
    if (c.restart) {
      EXPECT_EQ(s.NextAction, 5);
      EXPECT_EQ(s.I1, 0);
      EXPECT_EQ(s.I0, 0);
      EXPECT_EQ(s.RestartMark, s.N7);
      EXPECT_EQ(s.ISTEP, istep);
      EXPECT_DOUBLE_EQ(s.QMOD, 0.8);  // stays at the accepted point
    } else {
      EXPECT_EQ(s.NextAction, 4);
      EXPECT_EQ(s.I1, 2);
      EXPECT_EQ(s.ISTEP, istep + 1);
    }
  }
}

TEST_F(AcceptLaterTest, RestartedPointIsAcceptedAgainAsTheFirstPointOfANewBranch) {
  s.N7 = 1;
  s.E4 = 0.5;  // QMOD's normalised tangent 1 is enough
  s.Qsolv = 0.7;  // crossed by the step: reported once, not again after the restart
  SetTangentAlongQ();
  AcceptAt(0.8);
  ASSERT_EQ(s.NextAction, 5);
  ASSERT_EQ(s.ISOLV, 1);
  const double h7 = rc.H7, h5 = rc.H5;
  // Direction indicator QMOD with H8 = +1; the same point converges again.
  EXPECT_EQ(s.JDir, 0);
  EXPECT_EQ(s.H8, 1);
  SetTangentAlongQ();
  Confirming();
  ProcessIteration(s, rc);
  ASSERT_EQ(s.ISTOP, 0);
  EXPECT_EQ(s.ISOLV, 1);
  EXPECT_EQ(Count(File("Step_.rsl"), "ISTEP = 1"), 2);
  EXPECT_EQ(s.ISTEP, 2);
  EXPECT_EQ(s.I1, 1);
  EXPECT_DOUBLE_EQ(rc.H7, h7);
  EXPECT_DOUBLE_EQ(rc.H5, h5);
  EXPECT_DOUBLE_EQ(s.QMOD, 0.8 + h7);  // linear from the restarted point alone
}

TEST_F(ProcessIterationTest, AfterARestartTheRightEndIndicatorIsReadAtTheRightEndOfTheGrownMesh) {
  // The restart test put the indicator on the right end of a 3-node mesh;
  // mesh adaptation has since grown it to 5 nodes.
  s.N7 = 2;
  s.RestartMark = 2;
  s.IDir = 3;
  s.JDir = 1;
  s.H8 = 1;
  rc.H5 = 0.1;
  rc.H7 = 0.1;
  SetMesh(4);
  s.I9 = s.Ndel + 2;
  SetTangentAlongQ();
  T(3, 1) = 0.7;   // interior node now: would reverse the step
  T(5, 1) = -0.7;  // right end: agrees with H8 = +1
  Confirming();
  ProcessIteration(s, rc);
  ASSERT_EQ(s.NextAction, 4);
  EXPECT_EQ(s.IDir, 5);
  EXPECT_DOUBLE_EQ(rc.H7, 0.1);
  EXPECT_DOUBLE_EQ(rc.H5, 0.1);  // kept by the restart
  EXPECT_EQ(s.RestartMark, 0);
}

// ------------------------------------------------------ failures

TEST_F(AcceptLaterTest, ZeroDivisorsStopWithCode9BeforeAnythingNonFiniteAppears) {
  struct Case {
    const char* name;
    const char* detail;  // part of StopDetail
  } cases[] = {
      {"p", "tangent component p of the new continuation unknown V[3][1] is 0"},
      {"c", "tangent component c of the latest accepted point"},
      {"DeltaLast", "DeltaLast"},
      {"Ys", "Ys[2]"},
      {"Qmods", "Qmods"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    SetTangentAlongQ();
    const std::string name = c.name;
    if (name == "p") {
      s.I2 = 1;  // component 1 has a zero tangent at every node
    } else if (name == "c") {
      s.QLastDot = 0;
    } else if (name == "DeltaLast") {
      s.I1 = 2;
      rc.DeltaLast = 0;
      FailingPass();
    } else if (name == "Ys") {
      s.I2 = 0;
      s.Ys[2] = 0;
    } else {
      s.I2 = 0;
      s.Qmods = 0;
    }
    if (name != "DeltaLast") AcceptAt(0.8);
    EXPECT_EQ(s.ISTOP, StopZeroDivisor);
    EXPECT_EQ(s.NextAction, 0);
    EXPECT_NE(s.StopDetail.find(c.detail), std::string::npos) << s.StopDetail;
    EXPECT_TRUE(StateFinite());
  }
}

// The ways a pass meets a NaN or an infinity: in the block solve's correction
// or tangent, in the corrected iterate, or from the plug-in while assembling.
struct NonFiniteCase {
  const char* name;
  const char* detail;
};
const NonFiniteCase kNonFiniteCases[] = {
    {"dV", "Newton correction of V[2][1] is NaN"},
    {"dQ", "Newton correction of QMOD is +Inf"},
    {"overflow", "corrected value of V[3][2] is +Inf"},
    {"T", "tangent component of V[1][2] from the block solve is -Inf"},
    {"TQ", "tangent component of QMOD from the block solve is NaN"},
    {"plug-in", "The plug-in's Jacob returned a value that is not finite"},
};

// Sets up the fault of case c on a confirming pass and runs it.
void RunNonFinitePass(ProblemState& s, RunContext& rc, const NonFiniteCase& c,
                      double& dV21, double& dQ, double& v32, double& dV32, double& T12, double& TQ) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const std::string name = c.name;
  if (name == "dV") dV21 = nan;
  if (name == "dQ") dQ = inf;
  if (name == "overflow") v32 = 1e308, dV32 = -1e308;
  if (name == "T") T12 = -inf;
  if (name == "TQ") TQ = nan;
  if (name == "plug-in")
    ProcessFailedPass(s, rc, std::string(c.detail) + ": RhsValues[2] = nan");
  else
    ProcessIteration(s, rc);
}

TEST_F(ProcessIterationTest, NonFiniteValueAtAStartingPointStopsWithCode2AndTouchesNothing) {
  for (const NonFiniteCase& c : kNonFiniteCases) {
    SCOPED_TRACE(c.name);
    Fresh();
    Confirming();
    SetTangentAlongQ();
    s.I0 = 1;
    const double v21 = s.V[2][1];
    RunNonFinitePass(s, rc, c, dV(2, 1), dQ(), s.V[3][2], dV(3, 2), T(1, 2), TQ());
    EXPECT_EQ(s.ISTOP, StopStartNotConv);
    EXPECT_EQ(s.I0, s.N9);  // the last pass the limit allows: iterating again gives the same
    EXPECT_EQ(s.NextAction, 0);
    EXPECT_EQ(s.SolutionCount, 1);
    EXPECT_NE(s.StopDetail.find(c.detail), std::string::npos) << s.StopDetail;
    EXPECT_EQ(s.V[2][1], v21);
    EXPECT_EQ(Count(File("Step_.rsl"), "ISTEP ="), 0);
  }
}

TEST_F(LaterStepTest, NonFiniteValueOnAStepHalvesItAtOnceAndPredictsAgain) {
  for (const NonFiniteCase& c : kNonFiniteCases) {
    SCOPED_TRACE(c.name);
    Fresh();
    Confirming();
    SetTangentAlongQ();
    s.I0 = 0;  // well within N8: a non-finite pass is not iterated again
    RunNonFinitePass(s, rc, c, dV(2, 1), dQ(), s.V[3][2], dV(3, 2), T(1, 2), TQ());
    EXPECT_EQ(s.ISTOP, 0);
    EXPECT_EQ(s.NextAction, 4);
    EXPECT_DOUBLE_EQ(rc.H7, 0.2);
    EXPECT_EQ(s.I0, 0);
    EXPECT_EQ(s.SolutionCount, 1);
    EXPECT_DOUBLE_EQ(s.V[3][2], 1.0 + 3 + 2 + 0.2 * 0.5 * 2);  // the linear prediction
    EXPECT_DOUBLE_EQ(s.QMOD, 0.7);
    EXPECT_EQ(Count(File("Step_.rsl"), "ISTEP ="), 0);
  }
}

TEST_F(LaterStepTest, ANonFiniteStepStopsWithCode10InsteadOfHalvingForever) {
  rc.H7 = std::numeric_limits<double>::infinity();
  FailingPass();
  EXPECT_EQ(s.ISTOP, StopNonFinite);
  EXPECT_EQ(s.NextAction, 0);
  EXPECT_NE(s.StopDetail.find("the continuation step H7 is +Inf"), std::string::npos)
      << s.StopDetail;
}

}  // namespace
