// The discretized problem solved at a held unknown, on meshes of its own:
// LUSS (u'' + lam exp(u) = 0, u(0) = u(1) = 0) with its plug-in, against its
// closed form. The scheme is of fourth order, so the
// discrete solution's error falls 16-fold when the mesh is halved; the error
// constants are not assumed, only that ratio and the size of the error.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "estimate/DiscreteSolve.h"
#include "model/PluginModel.h"
#include "estimate/Estimate.h"
#include "examples/References.h"
#include "support/StateParts.h"
#include "support/TaskRun.h"

namespace {

// The task LUSS's own plug-in (y1' = y2, y2' = -lam exp(y1), g = (y1(0), y1(1)),
// VychBi: BifY1 = u at the node nearest x = 1/2), loaded once.
const ProblemState& LussPlugin() {
  static TaskRun run("LUSS");
  static const bool loaded = LoadPlugin(run.s, run.loader, run.dialogs);
  EXPECT_TRUE(loaded);
  return run.s;
}

// theta of the lower branch at lam: lam = theta^2 / (2 cosh^2(theta/4)), theta < theta*.
double Theta(double lam) {
  double a = 0.0, b = reference::LussTurningPoint().theta;
  for (int it = 0; it < 200; ++it) {
    const double m = 0.5 * (a + b), c = std::cosh(m / 4);
    (m * m / (2 * c * c) < lam ? a : b) = m;
  }
  return 0.5 * (a + b);
}
double U(double theta, double x) { return reference::LussProfile(theta, x); }
double Du(double theta, double x) { return -theta * std::tanh(theta * (x - 0.5) / 2); }

// The task's state: model, method values, and a uniform mesh of Ndel intervals
// with the closed-form solution of parameter theta (0: u = 0) at lam.
ProblemState Luss(int Ndel, double lam, double theta) {
  ProblemState t;
  SetDimensions(t, 2, Ndel, Ndel);
  t.E0 = 1e-10;
  t.N9 = 30;
  t.N7 = 5;
  Resize(t.SPar, 1);
  for (TD* a : {&t.H, &t.Ys, &t.Ql, &t.Qr}) Resize(*a, 3);
  t.Ys[1] = t.Ys[2] = 1.0;
  t.LoadedModel = LussPlugin().LoadedModel;
  ProblemState s = MakeScratch(t, Ndel);
  for (int i = 1; i <= s.N5; ++i) {
    s.D[i] = double(i - 1) / Ndel;
    s.V[i][1] = theta == 0 ? 0.0 : U(theta, s.D[i]);
    s.V[i][2] = theta == 0 ? 0.0 : Du(theta, s.D[i]);
  }
  s.QMOD = lam;
  return s;
}

double ErrorAt(const ProblemState& w, double theta) {
  double e = 0;
  for (int i = 1; i <= w.N5; ++i) e = std::max(e, std::fabs(w.V[i][1] - U(theta, w.D[i])));
  return e;
}

// A scratch state takes the task's dimensions, method values, model data and
// model whole (every method value reaches it, whatever it is), is sized for
// its own mesh, and starts its own parts afresh.
TEST(MakeScratch, SharesTheTasksPartsAndOwnsTheRest) {
  ProblemState s;
  SetDimensions(s, 2, 40, 20);
  s.NPAR = 2;
  s.NCOM = 3;
  s.NDop = 1;
  s.EStep = 77;
  static_cast<MethodValues&>(s) = FilledPart<MethodValues>();
  s.SPar = {0.5, 1.5};
  s.H = {0, 0.1, 0.2};
  s.Ys = {0, 1, 2};
  s.Ql = {0, -3, -4};
  s.Qr = {0, 5, 6};
  s.LoadedModel = MakeEntryPointModel({});
  // What the scratch owns, set in s so that it shows if taken over.
  Resize(s.D, s.NM6 + 1);
  s.D[2] = 0.25;
  s.V.Resize(s.NM6 + 1, 3);
  s.V[2][1] = 9;
  s.ImyaQ = "lam";
  s.BifScaleX = 2;
  s.ISTEP = 9;
  s.StopDetail = "why";
  s.TaskName = "T";

  const ProblemState w = MakeScratch(s, 10);

  EXPECT_EQ(static_cast<const MethodValues&>(w), static_cast<const MethodValues&>(s));
  EXPECT_EQ(static_cast<const ModelData&>(w), static_cast<const ModelData&>(s));
  EXPECT_EQ(w.LoadedModel, s.LoadedModel);
  // Nmax = Ndel = 10: N5 = 11, N6 = 22, NM5 = 11, NM6 = 22, NMF = 33.
  const Dimensions sized{.NPAR = 2, .NCOM = 3, .NDIM = 2, .Nmax = 10, .NDop = 1, .EStep = 0,
                         .N1 = 3, .N2 = 4, .Ndel = 10, .N5 = 11, .N6 = 22, .NM5 = 11, .NM6 = 22,
                         .NMF = 33};
  EXPECT_EQ(static_cast<const Dimensions&>(w), sized);
  EXPECT_EQ(w.D, TD(23, 0.0));
  EXPECT_EQ(w.V.Rows(), 23);
  EXPECT_EQ(w.V[2][1], 0.0);
  EXPECT_EQ(w.RhsSets.Rows(), 34);
  EXPECT_EQ(w.IntervalBlocks.Cols(), 13);
  EXPECT_EQ(w.BifQ.size(), 2u);
  const ProblemState fresh;
  EXPECT_EQ(static_cast<const PlotSettings&>(w), static_cast<const PlotSettings&>(fresh));
  EXPECT_EQ(static_cast<const PlotLayout&>(w), static_cast<const PlotLayout&>(fresh));
  EXPECT_EQ(static_cast<const Counters&>(w), static_cast<const Counters&>(fresh));
  EXPECT_TRUE(w.TaskName.empty());
}

TEST(FixedSolve, ParameterHeldConvergesAtFourthOrderAndKeepsTheParameter) {
  const double theta = Theta(1.0);
  double previous = 0;
  for (const int Ndel : {10, 20, 40}) {
    SCOPED_TRACE(Ndel);
    ProblemState w = Luss(Ndel, 1.0, 0.0);
    const FixedSolveResult r = SolveAtFixedUnknown(w, 0, 0, false);
    ASSERT_TRUE(r.converged) << r.failure;
    EXPECT_EQ(w.QMOD, 1.0);
    EXPECT_LT(r.residual, w.E0);
    const double e = ErrorAt(w, theta);
    EXPECT_LT(e, 2e-5);
    if (previous > 0) {
      EXPECT_GT(previous / e, 12.0);
      EXPECT_LT(previous / e, 20.0);
    }
    previous = e;
  }
}

TEST(FixedSolve, NodeValueHeldFindsTheParameterAndTheTangent) {
  const double theta = Theta(2.0);
  ProblemState w = Luss(40, 1.5, 0.0);
  w.V[1][2] = Du(theta, 0.0);  // u'(0) of the solution at lam = 2
  const FixedSolveResult r = SolveAtFixedUnknown(w, 1, 2, true);
  ASSERT_TRUE(r.converged) << r.failure;
  EXPECT_EQ(w.V[1][2], Du(theta, 0.0));
  EXPECT_NEAR(w.QMOD, 2.0, 1e-6);
  // The tangent: -1 at the held unknown, and dlam/du'(0) against a difference
  // of the closed form, lam(theta) over u'(0)(theta).
  EXPECT_EQ(w.RhsSets[w.N6 + 1][2], -1.0);
  auto lam = [](double th) { return th * th / (2 * std::cosh(th / 4) * std::cosh(th / 4)); };
  const double d = 1e-5;
  const double slope = (lam(theta + d) - lam(theta - d)) / (Du(theta + d, 0) - Du(theta - d, 0));
  EXPECT_NEAR(-w.WorkVector[w.N2 + 2], slope, 1e-4 * std::fabs(slope));
}

TEST(FixedSolve, FailuresAreReportedNotThrown) {
  ProblemState w = Luss(10, 1.0, 0.0);
  w.N9 = 1;  // one pass cannot converge from u = 0
  FixedSolveResult r = SolveAtFixedUnknown(w, 0, 0, false);
  EXPECT_FALSE(r.converged);
  EXPECT_NE(r.failure.find("N9"), std::string::npos) << r.failure;
  // Without a model, or with one that lacks an operation the assembly calls
  // by JN (Bond or BoList, Jacob or JaList), nothing is called.
  auto bond = +[](int32_t, int32_t, int32_t, VexaTV, VexaTD, VexaTV*) {};
  auto jaList = +[](int32_t, VexaTD, VexaTD, double, double, double, double* f) { *f = 0; };
  const std::shared_ptr<Model> partial = MakeEntryPointModel({.Bond = bond, .JaList = jaList});
  const struct {
    std::shared_ptr<Model> model;
    int JN;
    bool has;
  } models[] = {{nullptr, 0, false}, {partial, 0, false}, {partial, 1, true},
                {partial, 2, false}, {partial, 3, false}};
  for (const auto& m : models) {
    SCOPED_TRACE(m.JN);
    ProblemState bare = Luss(10, 1.0, 0.0);
    bare.LoadedModel = m.model;
    bare.JN = m.JN;
    EXPECT_EQ(HasModel(bare), m.has);
    if (m.has) continue;
    r = SolveAtFixedUnknown(bare, 0, 0, false);
    EXPECT_FALSE(r.converged);
    EXPECT_NE(r.failure.find("entry points"), std::string::npos) << r.failure;
  }
}

// The fold of the discrete problem (dlam/du'(0) = 0) from a point of the lower
// branch; then the same fold on the refined mesh from the coarse one
// interpolated, and on the coarsened mesh: the values approach lam* at fourth
// order, so the Richardson value is far closer than either.
TEST(FoldSolve, TurningPointOfEachMeshApproachesTheClosedForm) {
  const double lamStar = reference::LussTurningPoint().lambda;
  const double theta = Theta(3.4);
  ProblemState w = Luss(20, 3.4, theta);
  const FoldResult c = SolveFold(w, 1, 2, 0, 1e-3);
  ASSERT_TRUE(c.converged) << c.failure;
  EXPECT_LT(std::fabs(w.WorkVector[w.N2 + 2]), 1e-6);
  ProblemState fine = MakeScratch(w, 40);
  ASSERT_TRUE(RefineMesh(w, fine));
  for (int i = 1; i <= w.N5; ++i) EXPECT_EQ(fine.D[2 * i - 1], w.D[i]);
  EXPECT_DOUBLE_EQ(fine.D[2], 0.025);
  const FoldResult f = SolveFold(fine, 1, 2, c.curvature, 1e-3);
  ASSERT_TRUE(f.converged) << f.failure;
  EXPECT_LE(f.solves, 4);  // Newton steps with the coarse curvature, then secants
  ProblemState half = MakeScratch(w, 10);
  CoarsenMesh(w, half);
  const FoldResult h = SolveFold(half, 1, 2, c.curvature, 1e-3);
  ASSERT_TRUE(h.converged) << h.failure;
  const double eh = h.Q - lamStar, ec = c.Q - lamStar, ef = f.Q - lamStar;
  EXPECT_LT(std::fabs(ec), 1e-4);
  EXPECT_GT(eh / ec, 12.0);
  EXPECT_LT(eh / ec, 20.0);
  EXPECT_GT(ec / ef, 12.0);
  EXPECT_LT(ec / ef, 20.0);
  EXPECT_LT(std::fabs((16 * f.Q - c.Q) / 15 - lamStar), std::fabs(ef) / 10);
}

// A crossing located on the interpolant (here: the closed form at lam = 0.999)
// becomes the discrete solution at lam = Qsolv = 1 exactly, in the event slot
// only: the iterate and the history of the branch stay as they were.
TEST(CorrectCrossing, EventSlotBecomesTheDiscreteSolutionAtQsolv) {
  const int Ndel = 20;
  ProblemState s = Luss(Ndel, 1.7, 0.0);
  s.V[3][1] = 0.125;
  s.Y[s.N5 + 2][1] = 0.25;
  const double located = Theta(0.999);
  for (int i = 1; i <= s.N5; ++i) {
    s.Y[i][1] = U(located, s.D[i]);
    s.Y[i][2] = Du(located, s.D[i]);
  }
  s.QOld = 0.999;
  s.Qsolv = 1.0;
  CorrectCrossing(s);
  EXPECT_EQ(s.QOld, 1.0);
  const double theta = Theta(1.0);
  double e = 0;
  for (int i = 1; i <= s.N5; ++i) e = std::max(e, std::fabs(s.Y[i][1] - U(theta, s.D[i])));
  EXPECT_LT(e, 2e-6);  // the located point was off by about 1.6e-4
  EXPECT_EQ(s.V[3][1], 0.125);
  EXPECT_EQ(s.Y[s.N5 + 2][1], 0.25);
  EXPECT_EQ(s.QMOD, 1.7);
}

// A turning point located off the fold (the closed form at 1.02 theta*, its
// tangent d/dtheta) on a step across the fold (0.95 .. 1.05 theta*) becomes
// the discrete fold of the run's mesh, in the event slot only: QOld within
// the scheme's error of lam*, YDot the fold's null vector (the closed form's
// d/dtheta at theta*) still scaled as a derivative along the step's unknown,
// QOldDot = dQMOD/ds about 0. A fold outside the step (0.5 .. 0.6 theta*)
// is refused, and without a model nothing is found: the located point stays
// and the failure says why.
TEST(CorrectTurningPoint, EventSlotBecomesTheDiscreteFoldWithItsNullVector) {
  const reference::LussTurn star = reference::LussTurningPoint();
  auto lam = [](double th) { return th * th / (2 * std::cosh(th / 4) * std::cosh(th / 4)); };
  const double d = 1e-6;
  auto dU = [&](double th, double x) { return (U(th + d, x) - U(th - d, x)) / (2 * d); };
  auto dDu = [&](double th, double x) { return (Du(th + d, x) - Du(th - d, x)) / (2 * d); };
  const struct {
    const char* what;
    bool model;
    double from, to;  // the step's ends, in theta / theta*
    const char* failure;
  } cases[] = {{"across the fold", true, 0.95, 1.05, nullptr},
               {"before the fold", true, 0.5, 0.6, "outside the step"},
               {"no model", false, 0.95, 1.05, "entry points"}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    ProblemState s = Luss(40, 3.3, 0.0);
    if (!k.model) s.LoadedModel.reset();
    const double located = 1.02 * star.theta;
    for (int i = 1; i <= s.N5; ++i) {
      s.Y[i][1] = U(located, s.D[i]);
      s.Y[i][2] = Du(located, s.D[i]);
      s.YDot[i][1] = 0.5 * dU(located, s.D[i]);  // along s = 2 theta
      s.YDot[i][2] = 0.5 * dDu(located, s.D[i]);
      s.Y[s.N5 + i][1] = U(k.from * star.theta, s.D[i]);
      s.Y[s.N5 + i][2] = Du(k.from * star.theta, s.D[i]);
      s.V[i][1] = U(k.to * star.theta, s.D[i]);
      s.V[i][2] = Du(k.to * star.theta, s.D[i]);
    }
    const double v3 = s.V[3][1], y3 = s.Y[s.N5 + 3][1];
    s.QOld = lam(located);
    double QOldDot = 0.125;
    const EventCorrection c = CorrectTurningPoint(s, QOldDot);
    EXPECT_EQ(c.kind, "turning point");
    EXPECT_EQ(c.located, lam(located));
    EXPECT_EQ(s.QMOD, 3.3);
    EXPECT_EQ(s.V[3][1], v3);
    EXPECT_EQ(s.Y[s.N5 + 3][1], y3);
    if (k.failure) {
      EXPECT_FALSE(c.corrected);
      EXPECT_NE(c.failure.find(k.failure), std::string::npos) << c.failure;
      EXPECT_EQ(c.q, lam(located));
      EXPECT_EQ(s.QOld, lam(located));
      EXPECT_EQ(QOldDot, 0.125);
      EXPECT_EQ(s.Y[5][1], U(located, s.D[5]));
      continue;
    }
    ASSERT_TRUE(c.corrected) << c.failure;
    EXPECT_EQ(c.q, s.QOld);
    EXPECT_LT(std::fabs(s.QOld - star.lambda), 1e-6);
    EXPECT_GT(std::fabs(c.located - star.lambda), 1e-4);
    EXPECT_NE(c.curvature, 0);
    double e = 0;
    for (int i = 1; i <= s.N5; ++i) e = std::max(e, std::fabs(s.Y[i][1] - U(star.theta, s.D[i])));
    EXPECT_LT(e, 1e-5);
    // The null vector: YDot / YDot(x = 1/2) against the closed form's.
    const int mid = s.N5 / 2 + 1;
    for (int i = 1; i <= s.N5; ++i)
      EXPECT_NEAR(s.YDot[i][1] / s.YDot[mid][1], dU(star.theta, s.D[i]) / dU(star.theta, 0.5), 1e-4)
          << i;
    EXPECT_NEAR(s.YDot[mid][1], 0.5 * dU(star.theta, 0.5), 0.05 * std::fabs(s.YDot[mid][1]));
    EXPECT_LT(std::fabs(QOldDot), 1e-6);
  }
}

// The crossing's estimate: the diagram value (u at x = 1/2) on the run's
// mesh, its difference from the refined mesh's, and the Richardson value,
// against the closed form.
TEST(EstimateCrossing, EstimateBracketsTheErrorOfTheDiagramValue) {
  for (const int Ndel : {10, 20, 40}) {
    SCOPED_TRACE(Ndel);
    ProblemState s = Luss(Ndel, 1.0, 0.0);
    s.Qsolv = 1.0;
    s.MGrB = 1;
    s.NameB[1] = "max u";
    ProblemState w = MakeScratch(s, Ndel);
    CopyMesh(s, s.V, 1.0, w);
    ASSERT_TRUE(SolveAtFixedUnknown(w, 0, 0, false).converged);
    CopyMesh(w, w.V, 1.0, s);
    for (int i = 1; i <= s.N5; ++i)
      for (int j = 1; j <= 2; ++j) s.Y[i][j] = w.V[i][j];
    s.QOld = 1.0;
    const EventEstimate e = EstimateCrossing(s);
    ASSERT_TRUE(e.available) << e.failure;
    ASSERT_EQ(e.count, 1);
    const EstimatedValue& v = e.values[0];
    EXPECT_EQ(v.name, "max u");
    const double exact = U(Theta(1.0), 0.5);
    const double error = v.value - exact;
    EXPECT_GT(v.estimate / error, 1.0 / 3);
    EXPECT_LT(v.estimate / error, 3.0);
    EXPECT_LT(std::fabs(v.improved - exact), std::fabs(error) / 10);
    EXPECT_GT(e.solutionEstimate, 0.0);
  }
}

}  // namespace
