/*
 * Builds, from a task's equations, the larger boundary-value problem that its turning points
 * solve, and resolves which constant is varied. Jacob and Bond first evaluate the task at the
 * given point, copy the result into their own rows, and then call the task again for second
 * derivatives and the column of p. TaskRhs and TaskBoundary set p and leave their results in
 * task_, where the next call overwrites them. Both paths share z_, phi_, a_, b_, out_ and probe_,
 * so one object serves one call at a time. FindConstant works apart from this, on the request and
 * the task's text files.
 */
#include "fold/FoldModel.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <sstream>

#include "numeric/Derivatives.h"
#include "platform/Error.h"
#include "plugin/Calls.h"
#include "state/Dimension.h"

FoldModel::FoldModel(std::shared_ptr<Model> base, const ProblemState& task, int m)
    : base_(std::move(base)), n_(task.NDIM), m_(m) {
  const int n = n_;
  // The task's own state for the calls of its model: it shares the task's
  // dimensions (then sized for one interval), method values (JN and the
  // numerical differentiation's HDIF, EXD, HMIN) and model data (SPar), and
  // owns arrays for one point.
  static_cast<Dimensions&>(task_) = task;
  static_cast<MethodValues&>(task_) = task;
  static_cast<ModelData&>(task_) = task;
  // Must follow the copy of Dimensions: in the other order the copy would bring back the mesh size
  // of the task.
  SetDimensions(task_, n, 1, 1);
  task_.LoadedModel = base_;
  numericRhs_ = NumericRhs(task.JN);
  Resize(task_.RhsValues, n + 1);
  Resize(task_.RhsParDerivs, n + 1);
  task_.RhsJacobian.Resize(n + 1, n + 2);
  Resize(task_.WorkVector, 3 * n + 4);
  Resize(task_.ProbeVector, 2 * n + 2);
  task_.BoundaryRows.Resize(n + 1, 2 * n + 3);
  // Rows 1 and 2 are the two ends of the interval; TaskBoundary fills them as nodes a and b.
  task_.V.Resize(3, n + 1);
  // The directional differences hold whole Jacobians: n (2n+1) boundary entries.
  const int scratch = std::max(4 * n + 6, n * (2 * n + 1) + 1);
  // Entries count from 1, hence the extra one in the size. For n = 2 it is max(14, 11) = 14; from
  // n = 3 on the boundary Jacobian decides, with max(18, 22) = 22. A new use of these vectors must
  // stay within that bound.
  for (TD* v : {&z_, &phi_, &a_, &b_, &out_, &plus_, &minus_, &previous_, &current_, &full_,
                &args_, &probe_})
    Resize(*v, scratch);
  Resize(pv_, 2);
  const int NE = 2 * n + 2;
  // Columns 1..2 NE+2 as Bond fills them: both ends, p, and the value of the row.
  rows_.Resize(NE + 1, 2 * NE + 3);
}

// Leaves f, f_lam and f_y in task_ until the next evaluation, so a caller that needs two points
// must copy the first result before asking for the second. The point goes through WorkVector
// because jacob_ is bound to that array once and reads y from there.
template <int N>
void FoldModel::TaskRhs(const double* y, double lam, double p, double t, double ta, double tb) {
  ++taskCalls_;
  task_.SPar[m_] = p;
  task_.QMOD = lam;
  // A stop code left by an earlier failed evaluation must not be taken for a failure of this one.
  task_.ISTOP = 0;
  for (int j = 1; j <= N; ++j) task_.WorkVector[j] = y[j];
  if (!numericRhs_) {
    // Straight to the task's entry point where it has one, as the assembly
    // calls it (task_'s arrays keep their places from the constructor on).
    if (!jacob_) jacob_.emplace(task_, task_.WorkVector);
    jacob_->Call<N>(t, ta, tb);
    return;
  }
  if (!EvaluateRhs(task_, t, ta, tb))
    throw NonFiniteValue(std::string("Fold curve: numerical differentiation of the ") + base_->Kind() +
                    " " + base_->Name() + " reached HMIN");
}

void FoldModel::TaskRhs(const double* y, double lam, double p, double t, double ta, double tb) {
  WithDimension(n_, [&]<int N>() { TaskRhs<N>(y, lam, p, t, ta, tb); });
}

