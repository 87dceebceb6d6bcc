// Test plug-in cont_stops: scalar problems on [0, 1] that end a continuation
// run in a known way. SPar[0] selects the problem:
//   0  no solution:  y' = 0,          g = y(0)^2 + 1           (Newton never converges)
//   1  fold:         y' = y^2 - q,    g = y(1) - y(0)          (constants u = sqrt(q); none for q < 0)
//   2  cusp:         y' = 0,          g = cbrt(y(0) - 1)       (infinite slope at the start u = 1)
//   3  vertical:     y' = 0,          g = y(0) - 1             (u = 1 for every q: du/dq = 0)
#include <cmath>

#include "vexa_plugin.h"

namespace {

int Problem(VexaTD SPar) { return SPar.len > 0 ? static_cast<int>(SPar.at[0]) : 0; }

double Boundary(int problem, double left, double right) {
  switch (problem) {
    case 0: return left * left + 1.0;
    case 1: return right - left;
    case 2: return std::cbrt(left - 1.0);
    default: return left - 1.0;
  }
}

}  // namespace

extern "C" {

VEXA_EXPORT int32_t VexaPluginAbi(void) { return VEXA_PLUGIN_ABI; }

VEXA_EXPORT void Renam(VexaTD) {}

VEXA_EXPORT void InpNst(int32_t, int32_t, int32_t*, int32_t*, int32_t*, int32_t*, int32_t*, VexaTD,
                        VexaTD*, VexaTV*) {}

VEXA_EXPORT void Bond(int32_t NDIM, int32_t N2, int32_t N5, VexaTV V, VexaTD SPar, VexaTV* B) {
  const int problem = Problem(SPar);
  const double left = V.at[1][1], right = V.at[N5][1];
  for (int r = 1; r <= NDIM; ++r)
    for (int c = 1; c <= N2 + 2; ++c) B->at[r][c] = 0.0;
  switch (problem) {
    case 0: B->at[1][1] = 2.0 * left; break;
    case 1: B->at[1][1] = -1.0, B->at[1][NDIM + 1] = 1.0; break;
    case 2: B->at[1][1] = 1.0; break;  // not used: the task takes it numerically
    default: B->at[1][1] = 1.0; break;
  }
  B->at[1][N2 + 2] = Boundary(problem, left, right);
}

VEXA_EXPORT void BoList(int32_t, VexaTD X, VexaTD SPar, double* g) {
  *g = Boundary(Problem(SPar), X.at[1], X.at[2]);
}

VEXA_EXPORT void Jacob(int32_t, VexaTD Y, VexaTD SPar, double, double, double, double q,
                       VexaTD* F, VexaTD* Fq, VexaTV* A) {
  const bool fold = Problem(SPar) == 1;
  const double y = Y.at[1];
  F->at[1] = fold ? y * y - q : 0.0;
  Fq->at[1] = fold ? -1.0 : 0.0;
  A->at[1][1] = fold ? 2.0 * y : 0.0;
  A->at[1][2] = 0.0;
}

VEXA_EXPORT void JaList(int32_t, VexaTD X, VexaTD SPar, double, double, double, double* fk) {
  *fk = Problem(SPar) == 1 ? X.at[1] * X.at[1] - X.at[2] : 0.0;
}

VEXA_EXPORT void VYCHVD(int32_t N5, VexaTV Y, VexaTD, double, VexaTV* Sdop) {
  for (int i = 1; i <= N5; ++i) Sdop->at[i][1] = Y.at[i][1];
}

VEXA_EXPORT void VychBi(int32_t, int32_t ISTEP, VexaTD, double Q, VexaTV Y, VexaTD, VexaTD* BifQ,
                        VexaTD* BifY1, VexaTD* BifY2) {
  BifQ->at[ISTEP + 1] = Q;
  BifY1->at[ISTEP + 1] = Y.at[1][1];
  BifY2->at[ISTEP + 1] = Q;
}

}  // extern "C"
