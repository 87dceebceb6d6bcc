#include "model/equations/EquationsModel.h"

#include <chrono>
#include <cstdio>
#include <cmath>
#include <map>

#include "model/equations/Compile.h"
#include "model/equations/EquationsParser.h"
#include "platform/Error.h"

using GiNaC::ex;

namespace {

// The time the compilation of a model may take.
constexpr double kCompileSeconds = 20;

}  // namespace

int EquationsModel::BoundarySlot(int i) const {
  return i < 2 * n_ ? slotLeft_ + i : slotQ_;
}

// out_k = sum_ij d2 e_k/dx_i dx_j a_i b_j for x_i at the slots of the
// variables i = 0..count-1 (first: 1 + i, the right-hand side's z; -1: the
// boundary slots), a_i, b_i at slotA_ + i, slotB_ + i.
Tape EquationsModel::SecondDerivatives(const std::vector<ex>& e, int first, int count,
                                       const SlotMap& slots, const FixedMap& fixed,
                                       const CompileBudget& budget) const {
  TapeBuilder b(slots, fixed, budget);
  std::vector<std::int32_t> v;
  for (const ex& x : e) v.push_back(b.Compile(x));
  std::map<int, std::int32_t> a, c;
  for (int i = 0; i < count; ++i) {
    const int slot = first >= 0 ? first + i : BoundarySlot(i);
    a[slot] = b.InputRegister(slotA_ + i);
    c[slot] = b.InputRegister(slotB_ + i);
  }
  const std::vector<std::int32_t> da = b.Tangent(v, b.Direction(a));
  for (std::int32_t r : b.Tangent(da, b.Direction(c))) b.AddOutput(r);
  return b.Finish();
}

EquationsModel::EquationsModel(std::filesystem::path file, std::string text)
    : file_(std::move(file)), text_(std::move(text)) {}

int EquationsModel::TapeSize() const {
  int size = jacob_.Size() + rhsValues_.Size() + bond_.Size() + aux_.Size() + diagram_.Size() +
             mesh_.Size() + rhs2_.Size() + bond2_.Size();
  for (const auto* set : {&rhs_, &bc_, &start_})
    for (const Tape& tape : *set) size += tape.Size();
  for (const Aggregate& a : aggregates_) size += a.inner.Size() + a.where.Size();
  return size;
}

void EquationsModel::Prepare(const ModelTask& task) {
  ParsedEquations eq = ParseEquations(Name(), text_, task);
  try {
    Compile(eq, task);
  } catch (const VexaError& e) {
    if (!e.file.empty()) throw;
    throw VexaError(Name() + ": " + e.what(), Name());  // the limits of the compilation
  }
}