// Pointers are to element 0 and indexed from 1; z[n+1] is lam. The Jacobian row times phi gives
// the second half of out, so one evaluation serves both halves.
void FoldModel::RhsAndProduct(const double* z, const double* phi, double p, double t, double ta,
                              double tb, TD& out) {
  TaskRhs(z, z[n_ + 1], p, t, ta, tb);
  for (int k = 1; k <= n_; ++k) {
    double s = 0;
    for (int j = 1; j <= n_; ++j) s += task_.RhsJacobian[k][j] * phi[j];
    out[k] = task_.RhsValues[k];
    out[n_ + k] = s;
  }
}

// x is (y(a), y(b), lam). The result stays in BoundaryRows: columns 1..2n the derivatives by both
// ends, 2n+1 the one by lam, 2n+2 the value of g.
void FoldModel::TaskBoundary(const double* x, double p) {
  ++taskCalls_;
  task_.SPar[m_] = p;
  task_.ISTOP = 0;
  for (int j = 1; j <= n_; ++j) {
    task_.V[1][j] = x[j];
    task_.V[2][j] = x[n_ + j];
  }
  task_.QMOD = x[2 * n_ + 1];
  if (!NumericBoundary(task_.JN)) {
    CallBond(task_);
    return;
  }
  DifferentiateBoundary(task_);
  if (task_.ISTOP > 0)
    throw NonFiniteValue(std::string("Fold curve: numerical differentiation of the boundary rows of the ") +
                    base_->Kind() + " " + base_->Name() + " reached HMIN");
}

void FoldModel::BoundaryAndProduct(const double* x, const double* phi2, double p, TD& out) {
  TaskBoundary(x, p);
  const auto& B = task_.BoundaryRows;
  for (int r = 1; r <= n_; ++r) {
    double s = 0;
    for (int j = 1; j <= 2 * n_; ++j) s += B[r][j] * phi2[j];
    out[r] = B[r][2 * n_ + 2];
    out[n_ + r] = s;
  }
}

// The derivative vector must be none of previous_, current_, plus_ and minus_, since the estimates
// overwrite those while the best result so far is kept in it. The callers pass out_.
template <class Estimate>
void FoldModel::StepRule(int count, double start, Estimate&& estimate, TD& derivative) {
  double delta = start, best = 1e300;
  int worse = 0;
  estimate(delta, previous_);
  while (true) {
    estimate(0.5 * delta, current_);
    double change = 0, size = 1;
    for (int i = 1; i <= count; ++i) {
      change = std::max(change, std::fabs(current_[i] - previous_[i]));
      size = std::max(size, std::fabs(current_[i]));
    }
    // The error of a central difference falls by about 4 when delta is halved, so a third of the
    // last change removes its leading part. For x^3 at x = 1, delta 0.2 gives 3.04 and 0.1 gives
    // 3.01; 3.01 - 0.03 / 3 = 3.00. Because size starts at 1, small derivatives are held to an
    // absolute tolerance.
    if (change < task_.EXD * size) {
      for (int i = 1; i <= count; ++i)
        derivative[i] = current_[i] + (current_[i] - previous_[i]) / 3;
      return;
    }
    // The first pair normally enters here, as best starts at 1e300. Each improvement resets the
    // count, and if best is still too coarse when the count hits 2, halving goes on; this exit is
    // tested again only after a new best.
    if (change < best) {
      best = change;
      worse = 0;
      for (int i = 1; i <= count; ++i)
        derivative[i] = current_[i] + (current_[i] - previous_[i]) / 3;
    } else if (++worse == 2 && best < std::sqrt(task_.EXD) * size) {
      return;  // rounding has taken over: the best estimate stands
    }
    // The half-width estimate becomes the full-width one of the next round, so each halving costs
    // one new estimate.
    std::swap(previous_, current_);
    delta *= 0.5;
    // The second test ends the loop for a negative HMIN too, once halving has brought delta down
    // to 0.
    if (!(delta > task_.HMIN) || !(delta > 0))
      throw NonFiniteValue(std::string("Fold curve: the second derivatives of the ") + base_->Kind() +
                      " " + base_->Name() + " did not settle before the increment reached HMIN");
  }
}

// x is shifted in place, and x[k] is put back from the saved x0, not by subtracting d, so no
// rounding builds up over the halvings. fn must leave plus_ and minus_ alone; the products used
// here work in full_ for that reason.
template <class F>
void FoldModel::Differentiate(TD& x, int k, int count, F&& fn, TD& derivative) {
  const double x0 = x[k];
  StepRule(count, task_.HDIF, [&](double d, TD& e) {
    x[k] = x0 + d;
    fn(x, plus_);
    x[k] = x0 - d;
    fn(x, minus_);
    x[k] = x0;
    for (int i = 1; i <= count; ++i) e[i] = (plus_[i] - minus_[i]) / (2 * d);
  }, derivative);
}

