#include "plugin/Calls.h"

#include <charconv>
#include <cmath>
#include <exception>
#include <string>

#include "platform/Error.h"

namespace {

// Where a call of the right-hand side was made: its abscissa t and the
// mesh node there, or the interval [ta, tb] of nodes i, i+1 it lies in.
struct Abscissa {
  const ProblemState* s = nullptr;  // nullptr: not a call at a point
  double t = 0, ta = 0, tb = 0;
};

// " at t = ... (node i)" for the message of a call at a point.
std::string Where(const Abscissa& at) {
  if (!at.s) return "";
  const ProblemState& s = *at.s;
  char number[32];
  const auto end = std::to_chars(number, number + sizeof number, at.t).ptr;  // the shortest exact form
  std::string text = " at t = " + std::string(number, end);
  for (int i = 1; i <= s.N5 && i < static_cast<int>(s.D.size()); ++i) {
    if (s.D[i] == at.t) return text + " (node " + std::to_string(i) + ")";
    if (i < s.N5 && i + 1 < static_cast<int>(s.D.size()) && s.D[i] == at.ta && s.D[i + 1] == at.tb)
      return text + " (between nodes " + std::to_string(i) + " and " + std::to_string(i + 1) + ")";
  }
  return text;
}

// Raises NonFiniteValue naming the model, the entry point, the element and,
// for a call at a point, t and the node, when x is a NaN or an infinity:
// nothing non-finite from a model may reach the computation or a result
// file. The element is name[i][j] (i, j < 0: not shown), followed by what
// the model says it stands for; the text is only built on failure, so a
// sound call allocates nothing.
[[noreturn]] void NotFinite(double x, const Model& m, const char* entry, const char* name, int i,
                            int j, const Abscissa& at);
inline void RequireFinite(double x, const Model& m, const char* entry, const char* name, int i = -1,
                          int j = -1, const Abscissa& at = {}) {
  // Tested in line: it runs for every value of every call.
  if (!std::isfinite(x)) [[unlikely]]
    NotFinite(x, m, entry, name, i, j, at);
}

[[noreturn]] void NotFinite(double x, const Model& m, const char* entry, const char* name, int i,
                            int j, const Abscissa& at) {
  std::string element = name;
  if (i >= 0) element += "[" + std::to_string(i) + "]";
  if (j >= 0) element += "[" + std::to_string(j) + "]";
  char text[512];
  m.Describe(entry, name, i, j, text, sizeof text);
  const std::string meaning = text;
  throw NonFiniteValue(std::string("The ") + m.Kind() + "'s " + entry +
                       " returned a value that is not finite: " + element + " = " + std::to_string(x) +
                       Where(at) + (meaning.empty() ? "" : "; " + meaning));
}

// Makes the call of a model's entry point; a C++ exception escaping the
// model stops there and goes on as a PluginFault naming the entry point, so
// that the run ends as an error with its files closed instead of the program
// ending. Every entry point is called through here.
template <typename Call>
decltype(auto) Guarded(const Model& m, const char* entry, Call&& call) {
  try {
    return call();
  } catch (const VexaError&) {
    throw;  // the host's own errors (a model wrapping another: the fold curve's) as they are
  } catch (const std::exception& e) {
    throw PluginFault(std::string("The ") + m.Kind() + "'s " + entry +
                          " ended with a C++ exception: " + e.what(),
                      entry);
  } catch (...) {
    throw PluginFault(std::string("The ") + m.Kind() + "'s " + entry +
                          " ended with an exception of an unknown type",
                      entry);
  }
}

// Calls call(model) with the model of s (LoadedModel); a state without one
// raises VexaError instead of calling nothing.
template <typename Call>
decltype(auto) WithModel(ProblemState& s, Call&& call) {
  if (!s.LoadedModel) [[unlikely]]
    throw VexaError("No model is loaded for task " + s.TaskName);
  return call(*s.LoadedModel);
}

// The task's dimensions and names as the model is told them.
ModelTask TaskOf(const ProblemState& s) {
  ModelTask task;
  task.NDIM = s.NDIM;
  task.NDop = s.NDop;
  task.NPAR = s.NPAR;
  auto trimmed = [](const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
  };
  for (int j = 1; j <= s.NDIM; ++j) task.oboz.push_back(trimmed(s.oboz[j].str()));
  for (int k = 1; k <= s.NDop; ++k) task.obozd.push_back(trimmed(s.obozd[k].str()));
  task.ImyaQ = trimmed(s.ImyaQ.str());
  return task;
}

}  // namespace

void CallRenam(ProblemState& s) {
  WithModel(s, [&](Model& m) {
    m.Prepare(TaskOf(s));  // its VexaError (a model that does not fit the task) as it is
    Guarded(m, "Renam", [&] { m.Renam(s.SPar); });
  });
}

void CallInpNst(ProblemState& s) {
  WithModel(s, [&](Model& m) {
    Guarded(m, "InpNst", [&] {
      m.InpNst(s.IPRD, s.NDIM, s.Ndel, s.N5, s.N6, s.I9, s.J9, s.SPar, s.D, s.V);
    });
  });
}

void CallBond(ProblemState& s) {
  WithModel(s, [&](Model& m) {
    Guarded(m, "Bond", [&] { m.Bond(s.NDIM, s.N2, s.N5, s.V, s.QMOD, s.SPar, s.BoundaryRows); });
    for (int r = 1; r <= s.NDIM; ++r)
      for (int c = 1; c <= s.N2 + 2; ++c)
        RequireFinite(s.BoundaryRows[r][c], m, "Bond", "BoundaryRows", r, c);
  });
}

