// The reference solutions themselves: the shooting machinery reproduces a
// closed form, and each shooting reference is converged in its step (the
// difference to the same computation at twice the step bounds its error,
// since RK4's error falls 16-fold when the step is halved).
#include <gtest/gtest.h>

#include <cmath>

#include "examples/References.h"

namespace {

using namespace reference;

TEST(References, LussTurningPointClosedFormAndShootingAgree) {
  const LussTurn t = LussTurningPoint();
  // lam* = 3.51383071912516..., theta* = 4.79871456...
  EXPECT_NEAR(t.lambda, 3.51383071912, 1e-11);
  EXPECT_NEAR(t.theta / 4.0 * std::tanh(t.theta / 4.0), 1.0, 1e-15);
  EXPECT_NEAR(t.theta, std::sqrt(2.0 * t.lambda) * std::cosh(t.theta / 4.0), 1e-13);
  // The profile solves the boundary conditions and the equation (checked by
  // a fourth-order difference quotient at a few points).
  EXPECT_NEAR(LussProfile(t.theta, 0.0), 0.0, 1e-15);
  EXPECT_NEAR(LussProfile(t.theta, 1.0), 0.0, 1e-15);
  for (double x : {0.1, 0.35, 0.5, 0.8}) {
    const double h = 1e-3;
    const double d2 = (-LussProfile(t.theta, x + 2 * h) + 16 * LussProfile(t.theta, x + h) -
                       30 * LussProfile(t.theta, x) + 16 * LussProfile(t.theta, x - h) -
                       LussProfile(t.theta, x - 2 * h)) /
                      (12 * h * h);
    EXPECT_NEAR(d2 + t.lambda * std::exp(LussProfile(t.theta, x)), 0.0, 1e-8) << "x = " << x;
  }
  EXPECT_NEAR(LussTurningPointByShooting(), t.lambda, 1e-11);
}

TEST(References, ZernoTurningPointsAreConvergedAndSShaped) {
  const ZernoTurns fine = ZernoTurningPoints(5000);
  const ZernoTurns coarse = ZernoTurningPoints(2500);
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    EXPECT_NEAR(fine.turn[k].phi, coarse.turn[k].phi, 1e-10);
    EXPECT_NEAR(fine.turn[k].c0, coarse.turn[k].c0, 1e-8);
    EXPECT_NEAR(fine.turn[k].eta, coarse.turn[k].eta, 1e-8);
  }
  // Ignition above extinction in phi, with c(0) falling along the branch.
  EXPECT_NEAR(fine.turn[0].phi, 0.37089, 1e-5);
  EXPECT_NEAR(fine.turn[1].phi, 0.27916, 1e-5);
  EXPECT_GT(fine.turn[0].c0, fine.turn[1].c0);
  EXPECT_GT(fine.turn[1].eta, fine.turn[0].eta);
}

// The cusp: converged in the step, and the two turning points of a beta just
// above it lie on either side of its c0, close together.
TEST(References, ZernoCuspIsConvergedAndWhereTheTurningPointsMeet) {
  const ZernoCusp fine = ZernoCuspPoint(5000);
  const ZernoCusp coarse = ZernoCuspPoint(2500);
  EXPECT_NEAR(fine.beta, coarse.beta, 1e-10);
  EXPECT_NEAR(fine.phi, coarse.phi, 1e-10);
  EXPECT_NEAR(fine.c0, coarse.c0, 1e-8);
  const ZernoTurns near = ZernoTurningPoints(2500, fine.beta + 0.002);
  EXPECT_GT(near.turn[0].c0, fine.c0);
  EXPECT_LT(near.turn[1].c0, fine.c0);
  EXPECT_LT(near.turn[0].c0 - near.turn[1].c0, 0.1);
  EXPECT_NEAR(near.turn[0].phi, fine.phi, 1e-2);
}

TEST(References, ReactorTurningPointsAreConvergedAndSShaped) {
  const ReactorTurns fine = ReactorTurningPoints(4000);
  const ReactorTurns coarse = ReactorTurningPoints(2000);
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    EXPECT_NEAR(fine.turn[k].Da, coarse.turn[k].Da, 1e-11);
    EXPECT_NEAR(fine.turn[k].y1, coarse.turn[k].y1, 1e-8);
    EXPECT_NEAR(fine.turn[k].T1, coarse.turn[k].T1, 1e-7);
  }
  EXPECT_NEAR(fine.turn[0].Da, 0.098895, 1e-6);
  EXPECT_NEAR(fine.turn[1].Da, 0.074240, 1e-6);
  EXPECT_LT(fine.turn[0].y1, fine.turn[1].y1);
}

TEST(References, VanDerPolPeriodIsConverged) {
  const VanDerPolCycle c = VanDerPolLimitCycle(1.0, 1e-3);
  const VanDerPolCycle c2 = VanDerPolLimitCycle(1.0, 2e-3);
  EXPECT_NEAR(c.period, c2.period, 1e-10);
  EXPECT_NEAR(c.period, 6.6632868593, 1e-9);  // the known period at mu = 1
  EXPECT_NEAR(c.amplitude, 2.0086, 1e-4);
  // Small mu: the harmonic limit, T = 2 pi (1 + mu^2/16 + ...), amplitude 2.
  const VanDerPolCycle small = VanDerPolLimitCycle(0.1, 1e-3);
  EXPECT_NEAR(small.period, 2.0 * 3.14159265358979 * (1.0 + 0.01 / 16.0), 1e-5);
  EXPECT_NEAR(small.amplitude, 2.0, 1e-3);
}

}  // namespace