// probe_ keeps the centre point and minus_ sums the four signed values, so fn may use neither.
// Check with F = x1 x2 at (2, 3), a = (1, 0), k = 2, d = 0.1: (6.51 - 6.09 - 5.89 + 5.51) / 0.04 =
// 1.
template <class F>
void FoldModel::MixedDifference(TD& x, const TD& a, int used, int k, int count, F&& fn,
                                TD& derivative) {
  TD& base = probe_;
  for (int j = 1; j <= used; ++j) base[j] = x[j];
  auto at = [&](double u, double v, double sign) {
    for (int j = 1; j <= used; ++j) x[j] = base[j] + u * a[j];
    // Added after the shift along a, so the two displacements add up when x[k] is itself part of
    // the direction.
    x[k] += v;
    fn(x, plus_);
    for (int i = 1; i <= count; ++i) minus_[i] += sign * plus_[i];
  };
  StepRule(count, std::sqrt(task_.HDIF), [&](double d, TD& e) {
    for (int i = 1; i <= count; ++i) minus_[i] = 0;
    at(d, d, 1);
    at(d, -d, -1);
    at(-d, d, -1);
    at(-d, -d, 1);
    for (int i = 1; i <= count; ++i) e[i] = minus_[i] / (4 * d * d);
  }, derivative);
  for (int j = 1; j <= used; ++j) x[j] = base[j];
}

// The SPar argument is ignored: the constants come from the copy in task_, with p, the parameter
// of the extended run, put at index m.
void FoldModel::Jacob(int32_t, TD& Y, TD&, double t, double ta, double tb, double p, TD& F,
                      TD& Fp, TV& J) {
  WithDimension(n_, [&]<int N>() { JacobOf<N>(Y, t, ta, tb, p, F, Fp, J); });
}

template <int N>
void FoldModel::JacobOf(const TD& Y, double t, double ta, double tb, double p, TD& F, TD& Fp,
                        TV& J) {
  // For N = 2 the components are y in 1..2, phi in 3..4, lam in 5 and w in 6, with the derivative
  // by t in column 7.
  constexpr int NE = 2 * N + 2, L = 2 * N + 1;  // L: the column of lam
  // The code below fills selected entries, so the rest must start at 0; the row of lam stays zero
  // throughout, which is what lam' = 0 asks for.
  for (int k = 1; k <= NE; ++k) {
    Fp[k] = 0;
    for (int j = 1; j <= NE + 1; ++j) J[k][j] = 0;
  }
  // f, f_lam, f_y, f_t at the point; the rows of y and of phi.
  TaskRhs<N>(&Y[0], Y[L], p, t, ta, tb);
  const auto& A = task_.RhsJacobian;
  double norm = 0;
  for (int k = 1; k <= N; ++k) {
    double s = 0;
    for (int j = 1; j <= N; ++j) {
      s += A[k][j] * Y[N + j];
      J[k][j] = A[k][j];
      J[N + k][N + j] = A[k][j];
    }
    F[k] = task_.RhsValues[k];
    F[N + k] = s;
    J[k][L] = task_.RhsParDerivs[k];
    J[k][NE + 1] = A[k][N + 1];
    norm += Y[N + k] * Y[N + k];
    // Derivative of phi . phi: phi = (0.6, 0.8) gives the sum 1 and the entries 1.2 and 1.6.
    J[NE][N + k] = 2 * Y[N + k];
  }
  F[L] = 0;
  F[NE] = norm;
  // d(f_y phi)/dz, z = (y, lam): the columns 1..n and L of the phi rows;
  // d(f, f_y phi)/dp in Fp.
  for (int j = 1; j <= N; ++j) z_[j] = Y[j];
  // The helpers take the point from z_ and phi_, and the plain rule shifts z_ in place, which the
  // constant Y would not allow.
  z_[N + 1] = Y[L];
  for (int j = 1; j <= N; ++j) phi_[j] = Y[N + j];
  // From here on the task is evaluated again and its arrays in task_ change, so what was needed
  // from them is already in F, Fp and J. This branch returns at once because it fills Fp as well;
  // the other sources give the columns of z, and the column of p follows separately, by
  // differences even for a model with exact second derivatives.
  if (numericRhs_) return SecondFromValues(p, t, ta, tb, Fp, J);
  if (base_->HasSecondDerivatives())
    SecondExact(p, t, J);
  else if (directional_)
    RhsSecondAlongPhi<N>(p, t, ta, tb, J);
  else
    SecondPlain(p, t, ta, tb, J);
  if (directional_)
    ParameterColumn<N>(p, t, ta, tb, Fp);
  else
    ParameterColumnPlain(p, t, ta, tb, Fp);
}

