#include "run/FoldRun.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <vector>

#include "continuation/Scales.h"
#include "estimate/DiscreteSolve.h"
#include "estimate/Estimate.h"
#include "fold/FoldModel.h"
#include "platform/Error.h"
#include "plugin/Calls.h"
#include "report/Func.h"
#include "run/RunDriver.h"
#include "state/ScratchSlots.h"

FoldStart CaptureTurningPoint(const ProblemState& s) {
  FoldStart f;
  f.Ndel = s.Ndel;
  f.QMOD = s.QOld;
  Resize(f.D, s.N5 + 1);
  f.Y.Resize(s.N5 + 1, s.NDIM + 1);
  f.YDot.Resize(s.N5 + 1, s.NDIM + 1);
  for (int i = 1; i <= s.N5; ++i) {
    f.D[i] = s.D[i];
    for (int j = 1; j <= s.NDIM; ++j) {
      f.Y[i][j] = s.Y[i][j];
      f.YDot[i][j] = s.YDot[i][j];
    }
  }
  return f;
}

namespace {

// A scratch folder for the extended run's tables, removed with the object.
struct ScratchFolder {
  std::filesystem::path path;
  ScratchFolder() {
    std::random_device rd;
    std::error_code ec;
    path = std::filesystem::temp_directory_path(ec) /
           ("vexa-fold-" + std::to_string(rd()) + "-" + std::to_string(rd()));
    if (ec || !std::filesystem::create_directories(path, ec) || ec)
      throw VexaError("Fold curve: no scratch folder for the extended run's tables (" +
                      path.string() + (ec ? ": " + ec.message() : std::string()) + ")");
  }
  ~ScratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

constexpr double Unbounded = 1e300;

// The start of the extended problem at the turning point: y, the tangent's y
// part scaled to int phi.phi = 1 (trapezoid rule), lam, w its running integral.
void StartValues(ProblemState& e, const FoldStart& start, int n) {
  const int N5 = start.Ndel + 1, L = 2 * n + 1, NE = 2 * n + 2;
  auto square = [&](int i) {
    double q = 0;
    for (int j = 1; j <= n; ++j) q += start.YDot[i][j] * start.YDot[i][j];
    return q;
  };
  double total = 0;
  for (int i = 1; i < N5; ++i) total += 0.5 * (start.D[i + 1] - start.D[i]) * (square(i) + square(i + 1));
  if (!(total > 0) || !std::isfinite(total))
    throw VexaError("Fold curve: the tangent of the branch at the turning point is zero");
  const double scale = 1 / std::sqrt(total);
  double w = 0;
  for (int i = 1; i <= N5; ++i) {
    if (i > 1) w += 0.5 * (start.D[i] - start.D[i - 1]) * (square(i - 1) + square(i)) / total;
    e.D[i] = start.D[i];
    for (int j = 1; j <= n; ++j) {
      e.V[i][j] = start.Y[i][j];
      e.V[i][n + j] = start.YDot[i][j] * scale;
    }
    e.V[i][L] = start.QMOD;
    e.V[i][NE] = w;
  }
}

}  // namespace

// The extended state shares the parts Dimensions (then sized for NDIM =
// 2n+2, no additional functions), MethodValues (then set where the extended
// run differs) and ModelData (SPar; H, Ys, Ql, Qr then extended to the 2n+2
// components) of the task's state, and its task name; it owns the rest: its
// mesh, names and plot settings (the diagram's MGrB and NameB taken over),
// histories, work arrays, counters, result files and model (the caller's
// FoldModel).
void SetUpExtended(ProblemState& e, const ProblemState& s, const FoldStart& start,
                   const FoldRequest& r, int m, double direction) {
  const int n = s.NDIM, NE = 2 * n + 2, L = 2 * n + 1;
  static_cast<Dimensions&>(e) = s;
  static_cast<MethodValues&>(e) = s;
  static_cast<ModelData&>(e) = s;
  e.TaskName = s.TaskName;
  SetDimensions(e, NE, s.Nmax, start.Ndel);
  e.NDop = 0;
  e.MSTEP = s.EStep;
  e.I9 = e.Ndel + 2;
  e.J9 = 0;
  e.QMOD = s.SPar[m];
  e.HMOD = e.H9 = (r.high - r.low) / 25;
  e.H8 = direction;
  // Steps up to twice the task's largest one, and the restart test with its
  // mesh adaptation after half as many points (rounded up): the same length
  // of curve between adaptations, the mesh as close to each point's solution
  // as along the task's steps. Away from a cusp the extended unknowns are
  // smooth along the curve; near one the step control shortens the steps.
  e.E3 = 2 * s.E3;
  e.N7 = s.N7 - s.N7 / 2;  // no overflow at INT_MAX; 0 or below stays so
  e.JN = 0;  // the extended model computes its own derivatives
  // Its blocks are about half zeros (no y row depends on phi or w, the lam
  // row on nothing but lam): the block solve skips the rows they leave alone.
  e.SparseBlocks = true;
  e.Qmin = r.low;
  e.Qmax = r.high;
  // Without a requested value the crossing test never fires.
  e.Qsolv = r.at ? *r.at : r.low - 2 * (r.high - r.low) - 1;
  e.Qmods = (r.high - r.low) / 5;
  e.IPAUS = 0;
  // The mesh of the extended run follows Dmax only: the task's accuracy
  // (Tolerance) is not one for the null vector and its integral.
  e.Tolerance = 0;
  e.ImyaQ = r.name;
  e.MGrB = s.MGrB;
  e.NameB = s.NameB;
  for (int j = 1; j <= n; ++j) {
    e.oboz[j] = s.oboz[j];
    e.oboz[n + j] = "d" + s.oboz[j].str();
  }
  e.oboz[L] = s.ImyaQ;
  e.oboz[NE] = "w";
  Resize(e.D, e.NM6 + 1);
  e.V.Resize(e.NM6 + 1, NE + 1);
  for (TD* a : {&e.H, &e.Ys, &e.Ql, &e.Qr}) Resize(*a, NE + 1);
  for (int j = 1; j <= NE; ++j) {
    const bool task = j <= n;
    e.H[j] = task ? s.H[j] : (j == L ? s.HMOD : 1);
    // The null vector and its integral are never the continuation unknown.
    e.Ys[j] = task ? s.Ys[j] : (j == L ? s.Qmods : Unbounded);
    e.Ql[j] = task ? s.Ql[j] : (j == L ? s.Qmin : -Unbounded);
    e.Qr[j] = task ? s.Qr[j] : (j == L ? s.Qmax : Unbounded);
  }
  for (TD* a : {&e.BifQ, &e.BifY1, &e.BifY2}) Resize(*a, e.EStep + 2);
  StartValues(e, start, n);
}

namespace {

// The guard against a start or restart of the extended run that would go
// back along the curve (a direction indicator that cannot tell the way, such
// as one whose increment lies in its dead zone). The mesh changes at a
// restart, its ends do not: the comparison is on the end values of all
// components and the constant p,
//   X = (V[1][1..NE], V[N5][1..NE], p),
// the step goes back when sum_k (H7 dX_k/ds) (X_k - Xlast_k) / scale_k^2 < 0,
// dX/ds the normalised tangent, Xlast the latest completed point and the
// scales Ys[j] (Qmods for p). At a cusp the curve does not go back (only p
// and lam stop), so a cusp passes.
class DirectionGuard {
 public:
  void Record(const ProblemState& e) { Ends(e, last_); }
  bool GoesBack(const ProblemState& e, const RunContext& rc) {
    if (last_.empty()) return false;
    Ends(e, here_);
    const auto& T = e.RhsSets;
    double dot = 0;
    std::size_t k = 0;
    for (const int i : {1, e.N5})
      for (int j = 1; j <= e.NDIM; ++j, ++k) {
        const double scale = UnknownScale(e, j);
        dot += rc.H7 * T[e.N6 + i][j] * (here_[k] - last_[k]) / (scale * scale);
      }
    const double scale = UnknownScale(e, 0);
    const double normalised = ParameterTangent(e);
    dot += rc.H7 * normalised * (here_[k] - last_[k]) / (scale * scale);
    return dot < 0;
  }

