// The extended model of fold curves: its derivatives against differences of
// its own values, for a model with every dependence; and the plug-in's
// optional entry point of second derivatives.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "fold/FoldModel.h"
#include "platform/Library.h"
#include "platform/ScriptedDialogs.h"
#include "plugin/PluginLoader.h"
#include "support/TestSupport.h"

namespace {

// ------------------------------------------------- the extended model

// A small model with a non-linear boundary condition and every dependence:
//   y1' = p lam y1^2 + sin(t y2),  y2' = exp(y1) - p y2 lam^2,
//   g1 = y1(a) y2(b)^2 + p lam - 1,  g2 = y2(a) + p y1(b)^3 lam.
// Its first derivatives are exact; the extended problem's second derivatives
// come from differences.
class SmallModel : public Model {
 public:
  explicit SmallModel(int m) : m_(m) {}
  const char* Kind() const override { return "test model"; }
  std::string Name() const override { return "small"; }
  void Renam(TD&) override {}
  void InpNst(int32_t, int32_t, int32_t&, int32_t&, int32_t&, int32_t&, int32_t&, TD&, TD&,
              TV&) override {}
  void Bond(int32_t, int32_t, int32_t N5, TV& V, double lam, TD& SPar, TV& B) override {
    const double p = SPar[m_], a1 = V[1][1], a2 = V[1][2], b1 = V[N5][1], b2 = V[N5][2];
    for (int r = 1; r <= 2; ++r)
      for (int c = 1; c <= 6; ++c) B[r][c] = 0;
    B[1][1] = b2 * b2;
    B[1][4] = 2 * a1 * b2;
    B[1][5] = p;
    B[1][6] = a1 * b2 * b2 + p * lam - 1;
    B[2][2] = 1;
    B[2][3] = 3 * p * b1 * b1 * lam;
    B[2][5] = p * b1 * b1 * b1;
    B[2][6] = a2 + p * b1 * b1 * b1 * lam;
  }
  double BoList(int32_t r, TD& X, TD& SPar) override {
    TV V, B;
    V.Resize(3, 3);
    B.Resize(3, 7);
    for (int j = 1; j <= 2; ++j) {
      V[1][j] = X[j];
      V[2][j] = X[2 + j];
    }
    Bond(2, 4, 2, V, X[5], SPar, B);
    return B[r][6];
  }
  void Jacob(int32_t, TD& Y, TD& SPar, double t, double, double, double lam, TD& F, TD& Fq,
             TV& A) override {
    const double p = SPar[m_], y1 = Y[1], y2 = Y[2];
    F[1] = p * lam * y1 * y1 + std::sin(t * y2);
    F[2] = std::exp(y1) - p * y2 * lam * lam;
    Fq[1] = p * y1 * y1;
    Fq[2] = -2 * p * y2 * lam;
    A[1][1] = 2 * p * lam * y1;
    A[1][2] = t * std::cos(t * y2);
    A[1][3] = y2 * std::cos(t * y2);
    A[2][1] = std::exp(y1);
    A[2][2] = -p * lam * lam;
    A[2][3] = 0;
  }
  double JaList(int32_t k, TD& X, TD& SPar, double t, double, double) override {
    TD F(3), Fq(3);
    TV A;
    A.Resize(3, 4);
    Jacob(2, X, SPar, t, 0, 1, X[3], F, Fq, A);
    return F[k];
  }
  void VYCHVD(int32_t, TV&, TD&, double, TV&) override {}
  void VychBi(int32_t, int32_t, TD&, double, TV&, TD&, TD&, TD&, TD&) override {}