void FoldModel::SecondFromValues(double p, double t, double ta, double tb, TD& Fp, TV& J) {
  const int n = n_;
  auto column = [&](int j) { return j <= n ? j : 2 * n + 1; };
  // Values of JaList only: f at X = (z, p) (X[n+2] = p), mixed differences
  // along (phi, 0) and each argument, a central difference for f_p.
  TD& X = args_;
  for (int j = 1; j <= n + 1; ++j) X[j] = z_[j];
  X[n + 2] = p;
  for (int j = 1; j <= n; ++j) a_[j] = phi_[j];
  // phi is a change of y alone, so the direction has no part in lam or p.
  a_[n + 1] = a_[n + 2] = 0;
  auto values = [&](TD& x, TD& out) {
    task_.SPar[m_] = x[n + 2];
    for (int k = 1; k <= n; ++k) out[k] = CallJaList(task_, k, x, t, ta, tb);
  };
  // For n = 2, j = 1 and 2 go to columns 1 and 2, j = 3 (lam) to column 5, and j = 4 (p) to
  // Fp[3..4].
  for (int j = 1; j <= n + 2; ++j) {
    MixedDifference(X, a_, n + 2, j, n, values, out_);
    for (int k = 1; k <= n; ++k) (j <= n + 1 ? J[n + k][column(j)] : Fp[n + k]) = out_[k];
  }
  Differentiate(X, n + 2, n, values, out_);
  for (int k = 1; k <= n; ++k) Fp[k] = out_[k];
  // The differences leave SPar[m] at a shifted value of p.
  task_.SPar[m_] = p;
}

// The second derivative of f along (phi, 0) and the unit vector of component j is column j of
// d(f_y phi)/dz, so n+1 calls fill the phi rows.
void FoldModel::SecondExact(double p, double t, TV& J) {
  const int n = n_;
  auto column = [&](int j) { return j <= n ? j : 2 * n + 1; };
  task_.SPar[m_] = p;
  for (int j = 1; j <= n; ++j) a_[j] = phi_[j];
  a_[n + 1] = 0;
  for (int j = 1; j <= n + 1; ++j) {
    for (int i = 1; i <= n + 1; ++i) b_[i] = i == j ? 1.0 : 0.0;
    TD& y = task_.WorkVector;
    for (int i = 1; i <= n; ++i) y[i] = z_[i];
    base_->RhsSecondDerivative(n, y, task_.SPar, t, z_[n + 1], a_, b_, out_);
    for (int k = 1; k <= n; ++k) J[n + k][column(j)] = out_[k];
  }
}

// Each estimate takes two evaluations and the step rule needs at least two estimates: for n = 2,
// with three components, that is twelve evaluations or more.
void FoldModel::SecondPlain(double p, double t, double ta, double tb, TV& J) {
  const int n = n_;
  auto column = [&](int j) { return j <= n ? j : 2 * n + 1; };
  auto product = [&](TD& z, TD& out) {
    RhsAndProduct(&z[0], &phi_[0], p, t, ta, tb, full_);
    for (int k = 1; k <= n; ++k) out[k] = full_[n + k];
  };
  for (int j = 1; j <= n + 1; ++j) {
    Differentiate(z_, j, n, product, out_);
    for (int k = 1; k <= n; ++k) J[n + k][column(j)] = out_[k];
  }
}

// p sits in a vector of its own because Differentiate shifts an indexed entry.
void FoldModel::ParameterColumnPlain(double p, double t, double ta, double tb, TD& Fp) {
  pv_[1] = p;
  auto byP = [&](TD& q, TD& out) { RhsAndProduct(&z_[0], &phi_[0], q[1], t, ta, tb, out); };
  Differentiate(pv_, 1, 2 * n_, byP, out_);
  for (int k = 1; k <= 2 * n_; ++k) Fp[k] = out_[k];
}

