// The extended boundary-value problem whose solutions are the turning points
// of a task's branch, as a model of its own: the run solves and continues it
// with the same assembly, block solve, step control and mesh adaptation.
//
// With the task's y' = f(t, y, lam; p), g(y(a), y(b), lam; p) = 0 (lam the
// task's parameter QMOD, p = SPar[m] the constant to vary), n = NDIM, the
// unknown functions of the extended problem are, per node,
//
//   Y = (y[1..n], phi[1..n], lam, w),   NE = 2n+2 components,
//
//   y'   = f(t, y, lam; p)
//   phi' = f_y(t, y, lam; p) phi          (a null vector of the linearization)
//   lam' = 0                               (the task's parameter, now unknown)
//   w'   = phi . phi                       (the normalization's integral)
//
//   g(y(a), y(b), lam; p) = 0                      (n rows)
//   g_L phi(a) + g_R phi(b) = 0                    (n rows; g_L, g_R = dg/dy(a), dg/dy(b))
//   w(a) = 0,  w(b) = 1                            (so that int phi.phi = 1)
//
// and its parameter QMOD is p. A solution (y, lam) is a point of the task's
// branch where the linearization is singular: a turning point; continuing it
// in p follows the fold curve lam(p).
//
// Derivatives of the extended system. f, f_lam, f_y and g, g_y, g_lam come
// from the task's model by the source its JN selects (EvaluateRhs and the
// boundary rows of the task). The terms with second derivatives,
// d(f_y phi)/dz and d(g_L phi(a) + g_R phi(b))/dx for z = (y, lam) and
// x = (y(a), y(b), lam), come from the model's exact second derivatives when
// it has them (Model::HasSecondDerivatives: the equations), otherwise from
// central differences of f_y phi and of the boundary rows (analytic first
// derivatives, JN = 0, or JN = 1 for the boundary, 2 for the right-hand
// side; by default one directional difference along phi of the task's whole
// Jacobian, RhsSecondAlongPhi), or, where the task's first derivatives are
// numerical themselves, from
// mixed second differences of JaList and BoList values; all with the step
// rule of the numerical derivatives (half-widths HDIF, HDIF/2, ... until two
// estimates agree within EXD in every component, relative to the largest
// component when that exceeds 1, one Richardson step). Reaching HMIN is a
// Newton pass that failed (NonFiniteValue naming the model): an iterate far
// from the curve, as a step past a cusp gives, halves the step; at the start
// point it stops the extended run with code 2. Derivatives by p are such
// differences with SPar[m] perturbed.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "model/Model.h"
#include "plugin/Calls.h"
#include "state/ProblemState.h"

class FoldModel : public Model {
 public:
  // base: the task's model; task: the task's state (dimensions, SPar, JN and
  // the settings of numerical differentiation are copied); m: the index of
  // the constant p in SPar.
  FoldModel(std::shared_ptr<Model> base, const ProblemState& task, int m);
  // jacob_ points into task_: a copy would call into the original's arrays.
  FoldModel(const FoldModel&) = delete;
  FoldModel& operator=(const FoldModel&) = delete;

  int BaseNDIM() const { return n_; }
  int ConstantIndex() const { return m_; }

  // The second derivatives of a task with analytic first derivatives (no
  // exact second ones): directional differences (the default, see
  // RhsSecondAlongPhi) or one difference per component of z and x, the plain
  // rule, which tests compare with.
  void SetDirectionalDifferences(bool on) { directional_ = on; }
  // Calls of the task's right-hand side and boundary rows so far.
  long TaskCalls() const { return taskCalls_; }

  const char* Kind() const override { return base_->Kind(); }
  std::string Name() const override { return base_->Name(); }
  void Renam(TD&) override {}
  void InpNst(int32_t, int32_t, int32_t&, int32_t&, int32_t&, int32_t&, int32_t&, TD&, TD&,
              TV&) override {}
  void Bond(int32_t NDIM, int32_t N2, int32_t N5, TV& V, double QMOD, TD& SPar,
            TV& BoundaryRows) override;
  double BoList(int32_t r, TD& X, TD& SPar) override;
  void Jacob(int32_t NDIM, TD& Y, TD& SPar, double t, double ta, double tb, double QMOD,
             TD& RhsValues, TD& RhsParDerivs, TV& RhsJacobian) override;
  double JaList(int32_t k, TD& X, TD& SPar, double t, double ta, double tb) override;
  void VYCHVD(int32_t, TV&, TD&, double, TV&) override {}
  // The task's diagram values of the y part of Y at its parameter lam = Y[1][2n+1]
  // (BifQ receives what the task's VychBi writes there: lam).
  void VychBi(int32_t Ndel, int32_t ISTEP, TD& D, double Q, TV& Y, TD& SPar, TD& BifQ,
              TD& BifY1, TD& BifY2) override;

