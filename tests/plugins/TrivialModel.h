// A complete, trivial model for the loader tests: y' = 0 with y(left) = 0.
// A test plug-in includes it after defining which entry points to leave out.
#include "vexa_plugin.h"

extern "C" {
#ifndef OMIT_RENAM
// Defines the plug-in's entry points with C linkage, so that they can be found by name. Three of
// them drop out when their OMIT macro is defined, and VexaPluginAbi exists only if ABI_VERSION is.
VEXA_EXPORT void Renam(VexaTD) {}
#endif
#ifndef OMIT_INPNST
VEXA_EXPORT void InpNst(int32_t, int32_t, int32_t*, int32_t*, int32_t*, int32_t*, int32_t*, VexaTD,
                        VexaTD*, VexaTV*) {}
#endif
// Row r holds the derivatives of condition r, with its residual y_r(left) in column N2 + 2. For
// NDIM = 2 and N2 = 4, row 2 has 1 in column 2 and V[1][2] in column 6.
VEXA_EXPORT void Bond(int32_t NDIM, int32_t N2, int32_t, VexaTV V, VexaTD, VexaTV* B) {
  for (int r = 1; r <= NDIM; ++r) {
    for (int c = 1; c <= N2 + 2; ++c) B->at[r][c] = 0.0;
    B->at[r][r] = 1.0;
    B->at[r][N2 + 2] = V.at[1][r];
  }
}
#ifndef OMIT_BOLIST
VEXA_EXPORT void BoList(int32_t r, VexaTD X, VexaTD, double* g) { *g = X.at[r]; }
#endif
VEXA_EXPORT void Jacob(int32_t NDIM, VexaTD, VexaTD, double, double, double, double, VexaTD* F,
                       VexaTD* Fq, VexaTV* A) {
  for (int k = 1; k <= NDIM; ++k) {
    F->at[k] = 0.0;
    Fq->at[k] = 0.0;
    for (int j = 1; j <= NDIM + 1; ++j) A->at[k][j] = 0.0;
  }
}
VEXA_EXPORT void JaList(int32_t, VexaTD, VexaTD, double, double, double, double* fk) { *fk = 0.0; }
VEXA_EXPORT void VYCHVD(int32_t, VexaTV, VexaTD, double, VexaTV*) {}
VEXA_EXPORT void VychBi(int32_t, int32_t ISTEP, VexaTD, double Q, VexaTV, VexaTD, VexaTD* BifQ,
                        VexaTD* BifY1, VexaTD* BifY2) {
  // Results go one place past the step number, so step 0 fills entry 1.
  BifQ->at[ISTEP + 1] = Q;
  BifY1->at[ISTEP + 1] = 0.0;
  BifY2->at[ISTEP + 1] = 0.0;
}
#ifdef ABI_VERSION
VEXA_EXPORT int32_t VexaPluginAbi(void) { return ABI_VERSION; }
#endif
}