template <int N>
void FoldModel::ParameterColumn(double p, double t, double ta, double tb, TD& Fp) {
  const auto& A = task_.RhsJacobian;
  // Relative for large p, absolute for small: p = 200 gives h = 1.2e-3, p = 0.5 gives 6.1e-6.
  const double h = kCubeRootEps * std::max(1.0, std::fabs(p));
  // (f, f_y phi) at p + e into values[0..2N-1].
  auto at = [&](double e, double* values) {
    TaskRhs<N>(&z_[0], z_[N + 1], p + e, t, ta, tb);
    for (int k = 1; k <= N; ++k) {
      double s = 0;
      for (int j = 1; j <= N; ++j) s += A[k][j] * phi_[j];
      values[k - 1] = task_.RhsValues[k];
      values[N + k - 1] = s;
    }
  };
  // A refers to the live Jacobian, so each side is copied out before the next evaluation replaces
  // it. SPar[m] is left at p - h, which is harmless as long as each user of it sets it first, as
  // the methods here do.
  double plus[2 * N], minus[2 * N];
  at(h, plus);
  at(-h, minus);
  for (int k = 1; k <= 2 * N; ++k) Fp[k] = (plus[k - 1] - minus[k - 1]) / (2 * h);
}

template <int N>
void FoldModel::RhsSecondAlongPhi(double p, double t, double ta, double tb, TV& J) {
  constexpr int L = 2 * N + 1;
  const auto& A = task_.RhsJacobian;
  const double h = DirectionalStep(z_, phi_, N);
  // (f_y, f_lam) at z + e (phi, 0), row by row, into values[0..N(N+1)-1].
  auto at = [&](double e, double* values) {
    for (int j = 1; j <= N; ++j) probe_[j] = z_[j] + e * phi_[j];
    TaskRhs<N>(&probe_[0], z_[N + 1], p, t, ta, tb);
    for (int k = 1, c = 0; k <= N; ++k) {
      for (int j = 1; j <= N; ++j) values[c++] = A[k][j];
      values[c++] = task_.RhsParDerivs[k];
    }
  };
  double plus[N * (N + 1)], minus[N * (N + 1)];
  at(h, plus);
  at(-h, minus);
  // c must run in the order in which the values were stored. For N = 2, row 1 holds entries 0..2
  // and row 2 entries 3..5: the inner loop stops on the lam entry, and the outer increment moves
  // past it.
  for (int k = 1, c = 0; k <= N; ++k, ++c) {
    for (int j = 1; j <= N; ++j, ++c) J[N + k][j] = (plus[c] - minus[c]) / (2 * h);
    J[N + k][L] = (plus[c] - minus[c]) / (2 * h);
  }
}

// Scales h so that the largest shift is the cube-root step times the size of x. With x = (4, -10)
// and a = (0.5, 0.2), h is 1.2e-4 and the largest shift 6.1e-5. A zero direction would divide by
// zero, so it gets the plain step; both sides then coincide and the difference is 0.
double FoldModel::DirectionalStep(const TD& x, const TD& a, int used) {
  double size = 1, length = 0;
  for (int j = 1; j <= used; ++j) {
    size = std::max(size, std::fabs(x[j]));
    length = std::max(length, std::fabs(a[j]));
  }
  return length > 0 ? kCubeRootEps * size / length : kCubeRootEps;
}

template <class F>
void FoldModel::CentralDifference(int count, double h, F&& fn, TD& derivative) {
  fn(h, plus_);
  fn(-h, minus_);
  for (int i = 1; i <= count; ++i) derivative[i] = (plus_[i] - minus_[i]) / (2 * h);
}

// X is the extended unknown followed by p. One component costs a full Jacob with its second
// derivatives, but it is the same F that Jacob reports.
double FoldModel::JaList(int32_t k, TD& X, TD& SPar, double t, double ta, double tb) {
  const int NE = 2 * n_ + 2;
  TD F(NE + 1), Fp(NE + 1);
  TV J;
  J.Resize(NE + 1, NE + 2);
  Jacob(NE, X, SPar, t, ta, tb, X[NE + 1], F, Fp, J);
  return F[k];
}

