// The fold curve of a spherical catalyst pellet (tests/fold/SPHERE: ZERNO_P's
// reaction with the 2/x term of a sphere, as an equations model), whose
// extended run restarts often: the curve passes its one cusp and climbs both
// arms to the end of the range without turning back on itself, also when the
// restart test comes late (N7 = 20); the turning points at the range's end
// are reported and agree with an independent shooting computation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include "batch/FoldBatch.h"
#include "run/FoldRun.h"
#include "platform/Canvas.h"
#include "platform/Locale.h"
#include "platform/ScriptedDialogs.h"
#include "platform/Library.h"
#include "plugin/PluginLoader.h"
#include "batch/Batch.h"
#include "run/RunDriver.h"
#include "shell/Workspace.h"
#include "support/TestSupport.h"
#include "support/ObserverHooks.h"

namespace {

// ------------------------------------------------ the shooting reference
// c_ss + (2/s) c_s = r(c) = c E(c) in s = phi x, c(0) = c0, c_s(0) = 0; the
// first s with c = 1 is phi(c0). With z = dc/dc0 (z_ss + (2/s) z_s = r'(c) z,
// z(0) = 1) the turning points dphi/dc0 = -z(s*)/c_s(s*) = 0 are the zeros of
// z(s*). Classical RK4 in s from s0 = 1e-5, where the series
// c = c0 + r(c0) s^2/6, z = 1 + r'(c0) s^2/6 starts it, with step 2e-4; the
// last step is cut to land on c = 1 by secant iterations on its length.
struct Sphere {
  double gamma = 20, beta = 0.6;
  double E(double c) const { return std::exp(gamma * beta * (1 - c) / (1 + beta * (1 - c))); }
  double r(double c) const { return c * E(c); }
  double dr(double c) const {
    const double q = 1 + beta * (1 - c);
    return E(c) * (1 - c * gamma * beta / (q * q));
  }
  // y = (c, c_s, z, z_s).
  void Rhs(double s, const double* y, double* f) const {
    f[0] = y[1];
    f[1] = r(y[0]) - 2 * y[1] / s;
    f[2] = y[3];
    f[3] = dr(y[0]) * y[2] - 2 * y[3] / s;
  }
  void Step(double s, double h, const double* y, double* out) const {
    double k1[4], k2[4], k3[4], k4[4], t[4];
    Rhs(s, y, k1);
    for (int i = 0; i < 4; ++i) t[i] = y[i] + 0.5 * h * k1[i];
    Rhs(s + 0.5 * h, t, k2);
    for (int i = 0; i < 4; ++i) t[i] = y[i] + 0.5 * h * k2[i];
    Rhs(s + 0.5 * h, t, k3);
    for (int i = 0; i < 4; ++i) t[i] = y[i] + h * k3[i];
    Rhs(s + h, t, k4);
    for (int i = 0; i < 4; ++i) out[i] = y[i] + h / 6 * (k1[i] + 2 * k2[i] + 2 * k3[i] + k4[i]);
  }
  // phi(c0) and z(s*).
  void Shoot(double c0, double& phi, double& z) const {
    const double s0 = 1e-5, h = 2e-4;
    double y[4] = {c0 + r(c0) * s0 * s0 / 6, r(c0) * s0 / 3, 1 + dr(c0) * s0 * s0 / 6, dr(c0) * s0 / 3};
    double s = s0, next[4];
    for (;;) {
      Step(s, h, y, next);
      if (next[0] >= 1) break;
      std::copy(next, next + 4, y);
      s += h;
    }
    double a = 0, b = h, fa = y[0] - 1, fb = next[0] - 1;
    for (int k = 0; k < 30 && std::fabs(fb) > 1e-15; ++k) {
      const double m = b - fb * (b - a) / (fb - fa);
      a = b;
      fa = fb;
      b = m;
      Step(s, b, y, next);
      fb = next[0] - 1;
    }
    phi = s + b;
    z = next[2];
  }
  // The turning points: zeros of z(s*) in c0, by bisection between the sign
  // changes of a scan.
  std::vector<double> TurningPhis() const {
    std::vector<double> phis;
    double prevC = 0.005, phi = 0, prevZ = 0;
    Shoot(prevC, phi, prevZ);
    for (double c = 0.01; c < 0.995; c += 0.005) {
      double z = 0;
      Shoot(c, phi, z);
      if ((z > 0) != (prevZ > 0)) {
        double lo = prevC, hi = c, zlo = prevZ;
        for (int k = 0; k < 50; ++k) {
          const double mid = 0.5 * (lo + hi);
          double zm = 0;
          Shoot(mid, phi, zm);
          ((zm > 0) == (zlo > 0) ? lo : hi) = mid;
          if ((zm > 0) == (zlo > 0)) zlo = zm;
        }
        Shoot(0.5 * (lo + hi), phi, prevZ);
        phis.push_back(phi);
      }
      prevC = c;
      prevZ = z;
    }
    return phis;
  }
};

#ifdef VEXA_WITH_EQUATIONS

struct SphereFold {
  TempDir dir;
  NativeLibraryLoader loader;
  ProblemState s;
  ScriptedDialogs dialogs;
  NullCanvas canvas;
  FixedLocale locale{'.'};
  FoldJob job;