 private:
  // The task's f, f_lam, f_y at (t, y, lam; p): task_.RhsValues, RhsParDerivs,
  // RhsJacobian; N = n_ a constant of the code (WithDimension), or not.
  template <int N>
  void TaskRhs(const double* y, double lam, double p, double t, double ta, double tb);
  void TaskRhs(const double* y, double lam, double p, double t, double ta, double tb);
  // Jacob for N = n_: every entry of J[1..NE][1..NE+1] and Fp[1..NE]; the
  // second derivatives and the p column from the source the task has.
  template <int N>
  void JacobOf(const TD& Y, double t, double ta, double tb, double p, TD& F, TD& Fp, TV& J);
  // The phi rows' z columns and Fp[1..2n] of a task whose first derivatives
  // are numerical: mixed second differences of JaList values.
  void SecondFromValues(double p, double t, double ta, double tb, TD& Fp, TV& J);
  // The phi rows' z columns from the model's exact second derivatives.
  void SecondExact(double p, double t, TV& J);
  // The same by the plain step rule, one component of z at a time.
  void SecondPlain(double p, double t, double ta, double tb, TV& J);
  // Fp[1..2n] = d(f, f_y phi)/dp, (G(p + h) - G(p - h)) / (2h) with
  // h = eps^(1/3) max(1, |p|) (CentralDifference's step), two task calls.
  template <int N>
  void ParameterColumn(double p, double t, double ta, double tb, TD& Fp);
  // The same by the plain step rule.
  void ParameterColumnPlain(double p, double t, double ta, double tb, TD& Fp);
  // G(z; p) = (f, f_y phi) at z = (y, lam), into out[1..2n].
  void RhsAndProduct(const double* z, const double* phi, double p, double t, double ta,
                     double tb, TD& out);
  // The task's boundary rows at x = (y(a), y(b), lam; p) in task_.BoundaryRows.
  void TaskBoundary(const double* x, double p);
  // H(x; p) = (g, g_L phi(a) + g_R phi(b)) into out[1..2n], phi2 = (phi(a), phi(b)).
  void BoundaryAndProduct(const double* x, const double* phi2, double p, TD& out);
  // The step rule: estimate(delta, e) for delta = start, start/2, ... until two
  // successive estimates agree within EXD in all count components, relative
  // to the largest component when that exceeds 1 (second derivatives of a
  // stiff model are large); one Richardson step into derivative[1..count].
  // When rounding takes over first (two halvings in a row change the
  // estimate more than the best pair did), the best pair's extrapolation is
  // taken if its change is below sqrt(EXD) times that size: a Jacobian of
  // that accuracy still lets Newton's method converge on exact residuals.
  template <class Estimate>
  void StepRule(int count, double start, Estimate&& estimate, TD& derivative);
  // dF/dx[k] of a vector function F(x) -> out[1..count] by the step rule.
  template <class F>
  void Differentiate(TD& x, int k, int count, F&& fn, TD& derivative);
  // d2F/(da dx[k]) = sum_j d2F/dx_j dx_k a[j] (x[1..used]) by the mixed
  // difference (F(x+da+de) - F(x+da-de) - F(x-da+de) + F(x-da-de)) / (4 d^2),
  // e the unit vector of x[k], with the step rule from d = sqrt(HDIF): its
  // rounding error eps |F| / d^2 needs a larger start than a first difference.
  template <class F>
  void MixedDifference(TD& x, const TD& a, int used, int k, int count, F&& fn, TD& derivative);
  // The boundary rows' second-derivative columns (exact or by differences of
  // the task's boundary rows) and the p column. The directional form is the
  // one below for g: d(g_x phi2)/dx = d/de [g_x(x + e (phi2, 0))] at e = 0.
  void BondSecondAndParameter(TD& x, TD& phi2, double p, TV& BR);
  // The phi rows' columns of z = (y, lam) from one directional difference:
  //   d(f_y phi)/dz_j = sum_i d2f/(dz_i dz_j) phi_i = d/de [f_z(z + e (phi, 0))]_j,
  // f_z = (f_y, f_lam), at e = 0: all n (n+1) entries of the task's Jacobian
  // and parameter column differenced at once (z_, phi_ hold the point): two
  // task evaluations instead of four or more per component.
  template <int N>
  void RhsSecondAlongPhi(double p, double t, double ta, double tb, TV& J);
  // The fast path's differences: (F(h) - F(-h)) / (2h) of fn(e, out) into
  // derivative[1..count], one step. Its error, h^2 |d3F|/6 from truncation
  // plus eps |F| / h from rounding, is smallest near h = eps^(1/3) on the
  // scale of the argument: relative 1e-10, ample for Newton's method and
  // the tangents (the residuals are exact), and it needs no search.
  template <class F>
  void CentralDifference(int count, double h, F&& fn, TD& derivative);
  // The step along direction a[1..used] at x: eps^(1/3) max(1, |x|) / |a|
  // (maximum norms).
  static double DirectionalStep(const TD& x, const TD& a, int used);
  static constexpr double kCubeRootEps = 6.0554544523933395e-06;  // (2^-52)^(1/3)

  std::shared_ptr<Model> base_;
  ProblemState task_;  // the task's dimensions and derivative settings; scratch of its calls
  int n_ = 0;
  int m_ = 0;
  TD z_, phi_, a_, b_, out_, plus_, minus_, previous_, current_, args_, probe_;
  TD full_;            // the complete extended right-hand side / boundary values
  TD pv_;              // [2]: p as the argument of its differences
  std::optional<JacobCall> jacob_;  // the task's Jacob on task_'s arrays, made at the first call
  bool directional_ = true;
  bool numericRhs_ = false;  // the task's f_y from JaList values (NumericRhs of its JN)
  long taskCalls_ = 0;
  TV rows_;            // scratch boundary rows of the extended problem (BoList)
  TV diagramY_;        // the y part for the task's VychBi
};

// Index of the constant named name in SPar: a number 0..NPAR-1, "SPar[i]",
// or a name the task gives SPar[i] (the word after "SPar[i]" in Model.dat, or
// a "constant NAME = SPar[i]" of Model.eqn). Raises VexaError listing the
// known names when there is none.
int FindConstant(const ProblemState& s, const std::string& name);