void EquationsModel::Compile(ParsedEquations& eq, const ModelTask& task) {
  const int n = eq.n;
  n_ = n;
  ndop_ = task.NDop;

  // The input frame.
  SlotMap slots;
  int next = 0;
  slots[eq.t] = next++;
  for (int j = 0; j < n; ++j) slots[eq.y[j]] = next++;
  slotQ_ = next;
  slots[eq.Q] = next++;
  slotLeft_ = next;
  for (int j = 0; j < n; ++j) slots[eq.yL[j]] = next++;
  slotRight_ = next;
  for (int j = 0; j < n; ++j) slots[eq.yR[j]] = next++;
  FixedMap fixed;  // the constants, read from SPar itself
  for (std::size_t i = 0; i < eq.constants.size(); ++i) fixed[eq.constants[i]] = eq.constantIndex[i];
  aggregates_.clear();
  for (const auto& a : eq.aggregates) slots[a.symbol] = next++;
  slotA_ = next;  // the directions of the second derivatives
  next += 2 * n + 1;
  slotB_ = next;
  next += 2 * n + 1;
  frame_.assign(static_cast<std::size_t>(next), 0.0);
  CompileBudget budget;
  budget.seconds = kCompileSeconds;
  budget.deadline = std::chrono::steady_clock::now() +
                    std::chrono::milliseconds(static_cast<long>(kCompileSeconds * 1000));
  auto compile = [&](const std::vector<ex>& outputs) { return CompileTape(outputs, slots, fixed, budget); };

  // The right-hand side f(t, z), z = (y, QMOD), and its derivatives as
  // tangents: one unit direction per y_j, QMOD and t.
  {
    TapeBuilder b(slots, fixed, budget);
    std::vector<std::int32_t> f;
    for (int k = 0; k < n; ++k) f.push_back(b.Compile(eq.rhs[k]));
    const std::int32_t one = b.ConstantRegister(1.0);
    std::vector<std::vector<std::int32_t>> d;  // d[j][k] = df_k/dz_j, then df_k/dt
    for (int j = 0; j <= n; ++j) d.push_back(b.Tangent(f, b.Direction({{1 + j, one}})));
    d.push_back(b.Tangent(f, b.Direction({{0, one}})));
    for (int k = 0; k < n; ++k) b.AddOutput(f[k]);
    for (int k = 0; k < n; ++k)
      for (int j = 0; j < n; ++j) b.AddOutput(d[j][k]);
    for (int j = n; j <= n + 1; ++j)
      for (int k = 0; k < n; ++k) b.AddOutput(d[j][k]);
    jacob_ = b.Finish();
  }
  rhsValues_ = compile(eq.rhs);
  rhs_.clear();
  for (int k = 0; k < n; ++k) rhs_.push_back(compile({eq.rhs[k]}));
  // sum_ij d2f/dz_i dz_j a_i b_j: the tangent in direction b of the tangent
  // in direction a (z_i at slots 1..n+1).
  rhs2_ = SecondDerivatives(eq.rhs, 1, n + 1, slots, fixed, budget);

  // The boundary conditions g(x), x = (y_L, y_R, QMOD) at slots slotLeft_..
  // slotLeft_ + 2n (the right ends follow the left ones, then QMOD comes
  // first of all: its slot is slotQ_).
  {
    TapeBuilder b(slots, fixed, budget);
    std::vector<std::int32_t> g;
    for (int r = 0; r < n; ++r) g.push_back(b.Compile(eq.bc[r]));
    const std::int32_t one = b.ConstantRegister(1.0);
    std::vector<std::vector<std::int32_t>> d;  // d[i][r] = dg_r/dx_i
    for (int i = 0; i <= 2 * n; ++i) d.push_back(b.Tangent(g, b.Direction({{BoundarySlot(i), one}})));
    for (int r = 0; r < n; ++r) {
      for (int i = 0; i <= 2 * n; ++i) b.AddOutput(d[i][r]);
      b.AddOutput(g[r]);
    }
    bond_ = b.Finish();
  }
  bc_.clear();
  for (int r = 0; r < n; ++r) bc_.push_back(compile({eq.bc[r]}));
  bond2_ = SecondDerivatives(eq.bc, -1, 2 * n + 1, slots, fixed, budget);

  // Output functions and the start.
  aux_ = compile(eq.aux);
  for (const auto& a : eq.aggregates)
    aggregates_.push_back({static_cast<int>(a.kind), compile({a.inner}),
                           compile({a.where}), slots[a.symbol]});
  diagram_ = compile({eq.diagram[0] ? *eq.diagram[0] : ex(0), eq.diagram[1] ? *eq.diagram[1] : ex(0)});
  hasMesh_ = eq.mesh.has_value();
  mesh_ = compile({hasMesh_ ? *eq.mesh : ex(0)});
  start_.clear();
  hasStart_.clear();
  for (int j = 0; j < n; ++j) {
    hasStart_.push_back(eq.start[j].has_value());
    start_.push_back(compile({hasStart_.back() ? *eq.start[j] : ex(0)}));
  }
  constantNames_.clear();
  for (const auto& c : eq.constants) constantNames_.push_back(c.get_name());
  constantIndex_ = eq.constantIndex;
  names_ = eq.names;
  parameter_ = eq.parameter;
  rhsLine_ = eq.rhsLine;
  bcLine_ = eq.bcLine;
  auxLine_ = eq.auxLine;
  continuationLine_ = eq.continuationLine;
  continuationColumn_ = eq.continuationColumn;
  meshLine_ = eq.meshLine;
  startLine_ = eq.startLine;
  continuationComponent_ = eq.continuationComponent;
  continuationNode_ = eq.continuationNode;
  tolerance_ = eq.tolerance;
  stepControl_ = eq.stepControl;

  int most = 2;
  for (const Tape* t : {&jacob_, &bond_, &aux_, &rhs2_, &bond2_}) most = std::max(most, t->Outputs());
  out_.assign(static_cast<std::size_t>(most), 0.0);
  scratch_.assign(static_cast<std::size_t>(4 * n + 4), 0.0);
}

