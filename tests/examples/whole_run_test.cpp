// Whole runs of the four example tasks in batch mode (the real vexa-batch,
// default answers: start, continue at every crossing, add no steps at the
// step budget), compared with the independent references of References.h:
// the turning points found in "Bif1_.rsl" and VANDERPOL's period at the
// crossing of Qsolv = 1 in "Solv_.rsl".
//
// Tolerances. The collocation scheme is of fourth order: on an interval of
// length h its local error is about h^5 |y^(5)| / 2880, so on a mesh of Ndel
// intervals of a problem on [0, L] the solution is off by about
// E = h^4 L |y^(5)| / 2880 (mesh adaptation equidistributes h^4 |y^(5)|, so
// the uniform mesh of the same Ndel gives the size). A turning point's
// parameter is a weighted mean of the defects rather than a pointwise value;
// it is allowed ten times E (relative to the solution's size), plus the
// tables' rounding to six significant digits (5e-6 relative). The turning
// point is located on the cubic Hermite interpolant between two accepted
// points: its parameter is off by ds^4 |q''''| / 384 at most (negligible
// with the steps ds <= E3 * H chosen here), but the solution printed there
// is off by a first-order amount, the slope along the branch times the
// error of the located position (third order in ds), hence the looser
// tolerances of the diagram values. A crossing of Qsolv is located within
// the dead zone of 1e-6 in the parameter. A scheme of second order, or a
// wrong derivative in the assembly, misses these by orders of magnitude.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "examples/References.h"
#include "platform/Cp1251.h"
#include "platform/Library.h"
#include "support/TestSupport.h"

