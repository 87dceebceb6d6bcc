#include "plugin/Calls.h"

void CallRenam(ProblemState& s) { s.Renam(ViewOf(s.SPar)); }

void CallInpNst(ProblemState& s) {
  VexaTD d = ViewOf(s.D);
  VexaTV v = s.V.View();
  s.InpNst(s.IPRD, s.NDIM, &s.Ndel, &s.N5, &s.N6, &s.I9, &s.J9, ViewOf(s.SPar), &d, &v);
}

void CallBond(ProblemState& s) {
  VexaTV rows = s.BoundaryRows.View();
  s.Bond(s.NDIM, s.N2, s.N5, s.V.View(), ViewOf(s.SPar), &rows);
}

double CallBoList(ProblemState& s, int r, TD& X) {
  double g = 0;
  s.BoList(r, ViewOf(X), ViewOf(s.SPar), &g);
  return g;
}

void CallJacob(ProblemState& s, TD& Y, double t, double ta, double tb) {
  VexaTD values = ViewOf(s.RhsValues);
  VexaTD parDerivs = ViewOf(s.RhsParDerivs);
  VexaTV jacobian = s.RhsJacobian.View();
  s.Jacob(s.NDIM, ViewOf(Y), ViewOf(s.SPar), t, ta, tb, s.QMOD, &values, &parDerivs, &jacobian);
}

double CallJaList(ProblemState& s, int k, TD& X, double t, double ta, double tb) {
  double fk = 0;
  s.JaList(k, ViewOf(X), ViewOf(s.SPar), t, ta, tb, &fk);
  return fk;
}

void CallVYCHVD(ProblemState& s, TV& Y, double q) {
  VexaTV sdop = s.Sdop.View();
  s.VYCHVD(s.N5, Y.View(), ViewOf(s.SPar), q, &sdop);
}

void CallVychBi(ProblemState& s, double Q, TV& Y) {
  VexaTD q = ViewOf(s.BifQ), y1 = ViewOf(s.BifY1), y2 = ViewOf(s.BifY2);
  s.VychBi(s.Ndel, s.ISTEP, ViewOf(s.D), Q, Y.View(), ViewOf(s.SPar), &q, &y1, &y2);
}
