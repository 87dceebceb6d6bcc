#include "plugin/Calls.h"

#include <cmath>
#include <exception>
#include <string>

#include "platform/Error.h"

namespace {

// Raises NonFiniteValue naming the entry point and the element when x is a NaN or
// an infinity: nothing non-finite from a plug-in may reach the computation or
// a result file. The element is name[i][j] (i, j < 0: not shown); the text
// is only built on failure, so a sound call allocates nothing.
[[noreturn]] void NotFinite(double x, const char* entry, const char* name, int i, int j);
inline void RequireFinite(double x, const char* entry, const char* name, int i = -1, int j = -1) {
  // Tested in line: it runs for every value of every call.
  if (!std::isfinite(x)) [[unlikely]]
    NotFinite(x, entry, name, i, j);
}

[[noreturn]] void NotFinite(double x, const char* entry, const char* name, int i, int j) {
  std::string element = name;
  if (i >= 0) element += "[" + std::to_string(i) + "]";
  if (j >= 0) element += "[" + std::to_string(j) + "]";
  throw NonFiniteValue(std::string("The plug-in's ") + entry + " returned a value that is not finite: " +
                  element + " = " + std::to_string(x));
}

// Makes the call of a plug-in entry point; a C++ exception escaping the
// plug-in stops there and goes on as a PluginFault naming the entry point, so
// that the run ends as an error with its files closed instead of the program
// ending. Every entry point is called through here.
template <typename Call>
void Guarded(const char* entry, Call&& call) {
  try {
    call();
  } catch (const std::exception& e) {
    throw PluginFault(std::string("The plug-in's ") + entry + " ended with a C++ exception: " + e.what(),
                      entry);
  } catch (...) {
    throw PluginFault(std::string("The plug-in's ") + entry +
                          " ended with an exception of an unknown type",
                      entry);
  }
}

}  // namespace

void CallRenam(ProblemState& s) {
  Guarded("Renam", [&] { s.Renam(ViewOf(s.SPar)); });
}

void CallInpNst(ProblemState& s) {
  VexaTD d = ViewOf(s.D);
  VexaTV v = s.V.View();
  Guarded("InpNst", [&] {
    s.InpNst(s.IPRD, s.NDIM, &s.Ndel, &s.N5, &s.N6, &s.I9, &s.J9, ViewOf(s.SPar), &d, &v);
  });
}

void CallBond(ProblemState& s) {
  VexaTV rows = s.BoundaryRows.View();
  Guarded("Bond", [&] { s.Bond(s.NDIM, s.N2, s.N5, s.V.View(), ViewOf(s.SPar), &rows); });
  for (int r = 1; r <= s.NDIM; ++r)
    for (int c = 1; c <= s.N2 + 2; ++c) RequireFinite(s.BoundaryRows[r][c], "Bond", "BoundaryRows", r, c);
}

double CallBoList(ProblemState& s, int r, TD& X) {
  double g = 0;
  Guarded("BoList", [&] { s.BoList(r, ViewOf(X), ViewOf(s.SPar), &g); });
  RequireFinite(g, "BoList", "g", r);
  return g;
}

void CallJacob(ProblemState& s, TD& Y, double t, double ta, double tb) {
  VexaTD values = ViewOf(s.RhsValues);
  VexaTD parDerivs = ViewOf(s.RhsParDerivs);
  VexaTV jacobian = s.RhsJacobian.View();
  Guarded("Jacob", [&] {
    s.Jacob(s.NDIM, ViewOf(Y), ViewOf(s.SPar), t, ta, tb, s.QMOD, &values, &parDerivs, &jacobian);
  });
  for (int k = 1; k <= s.NDIM; ++k) {
    RequireFinite(s.RhsValues[k], "Jacob", "RhsValues", k);
    RequireFinite(s.RhsParDerivs[k], "Jacob", "RhsParDerivs", k);
    for (int j = 1; j <= s.NDIM + 1; ++j) RequireFinite(s.RhsJacobian[k][j], "Jacob", "RhsJacobian", k, j);
  }
}

double CallJaList(ProblemState& s, int k, TD& X, double t, double ta, double tb) {
  double fk = 0;
  Guarded("JaList", [&] { s.JaList(k, ViewOf(X), ViewOf(s.SPar), t, ta, tb, &fk); });
  RequireFinite(fk, "JaList", "f", k);
  return fk;
}

void CallVYCHVD(ProblemState& s, TV& Y, double q) {
  VexaTV sdop = s.Sdop.View();
  Guarded("VYCHVD", [&] { s.VYCHVD(s.N5, Y.View(), ViewOf(s.SPar), q, &sdop); });
  for (int i = 1; i <= s.N5; ++i)
    for (int k = 1; k <= s.NDop; ++k) RequireFinite(s.Sdop[i][k], "VYCHVD", "Sdop", i, k);
}

void CallVychBi(ProblemState& s, double Q, TV& Y) {
  VexaTD q = ViewOf(s.BifQ), y1 = ViewOf(s.BifY1), y2 = ViewOf(s.BifY2);
  Guarded("VychBi", [&] {
    s.VychBi(s.Ndel, s.ISTEP, ViewOf(s.D), Q, Y.View(), ViewOf(s.SPar), &q, &y1, &y2);
  });
  const int k = s.ISTEP + 1;
  RequireFinite(s.BifQ[k], "VychBi", "BifQ", k);
  RequireFinite(s.BifY1[k], "VychBi", "BifY1", k);
  RequireFinite(s.BifY2[k], "VychBi", "BifY2", k);
}