 private:
  static void Ends(const ProblemState& e, std::vector<double>& x) {
    x.clear();
    for (const int i : {1, e.N5})
      for (int j = 1; j <= e.NDIM; ++j) x.push_back(e.V[i][j]);
    x.push_back(e.QMOD);
  }
  std::vector<double> last_, here_;
};

// The cusp in the event slot of e (Y, YDot rows 1..N5, QOld as interpolated)
// corrected to the discrete cusp of the extended problem on the curve's mesh:
// SolveFold, dp/du = 0 along the curve with the node value u = V[I][J] of
// HeldUnknown held, from the located point (first probe 1/100 of the step's
// increment of u). Converged: the event slot holds the discrete cusp (Y rows
// 1..N5, QOld its p) and the result is empty; otherwise the located point
// stays and the result says why.
std::string CorrectCusp(ProblemState& e) {
  try {
    int I = 1, J = 1;
    HeldUnknown(e, I, J);
    double probe = 1e-2 * std::fabs(e.V[I][J] - e.Y[e.N5 + I][J]);
    if (!(probe > 0)) probe = 1e-6 * std::max(1.0, std::fabs(e.Y[I][J]));
    ProblemState w = MakeScratch(e, e.Ndel);
    CopyMesh(e, e.Y, e.QOld, w);
    const FoldResult f = SolveFold(w, I, J, 0, probe);
    if (!f.converged) return f.failure;
    for (int i = 1; i <= e.N5; ++i)
      for (int j = 1; j <= e.NDIM; ++j) e.Y[i][j] = w.V[i][j];
    e.QOld = w.QMOD;
    return {};
  } catch (const VexaError& x) {
    return x.what();
  }
}

// The task's parameter lam = V[.][L] at the crossing in the event slot of e
// (p = QOld held), solved on the curve's mesh, the refined and the coarsened
// one: its estimate (estimate/Estimate.h), named name. False when a solve
// fails.
bool EstimateParameter(const ProblemState& e, int L, const std::string& name, EstimatedValue& v) {
  try {
    ProblemState w = MakeScratch(e, e.Ndel);
    CopyMesh(e, e.Y, e.QOld, w);
    if (!SolveAtFixedUnknown(w, 0, 0, false).converged) return false;
    ProblemState fine = MakeScratch(e, 2 * e.Ndel);
    if (!RefineMesh(w, fine) || !SolveAtFixedUnknown(fine, 0, 0, false).converged) return false;
    bool halfOk = false;
    double h = 0;
    if (HalfMeshExists(e)) {
      ProblemState half = MakeScratch(e, e.Ndel / 2);
      CoarsenMesh(w, half);
      halfOk = SolveAtFixedUnknown(half, 0, 0, false).converged;
      h = half.V[1][L];
    }
    v = Combine(name, w.V[1][L], fine.V[1][L], halfOk, h);
    return true;
  } catch (const VexaError&) {
    return false;
  }
}

// True when the run e stopped at the end of the range [low, high] (stop 7,
// its latest point within 1% of the range from it) and that end is the
// requested value: the crossing test never fires there, since no point lies
// beyond the end.
bool AtTheEnd(const ProblemState& e, const FoldRequest& r) {
  if (e.ISTOP != StopStepRegion || e.ISTEP < 1) return false;
  const double end = std::fabs(e.QLast - r.high) < std::fabs(e.QLast - r.low) ? r.high : r.low;
  return *r.at == end && std::fabs(e.QLast - end) <= 0.01 * (r.high - r.low);
}

FoldPoint PointOf(int I9, int J9, double p, double lam, const double* diag) {
  FoldPoint f;
  f.p = p;
  f.lam = lam;
  f.diag[0] = diag[0];
  f.diag[1] = diag[1];
  f.I9 = I9;
  f.J9 = J9;
  return f;
}

// The extended run's listener: its points and the guard of its direction,
// its crossings and cusps (corrected here; crossings come corrected by
// CorrectCrossing unless their Newton passes failed) with their diagram
// values, and their estimates (the extended run's turning points are the
// cusps; a crossing's estimate gets the task's parameter first; numbered
// along the whole curve).
class FoldListener : public RunObserver {
 public:
  FoldListener(ProblemState& e, const ProblemState& s, const FoldRequest& r, FoldModel& model,
               std::vector<FoldPoint>& points, FoldCurve& curve)
      : e_(e), s_(s), r_(r), model_(model), L_(2 * s.NDIM + 1), points_(points), curve_(curve) {}

