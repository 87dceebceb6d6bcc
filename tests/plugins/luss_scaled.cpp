// The LUSS model written in other units: the parameter Q = lam * SPar[0] and
// the unknowns y = u * SPar[1] (y1 = su u, y2 = su u'), so that
//   y1' = y2,  y2' = -su (Q / sq) exp(y1 / su),  y1(0) = y1(1) = 0.
// With sq = su = 1 it is LUSS itself.
#include <cmath>

#include "vexa_plugin.h"

namespace {
double ParameterUnit(VexaTD SPar) { return SPar.at[0]; }
double SolutionUnit(VexaTD SPar) { return SPar.at[1]; }
}  // namespace

extern "C" {

VEXA_EXPORT int32_t VexaPluginAbi(void) { return VEXA_PLUGIN_ABI; }

VEXA_EXPORT void Renam(VexaTD) {}

VEXA_EXPORT void InpNst(int32_t, int32_t, int32_t*, int32_t*, int32_t*, int32_t*, int32_t*, VexaTD,
                        VexaTD*, VexaTV*) {}

VEXA_EXPORT void Bond(int32_t NDIM, int32_t N2, int32_t N5, VexaTV V, VexaTD, VexaTV* B) {
  for (int r = 1; r <= NDIM; ++r)
    for (int c = 1; c <= N2 + 2; ++c) B->at[r][c] = 0.0;
  B->at[1][1] = 1.0;
  B->at[1][N2 + 2] = V.at[1][1];
  B->at[2][NDIM + 1] = 1.0;
  B->at[2][N2 + 2] = V.at[N5][1];
}

VEXA_EXPORT void BoList(int32_t r, VexaTD X, VexaTD, double* g) {
  *g = r == 1 ? X.at[1] : X.at[3];
}

VEXA_EXPORT void Jacob(int32_t, VexaTD Y, VexaTD SPar, double, double, double, double Q,
                       VexaTD* F, VexaTD* Fq, VexaTV* A) {
  const double sq = ParameterUnit(SPar), su = SolutionUnit(SPar);
  const double e = std::exp(Y.at[1] / su);
  F->at[1] = Y.at[2];
  F->at[2] = -su * (Q / sq) * e;
  Fq->at[1] = 0.0;
  Fq->at[2] = -su / sq * e;
  A->at[1][1] = 0.0;
  A->at[1][2] = 1.0;
  A->at[1][3] = 0.0;
  A->at[2][1] = -(Q / sq) * e;
  A->at[2][2] = 0.0;
  A->at[2][3] = 0.0;
}

VEXA_EXPORT void JaList(int32_t k, VexaTD X, VexaTD SPar, double, double, double, double* fk) {
  const double sq = ParameterUnit(SPar), su = SolutionUnit(SPar);
  *fk = k == 1 ? X.at[2] : -su * (X.at[3] / sq) * std::exp(X.at[1] / su);
}

// Sdop[i][1] = lam exp(u), the local reaction rate in LUSS's own units.
VEXA_EXPORT void VYCHVD(int32_t N5, VexaTV Y, VexaTD SPar, double Q, VexaTV* Sdop) {
  for (int i = 1; i <= N5; ++i)
    Sdop->at[i][1] = Q / ParameterUnit(SPar) * std::exp(Y.at[i][1] / SolutionUnit(SPar));
}

// BifY1 = y1 at the node nearest x = 1/2, BifY2 = y2(0).
VEXA_EXPORT void VychBi(int32_t Ndel, int32_t ISTEP, VexaTD D, double Q, VexaTV Y, VexaTD,
                        VexaTD* BifQ, VexaTD* BifY1, VexaTD* BifY2) {
  int middle = 1;
  for (int i = 1; i <= Ndel + 1; ++i)
    if (std::fabs(D.at[i] - 0.5) < std::fabs(D.at[middle] - 0.5)) middle = i;
  BifQ->at[ISTEP + 1] = Q;
  BifY1->at[ISTEP + 1] = Y.at[middle][1];
  BifY2->at[ISTEP + 1] = Y.at[1][2];
}

}  // extern "C"
