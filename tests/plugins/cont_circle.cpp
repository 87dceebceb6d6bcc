// Test plug-in cont_circle: a branch that is the unit circle in (u, q).
//   y' = y^2 + q^2 - 1 on [0, 1],  y(1) - y(0) = 0.
// A periodic solution of this scalar equation is monotone unless constant,
// so the solutions are the constants y = u with u^2 + q^2 = 1. The parameter
// turns at (u, q) = (0, 1) and (0, -1). Diagram function 1 is u, 2 is q.
#include "vexa_plugin.h"

extern "C" {

VEXA_EXPORT int32_t VexaPluginAbi(void) { return VEXA_PLUGIN_ABI; }

VEXA_EXPORT void Renam(VexaTD) {}

VEXA_EXPORT void InpNst(int32_t, int32_t, int32_t*, int32_t*, int32_t*, int32_t*, int32_t*, VexaTD,
                        VexaTD*, VexaTV*) {}

// g = y(right) - y(left).
VEXA_EXPORT void Bond(int32_t NDIM, int32_t N2, int32_t N5, VexaTV V, VexaTD, VexaTV* B) {
  for (int r = 1; r <= NDIM; ++r)
    for (int c = 1; c <= N2 + 2; ++c) B->at[r][c] = 0.0;
  B->at[1][1] = -1.0;
  B->at[1][NDIM + 1] = 1.0;
  B->at[1][N2 + 2] = V.at[N5][1] - V.at[1][1];
}

VEXA_EXPORT void BoList(int32_t, VexaTD X, VexaTD, double* g) { *g = X.at[2] - X.at[1]; }

VEXA_EXPORT void Jacob(int32_t, VexaTD Y, VexaTD, double, double, double, double q, VexaTD* F,
                       VexaTD* Fq, VexaTV* A) {
  const double y = Y.at[1];
  F->at[1] = y * y + q * q - 1.0;
  Fq->at[1] = 2.0 * q;
  A->at[1][1] = 2.0 * y;
  A->at[1][2] = 0.0;
}

VEXA_EXPORT void JaList(int32_t, VexaTD X, VexaTD, double, double, double, double* fk) {
  *fk = X.at[1] * X.at[1] + X.at[2] * X.at[2] - 1.0;
}

VEXA_EXPORT void VYCHVD(int32_t N5, VexaTV Y, VexaTD, double q, VexaTV* Sdop) {
  for (int i = 1; i <= N5; ++i) Sdop->at[i][1] = Y.at[i][1] * Y.at[i][1] + q * q;
}

VEXA_EXPORT void VychBi(int32_t, int32_t ISTEP, VexaTD, double Q, VexaTV Y, VexaTD, VexaTD* BifQ,
                        VexaTD* BifY1, VexaTD* BifY2) {
  BifQ->at[ISTEP + 1] = Q;
  BifY1->at[ISTEP + 1] = Y.at[1][1];
  BifY2->at[ISTEP + 1] = Q;
}

}  // extern "C"