// Columns 1..NE belong to the left end, NE+1..2 NE to the right, 2 NE+1 to p and 2 NE+2 to the
// value. For n = 2, NE is 6, so y(b) has columns 7..8, phi(b) 9..10, w(b) 12, p 13 and the value
// 14.
void FoldModel::Bond(int32_t NDIM, int32_t, int32_t N5, TV& V, double p, TD&, TV& BR) {
  const int n = n_, NE = NDIM, L = 2 * n + 1;
  for (int r = 1; r <= NE; ++r)
    for (int c = 1; c <= 2 * NE + 2; ++c) BR[r][c] = 0;
  // x = (y(a), y(b), lam), phi2 = (phi(a), phi(b)).
  TD& x = z_;
  TD& phi2 = phi_;
  for (int j = 1; j <= n; ++j) {
    x[j] = V[1][j];
    x[n + j] = V[N5][j];
    phi2[j] = V[1][n + j];
    phi2[n + j] = V[N5][n + j];
  }
  // lam is constant along t, so its left value stands for both ends and its derivatives go into
  // the left column L alone.
  x[L] = V[1][L];
  TaskBoundary(&x[0], p);
  const auto& B = task_.BoundaryRows;
  for (int r = 1; r <= n; ++r) {
    double s = 0;
    // The phi rows are linear in phi, so their derivatives by phi(a) and phi(b) are again g_L and
    // g_R, placed n columns further on.
    for (int j = 1; j <= n; ++j) {
      BR[r][j] = B[r][j];
      BR[r][NE + j] = B[r][n + j];
      BR[n + r][n + j] = B[r][j];
      BR[n + r][NE + n + j] = B[r][n + j];
      s += B[r][j] * phi2[j] + B[r][n + j] * phi2[n + j];
    }
    BR[r][L] = B[r][2 * n + 1];
    BR[r][2 * NE + 2] = B[r][2 * n + 2];
    BR[n + r][2 * NE + 2] = s;
  }
  // d(g_L phi(a) + g_R phi(b))/dx: the columns of y(a), y(b) and lam in the phi rows.
  auto column = [&](int j) { return j <= n ? j : (j <= 2 * n ? NE + j - n : L); };
  if (NumericBoundary(task_.JN)) {
    // Values of BoList only, at X = (x, p) (X[2n+2] = p), as for the
    // right-hand side.
    TD& X = args_;
    for (int j = 1; j <= L; ++j) X[j] = x[j];
    X[L + 1] = p;
    for (int j = 1; j <= 2 * n; ++j) a_[j] = phi2[j];
    a_[L] = a_[L + 1] = 0;
    auto values = [&](TD& xx, TD& out) {
      task_.SPar[m_] = xx[L + 1];
      for (int r = 1; r <= n; ++r) out[r] = CallBoList(task_, r, xx);
    };
    // The last pass, j = L + 1, is the derivative by p and goes to column 2 NE+1; the earlier ones
    // go to y(a), y(b) and lam.
    for (int j = 1; j <= L + 1; ++j) {
      MixedDifference(X, a_, L + 1, j, n, values, out_);
      for (int r = 1; r <= n; ++r) BR[n + r][j <= L ? column(j) : 2 * NE + 1] = out_[r];
    }
    Differentiate(X, L + 1, n, values, out_);
    for (int r = 1; r <= n; ++r) BR[r][2 * NE + 1] = out_[r];
    task_.SPar[m_] = p;
  } else {
    BondSecondAndParameter(x, phi2, p, BR);
  }
  // w(a) = 0, w(b) = 1.
  BR[L][NE] = 1;
  BR[L][2 * NE + 2] = V[1][NE];
  BR[NE][2 * NE] = 1;
  // Value of the row w(b) - 1; together with w(a) = 0 it fixes the length of phi, which the linear
  // phi rows leave open, and keeps phi = 0 from being a solution.
  BR[NE][2 * NE + 2] = V[N5][NE] - 1;
}