 private:
  int m_;
};

// The extended right-hand side's Jacobian and parameter derivative, and the
// extended boundary rows, against fourth-order central differences of the
// extended values (step 1e-4: error ~1e-12) of the model with exact first
// derivatives (JN = 0), for every source of the task's first derivatives
// (JN 0..3: the second derivatives from differences of Jacob and Bond, or
// mixed differences of JaList and BoList, to the numerical derivatives'
// accuracy).
class FoldModelDerivatives : public ::testing::TestWithParam<int> {};

TEST_P(FoldModelDerivatives, AgreeWithDifferencesOfItsOwnValues) {
  ProblemState task;
  SetDimensions(task, 2, 10, 1);
  task.NPAR = 2;
  task.SPar = {0.3, 0.7};
  task.JN = GetParam();
  task.HDIF = 1e-3;
  task.EXD = GetParam() == 0 ? 1e-9 : 1e-7;
  task.HMIN = 1e-12;
  const int NE = 6;
  const double tol = GetParam() == 0 ? 1e-7 : 2e-5;
  FoldModel fold(std::make_shared<SmallModel>(1), task, 1);
  task.JN = 0;
  FoldModel exact(std::make_shared<SmallModel>(1), task, 1);
  const double p = 0.7, t = 0.4;
  TD Y = {0, 0.3, -0.2, 0.5, 0.8, 1.3, 0.25};
  TD F(NE + 1), Fp(NE + 1), Fx(NE + 1), Fy(NE + 1);
  TV J, Jx;
  J.Resize(NE + 1, NE + 2);
  Jx.Resize(NE + 1, NE + 2);
  TD spar = task.SPar;
  fold.Jacob(NE, Y, spar, t, 0, 1, p, F, Fp, J);
  auto diff = [&](auto&& value, double& x) {
    // (8 (f(x+h) - f(x-h)) - (f(x+2h) - f(x-2h))) / 12h, per component.
    const double h = 1e-4, x0 = x;
    std::vector<double> d(NE + 1, 0.0);
    const double w[4] = {-2, -1, 1, 2}, c[4] = {1, -8, 8, -1};
    for (int s = 0; s < 4; ++s) {
      x = x0 + w[s] * h;
      const TD v = value();
      for (int k = 1; k <= NE; ++k) d[k] += c[s] * v[k] / (12 * h);
    }
    x = x0;
    return d;
  };
  double pp = p;
  auto rhs = [&]() {
    exact.Jacob(NE, Y, spar, t, 0, 1, pp, Fx, Fy, Jx);
    return Fx;
  };
  for (int j = 1; j <= NE; ++j) {
    const auto d = diff(rhs, Y[j]);
    for (int k = 1; k <= NE; ++k) EXPECT_NEAR(J[k][j], d[k], tol) << "dF" << k << "/dY" << j;
  }
  const auto dp = diff(rhs, pp);
  for (int k = 1; k <= NE; ++k) EXPECT_NEAR(Fp[k], dp[k], tol) << "dF" << k << "/dp";

  TV V, B, Bx;
  V.Resize(3, NE + 1);
  B.Resize(NE + 1, 2 * NE + 3);
  Bx.Resize(NE + 1, 2 * NE + 3);
  const double left[NE + 1] = {0, 0.4, -0.3, 0.6, -0.5, 1.1, 0.0};
  const double right[NE + 1] = {0, 0.9, 0.2, -0.7, 0.3, 1.1, 1.0};
  for (int j = 1; j <= NE; ++j) {
    V[1][j] = left[j];
    V[2][j] = right[j];
  }
  fold.Bond(NE, 2 * NE, 2, V, p, spar, B);
  auto bond = [&]() {
    exact.Bond(NE, 2 * NE, 2, V, pp, spar, Bx);
    TD g(NE + 1);
    for (int r = 1; r <= NE; ++r) g[r] = Bx[r][2 * NE + 2];
    return g;
  };
  for (int j = 1; j <= NE; ++j) {
    // lam's column is its left value (the boundary rows read lam there).
    const auto dl = diff(bond, V[1][j]);
    const auto dr = j == 2 * 2 + 1 ? std::vector<double>(NE + 1, 0.0) : diff(bond, V[2][j]);
    for (int r = 1; r <= NE; ++r) {
      EXPECT_NEAR(B[r][j], dl[r], tol) << "dG" << r << "/dY(a)" << j;
      EXPECT_NEAR(B[r][NE + j], dr[r], tol) << "dG" << r << "/dY(b)" << j;
    }
  }
  const auto bp = diff(bond, pp);
  for (int r = 1; r <= NE; ++r) EXPECT_NEAR(B[r][2 * NE + 1], bp[r], tol) << "dG" << r << "/dp";
}

INSTANTIATE_TEST_SUITE_P(JN, FoldModelDerivatives, ::testing::Values(0, 1, 2, 3));

// The fast second derivatives (one directional difference of the task's
// Jacobian along phi, and of its boundary rows along (phi(a), phi(b)); one
// central difference in p) and the plain twin (a step rule per component)
// give the same extended Jacobian and boundary rows, to the plain rule's
// accuracy; the fast path calls the task five times per call where the plain
// one needs seventeen or more, so a fast path not taken shows in the count.
TEST(FoldModelSecondDerivatives, TheFastPathAgreesWithThePlainOneAndCallsTheTaskFiveTimes) {
  ProblemState task;
  SetDimensions(task, 2, 10, 1);
  task.NPAR = 2;
  task.SPar = {0.3, 0.7};
  task.JN = 0;
  task.HDIF = 1e-3;
  task.EXD = 1e-9;
  task.HMIN = 1e-12;
  const int NE = 6;
  FoldModel fast(std::make_shared<SmallModel>(1), task, 1), plain(std::make_shared<SmallModel>(1), task, 1);
  plain.SetDirectionalDifferences(false);
  TD Y = {0, 0.3, -0.2, 0.5, 0.8, 1.3, 0.25}, spar = task.SPar;
  TD F(NE + 1), Fp(NE + 1), Fq(NE + 1), Fpq(NE + 1);
  TV J, Jq, V, B, Bq;
  J.Resize(NE + 1, NE + 2);
  Jq.Resize(NE + 1, NE + 2);
  V.Resize(3, NE + 1);
  B.Resize(NE + 1, 2 * NE + 3);
  Bq.Resize(NE + 1, 2 * NE + 3);
  for (int j = 1; j <= NE; ++j) {
    V[1][j] = 0.1 * j - 0.2;
    V[2][j] = 0.3 - 0.15 * j;
  }
  V[2][2 * 2 + 1] = V[1][2 * 2 + 1];
  for (const double t : {0.0, 0.4, 1.0}) {
    const long before = fast.TaskCalls();
    fast.Jacob(NE, Y, spar, t, 0, 1, 0.7, F, Fp, J);
    EXPECT_EQ(fast.TaskCalls() - before, 5);
    const long plainBefore = plain.TaskCalls();
    plain.Jacob(NE, Y, spar, t, 0, 1, 0.7, Fq, Fpq, Jq);
    EXPECT_GE(plain.TaskCalls() - plainBefore, 17);
    for (int k = 1; k <= NE; ++k) {
      EXPECT_EQ(F[k], Fq[k]);
      EXPECT_NEAR(Fp[k], Fpq[k], 1e-8 * (1 + std::fabs(Fpq[k]))) << k;
      for (int j = 1; j <= NE + 1; ++j)
        EXPECT_NEAR(J[k][j], Jq[k][j], 1e-8 * (1 + std::fabs(Jq[k][j]))) << k << "," << j;
    }
  }
  const long before = fast.TaskCalls();
  fast.Bond(NE, 2 * NE, 2, V, 0.7, spar, B);
  EXPECT_EQ(fast.TaskCalls() - before, 5);
  plain.Bond(NE, 2 * NE, 2, V, 0.7, spar, Bq);
  for (int r = 1; r <= NE; ++r)
    for (int c = 1; c <= 2 * NE + 2; ++c)
      EXPECT_NEAR(B[r][c], Bq[r][c], 1e-8 * (1 + std::fabs(Bq[r][c]))) << r << "," << c;
}

}  // namespace