  void AcceptedPoint(const ProblemState& st, const RunContext& rc) override {
    const double d[2] = {st.BifY1[st.ISTEP + 1], st.BifY2[st.ISTEP + 1]};
    points_.push_back(PointOf(rc.RecordI9, rc.RecordJ9, st.QMOD, st.V[1][L_], d));
    guard_.Record(st);
  }
  bool GoesBack(const ProblemState& st, const RunContext& rc) override { return guard_.GoesBack(st, rc); }
  void Event(const ProblemState&, const RunContext& rc, const EventCorrection& c) override {
    Located(rc, c.kind, c.q);
  }
  void Estimate(const ProblemState&, const RunContext& rc, const EventEstimate& est) override {
    FoldEstimate f{est, rc.RecordI9, rc.RecordJ9};
    const bool crossing = est.kind == "crossing";
    if (!crossing) f.e.kind = "cusp";
    f.e.number = static_cast<int>((crossing ? curve_.crossings : curve_.cusps).size());
    EstimatedValue lam;
    if (crossing && f.e.available && EstimateParameter(e_, L_, s_.ImyaQ.str(), lam)) {
      for (int k = std::min(f.e.count, 2); k > 0; --k) f.e.values[k] = f.e.values[k - 1];
      f.e.values[0] = lam;
      f.e.count = std::min(f.e.count, 2) + 1;
    }
    curve_.estimates.push_back(f);
  }