// x and phi2 are z_ and phi_ of the caller, so nothing called from here may refill those. The
// second derivatives are copied into BR before the p column reuses out_.
void FoldModel::BondSecondAndParameter(TD& x, TD& phi2, double p, TV& BR) {
  const int n = n_, NE = 2 * n + 2, L = 2 * n + 1;
  auto column = [&](int j) { return j <= n ? j : (j <= 2 * n ? NE + j - n : L); };
  if (base_->HasSecondDerivatives()) {
    task_.SPar[m_] = p;
    for (int j = 1; j <= 2 * n; ++j) a_[j] = phi2[j];
    a_[L] = 0;
    for (int j = 1; j <= L; ++j) {
      for (int i = 1; i <= L; ++i) b_[i] = i == j ? 1.0 : 0.0;
      base_->BondSecondDerivative(n, x, task_.SPar, a_, b_, out_);
      for (int r = 1; r <= n; ++r) BR[n + r][column(j)] = out_[r];
    }
  } else if (directional_) {
    // The rows g_x at x + e (phi2, 0), entries 1..L of each, along e.
    const int count = n * L;
    const auto& B = task_.BoundaryRows;
    auto along = [&](double e, TD& out) {
      for (int j = 1; j <= 2 * n; ++j) probe_[j] = x[j] + e * phi2[j];
      // lam does not move along the direction, but probe_ still needs it, as TaskBoundary reads it
      // from x[2n+1].
      probe_[L] = x[L];
      TaskBoundary(&probe_[0], p);
      for (int r = 1, c = 1; r <= n; ++r)
        for (int j = 1; j <= L; ++j) out[c++] = B[r][j];
    };
    CentralDifference(count, DirectionalStep(x, phi2, 2 * n), along, out_);
    for (int r = 1, c = 1; r <= n; ++r)
      for (int j = 1; j <= L; ++j) BR[n + r][column(j)] = out_[c++];
  } else {
    auto product = [&](TD& xx, TD& out) {
      BoundaryAndProduct(&xx[0], &phi2[0], p, full_);
      for (int r = 1; r <= n; ++r) out[r] = full_[n + r];
    };
    for (int j = 1; j <= L; ++j) {
      Differentiate(x, j, n, product, out_);
      for (int r = 1; r <= n; ++r) BR[n + r][column(j)] = out_[r];
    }
  }
  // out_ receives g_p in 1..n and the derivative of the phi rows by p in n+1..2n, matching the row
  // order of BR.
  if (directional_) {
    auto byP = [&](double e, TD& out) { BoundaryAndProduct(&x[0], &phi2[0], p + e, out); };
    CentralDifference(2 * n, kCubeRootEps * std::max(1.0, std::fabs(p)), byP, out_);
  } else {
    pv_[1] = p;
    auto byP = [&](TD& q, TD& out) { BoundaryAndProduct(&x[0], &phi2[0], q[1], out); };
    Differentiate(pv_, 1, 2 * n, byP, out_);
  }
  for (int r = 1; r <= 2 * n; ++r) BR[r][2 * NE + 1] = out_[r];
}

// X is (Y(a), Y(b), p). The ends become nodes 1 and 2 of a two-node V, so Bond runs with N5 = 2
// and the value column of row r is the answer.
double FoldModel::BoList(int32_t r, TD& X, TD& SPar) {
  const int NE = 2 * n_ + 2;
  TV V;
  V.Resize(3, NE + 1);
  for (int j = 1; j <= NE; ++j) {
    V[1][j] = X[j];
    V[2][j] = X[NE + j];
  }
  Bond(NE, 2 * NE, 2, V, X[2 * NE + 1], SPar, rows_);
  return rows_[r][2 * NE + 2];
}

// The parameter Q of the extended run is p, so it goes to SPar[m], while the task gets lam from
// the first node as its own parameter.
void FoldModel::VychBi(int32_t Ndel, int32_t ISTEP, TD& D, double Q, TV& Y, TD&, TD& BifQ,
                       TD& BifY1, TD& BifY2) {
  const int N5 = Ndel + 1;
  // Rows are added but not given up when the mesh shrinks, so Ndel, not the row count, tells how
  // much of diagramY_ is valid.
  if (diagramY_.Rows() < N5 + 1 || diagramY_.Cols() != n_ + 1) diagramY_.Resize(N5 + 1, n_ + 1);
  for (int i = 1; i <= N5; ++i)
    for (int j = 1; j <= n_; ++j) diagramY_[i][j] = Y[i][j];
  task_.SPar[m_] = Q;
  base_->VychBi(Ndel, ISTEP, D, Y[1][2 * n_ + 1], diagramY_, task_.SPar, BifQ, BifY1, BifY2);
}

// ------------------------------------------------------------ names