// ------------------------------------------ the optional entry point

// A plug-in that exports VexaSecondDerivatives is seen to have second
// derivatives, and they agree with differences of its Jacob; one without it
// (the example) is loaded as before and has none.
TEST(PluginSecondDerivatives, ResolvedWhenExportedAndEqualToDifferencesOfJacob) {
  const std::string file = std::string("Special") + LibrarySuffix();
  for (const bool exported : {true, false}) {
    SCOPED_TRACE(exported);
    TempDir dir;
    CopyExampleTask("ZERNO_P", dir.path());
    if (exported)
      fs::copy_file(TestPluginDir("zerno_second") / file, dir / "ZERNO_P" / file,
                    fs::copy_options::overwrite_existing);
    NativeLibraryLoader loader;
    ProblemState s;
    s.WorkDir = dir.path();
    s.TaskName = "ZERNO_P";
    s.ModelFrom = ModelSource::Plugin;
    ScriptedDialogs dialogs;
    ASSERT_TRUE(LoadPlugin(s, loader, dialogs));
    Model& m = *s.LoadedModel;
    EXPECT_EQ(m.HasSecondDerivatives(), exported);
    if (exported) {
      TD spar = {20.0, 0.4}, y = {0, 0.6, 0.3}, out(3), a = {0, 0.7, -0.4, 0.9}, F(3), Fq(3);
      TV J, Jp, Jm;
      J.Resize(3, 4);
      Jp.Resize(3, 4);
      Jm.Resize(3, 4);
      const double phi = 0.45, h = 1e-5;
      // (d/dz_j of f_y a) with z = (c, c', phi), by central differences of
      // Jacob's columns (the phi column from RhsParDerivs).
      for (int j = 1; j <= 3; ++j) {
        TD e = {0, 0, 0, 0};
        e[j] = 1;
        m.RhsSecondDerivative(2, y, spar, 0.5, phi, a, e, out);
        TD yp = y, ym = y;
        double pp = phi, pm = phi;
        (j <= 2 ? yp[j] : pp) += h;
        (j <= 2 ? ym[j] : pm) -= h;
        TD Fqp(3), Fqm(3);
        m.Jacob(2, yp, spar, 0.5, 0, 1, pp, F, Fqp, Jp);
        m.Jacob(2, ym, spar, 0.5, 0, 1, pm, F, Fqm, Jm);
        for (int k = 1; k <= 2; ++k) {
          const double plus = Jp[k][1] * a[1] + Jp[k][2] * a[2] + Fqp[k] * a[3];
          const double minus = Jm[k][1] * a[1] + Jm[k][2] * a[2] + Fqm[k] * a[3];
          EXPECT_NEAR(out[k], (plus - minus) / (2 * h), 1e-6 * (1 + std::fabs(out[k])))
              << "k " << k << " j " << j;
        }
      }
    }
    UnloadPlugin(s, loader);
  }
}
