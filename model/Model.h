// The model of a task as the run sees it: one abstract interface with the
// operations the run needs, implemented by the compiled plug-in
// (PluginModel, the eight C entry points) and by the equations file
// (EquationsModel). The computation reaches the model only through
// plugin/Calls.h, which calls this interface, so nothing in the numerical
// core or the continuation knows which implementation it has.
//
// Arrays are the host's TD/TV with the index conventions of the problem
// state (1-based, SPar 0-based); the sizes come from the arguments, so an
// implementation that wraps another one (an extended system with more
// unknowns) may pass larger arrays and dimensions than the task files allow.
//
// Order of the calls in a run: Prepare and Renam once after the data files are read,
// InpNst once before the run, then Bond/BoList and Jacob/JaList while
// assembling every Newton iteration, VYCHVD for the tables and VychBi for
// the diagram at every reported point.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "state/Arrays.h"

// The dimensions and names of the task's data files, told to the model once
// they are read, so that a model can check itself against them.
struct ModelTask {
  int32_t NDIM = 0;                // Dimns.dat
  int32_t NDop = 0;
  int32_t NPAR = 0;
  std::vector<std::string> oboz;   // [0..NDIM-1]: short names of the unknowns (Comp.dat)
  std::vector<std::string> obozd;  // [0..NDop-1]: short names of the additional functions
  std::string ImyaQ;               // the parameter's name (Graph.dat)
};

class Model {
 public:
  virtual ~Model() = default;

  // What messages call the model: "plug-in", "equations".
  virtual const char* Kind() const = 0;
  // The model's file, for messages (a plug-in library, an equations file).
  virtual std::string Name() const = 0;

  // For messages: what element name[i][j] (i, j < 0: no such index) of the
  // output of entry point entry stands for in the model's own terms (the
  // equations: the statement and its line), written to text[0..size-1] and
  // ended by a NUL; "" when there is nothing to add. Plain characters, so
  // that the text crosses the boundary of a loaded module as it is.
  virtual void Describe(const char* /*entry*/, const char* /*name*/, int /*i*/, int /*j*/,
                        char* text, std::size_t size) const {
    if (size > 0) text[0] = '\0';
  }

  // After Prepare: the model constants the model names (the "constant NAME =
  // SPar[i]" statements of an equations file), k = 0..ConstantCount()-1,
  // with their indices i into SPar. Default: none.
  virtual int ConstantCount() const { return 0; }
  virtual const char* ConstantName(int /*k*/) const { return ""; }
  virtual int ConstantIndex(int /*k*/) const { return -1; }

  // After Prepare: the accuracy the model's file asks the run to follow (the
  // "tolerance = X" statement of an equations file; vexa-batch --tol takes
  // precedence), 0 for none. Default: none.
  virtual double Tolerance() const { return 0; }

  // After Prepare: the step rule the model's file asks for (the
  // "step_control = NAME" statement of an equations file: "standard" or
  // "newton"; vexa-batch --step-control takes precedence), "" for none.
  virtual const char* StepControl() const { return ""; }

  // Called once after the data files are read, before Renam. Raises
  // VexaError when the model does not fit the task (a count that differs
  // from Dimns.dat, a name that is not known, ...). Default: nothing to check.
  virtual void Prepare(const ModelTask& /*task*/) {}

  // Called once after the data files are read; may change SPar[0..NPAR-1].
  virtual void Renam(TD& SPar) = 0;

  // Called once before the run: may set the mesh D[1..N5], the start
  // approximation V[1..N5][1..NDIM], Ndel with N5 = Ndel+1, N6 = 2*N5, and
  // the continuation unknown (I9, J9).
  virtual void InpNst(int32_t IPRD, int32_t NDIM, int32_t& Ndel, int32_t& N5, int32_t& N6,
                      int32_t& I9, int32_t& J9, TD& SPar, TD& D, TV& V) = 0;

