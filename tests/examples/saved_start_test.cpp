// Runs started from a saved solution: the other branch through a branch
// point of ELASTICA (against the buckled column's elliptic-integral form),
// and LUSS continued from its Cont_.rsl on a finer mesh (against the closed
// form of the Bratu problem).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "continuation/BranchPoints.h"
#include "examples/References.h"
#include "platform/Error.h"
#include "batch/Batch.h"
#include "run/StartFile.h"
#include "support/TaskRun.h"
#include "support/ObserverHooks.h"

namespace {

// K(m) = pi / (2 AGM(1, sqrt(1 - m^2))).
double EllipticK(double m) {
  double a = 1, b = std::sqrt(1 - m * m);
  for (int k = 0; k < 40 && std::fabs(a - b) > 1e-16 * a; ++k) {
    const double an = (a + b) / 2;
    b = std::sqrt(a * b);
    a = an;
  }
  return std::numbers::pi / (2 * a);
}

// The buckled column of mode k with amplitude th0 = |th(0)|: lam = (2 k K(sin(th0/2)))^2.
double BuckledLoad(int k, double th0) { return std::pow(2 * k * EllipticK(std::sin(th0 / 2)), 2); }

struct Point {
  double q, th0, th1;
};

// ELASTICA from lam = 1 (its branch points into Branch_.rsl), then a second
// run started on the other branch of branch point k, side sign.
std::vector<Point> Switched(int k, double sign) {
  TaskRun run("ELASTICA");
  EXPECT_EQ(run.Run().outcome, RunOutcome::Finished);
  EXPECT_TRUE(LoadPlugin(run.s, run.loader, run.dialogs));
  RunServices services{run.dialogs, run.canvas, run.locale, run.loader};
  ObserverHooks hooks;
  services.observers.push_back(&hooks);
  services.estimates = false;
  const auto file = run.dir / "Branch_.rsl";
  const std::string text = ReadStartFile(file);  // the run writes it anew
  services.onStart = [&](ProblemState& st) {
    const SavedPoint bp = ParseSavedPoint(text, file, k, st.NDIM, st.Nmax);
    UseSavedStart(st, BranchSwitchStart(st, bp, sign));
  };
  std::vector<Point> points;
  hooks.onAcceptedPoint = [&](const ProblemState& st, const RunContext&) {
    points.push_back({st.QMOD, st.V[1][1], st.V[st.N5][1]});
  };
  const RunResult r = ExecuteRun(run.s, services);
  EXPECT_EQ(r.outcome, RunOutcome::Finished) << r.error;
  return points;
}

TEST(SwitchBranch, ElasticaFollowsTheBuckledColumnOnEitherSide) {
  SKIP_WITHOUT_EQUATIONS();
  for (const int k : {1, 2}) {
    double firstAmplitude[2] = {0, 0};
    for (const double sign : {1.0, -1.0}) {
      SCOPED_TRACE("mode " + std::to_string(k) + ", side " + std::to_string(sign));
      const std::vector<Point> points = Switched(k, sign);
      ASSERT_GT(points.size(), 5u);
      int checked = 0;
      for (const Point& p : points) {
        EXPECT_GT(std::fabs(p.th0), 1e-3);  // off the straight column
        // mode k: th(1) = (-1)^k th(0)
        EXPECT_NEAR(p.th1, (k % 2 ? -1 : 1) * p.th0, 1e-6);
        if (p.q > 60) continue;  // the discretization error grows with the load
        EXPECT_NEAR(p.q, BuckledLoad(k, std::fabs(p.th0)), 2e-5 * p.q) << "th0 = " << p.th0;
        ++checked;
      }
      EXPECT_GT(checked, 3);
      firstAmplitude[sign > 0 ? 0 : 1] = points.front().th0;
    }
    EXPECT_LT(firstAmplitude[0] * firstAmplitude[1], 0);  // the two sides of the pitchfork
  }
}

// Two tasks on ELASTICA's folder whose straight branch th = 0 crosses a
// second branch known in closed form, th = lam p(t), transversally at lam = 0
// (a transcritical branch point, both branches leaving it with lam moving):
//   th'' + lam th - th^2 = 0, th'(0) = th'(1) = 0:             p = 1;
//   th'' = th + th (th - lam cosh t), th'(0) = 0, th'(1) = tanh(1) th(1): p = cosh t.
struct Crossing {
  const char* name;
  const char* equations;  // the right-hand side of dth' and the right boundary row
  const char* start;      // the second branch at lam = -1
  double (*p)(double);
};
const Crossing kCrossings[] = {
    {"constant", "dth' = -lam*th + th^2\nbc left(dth) = 0\nbc right(dth) = 0\n",
     "start th = -1\nstart dth = 0\n", [](double) { return 1.0; }},
    {"cosh", "dth' = th + th*(th - lam*cosh(t))\nbc left(dth) = 0\nbc right(dth) = tanh(1)*right(th)\n",
     "start th = -cosh(t)\nstart dth = -sinh(t)\n", [](double x) { return std::cosh(x); }},
};

// The task of c from lam = -1 (on the second branch when second), its branch
// points written to Branch_.rsl; then the run switched at the first one to
// the side sign: its accepted points (lam, t_i, th_i).
struct Profile {
  double q;
  std::vector<std::pair<double, double>> th;
};
std::vector<Profile> SwitchedAtTheCrossing(const Crossing& c, bool second, double sign) {
  TaskRun run("ELASTICA");
  WriteBytes(run.dir / "ELASTICA" / "Model.eqn", std::string("th' = dth\n") + c.equations +
                                                     "diagram1 = left(th)\ndiagram2 = right(th)\n" +
                                                     (second ? c.start : ""));
  for (const auto& [key, value] : {std::pair{"QMOD", "-1.0"}, {"H9", "0.25"}, {"HMOD", "0.5"},
                                   {"Qmin", "-2.0"}, {"Qmax", "2.0"}, {"Qmods", "1.0"}, {"Qsolv", "10.0"},
                                   {"MSTEP", "12"}})
    run.SetValue("Methd.dat", key, value);
  EXPECT_EQ(run.Run().outcome, RunOutcome::Finished);
  EXPECT_TRUE(LoadPlugin(run.s, run.loader, run.dialogs));
  RunServices services{run.dialogs, run.canvas, run.locale, run.loader};
  services.estimates = false;
  const auto file = run.dir / "Branch_.rsl";
  const std::string text = ReadStartFile(file);
  services.onStart = [&](ProblemState& st) {
    const SavedPoint bp = ParseSavedPoint(text, file, 1, st.NDIM, st.Nmax);
    EXPECT_NEAR(bp.QMOD, 0, 1e-8);
    UseSavedStart(st, BranchSwitchStart(st, bp, sign));
  };
  std::vector<Profile> points;
  ObserverHooks hooks;
  hooks.onAcceptedPoint = [&](const ProblemState& st, const RunContext&) {
    Profile p{st.QMOD, {}};
    for (int i = 1; i <= st.N5; ++i) p.th.emplace_back(st.D[i], st.V[i][1]);
    points.push_back(p);
  };
  services.observers.push_back(&hooks);
  const RunResult r = ExecuteRun(run.s, services);
  EXPECT_EQ(r.outcome, RunOutcome::Finished) << r.error;
  return points;
}

// At a transcritical branch point the other branch leaves with lam moving:
// the switched run follows it, not the branch it came from, on either side
// and from either branch: th = lam p(t) from the straight one, th = 0 from
// the other.
TEST(SwitchBranch, ATranscriticalCrossingIsLeftOnTheOtherBranchOnEitherSide) {
  SKIP_WITHOUT_EQUATIONS();
  for (const Crossing& c : kCrossings)
    for (const bool second : {false, true}) {
      double firstLoad[2] = {0, 0};
      for (const double sign : {1.0, -1.0}) {
        SCOPED_TRACE(std::string(c.name) + (second ? ", from the second branch" : ", from th = 0") +
                     ", side " + std::to_string(sign));
        const std::vector<Profile> points = SwitchedAtTheCrossing(c, second, sign);
        ASSERT_GT(points.size(), 5u);
        for (const Profile& p : points) {
          EXPECT_GT(std::fabs(p.q), 1e-2);  // off the branch point
          double largest = 0;
          for (const auto& [x, th] : p.th) largest = std::max(largest, std::fabs(th - (second ? 0.0 : p.q * c.p(x))));
          EXPECT_LT(largest, 1e-6) << "lam = " << p.q;
        }
        firstLoad[sign > 0 ? 0 : 1] = points.front().q;
      }
      EXPECT_LT(firstLoad[0] * firstLoad[1], 0);  // the two sides of the crossing
    }
}

// The lower LUSS solution at lam = 1: theta = sqrt(2) cosh(theta/4), smallest root.
double LussLowerTheta() {
  double theta = 0;
  for (int k = 0; k < 200; ++k) theta = std::sqrt(2.0) * std::cosh(theta / 4);
  return theta;
}

TEST(StartFrom, LussContinuesFromItsContinuationDataOnATwiceFinerMesh) {
  TaskRun run("LUSS");
  run.dialogs.SetAnswer("Continue calculations?", Answer::No);  // Cont_.rsl at lam = Qsolv = 1
  ASSERT_EQ(run.Run().outcome, RunOutcome::Finished);
  run.SetValue("Methd.dat", "Ndel", "20");
  run.SetValue("Methd.dat", "I9", "22");
  run.SetValue("Methd.dat", "IPAUS", "0");
  ASSERT_TRUE(LoadPlugin(run.s, run.loader, run.dialogs));
  RunServices services{run.dialogs, run.canvas, run.locale, run.loader};
  ObserverHooks hooks;
  services.observers.push_back(&hooks);
  services.estimates = false;
  const double theta = LussLowerTheta();
  double carried = 0;  // the largest error of the start carried to 20 intervals
  const auto file = run.dir / "Cont_.rsl";
  const std::string text = ReadStartFile(file);
  services.onStart = [&](ProblemState& st) {
    const SavedPoint saved = ParseSavedPoint(text, file, 1, st.NDIM, st.Nmax);
    EXPECT_EQ(saved.Ndel, 10);
    const SavedPoint start = SavedStartOnMesh(st, saved, false);
    ASSERT_EQ(start.Ndel, 20);
    for (int i = 1; i <= 21; ++i)
      carried = std::max(carried, std::fabs(start.Y[i][1] - reference::LussProfile(theta, start.D[i])));
    UseSavedStart(st, start);
  };
  std::vector<std::pair<double, double>> first;  // (x, u) of the first accepted point
  double qFirst = 0;
  hooks.onAcceptedPoint = [&](const ProblemState& st, const RunContext&) {
    if (!first.empty()) return;
    qFirst = st.QMOD;
    for (int i = 1; i <= st.N5; ++i) first.push_back({st.D[i], st.V[i][1]});
  };
  std::vector<double> turns;
  hooks.onEvent = [&](const char* kind, double q) {
    if (std::string(kind) == "turning point") turns.push_back(q);
  };
  const RunResult r = ExecuteRun(run.s, services);
  ASSERT_EQ(r.outcome, RunOutcome::Finished) << r.error;
  EXPECT_LT(carried, 1e-4);  // six digits of the table and the cubic's h^4
  ASSERT_EQ(first.size(), 21u);
  EXPECT_DOUBLE_EQ(qFirst, 1.0);
  for (const auto& [x, u] : first) EXPECT_NEAR(u, reference::LussProfile(theta, x), 1e-5) << x;
  ASSERT_EQ(turns.size(), 1u);  // the branch goes on to its fold
  EXPECT_NEAR(turns[0], reference::LussTurningPoint().lambda, 1e-3);
}

TEST(StartFrom, ReversedTheBranchGoesBackFromTheSavedPoint) {
  TaskRun run("LUSS");
  run.dialogs.SetAnswer("Continue calculations?", Answer::No);
  ASSERT_EQ(run.Run().outcome, RunOutcome::Finished);
  run.SetValue("Methd.dat", "IPAUS", "0");
  const auto file = run.dir / "Cont_.rsl";
  const std::string text = ReadStartFile(file);
  for (const bool reverse : {false, true}) {
    SCOPED_TRACE(reverse ? "reversed" : "as saved");
    ASSERT_TRUE(LoadPlugin(run.s, run.loader, run.dialogs));
    RunServices services{run.dialogs, run.canvas, run.locale, run.loader};
    ObserverHooks hooks;
    services.observers.push_back(&hooks);
    services.estimates = false;
    services.onStart = [&](ProblemState& st) {
      UseSavedStart(st, SavedStartOnMesh(st, ParseSavedPoint(text, file, 1, st.NDIM, st.Nmax), reverse));
    };
    std::vector<double> q;
    hooks.onAcceptedPoint = [&](const ProblemState& st, const RunContext&) { q.push_back(st.QMOD); };
    ASSERT_EQ(ExecuteRun(run.s, services).outcome, RunOutcome::Finished);
    ASSERT_GE(q.size(), 2u);
    EXPECT_DOUBLE_EQ(q[0], 1.0);
    EXPECT_EQ(q[1] < q[0], reverse);  // H8 = +1 of Methd.dat: lam increasing
  }
}

TEST(StartFrom, ARecordThatIsNotThereOrDoesNotFitIsRefused) {
  SKIP_WITHOUT_EQUATIONS();
  TaskRun run("ELASTICA");
  ASSERT_EQ(run.Run().outcome, RunOutcome::Finished);
  const auto file = run.dir / "Branch_.rsl";
  const std::pair<int, int> cases[] = {{4, 2}, {1, 3}};  // (record, NDIM)
  for (const auto& [k, NDIM] : cases) {
    SCOPED_TRACE(std::to_string(k) + ", " + std::to_string(NDIM));
    EXPECT_THROW(ReadSavedPoint(file, k, NDIM, 80), VexaError);
  }
  EXPECT_THROW(ReadSavedPoint(file, 1, 2, 20), VexaError);  // mesh beyond Nmax
  const SavedPoint p = ReadSavedPoint(file, 3, 2, 80);
  EXPECT_EQ(p.Ndel, 40);
  EXPECT_NEAR(p.QMOD, std::pow(3 * std::numbers::pi, 2), 1e-2);
}

// The accepted points (QMOD, then V rows 1..N5) of the run of LUSS started
// from entry k of text, the start file file read before.
std::vector<std::vector<double>> RunFrom(TaskRun& run, const std::string& text,
                                         const std::filesystem::path& file, int k) {
  EXPECT_TRUE(LoadPlugin(run.s, run.loader, run.dialogs));
  RunServices services{run.dialogs, run.canvas, run.locale, run.loader};
  services.estimates = false;
  services.onStart = [&](ProblemState& st) {
    UseSavedStart(st, SavedStartOnMesh(st, ParseSavedPoint(text, file, k, st.NDIM, st.Nmax), false));
  };
  std::vector<std::vector<double>> points;
  ObserverHooks hooks;
  hooks.onAcceptedPoint = [&](const ProblemState& st, const RunContext&) {
    std::vector<double> p = {st.QMOD};
    for (int i = 1; i <= st.N5; ++i)
      for (int j = 1; j <= st.NDIM; ++j) p.push_back(st.V[i][j]);
    points.push_back(p);
  };
  services.observers.push_back(&hooks);
  const RunResult r = ExecuteRun(run.s, services);
  EXPECT_EQ(r.outcome, RunOutcome::Finished) << r.error;
  return points;
}

// Point 3 of LUSS's run record (lam = 0.125, held) and record 3 of its
// Step_.rsl are the same solution, the record's at full precision and the
// table's to six digits: both starts converge to the one discrete solution at
// lam = 0.125, and the branch from there is the same.
TEST(StartFrom, ARunRecordsPointContinuesTheBranchAsItsStepRecordDoes) {
  TaskRun run("LUSS");
  std::ostringstream out, err;
  ASSERT_EQ(RunBatch({"-C", run.dir.path().string(), "--quiet", "--no-png", "--no-estimates", "--json",
                      "run.json", "LUSS"},
                     out, err, nullptr),
            ExitNormal)
      << err.str();
  const auto record = run.dir / "run.json", table = run.dir / "Step_.rsl";
  const std::string recordText = ReadStartFile(record), tableText = ReadStartFile(table);
  EXPECT_EQ(ParseSavedPoint(recordText, record, 3, 2, 100).QMOD, 0.125);
  const auto fromRecord = RunFrom(run, recordText, record, 3);
  const auto fromTable = RunFrom(run, tableText, table, 3);
  ASSERT_GT(fromRecord.size(), 20u);
  ASSERT_EQ(fromRecord.size(), fromTable.size());
  double largest = 0;
  for (std::size_t k = 0; k < fromRecord.size(); ++k)
    for (std::size_t m = 0; m < fromRecord[k].size(); ++m)
      largest = std::max(largest, std::fabs(fromRecord[k][m] - fromTable[k][m]) /
                                      std::max(1.0, std::fabs(fromTable[k][m])));
  EXPECT_LT(largest, 1e-12);

  // Through vexa-batch: K counts the accepted points, events:K the events.
  std::ostringstream out2, err2;
  EXPECT_EQ(RunBatch({"-C", run.dir.path().string(), "--quiet", "--no-png", "--no-estimates",
                      "--keep-data", "--start-from", "run.json:events:1", "LUSS"},
                     out2, err2, nullptr),
            ExitNormal)
      << err2.str();
}

// A record that is not there, an entry beyond its list, and entries that
// lack or spoil what a start needs are refused, naming the file, the entry
// and what was expected.
TEST(StartFrom, ARunRecordsBadEntriesAreRefusedWithWhatWasExpected) {
  TaskRun run("LUSS");
  std::ostringstream out, err;
  ASSERT_EQ(RunBatch({"-C", run.dir.path().string(), "--quiet", "--no-png", "--no-estimates", "--json",
                      "run.json", "LUSS"},
                     out, err, nullptr),
            ExitNormal);
  const auto file = run.dir / "run.json";
  const std::string good = ReadStartFile(file);
  // text with the first occurrence of from (from the first point on) replaced by to
  auto spoiled = [&](const std::string& from, const std::string& to) {
    std::string text = good;
    const auto at = text.find(from, text.find("\"points\""));
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
  };
  const std::string mesh = good.substr(good.find(",\"mesh\":["));
  const std::string withoutMesh = spoiled(mesh.substr(0, mesh.find(']') + 1), "");
  const struct {
    std::string text;
    RecordList list;
    int k, NDIM;
    const char* message;
  } cases[] = {
      {good, RecordList::Points, 500, 2, "run.json: the record holds"},
      {good, RecordList::Events, 9, 2, "events, not number 9"},
      {good, RecordList::Points, 1, 3, "components; expected NDIM = 3"},
      {withoutMesh, RecordList::Points, 1, 2, "run.json, point 1: no \"mesh\"; expected the point's mesh"},
      {spoiled("\"solution\":[[0,0]", "\"solution\":[[null,0]"), RecordList::Points, 1, 2,
       "point 1: solution row 1, component 1 is null; expected a number"},
      {spoiled("\"solution\":[[0,0],", "\"solution\":["), RecordList::Points, 1, 2,
       "\"solution\" has 10 rows; expected one per mesh node (11)"},
      {spoiled("\"J9\":0", "\"J9\":7"), RecordList::Points, 1, 2, "(I9,J9) = (12,7) is neither"},
      {spoiled("\"q\":0", "\"q\":null"), RecordList::Points, 1, 2, "\"q\" is null; expected"},
      {"{\"format\":\"other\"}", RecordList::Points, 1, 2, "no \"format\": \"vexa-run\""},
      {"{\"format\":", RecordList::Points, 1, 2, "not a JSON object"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    try {
      ParseSavedPoint(c.text, file, c.k, c.NDIM, 100, c.list);
      ADD_FAILURE() << "accepted";
    } catch (const VexaError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
  EXPECT_THROW(ParseSavedPoint(good, file, 1, 2, 5), VexaError);  // a mesh beyond Nmax
  // vexa-batch names a missing file, and a table asked for its events.
  for (const char* start : {"none.json:2", "Step_.rsl:events:1"}) {
    std::ostringstream o, e;
    EXPECT_EQ(RunBatch({"-C", run.dir.path().string(), "--quiet", "--no-png", "--start-from", start, "LUSS"}, o, e,
                       nullptr),
              ExitError);
    EXPECT_NE(e.str().find(std::string(start).substr(0, 5)), std::string::npos) << e.str();
  }
}

}  // namespace