void EquationsModel::Describe(const char* entry, const char* name, int i, int j, char* text,
                              std::size_t size) const {
  if (size > 0) std::snprintf(text, size, "%s", Meaning(entry, name, i, j).c_str());
}

// The statement behind element name[i][j] of an entry point's output.
std::string EquationsModel::Meaning(const std::string& e, const std::string& what, int i, int j) const {
  auto line = [&](const std::vector<int>& lines, int k) {
    return k >= 1 && k <= static_cast<int>(lines.size()) ? Name() + ", line " + std::to_string(lines[k - 1])
                                                         : Name();
  };
  const int n = static_cast<int>(names_.size());
  if ((e == "Jacob" || e == "JaList") && i >= 1 && i <= n) {
    const std::string f = names_[i - 1] + "'";
    const std::string of = f + " of " + line(rhsLine_, i);
    if (what == "RhsParDerivs") return "its derivative in " + parameter_ + ", " + of;
    if (what == "RhsJacobian" && j >= 1 && j <= n + 1)
      return "its derivative in " + (j <= n ? names_[j - 1] : std::string("t")) + ", " + of;
    return of;
  }
  if ((e == "Bond" || e == "BoList") && i >= 1 && i <= n) return "bc " + std::to_string(i) + " of " + line(bcLine_, i);
  if (e == "VYCHVD" && j >= 1) return "aux " + std::to_string(j) + " of " + line(auxLine_, j);
  return "";
}

void EquationsModel::SetConstants(const TD& SPar) { spar_ = SPar.data(); }

void EquationsModel::SetPoint(double t, const double* y1, double Q) {
  frame_[0] = t;
  for (int j = 1; j <= n_; ++j) frame_[j] = y1[j];
  frame_[slotQ_] = Q;
}

void EquationsModel::SetEnds(const double* left1, const double* right1, double Q) {
  for (int j = 0; j < n_; ++j) {
    frame_[slotLeft_ + j] = left1[j + 1];
    frame_[slotRight_ + j] = right1[j + 1];
  }
  frame_[slotQ_] = Q;
}

double EquationsModel::Inner(const Tape& tape) {
  double v = 0;
  tape.Run(frame_.data(), spar_, &v);
  return v;
}

void EquationsModel::RhsAt(double t, const double* y1, double Q, double* f) {
  SetPoint(t, y1, Q);
  rhsValues_.Run(frame_.data(), spar_, f);
}

// The mesh D[i] = mesh((i-1)/Ndel), the start y_j(D[i]) and the
// continuation unknown of the file; what the file gives is checked here, so
// that a message names its line: a mesh that is not finite or not
// increasing, a start value that is not finite, a node beyond N5.
void EquationsModel::InpNst(int32_t, int32_t, int32_t& Ndel, int32_t& N5, int32_t&, int32_t& I9,
                            int32_t& J9, TD& SPar, TD& D, TV& V) {
  SetConstants(SPar);
  auto fail = [&](int line, int column, const std::string& what) {
    const std::string at = column > 0 ? ", column " + std::to_string(column) : "";
    throw VexaError(Name() + ", line " + std::to_string(line) + at + ": " + what, Name(), line);
  };
  if (hasMesh_)
    for (int i = 1; i <= N5; ++i) {
      frame_[0] = static_cast<double>(i - 1) / Ndel;
      D[i] = Inner(mesh_);
      if (!std::isfinite(D[i]))
        fail(meshLine_, 0, "the mesh is not finite at node " + std::to_string(i) + " (t = " +
                               std::to_string(frame_[0]) + ")");
      if (i > 1 && !(D[i] > D[i - 1]))
        fail(meshLine_, 0, "the mesh is not strictly increasing: D[" + std::to_string(i - 1) + "] = " +
                               std::to_string(D[i - 1]) + ", D[" + std::to_string(i) + "] = " +
                               std::to_string(D[i]) + "; expected an increasing function of t in [0, 1]");
    }
  for (int j = 0; j < n_; ++j) {
    if (!hasStart_[j]) continue;
    for (int i = 1; i <= N5; ++i) {
      frame_[0] = D[i];
      V[i][j + 1] = Inner(start_[j]);
      if (!std::isfinite(V[i][j + 1]))
        fail(startLine_[j], 0, "the start of " + names_[j] + " is not finite at node " + std::to_string(i) +
                                   " (t = " + std::to_string(D[i]) + ")");
    }
  }
  if (continuationComponent_ == 0) {
    I9 = Ndel + 2;
    J9 = 0;
  } else if (continuationComponent_ > 0) {
    if (continuationNode_ > N5)
      fail(continuationLine_, continuationColumn_,
           "the node " + std::to_string(continuationNode_) + " is beyond the mesh of N5 = " +
               std::to_string(N5) + " nodes; expected a node number 1.." + std::to_string(N5));
    I9 = continuationNode_;
    J9 = continuationComponent_;
  }
}