double CallBoList(ProblemState& s, int r, TD& X) {
  return WithModel(s, [&](Model& m) {
    const double g = Guarded(m, "BoList", [&] { return m.BoList(r, X, s.SPar); });
    RequireFinite(g, m, "BoList", "g", r);
    return g;
  });
}

namespace {

// Raises NonFiniteValue for the first of Jacob's values, in the order
// RhsValues[k], RhsParDerivs[k], RhsJacobian[k][1..NDIM+1] for k = 1..NDIM,
// that is not finite; at is where the call was made.
void CheckJacobValues(const ProblemState& s, const Model& m, const Abscissa& at) {
  for (int k = 1; k <= s.NDIM; ++k) {
    RequireFinite(s.RhsValues[k], m, "Jacob", "RhsValues", k, -1, at);
    RequireFinite(s.RhsParDerivs[k], m, "Jacob", "RhsParDerivs", k, -1, at);
    for (int j = 1; j <= s.NDIM + 1; ++j)
      RequireFinite(s.RhsJacobian[k][j], m, "Jacob", "RhsJacobian", k, j, at);
  }
}

}  // namespace

void CallJacob(ProblemState& s, TD& Y, double t, double ta, double tb) {
  WithModel(s, [&](Model& m) {
    Guarded(m, "Jacob", [&] {
      m.Jacob(s.NDIM, Y, s.SPar, t, ta, tb, s.QMOD, s.RhsValues, s.RhsParDerivs, s.RhsJacobian);
    });
    // x - x is 0 for a finite x and NaN otherwise: one sum over the call's
    // values tells whether any is not finite, and only then are they looked
    // at one by one, so that the first in this order is named.
    const double* f = s.RhsValues.data();
    const double* fq = s.RhsParDerivs.data();
    double probe = 0;
    for (int k = 1; k <= s.NDIM; ++k) {
      const double* row = s.RhsJacobian[k].data();
      probe += (f[k] - f[k]) + (fq[k] - fq[k]);
      for (int j = 1; j <= s.NDIM + 1; ++j) probe += row[j] - row[j];
    }
    if (probe == 0) [[likely]]
      return;
    CheckJacobValues(s, m, Abscissa{&s, t, ta, tb});
  });
}

JacobCall::JacobCall(ProblemState& s, TD& Y, Path path) : s_(&s), y_(&Y) {
  if (path == Path::Plain) return;
  fn_ = s.LoadedModel ? s.LoadedModel->DirectJacob() : nullptr;
  if (!fn_ && s.LoadedModel) model_ = s.LoadedModel.get();
  if (!fn_ && !model_) return;
  yView_ = ViewOf(Y);
  sparView_ = ViewOf(s.SPar);
  values_ = ViewOf(s.RhsValues);
  parDerivs_ = ViewOf(s.RhsParDerivs);
  jacobian_ = s.RhsJacobian.View();
}

// The views are passed as copies, as PluginModel::Jacob makes them anew for
// every call: what the plug-in does to them stays with the call.
void JacobCall::Invoke(double t, double ta, double tb) const {
  VexaTD values = values_, parDerivs = parDerivs_;
  VexaTV jacobian = jacobian_;
  ProblemState& s = *s_;
  try {
    if (fn_)
      fn_(s.NDIM, yView_, sparView_, t, ta, tb, s.QMOD, &values, &parDerivs, &jacobian);
    else
      model_->Jacob(s.NDIM, *y_, s.SPar, t, ta, tb, s.QMOD, s.RhsValues, s.RhsParDerivs, s.RhsJacobian);
  } catch (...) {
    // Rethrown inside Guarded, which turns it into CallJacob's error.
    WithModel(*s_, [](Model& m) { Guarded(m, "Jacob", [] { throw; }); });
  }
}

void JacobCall::CheckEachValue(double t, double ta, double tb) const {
  WithModel(*s_, [&](Model& m) { CheckJacobValues(*s_, m, Abscissa{s_, t, ta, tb}); });
}

double CallJaList(ProblemState& s, int k, TD& X, double t, double ta, double tb) {
  return WithModel(s, [&](Model& m) {
    const double fk = Guarded(m, "JaList", [&] { return m.JaList(k, X, s.SPar, t, ta, tb); });
    RequireFinite(fk, m, "JaList", "f", k, -1, Abscissa{&s, t, ta, tb});
    return fk;
  });
}

void CallVYCHVD(ProblemState& s, TV& Y, double q) {
  WithModel(s, [&](Model& m) {
    Guarded(m, "VYCHVD", [&] { m.VYCHVD(s.N5, Y, s.SPar, q, s.Sdop); });
    for (int i = 1; i <= s.N5; ++i)
      for (int k = 1; k <= s.NDop; ++k) RequireFinite(s.Sdop[i][k], m, "VYCHVD", "Sdop", i, k);
  });
}

void CallVychBi(ProblemState& s, double Q, TV& Y) {
  WithModel(s, [&](Model& m) {
    Guarded(m, "VychBi", [&] {
      m.VychBi(s.Ndel, s.ISTEP, s.D, Q, Y, s.SPar, s.BifQ, s.BifY1, s.BifY2);
    });
    const int k = s.ISTEP + 1;
    RequireFinite(s.BifQ[k], m, "VychBi", "BifQ", k);
    RequireFinite(s.BifY1[k], m, "VychBi", "BifY1", k);
    RequireFinite(s.BifY2[k], m, "VychBi", "BifY2", k);
  });
}
