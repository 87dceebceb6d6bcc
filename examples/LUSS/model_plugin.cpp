// Model plug-in of the task LUSS: thermal ignition in a slab (Bratu-Gelfand),
//   y1' = y2,  y2' = -lam exp(y1),  y1(0) = 0,  y1(1) = 0,
// with analytic derivatives in every entry point.
#include <cmath>

#include "vexa_plugin.h"

extern "C" {

VEXA_EXPORT int32_t VexaPluginAbi(void) { return VEXA_PLUGIN_ABI; }

VEXA_EXPORT void Renam(VexaTD) {}

// The data files' uniform mesh and constant start approximation u = 0 are
// the exact solution at lam = 0: nothing to change.
VEXA_EXPORT void InpNst(int32_t, int32_t, int32_t*, int32_t*, int32_t*, int32_t*, int32_t*, VexaTD,
                        VexaTD*, VexaTV*) {}

// g1 = y1(left), g2 = y1(right).
VEXA_EXPORT void Bond(int32_t NDIM, int32_t N2, int32_t N5, VexaTV V, VexaTD, VexaTV* B) {
  for (int r = 1; r <= NDIM; ++r)
    for (int c = 1; c <= N2 + 2; ++c) B->at[r][c] = 0.0;
  B->at[1][1] = 1.0;             // dg1/dy1(left)
  B->at[1][N2 + 2] = V.at[1][1];
  B->at[2][NDIM + 1] = 1.0;      // dg2/dy1(right)
  B->at[2][N2 + 2] = V.at[N5][1];
}

VEXA_EXPORT void BoList(int32_t r, VexaTD X, VexaTD, double* g) {
  *g = r == 1 ? X.at[1] : X.at[3];  // X: y1(left), y2(left), y1(right), y2(right), lam
}

VEXA_EXPORT void Jacob(int32_t, VexaTD Y, VexaTD, double, double, double, double lam,
                       VexaTD* F, VexaTD* Fq, VexaTV* A) {
  const double e = std::exp(Y.at[1]);
  F->at[1] = Y.at[2];
  F->at[2] = -lam * e;
  Fq->at[1] = 0.0;
  Fq->at[2] = -e;
  A->at[1][1] = 0.0;
  A->at[1][2] = 1.0;
  A->at[1][3] = 0.0;
  A->at[2][1] = -lam * e;
  A->at[2][2] = 0.0;
  A->at[2][3] = 0.0;
}

VEXA_EXPORT void JaList(int32_t k, VexaTD X, VexaTD, double, double, double, double* fk) {
  *fk = k == 1 ? X.at[2] : -X.at[3] * std::exp(X.at[1]);  // X: y1, y2, lam
}

// Sdop[i][1] = lam exp(u): the local reaction rate.
VEXA_EXPORT void VYCHVD(int32_t N5, VexaTV Y, VexaTD, double lam, VexaTV* Sdop) {
  for (int i = 1; i <= N5; ++i) Sdop->at[i][1] = lam * std::exp(Y.at[i][1]);
}

// BifY1 = u at the node nearest x = 1/2, BifY2 = u'(0).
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
