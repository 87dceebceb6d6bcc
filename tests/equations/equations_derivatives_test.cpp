// The exact derivatives of an equations model against central differences
// of the same expressions, and its values against the formulas written out
// in C++. The model uses every function of the files, t and a constant.
#include <gtest/gtest.h>

#include <ginac/ginac.h>

#include <cmath>
#include <string>
#include <vector>

#include "model/equations/EquationsModel.h"

namespace {

const char* const kModel = R"(# every function, with t and a constant
unknowns x, y, z
parameter p
constant k = SPar[1]
let w = x*y + p*t
x' = exp(-w)*sin(y) + k*t^2 + sqrt(1 + x^2)
y' = log(2 + cos(x))*tanh(z) + pow(abs(y) + 1, p) - atan(x*z) + tan(0.3*x)
z' = min(x, y)*max(y, z) + sinh(p*z)/cosh(x) + ifpos(x - y, x^3, y^2/z) \
     - 1/(1 + x^2)^2
bc left(x) - right(y)^2 = p
bc exp(left(z))*right(x) = k*p
bc left(y)*p^2 + sin(right(z))
aux s = x + y
)";

// The right-hand side written out: f(t, x, y, z, p) with k = SPar[1].
void F(double t, const double* v, double p, double k, double* f) {
  const double x = v[0], y = v[1], z = v[2];
  const double w = x * y + p * t;
  f[0] = std::exp(-w) * std::sin(y) + k * t * t + std::sqrt(1 + x * x);
  f[1] = std::log(2 + std::cos(x)) * std::tanh(z) + std::pow(std::fabs(y) + 1, p) - std::atan(x * z) +
         std::tan(0.3 * x);
  f[2] = std::fmin(x, y) * std::fmax(y, z) + std::sinh(p * z) / std::cosh(x) +
         (x - y > 0 ? x * x * x : y * y / z) - 1 / ((1 + x * x) * (1 + x * x));
}

struct Fixture {
  EquationsModel model{"Model.eqn", kModel};
  TD SPar{9.0, 0.7};
  Fixture() {
    ModelTask task;
    task.NDIM = 3;
    task.NDop = 1;
    task.NPAR = 2;
    model.Prepare(task);
  }
};

// Central difference of g at x in direction e with step h.
template <typename G>
double Central(G g, TD x, int k, double h) {
  const double x0 = x[k];
  x[k] = x0 + h;
  const double up = g(x);
  x[k] = x0 - h;
  const double down = g(x);
  return (up - down) / (2 * h);
}

}  // namespace

TEST(EquationsDerivatives, RightHandSideAndItsDerivativesAtSeveralPoints) {
  Fixture fx;
  const int n = 3;
  // (t, x, y, z, p): both branches of min, max and ifpos.
  const double points[][5] = {{0.3, 0.4, -0.8, 1.3, 1.7}, {0.9, 1.2, 0.5, 0.2, -0.6}, {0.0, -0.3, 0.9, 2.1, 2.5}};
  for (const auto& pt : points) {
    SCOPED_TRACE("t = " + std::to_string(pt[0]));
    const double t = pt[0], p = pt[4];
    TD Y{0, pt[1], pt[2], pt[3]}, values(n + 1), parDerivs(n + 1);
    TV jacobian;
    jacobian.Resize(n + 1, n + 2);
    fx.model.Jacob(n, Y, fx.SPar, t, 0, 1, p, values, parDerivs, jacobian);

    double f[3];
    F(t, &Y[1], p, fx.SPar[1], f);
    for (int k = 1; k <= n; ++k) EXPECT_NEAR(values[k], f[k - 1], 1e-13 * (1 + std::fabs(f[k - 1])));

    for (int k = 1; k <= n; ++k) {
      // X = (y, p) as JaList takes it; t varied by hand.
      auto fk = [&](const TD& X) {
        TD copy = X;
        return fx.model.JaList(k, copy, fx.SPar, t, 0, 1);
      };
      TD X{0, Y[1], Y[2], Y[3], p};
      for (int j = 1; j <= n; ++j) {
        const double d = Central(fk, X, j, 1e-6);
        EXPECT_NEAR(jacobian[k][j], d, 1e-7 * (1 + std::fabs(d))) << "df" << k << "/dy" << j;
      }
      const double dq = Central(fk, X, n + 1, 1e-6);
      EXPECT_NEAR(parDerivs[k], dq, 1e-7 * (1 + std::fabs(dq))) << "df" << k << "/dp";
      const double h = 1e-6;
      TD copy = X;
      const double dt = (fx.model.JaList(k, copy, fx.SPar, t + h, 0, 1) -
                         fx.model.JaList(k, copy, fx.SPar, t - h, 0, 1)) / (2 * h);
      EXPECT_NEAR(jacobian[k][n + 1], dt, 1e-7 * (1 + std::fabs(dt))) << "df" << k << "/dt";
    }
  }
}

