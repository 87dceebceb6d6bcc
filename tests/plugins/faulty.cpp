// The LUSS model with a fault chosen by SPar[0]: a non-finite value from one
// entry point (always, or for Jacob only beyond lam = 2), an InpNst that
// leaves an unusable mesh or start unknown, or a C++ exception escaping an
// entry point (30..32). With 25 InpNst chooses the parameter as the
// continuation unknown, whatever Methd.dat said.
#include <cmath>
#include <limits>
#include <stdexcept>

#include "vexa_plugin.h"

namespace {
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();
int Fault(VexaTD SPar) { return SPar.len > 0 ? static_cast<int>(SPar.at[0]) : 0; }
}  // namespace

extern "C" {

VEXA_EXPORT void Renam(VexaTD) {}

VEXA_EXPORT void InpNst(int32_t, int32_t NDIM, int32_t* Ndel, int32_t* N5, int32_t* N6, int32_t* I9,
                        int32_t* J9, VexaTD SPar, VexaTD* D, VexaTV* V) {
  switch (Fault(SPar)) {
    case 20:  // more intervals than the arrays hold (the mesh itself is not touched)
      *Ndel = 100000;
      *N5 = *Ndel + 1;
      *N6 = 2 * *N5;
      break;
    case 21:  // an unsorted mesh
      D->at[3] = D->at[2];
      break;
    case 22:  // a component outside 1..NDIM
      *I9 = 1;
      *J9 = NDIM + 1;
      break;
    case 23:  // a non-finite start value
      V->at[2][1] = kNaN;
      break;
    case 24:  // N5 that does not match Ndel
      *N5 = *Ndel;
      break;
    case 25:
      *I9 = *Ndel + 2;
      *J9 = 0;
      break;
    case 31:
      throw 31;  // not even a std::exception
  }
}

VEXA_EXPORT void Bond(int32_t NDIM, int32_t N2, int32_t N5, VexaTV V, VexaTD SPar, VexaTV* B) {
  for (int r = 1; r <= NDIM; ++r)
    for (int c = 1; c <= N2 + 2; ++c) B->at[r][c] = 0.0;
  B->at[1][1] = 1.0;
  B->at[1][N2 + 2] = V.at[1][1];
  B->at[2][NDIM + 1] = 1.0;
  B->at[2][N2 + 2] = V.at[N5][1];
  if (Fault(SPar) == 1) B->at[2][N2 + 2] = kNaN;
  if (Fault(SPar) == 30) throw std::runtime_error("no boundary rows today");
}

VEXA_EXPORT void BoList(int32_t r, VexaTD X, VexaTD SPar, double* g) {
  *g = r == 1 ? X.at[1] : X.at[3];
  if (Fault(SPar) == 2) *g = kInf;
}

VEXA_EXPORT void Jacob(int32_t, VexaTD Y, VexaTD SPar, double, double, double, double lam,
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
  if (Fault(SPar) == 3) F->at[2] = kNaN;
  if (Fault(SPar) == 4) A->at[2][1] = -kInf;
  if (Fault(SPar) == 5) Fq->at[1] = kNaN;
  if (Fault(SPar) == 9 && lam > 2) F->at[2] = kNaN;  // only beyond lam = 2: on a step
}

VEXA_EXPORT void JaList(int32_t k, VexaTD X, VexaTD SPar, double, double, double, double* fk) {
  *fk = k == 1 ? X.at[2] : -X.at[3] * std::exp(X.at[1]);
  if (Fault(SPar) == 6) *fk = kNaN;
}

VEXA_EXPORT void VYCHVD(int32_t N5, VexaTV Y, VexaTD SPar, double lam, VexaTV* Sdop) {
  for (int i = 1; i <= N5; ++i) Sdop->at[i][1] = lam * std::exp(Y.at[i][1]);
  if (Fault(SPar) == 7) Sdop->at[N5][1] = kNaN;
}

VEXA_EXPORT void VychBi(int32_t Ndel, int32_t ISTEP, VexaTD, double Q, VexaTV Y, VexaTD SPar,
                        VexaTD* BifQ, VexaTD* BifY1, VexaTD* BifY2) {
  if (Fault(SPar) == 32 && ISTEP == 3) throw std::out_of_range("diagram step 3");
  BifQ->at[ISTEP + 1] = Q;
  BifY1->at[ISTEP + 1] = Y.at[Ndel / 2 + 1][1];
  BifY2->at[ISTEP + 1] = Fault(SPar) == 8 ? kInf : Y.at[1][2];
}

}  // extern "C"