namespace {

// One record of a solution table file: the parameter of its value line and
// its rows (x, then the components 1..NDIM).
struct Record {
  double q = 0.0;
  std::vector<std::vector<double>> rows;
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// Reads the records of "Step_.rsl", "Solv_.rsl" or "Bif1_.rsl": a counter
// line (counter = n), the value line "Решение при <name> = <q>    (I9,J9)",
// then per block of four components a heading "_I_ ..." and one row per node
// "<label>  <x>  <values>".
std::vector<Record> ReadRecords(const fs::path& file, const std::string& counter) {
  std::vector<Record> records;
  const std::string title = "Решение при ";
  int block = -1;
  for (const std::string& line : Lines(Cp1251ToUtf8(ReadBytes(file)))) {
    if (line.rfind(counter, 0) == 0) {
      records.emplace_back();
      block = -1;
    } else if (line.rfind(title, 0) == 0 && !records.empty()) {
      const auto eq = line.find(" = ");
      records.back().q = std::strtod(line.c_str() + eq + 3, nullptr);
    } else if (line.rfind("_I_", 0) == 0) {
      ++block;
    } else if (!records.empty() && block >= 0 && !line.empty() && std::isdigit(static_cast<unsigned char>(line[0]))) {
      std::istringstream in(line);
      int label = 0;
      double x = 0.0, v = 0.0;
      in >> label >> x;
      auto& rows = records.back().rows;
      if (block == 0) rows.push_back({x});
      if (label < 1 || label > static_cast<int>(rows.size())) continue;
      while (in >> v) rows[label - 1].push_back(v);
    }
  }
  return records;
}

struct RunOutput {
  TempDir dir;
  std::string out;
  int status = -1;
};

// Runs vexa-batch on a copy of the task's working folder, after edit(dir)
// changed the task's own files (dir/task/*.dat, which vexa-batch copies).
template <class Edit>
void RunTask(const std::string& task, RunOutput& r, Edit edit) {
  CopyExampleTask(task, r.dir.path());
  edit(r.dir.path());
  const std::string command = "\"" + BinProgram("vexa-batch").string() + "\" -C \"" + r.dir.path().string() +
                              "\" --quiet --no-png " + task + " > \"" + (r.dir / "out.txt").string() +
                              "\" 2>&1";
  r.status = RunShell(command);
  r.out = ReadBytes(r.dir / "out.txt");
}
void RunTask(const std::string& task, RunOutput& r) {
  RunTask(task, r, [](const fs::path&) {});
}

// Line `line` (1-based) of a data file with its first token replaced.
void SetToken(const fs::path& file, int line, const std::string& token) {
  std::vector<std::string> lines = Lines(ReadBytes(file));
  ASSERT_LE(line, static_cast<int>(lines.size())) << file;
  std::string& l = lines[line - 1];
  l = token + l.substr(std::min(l.find_first_of(" \t"), l.size()));
  std::string text;
  for (const std::string& each : lines) text += each + "\n";
  WriteBytes(file, text);
}

// The first token of line `line` times factor, written back to 17 digits.
void ScaleToken(const fs::path& file, int line, double factor) {
  const std::string old = Lines(ReadBytes(file)).at(line - 1);
  std::ostringstream value;
  value.precision(17);
  value << std::strtod(old.c_str(), nullptr) * factor;
  SetToken(file, line, value.str());
}

// The accepted steps of the summary line "Accepted steps: N".
int AcceptedSteps(const std::string& out) {
  const auto at = out.find("Accepted steps: ");
  return at == std::string::npos ? -1 : std::atoi(out.c_str() + at + 16);
}

// The run ended at the region's edge (stop code 7) or at the step budget (0),
// and vexa-batch says so with exit status 0.
void ExpectNormalEnd(const RunOutput& r) {
  const bool edge = r.out.find("ISTOP = 7 ") != std::string::npos;
  const bool budget = r.out.find("ISTOP = 0\n") != std::string::npos;
  EXPECT_TRUE(edge || budget) << r.out;
  EXPECT_EQ(r.status, 0) << "vexa-batch did not exit with status 0";
}

const Record& Last(const std::vector<Record>& records) { return records.back(); }

// ---------------------------------------------------------------- LUSS ----
// Ndel = 10 (h = 0.1). At the turning point u = -2 ln cosh(theta (x - 1/2)/2)
// + const with theta = 4.8, so |u^(5)| <= theta (theta/2)^4 max|tanh''''| = 650
// and E = 0.1^4 * 650 / 2880 = 2.3e-5 (u is about 1). Tolerance of lam*:
// 10 E + 3.5 * 5e-6 = 2.5e-4. The profile at the turning point: 5e-4
// (E and the located position; branch steps ds <= E3 * H = 0.2).
TEST(WholeRun, LussTurnsAtTheClosedFormTurningPoint) {
  RunOutput r;
  RunTask("LUSS", r);
  ExpectNormalEnd(r);
  const reference::LussTurn ref = reference::LussTurningPoint();
  const std::vector<Record> turns = ReadRecords(r.dir / "Bif1_.rsl", "IBIF = ");
  ASSERT_EQ(turns.size(), 1u) << r.out;
  EXPECT_NEAR(turns[0].q, ref.lambda, 2.5e-4);
  ASSERT_FALSE(turns[0].rows.empty());
  for (const auto& row : turns[0].rows) {
    ASSERT_GE(row.size(), 3u);
    EXPECT_NEAR(row[1], reference::LussProfile(ref.theta, row[0]), 5e-4) << "x = " << row[0];
  }
  // Back along the upper branch: the last point is far above the turning point.
  const std::vector<Record> steps = ReadRecords(r.dir / "Step_.rsl", "ISTEP = ");
  ASSERT_FALSE(steps.empty());
  double umax = 0.0;
  for (const auto& row : Last(steps).rows) umax = std::fmax(umax, row[1]);
  EXPECT_GT(umax, 4.0) << "the run stopped before reaching the upper branch's far part";
  EXPECT_LT(Last(steps).q, 1.0);
}

// LUSS written in other units: lam = Q / sq and u = y / su (the test plug-in
// luss_scaled, with sq and su in SPar). Every value of the parameter (H9,
// HMOD, Qsolv, Qmax, Qmods) is scaled by sq and every value of the solution
// (H, Ys, Ql, Qr) by su. The dead zones of the sign tests follow the scales
// Qmods and Ys, so the run takes the same steps as in LUSS's own units and
// finds the same events, in the new units.
TEST(WholeRun, LussInOtherUnitsFindsTheSameEventsInTheSameSteps) {
  struct Units {
    double sq, su;
  } cases[] = {{1, 1}, {1e-6, 1}, {1e-6, 1e-6}, {1e3, 1e4}};
  const reference::LussTurn ref = reference::LussTurningPoint();
  int unitSteps = -1;
  for (const Units& c : cases) {
    SCOPED_TRACE(testing::Message() << "sq = " << c.sq << ", su = " << c.su);
    RunOutput r;
    RunTask("LUSS", r, [&](const fs::path& dir) {
      const fs::path task = dir / "LUSS";
      fs::copy_file(TestPluginDir("luss_scaled") / (std::string("Special") + LibrarySuffix()),
                    task / (std::string("Special") + LibrarySuffix()),
                    fs::copy_options::overwrite_existing);
      SetToken(task / "Dimns.dat", 3, "2");  // NPAR
      WriteBytes(task / "Model.dat", "Model constants\n---------------\n" +
                                         std::to_string(c.sq) + "\n" + std::to_string(c.su) + "\n");
      for (int line : {8, 10, 26, 28, 29}) ScaleToken(task / "Methd.dat", line, c.sq);
      for (int line : {7, 8, 10, 11, 13, 14, 16, 17}) ScaleToken(task / "Stand.dat", line, c.su);
    });
    ExpectNormalEnd(r);
    const int steps = AcceptedSteps(r.out);
    if (unitSteps < 0) unitSteps = steps;
    EXPECT_GT(steps, 20) << r.out;
    EXPECT_EQ(steps, unitSteps) << r.out;
    const std::vector<Record> turns = ReadRecords(r.dir / "Bif1_.rsl", "IBIF = ");
    ASSERT_EQ(turns.size(), 1u) << r.out;
    EXPECT_NEAR(turns[0].q / c.sq, ref.lambda, 2.5e-4);
    // Up the lower branch and back down the upper one: Qsolv = 1 twice.
    const std::vector<Record> crossings = ReadRecords(r.dir / "Solv_.rsl", "ISOLV = ");
    ASSERT_EQ(crossings.size(), 2u) << r.out;
    for (const Record& x : crossings) EXPECT_NEAR(x.q / c.sq, 1.0, 1e-5);
  }
}

// ------------------------------------------------------------- ZERNO_P ----
// Ndel = 20 (h = 0.05). The profiles are mild: the local rate of the
// linearised equation is phi sqrt|d(cE)/dc| <= 0.37 * 7 = 2.6, so
// |c^(5)| <= 2.6^5 = 120 and E = 0.05^4 * 120 / 2880 = 2.6e-7. Tolerance of
// phi: 10 E + 5e-7 (rounding) = 3e-6. Branch steps ds <= E3 * H = 0.05;
// c(0) within 2e-4, eta within 5e-4 relative.
TEST(WholeRun, ZernoPassesBothTurningPointsOfTheSCurve) {
  RunOutput r;
  RunTask("ZERNO_P", r);
  ExpectNormalEnd(r);
  const reference::ZernoTurns ref = reference::ZernoTurningPoints();
  const std::vector<Record> turns = ReadRecords(r.dir / "Bif1_.rsl", "IBIF = ");
  ASSERT_EQ(turns.size(), 2u) << r.out;
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(k == 0 ? "ignition" : "extinction");
    EXPECT_NEAR(turns[k].q, ref.turn[k].phi, 3e-6);
    ASSERT_FALSE(turns[k].rows.empty());
    EXPECT_NEAR(turns[k].rows[0][0], 0.0, 1e-12);
    EXPECT_NEAR(turns[k].rows[0][1], ref.turn[k].c0, 2e-4);  // c(0)
    // eta = c'(1) / phi^2
    EXPECT_NEAR(turns[k].rows.back()[2] / (turns[k].q * turns[k].q), ref.turn[k].eta,
                5e-4 * ref.turn[k].eta);
  }
  const std::vector<Record> steps = ReadRecords(r.dir / "Step_.rsl", "ISTEP = ");
  ASSERT_FALSE(steps.empty());
  EXPECT_GT(Last(steps).q, 0.45) << "the ignited branch was not followed to Qmax = 0.5";
}

// ------------------------------------------------------------- REACTOR ----
// Ndel = 40 (h = 0.025). Near the hot spot the linearised temperature
// equation T''/Pe - T' + (B Da R_T - beta) T has roots of modulus about
// sqrt(Pe B Da R_T) <= 8, so |T^(5)| ~ 8^5 * 7 = 2.3e5 and
// E = 0.025^4 * 2.3e5 / 2880 = 3e-5 in T, 4e-6 relative. Tolerance of Da:
// 10 * 4e-6 relative = 4e-6 (the rounding, 5e-8, is negligible). Branch
// steps ds <= E3 * H (0.1 in y, 0.5 in T); y(1) within 5e-4, T(1) within
// 1e-3 relative.
TEST(WholeRun, ReactorPassesBothTurningPointsOfTheSCurve) {
  RunOutput r;
  RunTask("REACTOR", r);
  ExpectNormalEnd(r);
  const reference::ReactorTurns ref = reference::ReactorTurningPoints();
  const std::vector<Record> turns = ReadRecords(r.dir / "Bif1_.rsl", "IBIF = ");
  ASSERT_EQ(turns.size(), 2u) << r.out;
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(k == 0 ? "ignition" : "extinction");
    EXPECT_NEAR(turns[k].q, ref.turn[k].Da, 4e-6);
    ASSERT_FALSE(turns[k].rows.empty());
    const auto& outlet = turns[k].rows.back();
    ASSERT_GE(outlet.size(), 5u);
    EXPECT_NEAR(outlet[0], 1.0, 1e-12);
    EXPECT_NEAR(outlet[1], ref.turn[k].y1, 5e-4);
    EXPECT_NEAR(outlet[3], ref.turn[k].T1, 1e-3 * ref.turn[k].T1);
  }
  const std::vector<Record> steps = ReadRecords(r.dir / "Step_.rsl", "ISTEP = ");
  ASSERT_FALSE(steps.empty());
  EXPECT_GT(Last(steps).q, 0.13) << "the ignited branch was not followed to Qmax = 0.15";
}

