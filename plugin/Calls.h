// Calls of the task's model with the argument lists of the model interface.
// Every call site of the computation goes through these, so that the model
// reached (LoadedModel, model/Model.h: the plug-in or the equations), the
// arrays passed and the checks made on what comes back are in one place. A
// call on a state without a model raises VexaError.
#pragma once


#include "model/Model.h"
#include "state/ProblemState.h"

// Renam(SPar), after telling the model the task's dimensions and names
// (Model::Prepare, which may raise VexaError).
void CallRenam(ProblemState& s);
// InpNst(IPRD, NDIM, Ndel, N5, N6, I9, J9, SPar, D, V).
void CallInpNst(ProblemState& s);
// Bond(NDIM, N2, N5, V, SPar, BoundaryRows); the model is also told QMOD.
void CallBond(ProblemState& s);
// BoList(r, X, SPar, g): returns g_r(X).
double CallBoList(ProblemState& s, int r, TD& X);
// Jacob(NDIM, Y, SPar, t, ta, tb, QMOD, RhsValues, RhsParDerivs, RhsJacobian).
void CallJacob(ProblemState& s, TD& Y, double t, double ta, double tb);

// CallJacob at y = Y for the nodes of one assembly, bound once to the arrays
// of s (valid while they keep their sizes). When the path is Direct, each
// call goes straight to the model: to the C entry point of a compiled
// plug-in (Model::DirectJacob) with views made at the binding, else to the
// loaded model's Jacob; and whether all of its N + N + N(N+1) values are
// finite is one sum
//   sum_k (f_k - f_k) + (fq_k - fq_k) + sum_j (A_kj - A_kj) = 0,
// with N = NDIM a constant; only when it is not are they named one by one.
// With the Plain path each call is CallJacob. The values, the errors and
// their texts are the same either way.
class JacobCall {
 public:
  enum class Path { Direct, Plain };
  JacobCall(ProblemState& s, TD& Y, Path path = Path::Direct);
  // Whether the calls go straight to the plug-in's entry point.
  bool Direct() const { return fn_ != nullptr; }
  // Jacob at abscissa t of [ta, tb]; N must be s.NDIM.
  template <int N>
  void Call(double t, double ta, double tb) const;

 private:
  void Invoke(double t, double ta, double tb) const;  // the entry point or model_, guarded as CallJacob's
  // Raises NonFiniteValue for the first value of the call at t that is not finite.
  void CheckEachValue(double t, double ta, double tb) const;

  ProblemState* s_;
  TD* y_;
  VexaJacobFn fn_ = nullptr;
  Model* model_ = nullptr;  // the loaded model when it has no entry point to call
  VexaTD yView_{}, sparView_{}, values_{}, parDerivs_{};
  VexaTV jacobian_{};
};

template <int N>
void JacobCall::Call(double t, double ta, double tb) const {
  if (!fn_ && !model_) return CallJacob(*s_, *y_, t, ta, tb);
  Invoke(t, ta, tb);
  const double* f = values_.at;
  const double* fq = parDerivs_.at;
  double probe = 0;
  for (int k = 1; k <= N; ++k) {
    const double* row = jacobian_.at[k];
    probe += (f[k] - f[k]) + (fq[k] - fq[k]);
    for (int j = 1; j <= N + 1; ++j) probe += row[j] - row[j];
  }
  if (probe != 0) [[unlikely]]
    CheckEachValue(t, ta, tb);
}

// JaList(k, X, SPar, t, ta, tb, fk): returns f_k(t, X).
double CallJaList(ProblemState& s, int k, TD& X, double t, double ta, double tb);
// VYCHVD(N5, Y, SPar, q, Sdop).
void CallVYCHVD(ProblemState& s, TV& Y, double q);
// VychBi(Ndel, ISTEP, D, Q, Y, SPar, BifQ, BifY1, BifY2).
void CallVychBi(ProblemState& s, double Q, TV& Y);