  // Boundary rows at y_L = V[1], y_R = V[N5] and parameter QMOD, for
  // r = 1..NDIM:
  //   BoundaryRows[r][1..NDIM]      = dg_r/dy_L
  //   BoundaryRows[r][NDIM+1..N2]   = dg_r/dy_R
  //   BoundaryRows[r][N2+1]         = dg_r/dQMOD
  //   BoundaryRows[r][N2+2]         = g_r.
  // The C plug-in's Bond is not told QMOD, so for a plug-in column N2+1 is
  // what its Bond writes there; a model that knows g's dependence on QMOD
  // (the equations) writes the exact derivative.
  virtual void Bond(int32_t NDIM, int32_t N2, int32_t N5, TV& V, double QMOD, TD& SPar,
                    TV& BoundaryRows) = 0;

  // g_r(X): X[1..NDIM] left-end values, X[NDIM+1..N2] right-end values,
  // X[N2+1] the parameter.
  virtual double BoList(int32_t r, TD& X, TD& SPar) = 0;

  // Right-hand side at y = Y[1..NDIM], abscissa t, parameter QMOD, for
  // k = 1..NDIM: RhsValues[k] = f_k, RhsParDerivs[k] = df_k/dQMOD,
  // RhsJacobian[k][1..NDIM] = df_k/dy, RhsJacobian[k][NDIM+1] = df_k/dt.
  // [ta, tb] is the mesh interval next to t.
  virtual void Jacob(int32_t NDIM, TD& Y, TD& SPar, double t, double ta, double tb, double QMOD,
                     TD& RhsValues, TD& RhsParDerivs, TV& RhsJacobian) = 0;

  // Whether the model has the operation entry ("Bond", "BoList", "Jacob",
  // "JaList", "VYCHVD", "VychBi", "Renam", "InpNst"). A model loaded for a
  // run has them all; one made by hand from some entry points
  // (MakeEntryPointModel) tells which it lacks, so that a caller can decline
  // instead of calling nothing.
  virtual bool Provides(const char* /*entry*/) const { return true; }

  // The compiled C entry point that Jacob above calls with views of its
  // arrays, for a caller that binds the views once and calls it itself
  // (JacobCall, plugin/Calls.h); nullptr when Jacob is not such a call.
  virtual VexaJacobFn DirectJacob() const { return nullptr; }

  // f_k(t, X): y = X[1..NDIM], the parameter X[NDIM+1].
  virtual double JaList(int32_t k, TD& X, TD& SPar, double t, double ta, double tb) = 0;

  // Additional functions Sdop[i][1..NDop] at the nodes i = 1..N5 of the
  // solution Y at parameter QMOD.
  virtual void VYCHVD(int32_t N5, TV& Y, TD& SPar, double QMOD, TV& Sdop) = 0;

  // Entry ISTEP+1 of BifQ, BifY1, BifY2 for the solution Y on the mesh
  // D[1..Ndel+1] at parameter Q.
  virtual void VychBi(int32_t Ndel, int32_t ISTEP, TD& D, double Q, TV& Y, TD& SPar, TD& BifQ,
                      TD& BifY1, TD& BifY2) = 0;

  // ---- optional: directional second derivatives (default: not provided)
  //
  // With z = (y_1..y_NDIM, QMOD) and directions a, b indexed like z
  // (a[1..NDIM], a[NDIM+1] for QMOD):
  //   out[k] = sum_{i,j} d2 f_k/dz_i dz_j (t, z) a[i] b[j],  k = 1..NDIM.
  // With x = (y_L, y_R, QMOD) as in BoList and a, b indexed like x
  // (1..N2+1):
  //   out[r] = sum_{i,j} d2 g_r/dx_i dx_j (x) a[i] b[j],  r = 1..NDIM.
  // Callers ask HasSecondDerivatives() first; the defaults do nothing.
  virtual bool HasSecondDerivatives() const { return false; }
  virtual void RhsSecondDerivative(int32_t /*NDIM*/, TD& /*Y*/, TD& /*SPar*/, double /*t*/,
                                   double /*QMOD*/, const TD& /*a*/, const TD& /*b*/,
                                   TD& /*out*/) {}
  virtual void BondSecondDerivative(int32_t /*NDIM*/, TD& /*X*/, TD& /*SPar*/, const TD& /*a*/,
                                    const TD& /*b*/, TD& /*out*/) {}
};
