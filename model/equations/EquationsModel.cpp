/*
 * Evaluates a compiled equations file for the solver's entry points. Prepare must come first: it
 * fills m_ from the cache or the compiler and sizes the buffers. After that an entry point points
 * spar_ at the constants, writes its point or boundary values into frame_, runs a tape and copies
 * the zero-based outputs into the host's one-based arrays. frame_ and scratch_ are shared by these
 * calls and keep old values, so a method must set each slot its tape reads, and one object cannot
 * serve two evaluations at once.
 */
#include "model/equations/EquationsModel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "model/equations/EquationsCache.h"
#include "model/equations/EquationsModule.h"
#include "platform/Error.h"

EquationsModel::EquationsModel(std::filesystem::path file, std::string text, std::filesystem::path cache)
    : file_(std::move(file)), text_(std::move(text)), cache_(std::move(cache)) {}

// The tapes are listed by hand, so a tape added to CompiledEquations counts only once it is added
// here.
int EquationsModel::TapeSize() const {
  int size = 0;
  for (const Tape* t : {&m_.jacob, &m_.rhsValues, &m_.bond, &m_.aux, &m_.diagram, &m_.mesh, &m_.rhs2,
                        &m_.bond2})
    size += t->Size();
  for (const auto* set : {&m_.rhs, &m_.bc, &m_.start})
    for (const Tape& tape : *set) size += tape.Size();
  for (const auto& a : m_.aggregates) size += a.inner.Size() + a.where.Size();
  return size;
}

// The compiled form: the cache's entry for (text, task, compiler) when one
// serves, else the compiler's bytes, which then make the entry. Either way
// the bytes go through ReadCompiledEquations.
void EquationsModel::Prepare(const ModelTask& task) {
  std::string key, bytes;
  std::filesystem::path entry;
  // Reset first, so that a second Prepare that compiles or throws does not keep the answer of an
  // earlier one.
  fromCache_ = false;
  if (!cache_.empty()) {
    key = EquationsCacheKey(text_, task, EquationsCompilerIdentity());
    entry = EquationsCacheFile(cache_, key);
    // An entry that is found but refused by PrepareFrom counts as a miss, and the compilation
    // below then replaces it.
    fromCache_ = ReadEquationsCache(entry, key, bytes) && PrepareFrom(bytes, task);
  }
  if (!fromCache_) {
    bytes = CompileEquationsWithModule(Name(), text_, task);
    if (!PrepareFrom(bytes, task))
      throw VexaError(Name() + ": the equations module gave a compiled model that cannot be read", Name());
    // entry is empty when the cache is off. The result is ignored on purpose: without a written
    // entry the model is still ready, and a later run compiles again.
    if (!entry.empty()) WriteEquationsCache(entry, key, bytes);
  }
}

bool EquationsModel::PrepareFrom(std::string_view compiled, const ModelTask& task) {
  if (!ReadCompiledEquations(compiled, task, m_)) return false;
  SizeBuffers();
  return true;
}

// Depends on m_, so it runs after each successful read. scratch_ must hold two slope vectors of n
// and a one-based state of n + 1, which is 3n + 1 values: for n = 2, 7 of the 12 allotted.
void EquationsModel::SizeBuffers() {
  n_ = m_.n;
  slot_ = m_.Frame();
  frame_.assign(static_cast<std::size_t>(slot_.size), 0.0);
  int most = 2;
  for (const Tape* t : {&m_.jacob, &m_.bond, &m_.aux, &m_.rhs2, &m_.bond2}) most = std::max(most, t->Outputs());
  out_.assign(static_cast<std::size_t>(most), 0.0);
  scratch_.assign(static_cast<std::size_t>(4 * n_ + 4), 0.0);
}

void EquationsModel::Describe(const char* entry, const char* name, int i, int j, char* text,
                              std::size_t size) const {
  // Text longer than the buffer is cut and still terminated; a size of 0 writes nothing.
  if (size > 0) std::snprintf(text, size, "%s", Meaning(entry, name, i, j).c_str());
}

