// Model plug-in of the task VANDERPOL: the limit cycle of the Van der Pol
// oscillator  x' = y, y' = mu (1 - x^2) y - x  as a boundary-value problem on
// [0, 1] with the period T as a third unknown (time scaled by T):
//   y1' = y3 y2,  y2' = y3 (mu (1 - y1^2) y2 - y1),  y3' = 0,
// with y1 = x, y2 = y, y3 = T and the parameter mu, and the conditions
//   g1 = x(0) - x(1) = 0,  g2 = y(0) - y(1) = 0  (periodicity),
//   g3 = y(0) = 0                                (phase: x has its maximum at t = 0).
// No model constants. Analytic derivatives in every entry point.
#include <cmath>

#include "vexa_plugin.h"

namespace {
const double kPi = 3.14159265358979323846;
}

extern "C" {

VEXA_EXPORT int32_t VexaPluginAbi(void) { return VEXA_PLUGIN_ABI; }

VEXA_EXPORT void Renam(VexaTD) {}

// The start approximation is the harmonic cycle of mu = 0 with amplitude 2:
// x = 2 cos(2 pi t), y = -2 sin(2 pi t), T = 2 pi. With IPRD > 0 the mesh is
// made uniform with IPRD intervals (when they fit into the host's arrays);
// otherwise the data files' mesh is kept.
VEXA_EXPORT void InpNst(int32_t IPRD, int32_t NDIM, int32_t* Ndel, int32_t* N5, int32_t* N6,
                        int32_t* I9, int32_t* J9, VexaTD, VexaTD* D, VexaTV* V) {
  // D and V are sized 2 (Nmax + 1) + 1: Nmax = (D.len - 1)/2 - 1 intervals fit.
  const int capacity = (D->len - 1) / 2 - 1;
  if (IPRD > 0 && IPRD <= capacity && IPRD + 2 <= V->rows) {
    *Ndel = IPRD;
    *N5 = *Ndel + 1;
    *N6 = 2 * *N5;
    for (int i = 1; i <= *N5; ++i) D->at[i] = static_cast<double>(i - 1) / *Ndel;
    if (*J9 <= 0) *I9 = *Ndel + 2;
  }
  for (int i = 1; i <= *N5; ++i) {
    const double w = 2.0 * kPi * D->at[i];
    V->at[i][1] = 2.0 * std::cos(w);
    V->at[i][2] = -2.0 * std::sin(w);
    if (NDIM >= 3) V->at[i][3] = 2.0 * kPi;
  }
}

// g1 = y1(0) - y1(1), g2 = y2(0) - y2(1), g3 = y2(0).
VEXA_EXPORT void Bond(int32_t NDIM, int32_t N2, int32_t N5, VexaTV V, VexaTD, VexaTV* B) {
  for (int r = 1; r <= NDIM; ++r)
    for (int c = 1; c <= N2 + 2; ++c) B->at[r][c] = 0.0;
  B->at[1][1] = 1.0;
  B->at[1][NDIM + 1] = -1.0;
  B->at[1][N2 + 2] = V.at[1][1] - V.at[N5][1];
  B->at[2][2] = 1.0;
  B->at[2][NDIM + 2] = -1.0;
  B->at[2][N2 + 2] = V.at[1][2] - V.at[N5][2];
  B->at[3][2] = 1.0;
  B->at[3][N2 + 2] = V.at[1][2];
}

// X[1..3] left-end values, X[4..6] right-end values, X[7] = mu.
VEXA_EXPORT void BoList(int32_t r, VexaTD X, VexaTD, double* g) {
  switch (r) {
    case 1: *g = X.at[1] - X.at[4]; break;
    case 2: *g = X.at[2] - X.at[5]; break;
    default: *g = X.at[2]; break;
  }
}

// The problem is autonomous: df/dt = 0.
VEXA_EXPORT void Jacob(int32_t, VexaTD Y, VexaTD, double, double, double, double mu, VexaTD* F,
                       VexaTD* Fq, VexaTV* A) {
  const double x = Y.at[1], y = Y.at[2], T = Y.at[3];
  const double g = mu * (1.0 - x * x) * y - x;  // y' of the unscaled oscillator
  F->at[1] = T * y;
  F->at[2] = T * g;
  F->at[3] = 0.0;
  Fq->at[1] = 0.0;
  Fq->at[2] = T * (1.0 - x * x) * y;
  Fq->at[3] = 0.0;
  A->at[1][1] = 0.0;
  A->at[1][2] = T;
  A->at[1][3] = y;
  A->at[1][4] = 0.0;
  A->at[2][1] = T * (-2.0 * mu * x * y - 1.0);
  A->at[2][2] = T * mu * (1.0 - x * x);
  A->at[2][3] = g;
  A->at[2][4] = 0.0;
  A->at[3][1] = 0.0;
  A->at[3][2] = 0.0;
  A->at[3][3] = 0.0;
  A->at[3][4] = 0.0;
}

// X[1..3] = x, y, T; X[4] = mu.
VEXA_EXPORT void JaList(int32_t k, VexaTD X, VexaTD, double, double, double, double* fk) {
  const double x = X.at[1], y = X.at[2], T = X.at[3], mu = X.at[4];
  switch (k) {
    case 1: *fk = T * y; break;
    case 2: *fk = T * (mu * (1.0 - x * x) * y - x); break;
    default: *fk = 0.0; break;
  }
}

// Sdop[i][1] = mu (1 - x^2): the damping coefficient along the cycle
// (positive: energy is fed in, negative: it is dissipated).
VEXA_EXPORT void VYCHVD(int32_t N5, VexaTV Y, VexaTD, double mu, VexaTV* Sdop) {
  for (int i = 1; i <= N5; ++i) Sdop->at[i][1] = mu * (1.0 - Y.at[i][1] * Y.at[i][1]);
}

// BifY1 = T, the period; BifY2 = max x over the nodes (by the phase
// condition the maximum sits at t = 0 and t = 1).
VEXA_EXPORT void VychBi(int32_t Ndel, int32_t ISTEP, VexaTD, double Q, VexaTV Y, VexaTD,
                        VexaTD* BifQ, VexaTD* BifY1, VexaTD* BifY2) {
  double xmax = Y.at[1][1];
  for (int i = 2; i <= Ndel + 1; ++i) xmax = std::fmax(xmax, Y.at[i][1]);
  BifQ->at[ISTEP + 1] = Q;
  BifY1->at[ISTEP + 1] = Y.at[1][3];
  BifY2->at[ISTEP + 1] = xmax;
}

}  // extern "C"
