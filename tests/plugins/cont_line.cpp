// Test plug-in cont_line: a branch that is a straight line in the parameter.
//   y' = q on [0, 1],  y(0) = 0   =>   y(t) = q t,
// which the collocation reproduces exactly at every node: V[i][1] = q D[i].
// Diagram function 1 is y(1) = q, function 2 is y'(0) = q.
#include "vexa_plugin.h"

extern "C" {

VEXA_EXPORT int32_t VexaPluginAbi(void) { return VEXA_PLUGIN_ABI; }

VEXA_EXPORT void Renam(VexaTD) {}

VEXA_EXPORT void InpNst(int32_t, int32_t, int32_t*, int32_t*, int32_t*, int32_t*, int32_t*, VexaTD,
                        VexaTD*, VexaTV*) {}

// g = y(left): dg/dy(left) = 1, nothing else.
VEXA_EXPORT void Bond(int32_t NDIM, int32_t N2, int32_t, VexaTV V, VexaTD, VexaTV* B) {
  for (int r = 1; r <= NDIM; ++r)
    for (int c = 1; c <= N2 + 2; ++c) B->at[r][c] = 0.0;
  B->at[1][1] = 1.0;
  B->at[1][N2 + 2] = V.at[1][1];
}

VEXA_EXPORT void BoList(int32_t, VexaTD X, VexaTD, double* g) { *g = X.at[1]; }

VEXA_EXPORT void Jacob(int32_t, VexaTD, VexaTD, double, double, double, double q, VexaTD* F,
                       VexaTD* Fq, VexaTV* A) {
  F->at[1] = q;
  Fq->at[1] = 1.0;
  A->at[1][1] = 0.0;
  A->at[1][2] = 0.0;
}

VEXA_EXPORT void JaList(int32_t, VexaTD X, VexaTD, double, double, double, double* fk) {
  *fk = X.at[2];  // X: y, q
}

// Sdop[i][1] = y + q.
VEXA_EXPORT void VYCHVD(int32_t N5, VexaTV Y, VexaTD, double q, VexaTV* Sdop) {
  for (int i = 1; i <= N5; ++i) Sdop->at[i][1] = Y.at[i][1] + q;
}

VEXA_EXPORT void VychBi(int32_t Ndel, int32_t ISTEP, VexaTD D, double Q, VexaTV Y, VexaTD,
                        VexaTD* BifQ, VexaTD* BifY1, VexaTD* BifY2) {
  BifQ->at[ISTEP + 1] = Q;
  BifY1->at[ISTEP + 1] = Y.at[Ndel + 1][1];
  BifY2->at[ISTEP + 1] = (Y.at[2][1] - Y.at[1][1]) / (D.at[2] - D.at[1]);
}

}  // extern "C"