  explicit SphereFold(const std::string& N7) {
    fs::copy_file(BuildExamples() / "Global.dat", dir / "Global.dat");
    fs::copy(fs::path(VEXA_SOURCE_DIR) / "tests" / "fold" / "SPHERE", dir / "SPHERE");
    const fs::path methd = dir / "SPHERE" / "Methd.dat";
    std::string text = ReadBytes(methd);
    text.replace(text.find("5         N7"), 12, N7 + std::string(10 - N7.size(), ' ') + "N7");
    WriteBytes(methd, text);
    s.WorkDir = dir.path();
    s.TaskName = "SPHERE";
    s.ModelFrom = ModelSource::Equations;
  }
  RunResult Run(const FoldRequest& request) {
    LoadTaskData(s);
    EXPECT_TRUE(LoadPlugin(s, loader, dialogs)) << "model not loaded";
    RunServices services{dialogs, canvas, locale, loader};
    ObserverHooks hooks;
    services.observers.push_back(&hooks);
    job.request = request;
    hooks.onEvent = [&](const char* kind, double) { job.OnEvent(s, kind); };
    services.afterRun = [&](ProblemState& st) { job.AfterRun(st, locale); };
    return ExecuteRun(s, services);
  }
};

bool Same(const FoldPoint& a, const FoldPoint& b) {
  return std::fabs(a.p - b.p) < 1e-6 && std::fabs(a.lam - b.lam) < 1e-6 &&
         std::fabs(a.diag[0] - b.diag[0]) < 1e-6;
}

TEST(SphereFold, ClimbsBothArmsOnceAndReportsTheTurningPointsAtTheEnd) {
  const std::vector<double> reference = Sphere{}.TurningPhis();
  ASSERT_EQ(reference.size(), 2u);
  for (const char* N7 : {"5", "20"}) {
    SCOPED_TRACE(std::string("N7 = ") + N7);
    SphereFold run(N7);
    const RunResult result = run.Run({"beta", 0.2, 0.6, 0.6});
    ASSERT_EQ(result.outcome, RunOutcome::Finished) << result.error;
    ASSERT_TRUE(run.job.curve);
    const FoldCurve& c = *run.job.curve;
    EXPECT_EQ(c.ISTOP[0], StopStepRegion);
    EXPECT_EQ(c.ISTOP[1], StopStepRegion);
    // The extended runs solve their sparse blocks on the fast path.
    EXPECT_GT(c.skippedRows, 0);
    ASSERT_EQ(c.cusps.size(), 1u);
    ASSERT_GT(c.points.size(), 20u);
    // Both ends at beta = 0.6, one on each arm (ignition: c(0) large).
    EXPECT_NEAR(c.points.front().p, 0.6, 1e-3);
    EXPECT_NEAR(c.points.back().p, 0.6, 1e-3);
    EXPECT_GT(std::fabs(c.points.front().diag[0] - c.points.back().diag[0]), 0.5);
    // No point comes back: beyond the cusp, and none repeats another.
    for (std::size_t i = 0; i < c.points.size(); ++i) {
      EXPECT_GE(c.points[i].p, c.cusps[0].p - 1e-6) << i;
      for (std::size_t j = i + 2; j < c.points.size(); ++j)
        EXPECT_FALSE(Same(c.points[i], c.points[j])) << "points " << i + 1 << " and " << j + 1;
    }
    // The turning points at the end of the range, as shooting finds them.
    ASSERT_EQ(c.crossings.size(), 2u);
    std::vector<double> phis = {c.crossings[0].lam, c.crossings[1].lam};
    std::sort(phis.begin(), phis.end());
    std::vector<double> ref = reference;
    std::sort(ref.begin(), ref.end());
    for (int k = 0; k < 2; ++k) {
      EXPECT_EQ(c.crossings[k].p, 0.6);
      EXPECT_NEAR(phis[k], ref[k], 2e-5 * ref[k]);
    }
  }
}

#endif  // VEXA_WITH_EQUATIONS

// --fold-at must lie in the range; the requested value at its end is a point.
TEST(FoldAt, OutsideTheRangeIsAUsageError) {
  for (const char* at : {"0.7", "0.1999"}) {
    std::ostringstream out, err;
    EXPECT_EQ(RunBatch({"--fold", "beta=0.2..0.6", "--fold-at", at, "ZERNO_P"}, out, err, nullptr),
              ExitUsage);
    EXPECT_NE(err.str().find(std::string("--fold-at ") + at +
                             " lies outside the range of --fold beta=0.2..0.6"),
              std::string::npos)
        << err.str();
  }
}

}  // namespace
