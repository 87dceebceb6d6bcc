// Independent reference solutions of the example tasks, computed without any
// part of VEXA: closed forms where they exist, otherwise shooting with the
// classical fourth-order Runge-Kutta method on a fine step, with the
// sensitivities of the shot integrated alongside (variational equations), and
// turning points located as the zeros of the parameter's derivative along the
// shooting curve.
//
// Accuracy (checked in reference_test.cpp against the same computation at
// twice the step; RK4's error falls 16-fold per halving): the turning points'
// parameters and the period to 1e-10, the solution values at the turning
// points to 1e-7 or better (1e-8 for ZERNO_P and the reactor's y(1)), far
// below the six significant digits of VEXA's result tables. The closed form
// of LUSS is exact to rounding (1e-15).
#pragma once

#include <vector>

namespace reference {

// ---------------------------------------------------------------- LUSS ----
// u'' + lam exp(u) = 0, u(0) = u(1) = 0. The solutions are
// u(x) = -2 ln(cosh(theta (x - 1/2)/2) / cosh(theta/4)) with
// theta = sqrt(2 lam) cosh(theta/4), i.e. lam(theta) = theta^2 / (2 cosh^2(theta/4)).
// dlam/dtheta = 0 gives (theta/4) tanh(theta/4) = 1; solved by Newton to
// machine precision.
struct LussTurn {
  double theta;
  double lambda;  // 3.51383071912516...
};
LussTurn LussTurningPoint();
double LussProfile(double theta, double x);
// The two solutions at lam: theta of theta = sqrt(2 lam) cosh(theta/4), lower
// and upper branch, by bisection on each side of the minimum of the
// difference (sinh(theta/4) = 4/sqrt(2 lam)); lam below the fold.
std::vector<double> LussThetas(double lam);

// The same turning point by shooting (a check of the shooting machinery
// against the closed form): w'' = -exp(w), w(0) = 0, w'(0) = a in s = sqrt(lam) x;
// the symmetry point w'(s_m) = 0 lies at x = 1/2, so lam(a) = 4 s_m(a)^2.
double LussTurningPointByShooting(int stepsPerUnit = 10000);

// ------------------------------------------------------------- ZERNO_P ----
// c'' = phi^2 c E(c), c'(0) = 0, c(1) = 1, gamma = 20, beta = 0.4 unless given. In
// s = phi x: c_ss = c E(c), c(0) = c0, c_s(0) = 0; the first s with c = 1 is
// phi(c0), and eta = c_x(1)/phi^2 = c_s(s*)/phi. The turning points are the
// zeros of dphi/dc0 = -z(s*)/c_s(s*), z = dc/dc0.
struct ZernoTurn {
  double phi;
  double c0;   // c(0)
  double eta;  // effectiveness factor
};
// The two turning points: [0] ignition (larger phi, c0 near 0.79),
// [1] extinction (smaller phi, c0 near 0.23).
struct ZernoTurns {
  ZernoTurn turn[2];
};
ZernoTurns ZernoTurningPoints(int stepsPerUnit = 5000, double beta = 0.4);
// The cusp where the two turning points meet as beta falls (gamma 20): with
// w = d2c/dc0^2, w_ss = r''(c) z^2 + r'(c) w (r = c E), d2phi/dc0^2 = -w(s*)/c_s(s*)
// at z(s*) = 0, so the cusp is the common zero of z(s*) and w(s*) in
// (c0, beta), found by Newton's method (beta near 0.2594).
struct ZernoCusp {
  double beta;
  double phi;
  double c0;
};
ZernoCusp ZernoCuspPoint(int stepsPerUnit = 5000);

// ------------------------------------------------------------- REACTOR ----
// Pe = 5, gamma = 20, B = 12, beta = 1. Shooting backwards from the outlet:
// y(1) = p, T(1) = q, y'(1) = T'(1) = 0, integrated to x = 0, where the two
// inlet conditions y'(0) - Pe y(0) = 0, T'(0) - Pe T(0) = 0 determine q and
// Da for each p by Newton's method. Along the branch p = y(1) increases
// monotonically, so the turning points are the zeros of dDa/dp.
struct ReactorTurn {
  double Da;
  double y1;  // y(1)
  double T1;  // T(1)
};
// [0] ignition (larger Da, y(1) near 0.32), [1] extinction (y(1) near 0.84).
struct ReactorTurns {
  ReactorTurn turn[2];
};
ReactorTurns ReactorTurningPoints(int steps = 4000);

// ----------------------------------------------------------- VANDERPOL ----
// x' = y, y' = mu (1 - x^2) y - x: the limit cycle through (A, 0) is the
// fixed point of the return map to the half-line y = 0, x > 0; the period is
// the return time. The cycle is attracting, so the map is iterated.
struct VanDerPolCycle {
  double period;
  double amplitude;  // x at y = 0, the largest x on the cycle
};
VanDerPolCycle VanDerPolLimitCycle(double mu, double h = 1e-3);

}  // namespace reference
