// Model plug-in of a new task (built as Special.so in the task's folder by
// the CMakeLists.txt beside this file):
//   y1' = y2,  y2' = -lam,  y1(0) = 0,  y1(1) = 0,
// whose solution is y1 = lam x (1 - x) / 2. Replace the formulas by your own
// model; vexa_plugin.h says when each entry point is called and what it may
// read and write. Arrays are used from index 1 (SPar from 0).
#include "vexa_plugin.h"

extern "C" {

VEXA_EXPORT int32_t VexaPluginAbi(void) { return VEXA_PLUGIN_ABI; }

// Called once after the data files are read.
VEXA_EXPORT void Renam(VexaTD) {}

// May set the mesh, the initial approximation and the start continuation
// unknown; the data files' uniform mesh and u = 0 fit lam = 0 already.
VEXA_EXPORT void InpNst(int32_t, int32_t, int32_t*, int32_t*, int32_t*, int32_t*, int32_t*, VexaTD,
                        VexaTD*, VexaTV*) {}

// Boundary rows: columns 1..NDIM the derivatives by y(left), NDIM+1..N2 by
// y(right), N2+1 by lam, N2+2 the values g.
//   g1 = y1(left), g2 = y1(right).
VEXA_EXPORT void Bond(int32_t NDIM, int32_t N2, int32_t N5, VexaTV V, VexaTD, VexaTV* B) {
  for (int r = 1; r <= NDIM; ++r)
    for (int c = 1; c <= N2 + 2; ++c) B->at[r][c] = 0.0;
  B->at[1][1] = 1.0;
  B->at[1][N2 + 2] = V.at[1][1];
  B->at[2][NDIM + 1] = 1.0;
  B->at[2][N2 + 2] = V.at[N5][1];
}

// One boundary condition g_r at X = (y(left), y(right), lam).
VEXA_EXPORT void BoList(int32_t r, VexaTD X, VexaTD, double* g) {
  *g = r == 1 ? X.at[1] : X.at[3];
}

// The right-hand side F, its derivative Fq by lam and its Jacobian A
// (column NDIM+1: the derivative by t).
VEXA_EXPORT void Jacob(int32_t, VexaTD Y, VexaTD, double, double, double, double lam,
                       VexaTD* F, VexaTD* Fq, VexaTV* A) {
  F->at[1] = Y.at[2];
  F->at[2] = -lam;
  Fq->at[1] = 0.0;
  Fq->at[2] = -1.0;
  A->at[1][1] = 0.0;
  A->at[1][2] = 1.0;
  A->at[1][3] = 0.0;
  A->at[2][1] = 0.0;
  A->at[2][2] = 0.0;
  A->at[2][3] = 0.0;
}

// One right-hand side f_k at X = (y, lam).
VEXA_EXPORT void JaList(int32_t k, VexaTD X, VexaTD, double, double, double, double* fk) {
  *fk = k == 1 ? X.at[2] : -X.at[3];
}

// The additional function at the nodes: Sdop[i][1] = u'' = -lam.
VEXA_EXPORT void VYCHVD(int32_t N5, VexaTV, VexaTD, double lam, VexaTV* Sdop) {
  for (int i = 1; i <= N5; ++i) Sdop->at[i][1] = -lam;
}

// The diagram values of the solution ISTEP: BifY1 = u at the node nearest
// x = 1/2, BifY2 = u'(0).
VEXA_EXPORT void VychBi(int32_t Ndel, int32_t ISTEP, VexaTD D, double Q, VexaTV Y, VexaTD,
                        VexaTD* BifQ, VexaTD* BifY1, VexaTD* BifY2) {
  int middle = 1;
  for (int i = 1; i <= Ndel + 1; ++i) {
    const double di = D.at[i] - 0.5, dm = D.at[middle] - 0.5;
    if (di * di < dm * dm) middle = i;
  }
  BifQ->at[ISTEP + 1] = Q;
  BifY1->at[ISTEP + 1] = Y.at[middle][1];
  BifY2->at[ISTEP + 1] = Y.at[1][2];
}

}  // extern "C"