TEST(EquationsDerivatives, BoundaryRowsIncludingTheParameterColumn) {
  Fixture fx;
  const int n = 3, N2 = 6;
  TV V;
  V.Resize(4, n + 1);
  V[1] = {0, 0.4, -0.7, 0.3};
  V[3] = {0, 1.1, 0.6, -0.9};
  const double p = 1.4;
  TV rows;
  rows.Resize(n + 1, N2 + 3);
  fx.model.Bond(n, N2, 3, V, p, fx.SPar, rows);
  const double k = fx.SPar[1];
  const double g[3] = {0.4 - 0.6 * 0.6 - p, std::exp(0.3) * 1.1 - k * p, -0.7 * p * p + std::sin(-0.9)};
  TD X{0, 0.4, -0.7, 0.3, 1.1, 0.6, -0.9, p};
  for (int r = 1; r <= n; ++r) {
    EXPECT_NEAR(rows[r][N2 + 2], g[r - 1], 1e-14);
    auto gr = [&](const TD& x) {
      TD copy = x;
      return fx.model.BoList(r, copy, fx.SPar);
    };
    for (int c = 1; c <= N2 + 1; ++c) {
      const double d = Central(gr, X, c, 1e-6);
      EXPECT_NEAR(rows[r][c], d, 1e-7 * (1 + std::fabs(d))) << "dg" << r << "/dx" << c;
    }
  }
  EXPECT_NEAR(rows[1][N2 + 1], -1.0, 1e-14);  // dg1/dp
  EXPECT_NEAR(rows[2][N2 + 1], -k, 1e-14);
}

// sum_ij d2f/dz_i dz_j a_i b_j against the change of the directional first
// derivative J a (J with the parameter column) along b.
TEST(EquationsDerivatives, DirectionalSecondDerivatives) {
  Fixture fx;
  ASSERT_TRUE(fx.model.HasSecondDerivatives());
  const int n = 3;
  const double t = 0.4;
  const TD z{0, 0.5, -0.6, 1.1, 1.3};
  const TD a{0, 0.3, -1.2, 0.7, 0.5}, b{0, -0.4, 0.9, 0.2, -1.1};
  auto Ja = [&](const TD& point, double* out) {
    TD Y{0, point[1], point[2], point[3]}, values(n + 1), parDerivs(n + 1);
    TV jacobian;
    jacobian.Resize(n + 1, n + 2);
    fx.model.Jacob(n, Y, fx.SPar, t, 0, 1, point[4], values, parDerivs, jacobian);
    for (int k = 1; k <= n; ++k) {
      out[k] = parDerivs[k] * a[4];
      for (int j = 1; j <= n; ++j) out[k] += jacobian[k][j] * a[j];
    }
  };
  const double h = 1e-5;
  TD up(5), down(5);
  for (int i = 1; i <= 4; ++i) {
    up[i] = z[i] + h * b[i];
    down[i] = z[i] - h * b[i];
  }
  double jUp[4], jDown[4];
  Ja(up, jUp);
  Ja(down, jDown);
  TD Y{0, z[1], z[2], z[3]}, second(n + 1);
  fx.model.RhsSecondDerivative(n, Y, fx.SPar, t, z[4], a, b, second);
  for (int k = 1; k <= n; ++k) {
    const double d = (jUp[k] - jDown[k]) / (2 * h);
    EXPECT_NEAR(second[k], d, 1e-6 * (1 + std::fabs(d))) << "component " << k;
  }

  // The boundary conditions: x = (left, right, p); second difference of g.
  TD X{0, 0.4, -0.7, 0.3, 1.1, 0.6, -0.9, 1.4};
  TD ab(8), bb(8);
  for (int i = 1; i <= 7; ++i) {
    ab[i] = 0.1 * i - 0.35;
    bb[i] = 0.5 - 0.13 * i;
  }
  TD secondBc(n + 1);
  fx.model.BondSecondDerivative(n, X, fx.SPar, ab, bb, secondBc);
  for (int r = 1; r <= n; ++r) {
    // d2/ds du g(X + s a + u b) at 0 by the four-point difference.
    auto g = [&](double s, double u) {
      TD x = X;
      for (int i = 1; i <= 7; ++i) x[i] += s * ab[i] + u * bb[i];
      return fx.model.BoList(r, x, fx.SPar);
    };
    const double e = 1e-4;
    const double d = (g(e, e) - g(e, -e) - g(-e, e) + g(-e, -e)) / (4 * e * e);
    EXPECT_NEAR(secondBc[r], d, 1e-6 * (1 + std::fabs(d))) << "condition " << r;
  }
}

// GiNaC orders the operands of sums and products by hash values that change
// with the symbols made before and with the process; the compiled form must
// not follow that order, or the last bits of every result (and the result
// files) would change from run to run.
TEST(EquationsDerivatives, TheSameFileGivesTheSameBitsWhateverCameBefore) {
  Fixture first;
  std::vector<GiNaC::realsymbol> others;
  for (int i = 0; i < 997; ++i) others.emplace_back("other");
  Fixture second;
  const int n = 3;
  TD Y{0, 0.4, -0.8, 1.3};
  TD f1(n + 1), q1(n + 1), f2(n + 1), q2(n + 1);
  TV a1, a2;
  a1.Resize(n + 1, n + 2);
  a2.Resize(n + 1, n + 2);
  first.model.Jacob(n, Y, first.SPar, 0.3, 0, 1, 1.7, f1, q1, a1);
  second.model.Jacob(n, Y, second.SPar, 0.3, 0, 1, 1.7, f2, q2, a2);
  for (int k = 1; k <= n; ++k) {
    EXPECT_EQ(f1[k], f2[k]);
    EXPECT_EQ(q1[k], q2[k]);
    for (int j = 1; j <= n + 1; ++j) EXPECT_EQ(a1[k][j], a2[k][j]) << k << "," << j;
  }
}