// ----------------------------------------------------------- VANDERPOL ----
// Ndel = 80 (h = 0.0125 of the period, hT = 0.083 in time at mu = 1). In
// scaled time y^(5) = T^5 x^(5)(time), and the time derivatives of the
// cycle at mu = 1 stay below |x^(5)| = 20, so
// E = h^4 T^5 * 20 / 2880 = (hT)^4 T * 20 / 2880 = 2.2e-6 in x, 1.1e-6
// relative, i.e. 7e-6 in T. The crossing adds the dead zone (1e-6 in mu
// times dT/dmu = 0.8) and the Hermite interpolant along mu (steps of at most
// E3 * HMOD = 0.2: 0.2^4/384 |T''''| = 1e-6); the rounding is 5e-6.
// Tolerance of T(1): 5e-5.
//
// The same with I7 = 3: the mesh follows the period, whose derivative is 0.
// Its monitor has no defect, so each restart keeps the uniform mesh, and the
// run goes through as with I7 = 2 (at mu = 1 the uniform mesh is as good;
// at mu = 6 its 80 equal intervals resolve the fast jumps of the relaxation
// cycle only to about half a percent of the period, hence 1e-2 there).
TEST(WholeRun, VanDerPolPeriodAtMuOne) {
  int adaptedSteps = -1;
  for (const char* i7 : {"2", "3"}) {
    const bool adapted = std::string(i7) == "2";
    SCOPED_TRACE(std::string("I7 = ") + i7);
    RunOutput r;
    RunTask("VANDERPOL", r,
            [&](const fs::path& dir) { SetToken(dir / "VANDERPOL" / "Methd.dat", 18, i7); });
    ExpectNormalEnd(r);
    const reference::VanDerPolCycle ref = reference::VanDerPolLimitCycle(1.0);
    const std::vector<Record> solv = ReadRecords(r.dir / "Solv_.rsl", "ISOLV = ");
    ASSERT_EQ(solv.size(), 1u) << r.out;
    EXPECT_NEAR(solv[0].q, 1.0, 1e-5);
    ASSERT_FALSE(solv[0].rows.empty());
    for (const auto& row : solv[0].rows) {
      ASSERT_GE(row.size(), 4u);
      EXPECT_NEAR(row[3], ref.period, 5e-5) << "t = " << row[0];
    }
    EXPECT_NEAR(solv[0].rows[0][1], ref.amplitude, 1e-4);  // x(0) = max x
    const std::vector<Record> steps = ReadRecords(r.dir / "Step_.rsl", "ISTEP = ");
    ASSERT_FALSE(steps.empty());
    EXPECT_GE(Last(steps).q, 5.0) << "mu did not reach 5";
    EXPECT_NEAR(Last(steps).rows[0][3], reference::VanDerPolLimitCycle(Last(steps).q).period,
                (adapted ? 1e-3 : 1e-2) * Last(steps).rows[0][3]);
    if (adapted) adaptedSteps = AcceptedSteps(r.out);
    EXPECT_EQ(AcceptedSteps(r.out), adaptedSteps) << r.out;
  }
}