void EquationsModel::Bond(int32_t, int32_t N2, int32_t N5, TV& V, double QMOD, TD& SPar,
                          TV& BoundaryRows) {
  SetConstants(SPar);
  SetEnds(V[1].data(), V[N5].data(), QMOD);
  bond_.Evaluate(frame_.data(), spar_);
  const int width = N2 + 2;
  for (int r = 1; r <= n_; ++r) {
    double* row = BoundaryRows[r].data();
    for (int c = 1; c <= width; ++c) row[c] = bond_.Output((r - 1) * width + (c - 1));
  }
}

double EquationsModel::BoList(int32_t r, TD& X, TD& SPar) {
  SetConstants(SPar);
  SetEnds(X.data(), X.data() + n_, X[2 * n_ + 1]);
  return Inner(bc_[r - 1]);
}

void EquationsModel::Jacob(int32_t, TD& Y, TD& SPar, double t, double, double, double QMOD,
                           TD& RhsValues, TD& RhsParDerivs, TV& RhsJacobian) {
  const int n = n_;
  SetConstants(SPar);
  SetPoint(t, Y.data(), QMOD);
  jacob_.Evaluate(frame_.data(), spar_);
  // Raw pointers: the stores into the host's arrays could otherwise alias
  // the tape's registers and force every pointer to be loaded again.
  const double* r = jacob_.Registers();
  const std::int32_t* f = jacob_.OutputRegisters();
  const std::int32_t* a = f + n;
  const std::int32_t* fq = a + n * n;
  const std::int32_t* ft = fq + n;
  double* values = RhsValues.data();
  double* parDerivs = RhsParDerivs.data();
  for (int k = 1; k <= n; ++k) {
    values[k] = r[f[k - 1]];
    parDerivs[k] = r[fq[k - 1]];
    double* row = RhsJacobian[k].data();
    const std::int32_t* ak = a + (k - 1) * n;
    for (int j = 1; j <= n; ++j) row[j] = r[ak[j - 1]];
    row[n + 1] = r[ft[k - 1]];
  }
}

double EquationsModel::JaList(int32_t k, TD& X, TD& SPar, double t, double, double) {
  SetConstants(SPar);
  SetPoint(t, X.data(), X[n_ + 1]);
  return Inner(rhs_[k - 1]);
}

void EquationsModel::VYCHVD(int32_t N5, TV& Y, TD& SPar, double QMOD, TV& Sdop) {
  if (ndop_ == 0) return;
  SetConstants(SPar);
  for (int i = 1; i <= N5; ++i) {
    SetPoint(0.0, Y[i].data(), QMOD);
    aux_.Run(frame_.data(), spar_, out_.data());
    for (int k = 1; k <= ndop_; ++k) Sdop[i][k] = out_[k - 1];
  }
}