  // A crossing or a cusp located at p, its corrected point in the event slot
  // of e (a cusp is corrected here: CorrectCusp).
  void Located(const RunContext& rc, const std::string& kind, double p) {
    const bool crossing = kind == "crossing";
    const std::string failure =
        crossing ? (e_.QOld == e_.Qsolv ? std::string()
                                        : "the Newton passes at " + r_.name + " =" +
                                              FormatExp(e_.Qsolv, 12, 2) + " did not converge")
                 : CorrectCusp(e_);
    FoldPoint f = EventPoint(rc, e_.QOld);
    f.located = p;
    f.failure = failure;
    (crossing ? curve_.crossings : curve_.cusps).push_back(f);
  }

 private:
  // An event's diagram values from the event slot (Y rows 1..N5).
  FoldPoint EventPoint(const RunContext& rc, double p) {
    TD q(3), y1(3), y2(3);
    model_.VychBi(e_.Ndel, 0, e_.D, p, e_.Y, e_.SPar, q, y1, y2);
    const double d[2] = {y1[1], y2[1]};
    return PointOf(rc.RecordI9, rc.RecordJ9, p, e_.Y[1][L_], d);
  }

  ProblemState& e_;
  const ProblemState& s_;
  const FoldRequest& r_;
  FoldModel& model_;
  const int L_;
  std::vector<FoldPoint>& points_;
  FoldCurve& curve_;
  DirectionGuard guard_;
};

// The point at p = Qsolv (the end of the range) from the latest accepted
// point of e (Y rows N5+1..2 N5, QLast), reported as the run reports a
// crossing: the event slot corrected to p = Qsolv (CorrectCrossing), then
// the listener's crossing and the estimate.
void ReportEndPoint(ProblemState& e, RunContext& rc, FoldListener& listener) {
  for (int i = 1; i <= e.N5; ++i)
    for (int j = 1; j <= e.NDIM; ++j) e.Y[i][j] = e.Y[e.N5 + i][j];
  e.QOld = e.QLast;
  const double located = e.QOld;
  CorrectCrossing(e);
  ++e.ISOLV;
  listener.Located(rc, "crossing", located);
  if (!rc.estimates) return;
  EventEstimate est = EstimateCrossing(e);
  est.number = e.ISOLV;
  est.q = e.QOld;
  listener.Estimate(e, rc, est);
}

// One extended run in direction H8 = direction; its points in order.
int FollowOneWay(ProblemState& s, const FoldStart& start, const FoldRequest& r, int m,
                 double direction, const LocaleConverter& locale, std::vector<FoldPoint>& points,
                 FoldCurve& curve) {
  auto model = std::make_shared<FoldModel>(s.LoadedModel, s, m);
  ProblemState e;
  SetUpExtended(e, s, start, r, m, direction);
  e.LoadedModel = model;
  ScratchFolder scratch;
  e.WorkDir = scratch.path;
  for (const auto& slot : ResultFileSlots) {
    (e.*slot.file).Open(WorkFile(e, slot.name), slot.name);
    (e.*slot.file).WriteLine(ResultHeader(e));
  }
  RunContext rc;
  rc.locale = &locale;
  rc.writeTables = false;  // Step_ and Graf_ of the extended run: read by nobody
  rc.watchAccuracy = false;  // its warnings: heard by nobody (FoldListener)
  FoldListener listener(e, s, r, *model, points, curve);
  rc.observer = &listener;
  SizeRunArrays(e, rc);
  SetStartValues(e);
  RunLoop(e, rc);
  if (r.at && AtTheEnd(e, r)) ReportEndPoint(e, rc, listener);
  for (const auto& slot : ResultFileSlots) (e.*slot.file).CloseQuietly();
  curve.skippedRows += e.SkippedRows;
  return e.ISTOP;
}

}  // namespace

FoldCurve FollowFold(ProblemState& s, const FoldStart& start, const FoldRequest& request,
                     const LocaleConverter& locale) {
  FoldCurve curve;
  curve.m = FindConstant(s, request.name);
  curve.name = request.name;
  curve.at = request.at;
  const double p0 = s.SPar[curve.m];
  if (!(request.low < request.high))
    throw VexaError("Fold curve: the range " + FormatReal(request.low) + " .. " +
                    FormatReal(request.high) + " of " + request.name + " is empty");
  if (request.at && !(*request.at >= request.low && *request.at <= request.high))
    throw VexaError("Fold curve: the requested value " + request.name + " = " +
                    FormatReal(*request.at) + " lies outside the range " + FormatReal(request.low) +
                    " .. " + FormatReal(request.high));
  if (!(p0 >= request.low && p0 <= request.high))
    throw VexaError("Fold curve: the task's value " + request.name + " = " + FormatReal(p0) +
                    " lies outside the range " + FormatReal(request.low) + " .. " +
                    FormatReal(request.high));
  const auto begin = std::chrono::steady_clock::now();
  std::vector<FoldPoint> up, down;
  curve.ISTOP[0] = FollowOneWay(s, start, request, curve.m, +1, locale, up, curve);
  curve.ISTOP[1] = FollowOneWay(s, start, request, curve.m, -1, locale, down, curve);
  curve.points.assign(up.rbegin(), up.rend());
  // Both runs begin with the same converged start point.
  curve.points.insert(curve.points.end(), down.begin() + (up.empty() || down.empty() ? 0 : 1),
                      down.end());
  curve.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  return curve;
}

namespace {

std::string Cell(double x) { return FormatExp(x, 12, 2); }

std::string Row(const ProblemState& s, int label, const FoldPoint& f) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%.3d", label);
  std::string row = std::string(buffer) + "  " + Cell(f.p) + "  " + Cell(f.lam);
  for (int i = 0; i < s.MGrB && i < 2; ++i) row += "  " + Cell(f.diag[i]);
  return row;
}

std::string Heading(const ProblemState& s, const FoldCurve& c) {
  auto cell = [](std::string name) {
    while (!name.empty() && name.back() == ' ') name.pop_back();
    while (!name.empty() && name.front() == ' ') name.erase(0, 1);
    std::string t = "____" + name + "____";
    while (t.size() < 18) t += "_";
    return "  " + t;
  };
  std::string line = "_I_ " + cell(c.name) + cell(s.ImyaQ.str());
  for (int i = 1; i <= s.MGrB && i <= 2; ++i) line += cell(s.NameB[i].str());
  return line;
}

// The cusps' and crossings' corrections: per point its label, the constant
// as located, then the corrected one, or why there is none.
void WriteCorrections(TextWriter& f, const FoldCurve& c) {
  auto section = [&](const char* title, const std::vector<FoldPoint>& points) {
    f.WriteLine(title + std::to_string(points.size()));
    for (std::size_t k = 0; k < points.size(); ++k) {
      char label[16];
      std::snprintf(label, sizeof label, "%.3d", static_cast<int>(k + 1));
      const FoldPoint& p = points[k];
      f.WriteLine(std::string(label) + "  " + Cell(p.located) + "  " +
                  (p.failure.empty() ? Cell(p.p) : "not corrected: " + p.failure));
    }
  };
  section("Уточнение точек сборки (найдено, уточнено): ", c.cusps);
  section("Уточнение точек поворота при заданном значении (найдено, уточнено): ", c.crossings);
}

}  // namespace

