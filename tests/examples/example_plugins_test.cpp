// The example tasks' model plug-ins and data files:
//  - the analytic derivatives of Bond and Jacob agree with central finite
//    differences of BoList and JaList (df/dy, df/dQMOD, df/dt, dg/dy, dg/dQMOD,
//    and the values themselves) at random points of each task's region;
//  - the input reader reads every example's seven files, and the values fit
//    the plug-ins (dimensions, constants, start point inside the region);
//  - VANDERPOL's InpNst lays out the harmonic start cycle.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "model/Model.h"
#include "platform/Error.h"
#include "platform/Library.h"
#include "platform/ScriptedDialogs.h"
#include "plugin/PluginLoader.h"
#include "state/InputReader.h"
#include "state/ProblemState.h"
#include "support/TestSupport.h"

namespace {

// One task: its name, dimension, and the box of random points for the
// derivative check (components 1..NDIM, then the parameter).
struct TaskCase {
  std::string name;
  int NDIM;
  std::vector<double> SPar;
  std::vector<std::pair<double, double>> box;  // NDIM + 1 ranges
};

void PrintTo(const TaskCase& tc, std::ostream* os) { *os << tc.name; }

const std::vector<TaskCase>& Tasks() {
  static const std::vector<TaskCase> tasks = {
      {"LUSS", 2, {1.0}, {{-1.0, 5.0}, {-8.0, 8.0}, {0.0, 3.5}}},
      {"ZERNO_P", 2, {20.0, 0.4}, {{0.0, 1.0}, {0.0, 3.0}, {0.05, 0.5}}},
      {"REACTOR",
       4,
       {5.0, 20.0, 12.0, 1.0},
       {{0.0, 1.0}, {-5.0, 5.0}, {0.0, 8.0}, {-30.0, 30.0}, {0.0, 0.15}}},
      {"VANDERPOL", 3, {}, {{-2.5, 2.5}, {-8.0, 8.0}, {5.0, 12.0}, {0.1, 5.0}}},
  };
  return tasks;
}

// A loaded task plug-in, working in a private copy of the build's working folder.
class LoadedTask {
 public:
  explicit LoadedTask(const std::string& task) {
    CopyExampleTask(task, dir_.path());
    s.WorkDir = dir_.path();
    s.TaskName = task;
    ok_ = LoadPlugin(s, loader_, dialogs_);
  }
  ~LoadedTask() { UnloadPlugin(s, loader_); }
  bool ok() const { return ok_; }
  const std::vector<std::string>& transcript() const { return dialogs_.Transcript(); }

  ProblemState s;