double EquationsModel::AggregateValue(const Aggregate& a, int N5, const TD& D, TV& Y, double Q) {
  using Kind = ParsedEquations::Aggregate::Kind;
  const int n = n_;
  auto at = [&](int i) {
    SetPoint(D[i], Y[i].data(), Q);
    return Inner(a.inner);
  };
  switch (static_cast<Kind>(a.kind)) {
    case Kind::Max:
    case Kind::Min: {
      double v = at(1);
      for (int i = 2; i <= N5; ++i) v = a.kind == Kind::Max ? std::fmax(v, at(i)) : std::fmin(v, at(i));
      return v;
    }
    case Kind::Node: {
      const double x = Inner(a.where);
      int nearest = 1;
      for (int i = 2; i <= N5; ++i)
        if (std::fabs(D[i] - x) < std::fabs(D[nearest] - x)) nearest = i;
      return at(nearest);
    }
    case Kind::At: {
      // The cubic Hermite interpolant of the nodes' values and slopes f.
      const double x = Inner(a.where);
      if (!(x > D[1])) return at(1);
      if (!(x < D[N5])) return at(N5);
      int i = 1;
      while (i + 1 < N5 && D[i + 1] < x) ++i;
      double* fL = scratch_.data();
      double* fR = fL + n;
      double* y1 = fR + n;  // y1[1..n]
      RhsAt(D[i], Y[i].data(), Q, fL);
      RhsAt(D[i + 1], Y[i + 1].data(), Q, fR);
      const double h = D[i + 1] - D[i], s = (x - D[i]) / h;
      const double h00 = (1 + 2 * s) * (1 - s) * (1 - s), h10 = s * (1 - s) * (1 - s);
      const double h01 = s * s * (3 - 2 * s), h11 = s * s * (s - 1);
      for (int j = 1; j <= n; ++j)
        y1[j] = h00 * Y[i][j] + h10 * h * fL[j - 1] + h01 * Y[i + 1][j] + h11 * h * fR[j - 1];
      SetPoint(x, y1, Q);
      return Inner(a.inner);
    }
    case Kind::Integral: {
      // Simpson's rule on every interval with the Hermite midpoint value
      // y_M = (y_i + y_i+1)/2 + h (f_i - f_i+1)/8.
      double* fL = scratch_.data();
      double* fR = fL + n;
      double* yM = fR + n;  // yM[1..n]
      double sum = 0;
      RhsAt(D[1], Y[1].data(), Q, fL);
      double eL = at(1);
      for (int i = 1; i < N5; ++i) {
        const double h = D[i + 1] - D[i];
        RhsAt(D[i + 1], Y[i + 1].data(), Q, fR);
        for (int j = 1; j <= n; ++j)
          yM[j] = 0.5 * (Y[i][j] + Y[i + 1][j]) + 0.125 * h * (fL[j - 1] - fR[j - 1]);
        SetPoint(0.5 * (D[i] + D[i + 1]), yM, Q);
        const double eM = Inner(a.inner);
        const double eR = at(i + 1);
        sum += h / 6 * (eL + 4 * eM + eR);
        eL = eR;
        std::swap(fL, fR);
      }
      return sum;
    }
  }
  return 0;
}

void EquationsModel::VychBi(int32_t Ndel, int32_t ISTEP, TD& D, double Q, TV& Y, TD& SPar,
                            TD& BifQ, TD& BifY1, TD& BifY2) {
  SetConstants(SPar);
  const int N5 = Ndel + 1;
  for (const Aggregate& a : aggregates_) {
    const double v = AggregateValue(a, N5, D, Y, Q);
    frame_[a.slot] = v;
  }
  SetEnds(Y[1].data(), Y[N5].data(), Q);
  double d[2] = {0, 0};
  diagram_.Run(frame_.data(), spar_, d);
  BifQ[ISTEP + 1] = Q;
  BifY1[ISTEP + 1] = d[0];
  BifY2[ISTEP + 1] = d[1];
}

void EquationsModel::RhsSecondDerivative(int32_t, TD& Y, TD& SPar, double t, double QMOD,
                                         const TD& a, const TD& b, TD& out) {
  SetConstants(SPar);
  SetPoint(t, Y.data(), QMOD);
  for (int i = 0; i <= n_; ++i) {
    frame_[slotA_ + i] = a[i + 1];
    frame_[slotB_ + i] = b[i + 1];
  }
  rhs2_.Run(frame_.data(), spar_, out.data() + 1);
}

void EquationsModel::BondSecondDerivative(int32_t, TD& X, TD& SPar, const TD& a, const TD& b,
                                          TD& out) {
  SetConstants(SPar);
  SetEnds(X.data(), X.data() + n_, X[2 * n_ + 1]);
  for (int i = 0; i <= 2 * n_; ++i) {
    frame_[slotA_ + i] = a[i + 1];
    frame_[slotB_ + i] = b[i + 1];
  }
  bond2_.Run(frame_.data(), spar_, out.data() + 1);
}