// The statement behind element name[i][j] of an entry point's output.
std::string EquationsModel::Meaning(const std::string& e, const std::string& what, int i, int j) const {
  // k counts from 1; a statement without a recorded line is named by the file alone.
  auto line = [&](const std::vector<int>& lines, int k) {
    return k >= 1 && k <= static_cast<int>(lines.size()) ? Name() + ", line " + std::to_string(lines[k - 1])
                                                         : Name();
  };
  const int n = static_cast<int>(m_.names.size());
  // Column n + 1 of RhsJacobian is the derivative in t, matching what Jacob stores there. An array
  // name not singled out here, or a column out of range, gets the equation's own description.
  if ((e == "Jacob" || e == "JaList") && i >= 1 && i <= n) {
    const std::string f = m_.names[i - 1] + "'";
    const std::string of = f + " of " + line(m_.rhsLine, i);
    if (what == "RhsParDerivs") return "its derivative in " + m_.parameter + ", " + of;
    if (what == "RhsJacobian" && j >= 1 && j <= n + 1)
      return "its derivative in " + (j <= n ? m_.names[j - 1] : std::string("t")) + ", " + of;
    return of;
  }
  if ((e == "Bond" || e == "BoList") && i >= 1 && i <= n) return "bc " + std::to_string(i) + " of " + line(m_.bcLine, i);
  if (e == "VYCHVD" && j >= 1) return "aux " + std::to_string(j) + " of " + line(m_.auxLine, j);
  return "";
}

// Keeps a pointer, not a copy, so SPar must outlive the evaluations that follow. Each entry point
// that runs a tape therefore sets it again.
void EquationsModel::SetConstants(const TD& SPar) { spar_ = SPar.data(); }

// y1 is one-based like the host's arrays: y1[1..n] go to slots 1..n, slot 0 is t, and y1[0] is not
// read.
void EquationsModel::SetPoint(double t, const double* y1, double Q) {
  frame_[0] = t;
  for (int j = 1; j <= n_; ++j) frame_[j] = y1[j];
  frame_[slot_.q] = Q;
}

// Both pointers are one-based, so a caller with the ends packed in one array passes the right one
// shifted by n. The slots of t and y are left alone.
void EquationsModel::SetEnds(const double* left1, const double* right1, double Q) {
  for (int j = 0; j < n_; ++j) {
    frame_[slot_.left + j] = left1[j + 1];
    frame_[slot_.right + j] = right1[j + 1];
  }
  frame_[slot_.q] = Q;
}

// Runs on whatever the frame holds, so the caller sets the point first. The tape must have a
// single output, since v has room for one.
double EquationsModel::Inner(const Tape& tape) {
  double v = 0;
  tape.Run(frame_.data(), spar_, &v);
  return v;
}

// Writes n slopes to f from index 0, and leaves the frame at this point: a caller that wants
// another point afterwards must set it again.
void EquationsModel::RhsAt(double t, const double* y1, double Q, double* f) {
  SetPoint(t, y1, Q);
  m_.rhsValues.Run(frame_.data(), spar_, f);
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
  if (m_.hasMesh)
    for (int i = 1; i <= N5; ++i) {
      // Only t is set for the mesh and start tapes. With Ndel = 4 the nodes 1..5 get t = 0, 0.25,
      // 0.5, 0.75, 1. Without a mesh statement D stays as the host filled it.
      frame_[0] = static_cast<double>(i - 1) / Ndel;
      D[i] = Inner(m_.mesh);
      if (!std::isfinite(D[i]))
        fail(m_.meshLine, 0, "the mesh is not finite at node " + std::to_string(i) + " (t = " +
                               std::to_string(frame_[0]) + ")");
      // Equal neighbours are refused as well, since later steps divide by the interval's length.
      if (i > 1 && !(D[i] > D[i - 1]))
        fail(m_.meshLine, 0, "the mesh is not strictly increasing: D[" + std::to_string(i - 1) + "] = " +
                               std::to_string(D[i - 1]) + ", D[" + std::to_string(i) + "] = " +
                               std::to_string(D[i]) + "; expected an increasing function of t in [0, 1]");
    }
  // Runs after the mesh because the start is evaluated at the final D[i]. A component without a
  // start statement keeps the values already in V.
  for (int j = 0; j < n_; ++j) {
    if (!m_.hasStart[j]) continue;
    for (int i = 1; i <= N5; ++i) {
      frame_[0] = D[i];
      V[i][j + 1] = Inner(m_.start[j]);
      if (!std::isfinite(V[i][j + 1]))
        fail(m_.startLine[j], 0, "the start of " + m_.names[j] + " is not finite at node " + std::to_string(i) +
                                   " (t = " + std::to_string(D[i]) + ")");
    }
  }
  // Component 0 selects a position past the nodes: Ndel = 4 gives I9 = 6 while the last node is 5.
  // A negative component leaves I9 and J9 as they came in.
  if (m_.continuationComponent == 0) {
    I9 = Ndel + 2;
    J9 = 0;
  } else if (m_.continuationComponent > 0) {
    if (m_.continuationNode > N5)
      fail(m_.continuationLine, m_.continuationColumn,
           "the node " + std::to_string(m_.continuationNode) + " is beyond the mesh of N5 = " +
               std::to_string(N5) + " nodes; expected a node number 1.." + std::to_string(N5));
    I9 = m_.continuationNode;
    J9 = m_.continuationComponent;
  }
}