 private:
  TempDir dir_;
  NativeLibraryLoader loader_;
  ScriptedDialogs dialogs_;
  bool ok_ = false;
};

// Central difference of fn around x[j] with a step relative to |x[j]|.
template <class Fn>
double CentralDifference(TD x, int j, Fn fn) {
  const double h = 1e-6 * std::fmax(1.0, std::fabs(x[j]));
  const double x0 = x[j];
  x[j] = x0 + h;
  const double fp = fn(x);
  x[j] = x0 - h;
  const double fm = fn(x);
  return (fp - fm) / (2.0 * h);
}

// Truncation h^2 f'''/6 and rounding eps/h give about 1e-9 relative; the
// tolerance leaves room for the exponentials of the models.
void ExpectNear(double analytic, double numeric, const std::string& what) {
  EXPECT_NEAR(analytic, numeric, 2e-6 * (1.0 + std::fabs(numeric))) << what;
}

class ExamplePlugin : public ::testing::TestWithParam<TaskCase> {};

TEST_P(ExamplePlugin, JacobAgreesWithFiniteDifferencesOfJaList) {
  const TaskCase& tc = GetParam();
  LoadedTask task(tc.name);
  ASSERT_TRUE(task.ok()) << ::testing::PrintToString(task.transcript());
  const int N = tc.NDIM;
  TD SPar = tc.SPar;
  Model& m = *task.s.LoadedModel;

  std::mt19937 rng(20240611u + static_cast<unsigned>(N));
  for (int trial = 0; trial < 8; ++trial) {
    TD X(N + 2, 0.0);  // X[1..N] the point, X[N+1] the parameter
    for (int j = 1; j <= N + 1; ++j)
      X[j] = std::uniform_real_distribution<double>(tc.box[j - 1].first, tc.box[j - 1].second)(rng);
    const double t = std::uniform_real_distribution<double>(0.0, 1.0)(rng);
    const double ta = std::fmax(0.0, t - 0.05), tb = std::fmin(1.0, t + 0.05);
    SCOPED_TRACE(tc.name + " trial " + std::to_string(trial));

    TD Y(N + 1, 0.0), F(N + 1, 0.0), Fq(N + 1, 0.0);
    for (int j = 1; j <= N; ++j) Y[j] = X[j];
    TV A;
    A.Resize(N + 1, N + 2);
    m.Jacob(N, Y, SPar, t, ta, tb, X[N + 1], F, Fq, A);

    for (int k = 1; k <= N; ++k) {
      auto fk = [&](TD x, double tt) { return m.JaList(k, x, SPar, tt, ta, tb); };
      const std::string row = "f" + std::to_string(k);
      ExpectNear(F[k], fk(X, t), row + " value");
      for (int j = 1; j <= N; ++j)
        ExpectNear(A[k][j], CentralDifference(X, j, [&](const TD& x) { return fk(x, t); }),
                   "d" + row + "/dy" + std::to_string(j));
      ExpectNear(Fq[k], CentralDifference(X, N + 1, [&](const TD& x) { return fk(x, t); }),
                 "d" + row + "/dQMOD");
      TD tt{0.0, t};
      ExpectNear(A[k][N + 1], CentralDifference(tt, 1, [&](const TD& z) { return fk(X, z[1]); }),
                 "d" + row + "/dt");
    }
  }
}

TEST_P(ExamplePlugin, BondAgreesWithFiniteDifferencesOfBoList) {
  const TaskCase& tc = GetParam();
  LoadedTask task(tc.name);
  ASSERT_TRUE(task.ok()) << ::testing::PrintToString(task.transcript());
  const int N = tc.NDIM, N2 = 2 * N, N5 = 7;
  TD SPar = tc.SPar;
  Model& m = *task.s.LoadedModel;

  std::mt19937 rng(7u + static_cast<unsigned>(N));
  for (int trial = 0; trial < 8; ++trial) {
    SCOPED_TRACE(tc.name + " trial " + std::to_string(trial));
    TV V;
    V.Resize(N5 + 1, N + 1);
    for (int i = 1; i <= N5; ++i)
      for (int j = 1; j <= N; ++j)
        V[i][j] = std::uniform_real_distribution<double>(tc.box[j - 1].first, tc.box[j - 1].second)(rng);
    const double q = std::uniform_real_distribution<double>(tc.box[N].first, tc.box[N].second)(rng);
    // X: left-end values, right-end values, the parameter.
    TD X(N2 + 2, 0.0);
    for (int j = 1; j <= N; ++j) {
      X[j] = V[1][j];
      X[N + j] = V[N5][j];
    }
    X[N2 + 1] = q;

    TV B;
    B.Resize(N + 1, N2 + 3);
    for (int r = 1; r <= N; ++r)
      for (int c = 1; c <= N2 + 2; ++c) B[r][c] = 12345.0;  // every entry must be written
    m.Bond(N, N2, N5, V, q, SPar, B);

    for (int r = 1; r <= N; ++r) {
      auto gr = [&](TD x) { return m.BoList(r, x, SPar); };
      const std::string row = "g" + std::to_string(r);
      ExpectNear(B[r][N2 + 2], gr(X), row + " value");
      for (int c = 1; c <= N2 + 1; ++c)
        ExpectNear(B[r][c], CentralDifference(X, c, gr), "d" + row + "/dX" + std::to_string(c));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Examples, ExamplePlugin, ::testing::ValuesIn(Tasks()),
                         [](const auto& info) { return info.param.name; });

// Every example's data files read without error, and what they hold fits the
// task's plug-in and makes a run start inside its region.
TEST(ExampleData, InputReaderReadsEveryExample) {
  for (const TaskCase& tc : Tasks()) {
    SCOPED_TRACE(tc.name);
    TempDir dir;
    CopyExampleTask(tc.name, dir.path());
    ProblemState s;
    s.WorkDir = dir.path();
    s.TaskName = tc.name;
    s.CheckFile.Open(WorkFile(s, "Check.rsl"), "Check.rsl");
    try {
      ReadInput(s);
      CheckContinuationUnknown(s, "Methd.dat");
    } catch (const VexaError& e) {
      ADD_FAILURE() << e.what();
      continue;
    }
    s.CheckFile.Close();

    EXPECT_EQ(s.NDIM, tc.NDIM);
    ASSERT_EQ(s.NPAR, static_cast<int>(tc.SPar.size()));
    for (int k = 0; k < s.NPAR; ++k) EXPECT_DOUBLE_EQ(s.SPar[k], tc.SPar[k]) << "SPar " << k;
    EXPECT_GE(s.MGrB, 1);
    EXPECT_LE(s.MGrB, 2);
    EXPECT_EQ(s.NDop, 1);
    EXPECT_GE(s.Nmax, s.Ndel);
    EXPECT_EQ(s.JN, 0) << "the examples use their analytic derivatives";
    EXPECT_FALSE(s.ImyaQ.str().empty());
    for (int j = 1; j <= s.NDIM; ++j) {
      EXPECT_FALSE(s.oboz[j].str().empty()) << "component " << j;
      EXPECT_LT(s.Ql[j], s.V[1][j]) << "component " << j;
      EXPECT_GT(s.Qr[j], s.V[1][j]) << "component " << j;
      EXPECT_GT(s.H[j], 0.0);
      EXPECT_GT(s.Ys[j], 0.0);
    }
    EXPECT_FALSE(s.obozd[1].str().empty());
    EXPECT_LE(s.Qmin, s.QMOD);
    EXPECT_LT(s.QMOD, s.Qsolv);
    EXPECT_LT(s.Qsolv, s.Qmax);
    EXPECT_LE(s.MSTEP, s.EStep);
    EXPECT_GT(s.E0, 0.0);
    EXPECT_FALSE(ReadBytes(WorkFile(s, "Check.rsl")).empty());
    EXPECT_FALSE(ReadBytes(WorkFile(s, "Param.rsl")).empty());
  }
}

// VANDERPOL starts from x = 2 cos(2 pi t), y = -2 sin(2 pi t), T = 2 pi, on
// the data files' mesh, or on IPRD uniform intervals when IPRD > 0 and they
// fit; with the parameter as continuation unknown I9 follows Ndel.
TEST(ExampleData, VanDerPolStartsFromTheHarmonicCycle) {
  LoadedTask task("VANDERPOL");
  ASSERT_TRUE(task.ok());
  const double pi = 3.14159265358979323846;
  struct Case {
    int IPRD;
    int expectNdel;
  };
  const int Nmax = 100;
  for (const Case c : {Case{0, 40}, Case{25, 25}, Case{Nmax + 1, 40}}) {
    SCOPED_TRACE("IPRD = " + std::to_string(c.IPRD));
    TD D(2 * (Nmax + 1) + 1, 0.0);
    TV V;
    V.Resize(2 * (Nmax + 1) + 1, 4);
    int32_t Ndel = 40, N5 = 41, N6 = 82, I9 = 42, J9 = 0;
    for (int i = 1; i <= N5; ++i) D[i] = (i - 1) / 40.0;
    TD none;
    task.s.LoadedModel->InpNst(c.IPRD, 3, Ndel, N5, N6, I9, J9, none, D, V);
    ASSERT_EQ(Ndel, c.expectNdel);
    EXPECT_EQ(N5, Ndel + 1);
    EXPECT_EQ(N6, 2 * N5);
    EXPECT_EQ(I9, Ndel + 2);
    EXPECT_EQ(J9, 0);
    for (int i = 1; i <= N5; ++i) {
      EXPECT_NEAR(D[i], (i - 1.0) / Ndel, 1e-15);
      EXPECT_NEAR(V[i][1], 2.0 * std::cos(2.0 * pi * D[i]), 1e-14);
      EXPECT_NEAR(V[i][2], -2.0 * std::sin(2.0 * pi * D[i]), 1e-14);
      EXPECT_NEAR(V[i][3], 2.0 * pi, 1e-14);
    }
  }
}

}  // namespace