void WriteFoldFile(const ProblemState& s, const FoldCurve& c) {
  TextWriter f;
  f.Open(WorkFile(s, "Fold_.rsl"), "Fold_.rsl");
  f.WriteLine(ResultHeader(s));
  f.WriteLine("Кривая точек поворота: " + c.name + " = SPar[" + std::to_string(c.m) +
              "], точек " + std::to_string(c.points.size()));
  f.WriteLine(Heading(s, c) + "  (I9,J9)");
  for (std::size_t k = 0; k < c.points.size(); ++k) {
    const FoldPoint& p = c.points[k];
    f.WriteLine(Row(s, static_cast<int>(k + 1), p) + "  (" + std::to_string(p.I9) + "," +
                std::to_string(p.J9) + ")");
  }
  f.WriteLine("Точки сборки: " + std::to_string(c.cusps.size()));
  if (!c.cusps.empty()) f.WriteLine(Heading(s, c));
  for (std::size_t k = 0; k < c.cusps.size(); ++k)
    f.WriteLine(Row(s, static_cast<int>(k + 1), c.cusps[k]));
  if (!c.crossings.empty()) {
    f.WriteLine("Точки поворота при " + c.name + " =" + Cell(c.at.value_or(c.crossings[0].p)) + ": " +
                std::to_string(c.crossings.size()));
    f.WriteLine(Heading(s, c));
    for (std::size_t k = 0; k < c.crossings.size(); ++k)
      f.WriteLine(Row(s, static_cast<int>(k + 1), c.crossings[k]));
  }
  f.WriteLine("Остановы: " + std::to_string(c.ISTOP[0]) + " " + std::to_string(c.ISTOP[1]));
  WriteCorrections(f, c);
  f.WriteLine("Оценки погрешности: " + std::to_string(c.estimates.size()));
  for (const FoldEstimate& e : c.estimates) WriteEstimateRecord(f, c.name, e.I9, e.J9, e.e);
  f.Close();
}