void EquationsModel::Bond(int32_t, int32_t N2, int32_t N5, TV& V, double QMOD, TD& SPar,
                          TV& BoundaryRows) {
  SetConstants(SPar);
  SetEnds(V[1].data(), V[N5].data(), QMOD);
  m_.bond.Evaluate(frame_.data(), spar_);
  // A tape row holds 2n + 1 derivatives and then the residual, so N2 must equal 2n for the rows to
  // line up. For n = 2 the width is 6, and the residual of row 2 is output 11.
  const int width = N2 + 2;
  for (int r = 1; r <= n_; ++r) {
    double* row = BoundaryRows[r].data();
    for (int c = 1; c <= width; ++c) row[c] = m_.bond.Output((r - 1) * width + (c - 1));
  }
}

double EquationsModel::BoList(int32_t r, TD& X, TD& SPar) {
  SetConstants(SPar);
  // X packs the left end, the right end and Q: for n = 2 these are X[1..2], X[3..4] and X[5].
  SetEnds(X.data(), X.data() + n_, X[2 * n_ + 1]);
  return Inner(m_.bc[r - 1]);
}

void EquationsModel::Jacob(int32_t, TD& Y, TD& SPar, double t, double, double, double QMOD,
                           TD& RhsValues, TD& RhsParDerivs, TV& RhsJacobian) {
  const int n = n_;
  SetConstants(SPar);
  SetPoint(t, Y.data(), QMOD);
  m_.jacob.Evaluate(frame_.data(), spar_);
  // Raw pointers: the stores into the host's arrays could otherwise alias
  // the tape's registers and force every pointer to be loaded again.
  const double* r = m_.jacob.Registers();
  // The outputs lie in the order the compiler added them: f, the matrix row by row, the Q
  // derivatives, the t derivatives. For n = 2 they start at 0, 2, 6 and 8. The entries are
  // register numbers, so each value is read through r.
  const std::int32_t* f = m_.jacob.OutputRegisters();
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

// Evaluates equation k alone through its own tape, with the state in X[1..n] and Q in X[n + 1].
double EquationsModel::JaList(int32_t k, TD& X, TD& SPar, double t, double, double) {
  SetConstants(SPar);
  SetPoint(t, X.data(), X[n_ + 1]);
  return Inner(m_.rhs[k - 1]);
}

void EquationsModel::VYCHVD(int32_t N5, TV& Y, TD& SPar, double QMOD, TV& Sdop) {
  // Returns without touching Sdop when there are no auxiliary functions.
  if (m_.ndop == 0) return;
  SetConstants(SPar);
  for (int i = 1; i <= N5; ++i) {
    SetPoint(0.0, Y[i].data(), QMOD);
    m_.aux.Run(frame_.data(), spar_, out_.data());
    for (int k = 1; k <= m_.ndop; ++k) Sdop[i][k] = out_[k - 1];
  }
}

double EquationsModel::AggregateValue(const CompiledEquations::Aggregate& a, int N5, const TD& D, TV& Y,
                                      double Q) {
  using Kind = AggregateKind;
  const int n = n_;
  auto at = [&](int i) {
    SetPoint(D[i], Y[i].data(), Q);
    return Inner(a.inner);
  };
  switch (a.kind) {
    case Kind::Max:
    case Kind::Min: {
      double v = at(1);
      // fmax and fmin pass over a NaN when the other operand is a number, so the result is NaN
      // only if the expression is NaN at every node.
      for (int i = 2; i <= N5; ++i) v = a.kind == Kind::Max ? std::fmax(v, at(i)) : std::fmin(v, at(i));
      return v;
    }
    case Kind::Node: {
      const double x = Inner(a.where);
      int nearest = 1;
      // The strict comparison keeps the lower node on a tie: with nodes 0, 0.5, 1 and x = 0.25,
      // node 1 wins.
      for (int i = 2; i <= N5; ++i)
        if (std::fabs(D[i] - x) < std::fabs(D[nearest] - x)) nearest = i;
      return at(nearest);
    }
    case Kind::At: {
      // The cubic Hermite interpolant of the nodes' values and slopes f.
      const double x = Inner(a.where);
      // Outside the mesh the end node's value is taken, with no extrapolation. The negated form
      // also sends a NaN x to node 1.
      if (!(x > D[1])) return at(1);
      if (!(x < D[N5])) return at(N5);
      int i = 1;
      while (i + 1 < N5 && D[i + 1] < x) ++i;
      // Here x lies strictly inside the mesh and i starts its interval: nodes 0, 0.5, 1 with x =
      // 0.75 give i = 2 and s = 0.5. The weights are then 0.5, 0.125, 0.5 and -0.125.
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
      // Needed after the two RhsAt calls, which left the frame at node i + 1.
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
        // With h = 0.5 and values 1, 2, 3 this adds 0.5 / 6 * (1 + 8 + 3) = 1.
        sum += h / 6 * (eL + 4 * eM + eR);
        eL = eR;
        // The right node's value and slopes serve as the left ones of the next interval, so f is
        // evaluated once per node. The swap exchanges pointers only, and yM keeps its own part of
        // scratch_.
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
  // Aggregates go into the frame before the diagram tape runs, because it reads them from there.
  // Computing them moves t, y and Q in the frame but not the slots of the two ends.
  for (std::size_t k = 0; k < m_.aggregates.size(); ++k) {
    const double v = AggregateValue(m_.aggregates[k], N5, D, Y, Q);
    frame_[static_cast<std::size_t>(slot_.aggregates) + k] = v;
  }
  SetEnds(Y[1].data(), Y[N5].data(), Q);
  double d[2] = {0, 0};
  m_.diagram.Run(frame_.data(), spar_, d);
  // Step ISTEP is stored at ISTEP + 1, so step 0 fills element 1.
  BifQ[ISTEP + 1] = Q;
  BifY1[ISTEP + 1] = d[0];
  BifY2[ISTEP + 1] = d[1];
}

void EquationsModel::RhsSecondDerivative(int32_t, TD& Y, TD& SPar, double t, double QMOD,
                                         const TD& a, const TD& b, TD& out) {
  SetConstants(SPar);
  SetPoint(t, Y.data(), QMOD);
  // Directions have n + 1 entries, the y components and then Q; t has none. The result is linear
  // in a and in b: for f = y1 * y2, a = (1, 0, 0) and b = (0, 1, 0) give 1.
  for (int i = 0; i <= n_; ++i) {
    frame_[slot_.a + i] = a[i + 1];
    frame_[slot_.b + i] = b[i + 1];
  }
  m_.rhs2.Run(frame_.data(), spar_, out.data() + 1);
}

void EquationsModel::BondSecondDerivative(int32_t, TD& X, TD& SPar, const TD& a, const TD& b,
                                          TD& out) {
  SetConstants(SPar);
  SetEnds(X.data(), X.data() + n_, X[2 * n_ + 1]);
  // The directions follow X: left end, right end, Q, 2n + 1 entries in all. They use the same
  // slots as RhsSecondDerivative, so both methods refill them on each call.
  for (int i = 0; i <= 2 * n_; ++i) {
    frame_[slot_.a + i] = a[i + 1];
    frame_[slot_.b + i] = b[i + 1];
  }
  // The tape writes from index 0, and the shifted pointer puts row r at out[r].
  m_.bond2.Run(frame_.data(), spar_, out.data() + 1);
}
