// Hermite interpolation along a step and the bisection of its events, checked
// against polynomials whose values, tangents and roots are known in closed form.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "continuation/Spline.h"

namespace {

// A branch given by closed forms in the continuation unknown s: node value
// (i, j) is f(i, j, s) with derivative df(i, j, s), the parameter q(s) with q'(s).
struct Branch {
  std::function<double(int, int, double)> f, df;
  std::function<double(double)> q, dq;
};

constexpr int kNDIM = 2, kN5 = 3;

// The state of one step of length ds along the branch: the latest accepted
// point at s = 0 with its tangent, the point just accepted at s = ds with its
// raw (negated) tangent.
ProblemState StepState(const Branch& b, double ds) {
  ProblemState s;
  s.NDIM = kNDIM;
  s.N2 = 2 * kNDIM;
  s.N5 = kN5;
  s.N6 = 2 * kN5;
  s.Y.Resize(s.N6 + 1, s.NDIM + 1);
  s.YDot.Resize(s.N6 + 1, s.NDIM + 1);
  s.V.Resize(s.N6 + 1, s.NDIM + 1);
  s.RhsSets.Resize(3 * s.N5 + 1, s.NDIM + 1);
  Resize(s.WorkVector, 3 * s.NDIM + 4);
  for (int i = 1; i <= s.N5; ++i)
    for (int j = 1; j <= s.NDIM; ++j) {
      s.Y[s.N5 + i][j] = b.f(i, j, 0.0);
      s.YDot[s.N5 + i][j] = b.df(i, j, 0.0);
      s.V[i][j] = b.f(i, j, ds);
      s.RhsSets[s.N6 + i][j] = -b.df(i, j, ds);
    }
  s.QLast = b.q(0.0);
  s.QLastDot = b.dq(0.0);
  s.QMOD = b.q(ds);
  s.WorkVector[s.N2 + 2] = -b.dq(ds);
  return s;
}

// Cubics with different coefficients per unknown.
Branch CubicBranch() {
  Branch b;
  b.f = [](int i, int j, double s) { return i - 2.0 * j + (0.5 * j) * s - i * s * s + 0.25 * i * j * s * s * s; };
  b.df = [](int i, int j, double s) { return 0.5 * j - 2.0 * i * s + 0.75 * i * j * s * s; };
  b.q = [](double s) { return (s - 0.8) * (s * s + 1.0) + 5.0; };  // q = 5 only at s = 0.8
  b.dq = [](double s) { return 3.0 * s * s - 1.6 * s + 1.0; };
  return b;
}

TEST(HermitePoint, EndsReproduceTheTwoPointsAndTheirTangents) {
  const double ds = 0.7;
  ProblemState s = StepState(CubicBranch(), ds);
  double QT = 0, QDT = 0;

  HermitePoint(s, 0.0, ds, QT, QDT);
  for (int i = 1; i <= kN5; ++i)
    for (int j = 1; j <= kNDIM; ++j) {
      EXPECT_EQ(s.Y[i][j], s.Y[kN5 + i][j]);
      EXPECT_EQ(s.YDot[i][j], s.YDot[kN5 + i][j]);
    }
  EXPECT_EQ(QT, s.QLast);
  EXPECT_EQ(QDT, s.QLastDot);

  HermitePoint(s, 1.0, ds, QT, QDT);
  for (int i = 1; i <= kN5; ++i)
    for (int j = 1; j <= kNDIM; ++j) {
      EXPECT_EQ(s.Y[i][j], s.V[i][j]);
      EXPECT_EQ(s.YDot[i][j], -s.RhsSets[2 * kN5 + i][j]);
    }
  EXPECT_EQ(QT, s.QMOD);
  EXPECT_EQ(QDT, -s.WorkVector[2 * kNDIM + 2]);
  // The latest point itself is left as it was.
  EXPECT_EQ(s.Y[kN5 + 1][1], CubicBranch().f(1, 1, 0.0));
}

TEST(HermitePoint, ReproducesALinearBranchExactly) {
  Branch b;
  b.f = [](int i, int j, double s) { return 1.25 * i - 0.5 * j + (0.75 - 0.25 * i * j) * s; };
  b.df = [](int i, int j, double) { return 0.75 - 0.25 * i * j; };
  b.q = [](double s) { return 2.5 - 1.5 * s; };
  b.dq = [](double) { return -1.5; };
  const double ds = 0.5;
  ProblemState s = StepState(b, ds);
  // Binary fractions: every product and sum of the formula is exact.
  for (int m = 0; m <= 16; ++m) {
    const double t = m / 16.0;
    SCOPED_TRACE(t);
    double QT = 0, QDT = 0;
    HermitePoint(s, t, ds, QT, QDT);
    for (int i = 1; i <= kN5; ++i)
      for (int j = 1; j <= kNDIM; ++j) {
        EXPECT_EQ(s.Y[i][j], b.f(i, j, t * ds));
        EXPECT_EQ(s.YDot[i][j], b.df(i, j, t * ds));
      }
    EXPECT_EQ(QT, b.q(t * ds));
    EXPECT_EQ(QDT, -1.5);
  }
  for (double t : {0.1, 1.0 / 3.0, 0.77}) {
    double QT = 0, QDT = 0;
    HermitePoint(s, t, ds, QT, QDT);
    EXPECT_NEAR(QT, b.q(t * ds), 1e-15);
    EXPECT_NEAR(s.Y[2][1], b.f(2, 1, t * ds), 1e-15);
  }
}

TEST(HermitePoint, ReproducesACubicBranchInside) {
  const Branch b = CubicBranch();
  const double ds = 1.5;
  ProblemState s = StepState(b, ds);
  for (double t : {0.125, 0.3, 0.5, 0.9}) {
    SCOPED_TRACE(t);
    double QT = 0, QDT = 0;
    HermitePoint(s, t, ds, QT, QDT);
    // The interpolant's tangent is the derivative along s.
    for (int i = 1; i <= kN5; ++i)
      for (int j = 1; j <= kNDIM; ++j) {
        EXPECT_NEAR(s.Y[i][j], b.f(i, j, t * ds), 1e-13);
        EXPECT_NEAR(s.YDot[i][j], b.df(i, j, t * ds), 1e-13);
      }
    EXPECT_NEAR(QT, b.q(t * ds), 1e-13);
    EXPECT_NEAR(QDT, b.dq(t * ds), 1e-13);
  }
}

TEST(HermitePoint, ZeroIncrementGivesFiniteTangents) {
  ProblemState s = StepState(CubicBranch(), 1.0);
  double QT = 0, QDT = 0;
  HermitePoint(s, 0.5, 0.0, QT, QDT);
  EXPECT_TRUE(std::isfinite(QDT));
  EXPECT_TRUE(std::isfinite(s.YDot[1][1]));
}

TEST(EventBisection, EndsOfTheInterval) {
  const double low = std::ldexp(1.0, -17), high = 1.0 - low;
  // The parameter stays 1 above Qsolv: every midpoint has the right end's sign.
  {
    Branch b = CubicBranch();
    b.q = [](double) { return 4.0; };
    b.dq = [](double) { return 0.0; };
    ProblemState s = StepState(b, 1.0);
    s.Qsolv = 3.0;
    EXPECT_EQ(FindCrossing(s, 1.0), low);
  }
  // q(s) = 4 - s reaches Qsolv = 3 exactly at the right end (dead zone):
  // no midpoint ever has its sign.
  {
    Branch b = CubicBranch();
    b.q = [](double s) { return 4.0 - s; };
    b.dq = [](double) { return -1.0; };
    ProblemState s = StepState(b, 1.0);
    s.Qsolv = 3.0;
    EXPECT_EQ(FindCrossing(s, 1.0), high);
    // Its tangent is -1 throughout: the same sign everywhere.
    EXPECT_EQ(FindTurningPoint(s, 1.0), low);
  }
  // q'(s) = 1 - s vanishes exactly at the right end.
  {
    Branch b = CubicBranch();
    b.q = [](double s) { return s - 0.5 * s * s; };
    b.dq = [](double s) { return 1.0 - s; };
    ProblemState s = StepState(b, 1.0);
    EXPECT_EQ(FindTurningPoint(s, 1.0), high);
  }
}

TEST(EventBisection, LocatesTheCrossingOfACubic) {
  // q(s) = (s - 0.8)(s^2 + 1) + 5 crosses Qsolv = 5 only at s = 0.8.
  const Branch b = CubicBranch();
  for (double ds : {1.0, 2.0, 4.0}) {
    SCOPED_TRACE(ds);
    ProblemState s = StepState(b, ds);
    s.Qsolv = 5.0;
    const double t = FindCrossing(s, ds);
    EXPECT_NEAR(t, 0.8 / ds, 2e-5);
    double QT = 0, QDT = 0;
    HermitePoint(s, t, ds, QT, QDT);
    EXPECT_NEAR(QT, 5.0, 1e-4);
  }
}

TEST(EventBisection, LocatesTheTurningPointOfACubic) {
  // q(s) = s^3/3 + 0.7 s^2 - 1.2 s, q'(s) = (s - 0.6)(s + 2): a turning point at s = 0.6.
  Branch b = CubicBranch();
  b.q = [](double s) { return s * s * s / 3.0 + 0.7 * s * s - 1.2 * s; };
  b.dq = [](double s) { return (s - 0.6) * (s + 2.0); };
  for (double ds : {1.0, 1.5, 3.0}) {
    SCOPED_TRACE(ds);
    ProblemState s = StepState(b, ds);
    const double t = FindTurningPoint(s, ds);
    EXPECT_NEAR(t, 0.6 / ds, 2e-5);
    double QT = 0, QDT = 0;
    HermitePoint(s, t, ds, QT, QDT);
    EXPECT_NEAR(QDT, 0.0, 1e-4);
    EXPECT_NEAR(QT, b.q(t * ds), 1e-12);
  }
}

}  // namespace