namespace {

// A cursor over one line: blanks, words, literal text and "SPar[i]".
struct Scan {
  // A reference: the line must outlive the cursor.
  const std::string& line;
  std::size_t at = 0;
  bool Blanks() {
    const std::size_t from = at;
    while (at < line.size() && std::isspace(static_cast<unsigned char>(line[at]))) ++at;
    return at > from;
  }
  bool Text(const char* text) {
    const std::size_t n = std::char_traits<char>::length(text);
    // Near the end of the line the compared piece is shorter than the text and so differs. A
    // failed match leaves the cursor where it was.
    if (line.compare(at, n, text) != 0) return false;
    at += n;
    return true;
  }
  // An identifier [A-Za-z_][A-Za-z0-9_]*.
  bool Word(std::string& word) {
    auto letter = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; };
    if (at >= line.size() || !letter(line[at])) return false;
    const std::size_t from = at;
    while (at < line.size() && (letter(line[at]) || std::isdigit(static_cast<unsigned char>(line[at])))) ++at;
    word = line.substr(from, at - from);
    return true;
  }
  // "SPar[" digits "]".
  bool SPar(int& index) {
    // index is written on success alone, but the cursor may have moved past "SPar[" when the rest
    // fails; callers drop the cursor then.
    if (!Text("SPar[")) return false;
    const std::size_t from = at;
    while (at < line.size() && std::isdigit(static_cast<unsigned char>(line[at]))) ++at;
    int32_t i = 0;
    if (at == from || !ParseInteger(std::string_view(line).substr(from, at - from), i) || !Text("]"))
      return false;
    index = i;
    return true;
  }
};

// Model.dat: "... SPar[i]  NAME ..." on a line names SPar[i].
bool ModelDatName(const std::string& line, std::string& name, int& index) {
  // Tries each "SPar[" in turn until one is followed by blanks and a word: in "SPar[0], SPar[1]
  // beta" the comma rules out the first, and beta is paired with 1.
  for (std::size_t from = line.find("SPar["); from != std::string::npos;
       from = line.find("SPar[", from + 1)) {
    Scan c{line, from};
    if (c.SPar(index) && c.Blanks() && c.Word(name)) return true;
  }
  return false;
}

// Model.eqn: "constant NAME = SPar[i]" at the start of a line.
bool ModelEqnName(const std::string& line, std::string& name, int& index) {
  Scan c{line};
  c.Blanks();
  // The blank after the keyword is required, so a longer word that begins with "constant" does not
  // match.
  if (!c.Text("constant") || !c.Blanks() || !c.Word(name)) return false;
  c.Blanks();
  if (!c.Text("=")) return false;
  c.Blanks();
  return c.SPar(index);
}

// name -> index pairs of the lines of file that name a constant.
template <class Named>
void NamesFrom(const std::filesystem::path& file, Named&& named,
               std::vector<std::pair<std::string, int>>& names) {
  // A file that cannot be opened yields no lines and so adds no names; it is not an error here.
  std::ifstream in(file);
  std::string name;
  int index = 0;
  for (std::string line; std::getline(in, line);)
    if (named(line, name, index)) names.emplace_back(name, index);
}

}  // namespace

int FindConstant(const ProblemState& s, const std::string& name) {
  int32_t index = -1;
  int spar = -1;
  Scan whole{name};
  whole.Blanks();
  // Blanks around "SPar[i]" are accepted, but any other text after it makes the request an
  // ordinary name.
  const bool isSPar = whole.SPar(spar) && (whole.Blanks(), whole.at == name.size());
  if (ParseInteger(name, index) || isSPar) {
    if (isSPar) index = spar;
    // A number outside the range stops here and is not looked up as a name: with NPAR = 2, 0 and 1
    // pass and 2 raises the error.
    if (index < 0 || index >= s.NPAR)
      throw VexaError("Fold curve: constant " + name + " is outside SPar[0.." +
                      std::to_string(s.NPAR - 1) + "]");
    return index;
  }
  std::vector<std::pair<std::string, int>> names;
  NamesFrom(WorkFile(s, "Model.dat"), ModelDatName, names);
  NamesFrom(s.WorkDir / s.TaskName / "Model.eqn", ModelEqnName, names);
  // The first match wins, so Model.dat takes precedence where the two files give one name
  // different indices.
  for (const auto& [known, i] : names)
    if (known == name && i >= 0 && i < s.NPAR) return i;
  // Model.dat and Model.eqn usually name the same constants: each once.
  std::string list;
  // A pair is listed if no equal one stands before position k; one name with two different indices
  // appears twice.
  for (std::size_t k = 0; k < names.size(); ++k)
    if (std::find(names.begin(), names.begin() + k, names[k]) == names.begin() + k)
      list += " " + names[k].first + " (SPar[" + std::to_string(names[k].second) + "])";
  throw VexaError("Fold curve: the task gives no constant the name '" + name + "'" +
                  (list.empty() ? std::string(": give its index, e.g. SPar[0]")
                                : "; its constants are" + list));
}
