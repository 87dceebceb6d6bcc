// The LUSS model (u'' = -lam e^u, u(0) = u(1) = 0) with a fault of the kind
// a plug-in under development has, chosen by SPar[0] and struck in Jacob
// once the accepted point of step 3 has been reported (VychBi), or, for the
// slow ones, a delay at every accepted point:
//   1 segmentation fault   2 exit(0)   3 an exception that escapes
//   4 an endless loop      5 abort()   6 20 ms per accepted point
//   7 an endless loop in VychBi from step 3 on, after 20 ms per point
//   8 SIGKILL (as kill -9 of the worker) in VychBi at step 3, after the
//     point's Step_.rsl record and before its progress
//   9 an exception escaping VychBi at step 3 (the report 8 should leave)
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include "vexa_plugin.h"

namespace {
int gStep = -1;  // ISTEP of the last accepted point reported
int Fault(VexaTD SPar) { return SPar.len > 0 ? static_cast<int>(SPar.at[0]) : 0; }

void Strike(int fault) {
  volatile bool forever = true;
  switch (fault) {
    case 1:
#if defined(__SANITIZE_ADDRESS__)
      std::raise(SIGSEGV);  // the sanitizers would take a real one for their own report
#else
      *static_cast<volatile int*>(nullptr) = 1;
#endif
      break;
    case 2: std::exit(0);
    case 3: throw std::runtime_error("the model's table is empty");
    case 4: while (forever) {} break;
    case 5: std::abort();
#if defined(SIGKILL)
    case 8: std::raise(SIGKILL); break;
#endif
  }
}
}  // namespace

extern "C" {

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

VEXA_EXPORT void BoList(int32_t r, VexaTD X, VexaTD, double* g) { *g = r == 1 ? X.at[1] : X.at[3]; }

VEXA_EXPORT void Jacob(int32_t, VexaTD Y, VexaTD SPar, double, double, double, double lam,
                       VexaTD* F, VexaTD* Fq, VexaTV* A) {
  if (gStep >= 3) Strike(Fault(SPar));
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
  *fk = k == 1 ? X.at[2] : -X.at[3] * std::exp(X.at[1]);
}

VEXA_EXPORT void VYCHVD(int32_t N5, VexaTV Y, VexaTD, double lam, VexaTV* Sdop) {
  for (int i = 1; i <= N5; ++i) Sdop->at[i][1] = lam * std::exp(Y.at[i][1]);
}

VEXA_EXPORT void VychBi(int32_t Ndel, int32_t ISTEP, VexaTD, double Q, VexaTV Y, VexaTD SPar,
                        VexaTD* BifQ, VexaTD* BifY1, VexaTD* BifY2) {
  const int fault = Fault(SPar);
  if (fault == 6 || fault == 7) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  if (fault == 7 && ISTEP >= 3) Strike(4);
  if (fault == 8 && ISTEP == 3) Strike(8);
  if (fault == 9 && ISTEP == 3) Strike(3);
  BifQ->at[ISTEP + 1] = Q;
  BifY1->at[ISTEP + 1] = Y.at[Ndel / 2 + 1][1];
  BifY2->at[ISTEP + 1] = Y.at[1][2];
  if (fault < 6) gStep = ISTEP;
}

}  // extern "C"
