// Model plug-in of the task REACTOR: a cooled tubular reactor with axial
// dispersion (heat removal beta T through the wall), conversion y and
// dimensionless temperature T, the Damkohler number Da as the parameter:
//   y''/Pe - y' + Da R = 0,  T''/Pe - T' - beta T + B Da R = 0,
//   R(y, T) = (1 - y) exp(T / (1 + T/gamma)),
//   y'(0) = Pe y(0), T'(0) = Pe T(0) (Danckwerts inlet), y'(1) = T'(1) = 0,
// as y1 = y, y2 = y', y3 = T, y4 = T':
//   y1' = y2,  y2' = Pe (y2 - Da R),  y3' = y4,  y4' = Pe (y4 + beta y3 - B Da R).
// SPar[0] = Pe, SPar[1] = gamma, SPar[2] = B, SPar[3] = beta.
// Analytic derivatives in every entry point.
#include <cmath>

#include "vexa_plugin.h"

namespace {

struct Constants {
  double Pe;
  double gamma;
  double B;
  double beta;
};

Constants Read(VexaTD SPar) { return {SPar.at[0], SPar.at[1], SPar.at[2], SPar.at[3]}; }

// R and its partial derivatives: dR/dy = -exp(a), dR/dT = R / (1 + T/gamma)^2
// with a = T / (1 + T/gamma).
struct Rate {
  double R, dRdy, dRdT;
};

Rate RateOf(const Constants& k, double y, double T) {
  const double den = 1.0 + T / k.gamma;
  const double e = std::exp(T / den);
  return {(1.0 - y) * e, -e, (1.0 - y) * e / (den * den)};
}

}  // namespace

extern "C" {

VEXA_EXPORT int32_t VexaPluginAbi(void) { return VEXA_PLUGIN_ABI; }

VEXA_EXPORT void Renam(VexaTD) {}

// The data files' uniform mesh and the start y = T = 0 (all derivatives 0)
// are the exact solution at Da = 0: nothing to change.
VEXA_EXPORT void InpNst(int32_t, int32_t, int32_t*, int32_t*, int32_t*, int32_t*, int32_t*, VexaTD,
                        VexaTD*, VexaTV*) {}

// g1 = y2(0) - Pe y1(0), g2 = y4(0) - Pe y3(0), g3 = y2(1), g4 = y4(1).
VEXA_EXPORT void Bond(int32_t NDIM, int32_t N2, int32_t N5, VexaTV V, VexaTD SPar, VexaTV* B) {
  const double Pe = Read(SPar).Pe;
  for (int r = 1; r <= NDIM; ++r)
    for (int c = 1; c <= N2 + 2; ++c) B->at[r][c] = 0.0;
  B->at[1][1] = -Pe;
  B->at[1][2] = 1.0;
  B->at[1][N2 + 2] = V.at[1][2] - Pe * V.at[1][1];
  B->at[2][3] = -Pe;
  B->at[2][4] = 1.0;
  B->at[2][N2 + 2] = V.at[1][4] - Pe * V.at[1][3];
  B->at[3][NDIM + 2] = 1.0;
  B->at[3][N2 + 2] = V.at[N5][2];
  B->at[4][NDIM + 4] = 1.0;
  B->at[4][N2 + 2] = V.at[N5][4];
}

// X[1..4] left-end values, X[5..8] right-end values, X[9] = Da.
VEXA_EXPORT void BoList(int32_t r, VexaTD X, VexaTD SPar, double* g) {
  const double Pe = Read(SPar).Pe;
  switch (r) {
    case 1: *g = X.at[2] - Pe * X.at[1]; break;
    case 2: *g = X.at[4] - Pe * X.at[3]; break;
    case 3: *g = X.at[6]; break;
    default: *g = X.at[8]; break;
  }
}

// The problem is autonomous: df/dt = 0.
VEXA_EXPORT void Jacob(int32_t, VexaTD Y, VexaTD SPar, double, double, double, double Da,
                       VexaTD* F, VexaTD* Fq, VexaTV* A) {
  const Constants k = Read(SPar);
  const Rate r = RateOf(k, Y.at[1], Y.at[3]);
  F->at[1] = Y.at[2];
  F->at[2] = k.Pe * (Y.at[2] - Da * r.R);
  F->at[3] = Y.at[4];
  F->at[4] = k.Pe * (Y.at[4] + k.beta * Y.at[3] - k.B * Da * r.R);
  Fq->at[1] = 0.0;
  Fq->at[2] = -k.Pe * r.R;
  Fq->at[3] = 0.0;
  Fq->at[4] = -k.Pe * k.B * r.R;
  for (int i = 1; i <= 4; ++i)
    for (int j = 1; j <= 5; ++j) A->at[i][j] = 0.0;
  A->at[1][2] = 1.0;
  A->at[2][1] = -k.Pe * Da * r.dRdy;
  A->at[2][2] = k.Pe;
  A->at[2][3] = -k.Pe * Da * r.dRdT;
  A->at[3][4] = 1.0;
  A->at[4][1] = -k.Pe * k.B * Da * r.dRdy;
  A->at[4][3] = k.Pe * (k.beta - k.B * Da * r.dRdT);
  A->at[4][4] = k.Pe;
}

// X[1..4] = y1..y4, X[5] = Da.
VEXA_EXPORT void JaList(int32_t k, VexaTD X, VexaTD SPar, double, double, double, double* fk) {
  const Constants c = Read(SPar);
  const double Da = X.at[5];
  const double R = RateOf(c, X.at[1], X.at[3]).R;
  switch (k) {
    case 1: *fk = X.at[2]; break;
    case 2: *fk = c.Pe * (X.at[2] - Da * R); break;
    case 3: *fk = X.at[4]; break;
    default: *fk = c.Pe * (X.at[4] + c.beta * X.at[3] - c.B * Da * R); break;
  }
}

// Sdop[i][1] = Da R(y, T): the local reaction rate.
VEXA_EXPORT void VYCHVD(int32_t N5, VexaTV Y, VexaTD SPar, double Da, VexaTV* Sdop) {
  const Constants k = Read(SPar);
  for (int i = 1; i <= N5; ++i) Sdop->at[i][1] = Da * RateOf(k, Y.at[i][1], Y.at[i][3]).R;
}

// BifY1 = y(1), the outlet conversion; BifY2 = T(1), the outlet temperature.
VEXA_EXPORT void VychBi(int32_t Ndel, int32_t ISTEP, VexaTD, double Q, VexaTV Y, VexaTD,
                        VexaTD* BifQ, VexaTD* BifY1, VexaTD* BifY2) {
  BifQ->at[ISTEP + 1] = Q;
  BifY1->at[ISTEP + 1] = Y.at[Ndel + 1][1];
  BifY2->at[ISTEP + 1] = Y.at[Ndel + 1][3];
}

}  // extern "C"
