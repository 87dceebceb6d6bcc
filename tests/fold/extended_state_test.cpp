// The state of a fold curve's extended run: the task's parts taken whole,
// then what the extended run sets itself, and its start at the turning point.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "run/FoldRun.h"
#include "state/ProblemState.h"
#include "support/StateParts.h"

namespace {

TEST(SetUpExtended, TakesTheTasksPartsButWhatTheExtendedRunSetsItself) {
  ProblemState s;
  SetDimensions(s, 2, 30, 4);
  s.NPAR = 2;
  s.NDop = 1;
  s.EStep = 50;
  static_cast<MethodValues&>(s) = FilledPart<MethodValues>();
  s.SPar = {0.7, 3.0};
  s.H = {0, 0.1, 0.2};
  s.Ys = {0, 1, 2};
  s.Ql = {0, -3, -4};
  s.Qr = {0, 5, 6};
  s.ImyaQ = "lam";
  s.oboz[1] = "u";
  s.oboz[2] = "v";
  s.MGrB = 1;
  s.NameB[1] = "max u";
  s.TaskName = "T";
  // The turning point on three nodes: y = (t, 1), null vector (1, t).
  FoldStart start;
  start.Ndel = 2;
  start.QMOD = 1.25;
  start.D = {0, 0, 0.5, 1};
  start.Y.Resize(4, 3);
  start.YDot.Resize(4, 3);
  for (int i = 1; i <= 3; ++i) {
    start.Y[i][1] = start.D[i], start.Y[i][2] = 1;
    start.YDot[i][1] = 1, start.YDot[i][2] = start.D[i];
  }
  const FoldRequest r{"p", 0.5, 1.5, std::nullopt};

  ProblemState e;
  SetUpExtended(e, s, start, r, 0, -1.0);

  MethodValues expected = s;
  expected.I9 = 2 + 2;  // QMOD = p the continuation unknown
  expected.J9 = 0;
  expected.QMOD = 0.7;
  expected.H9 = expected.HMOD = (r.high - r.low) / 25;
  expected.H8 = -1.0;
  expected.E3 = 2 * s.E3;  // longer steps along the curve than along the branch,
  expected.N7 = s.N7 - s.N7 / 2;  // so the mesh adapted after fewer of them
  expected.JN = 0;
  expected.SparseBlocks = 1;
  expected.Qmin = 0.5;
  expected.Qmax = 1.5;
  expected.Qsolv = -2.5;  // below the range: no crossing without a requested value
  expected.Qmods = (r.high - r.low) / 5;
  expected.IPAUS = 0;
  expected.Tolerance = 0;
  expected.MSTEP = 50;
  EXPECT_EQ(static_cast<const MethodValues&>(e), expected);
  const Dimensions sized{.NPAR = 2, .NCOM = 0, .NDIM = 6, .Nmax = 30, .NDop = 0, .EStep = 50,
                         .N1 = 7, .N2 = 12, .Ndel = 2, .N5 = 3, .N6 = 6, .NM5 = 31, .NM6 = 62,
                         .NMF = 93};
  EXPECT_EQ(static_cast<const Dimensions&>(e), sized);
  EXPECT_EQ(e.SPar, s.SPar);
  EXPECT_EQ(e.TaskName, "T");
  // Components y (1, 2), phi (3, 4), lam (5), w (6): lam the task's
  // parameter with its step, scale and range, phi and w never chosen.
  const double big = 1e300;
  EXPECT_EQ(e.H, (TD{0, 0.1, 0.2, 1, 1, s.HMOD, 1}));
  EXPECT_EQ(e.Ys, (TD{0, 1, 2, big, big, s.Qmods, big}));
  EXPECT_EQ(e.Ql, (TD{0, -3, -4, -big, -big, s.Qmin, -big}));
  EXPECT_EQ(e.Qr, (TD{0, 5, 6, big, big, s.Qmax, big}));
  const char* names[] = {"", "u", "v", "du", "dv", "lam", "w"};
  for (int j = 1; j <= 6; ++j) EXPECT_EQ(e.oboz[j].str(), names[j]) << j;
  EXPECT_EQ(e.ImyaQ.str(), "p");
  EXPECT_EQ(e.MGrB, 1);
  EXPECT_EQ(e.NameB[1].str(), "max u");
  EXPECT_EQ(e.MGr1, 0);
  // The start: y, phi with int phi.phi dt = 1 by the trapezoid rule (|phi|^2
  // = 1 + t^2 at t = 0, 1/2, 1 gives (1 + 2*1.25 + 2)/4 = 1.375 unscaled),
  // lam, and w = int phi.phi from 0 to t.
  const double scale = 1 / std::sqrt(1.375);
  double w = 0;
  for (int i = 1; i <= 3; ++i) {
    const double t = start.D[i];
    if (i > 1) w += 0.25 * ((1 + (t - 0.5) * (t - 0.5)) + (1 + t * t)) / 1.375;
    EXPECT_EQ(e.D[i], t);
    EXPECT_EQ(e.V[i][1], t);
    EXPECT_EQ(e.V[i][2], 1);
    EXPECT_DOUBLE_EQ(e.V[i][3], scale);
    EXPECT_DOUBLE_EQ(e.V[i][4], t * scale);
    EXPECT_EQ(e.V[i][5], 1.25);
    EXPECT_DOUBLE_EQ(e.V[i][6], w);
  }
  EXPECT_DOUBLE_EQ(e.V[3][6], 1.0);
  EXPECT_EQ(e.BifQ.size(), 52u);
}

}  // namespace