// The last point's profiles lie within the bounds of their curves in
// Graph.dat (as echoed to Check.rsl), so the final picture draws every
// segment of every profile: Graf_.rsl holds one block per curve, the
// component curves first, in the order of Graph.dat.
TEST(WholeRun, FinalProfilesLieWithinTheirCurvesBounds) {
  for (const char* task : {"LUSS", "ZERNO_P", "REACTOR", "VANDERPOL"}) {
    SCOPED_TRACE(task);
    RunOutput r;
    RunTask(task, r);
    ExpectNormalEnd(r);
    std::map<std::string, double> echo;  // "Ymin1[1]" -> its value
    for (const std::string& line : Lines(Cp1251ToUtf8(ReadBytes(r.dir / "Check.rsl")))) {
      const auto eq = line.find(" = ");
      if (eq != std::string::npos && line.rfind("Y", 0) == 0)
        echo[line.substr(0, line.find_last_not_of(' ', eq) + 1)] = std::strtod(line.c_str() + eq + 3, nullptr);
    }
    int component = 0, additional = 0, blocks = 0;
    std::string curve;
    double lo = 0, hi = 0;
    for (const std::string& line : Lines(ReadBytes(r.dir / "Graf_.rsl"))) {
      if (line.rfind("YS,  NCR =", 0) == 0 || line.rfind("YS,  NDR =", 0) == 0) {
        const bool own = line[6] == 'C';
        const std::string k = std::to_string(own ? ++component : ++additional);
        curve = own ? "1[" + k + "]" : "D[" + k + "]";
        ASSERT_TRUE(echo.count("Ymin" + curve) && echo.count("Ymax" + curve)) << curve;
        lo = echo["Ymin" + curve];
        hi = echo["Ymax" + curve];
        ++blocks;
      } else if (!curve.empty()) {
        // A value held by a boundary condition on a bound (u(0) = 0 against
        // Ymin = 0) lands there only to the rounding of the Newton solve.
        const double v = std::strtod(line.c_str(), nullptr);
        const double slack = 1e-12 * (hi - lo);
        EXPECT_TRUE(lo - slack <= v && v <= hi + slack)
            << "curve " << curve << ": " << v << " outside " << lo << ".." << hi;
      }
    }
    EXPECT_GE(blocks, 2);
  }
}

}  // namespace
