// Model plug-in of the task ZERNO_P: a non-isothermal catalyst slab with a
// first-order reaction (concentration c, Thiele modulus phi),
//   c'' = phi^2 c E(c),  E(c) = exp(gamma beta (1 - c) / (1 + beta (1 - c))),
//   c'(0) = 0,  c(1) = 1,
// as y1 = c, y2 = c'. SPar[0] = gamma (Arrhenius number), SPar[1] = beta
// (heat of reaction). Analytic derivatives in every entry point.
#include <cmath>

#include "vexa_plugin.h"

namespace {

struct Constants {
  double gamma;
  double beta;
};

Constants Read(VexaTD SPar) { return {SPar.at[0], SPar.at[1]}; }

// E(c) and dE/dc = -E gamma beta / (1 + beta (1 - c))^2.
void Arrhenius(const Constants& k, double c, double& E, double& dE) {
  const double den = 1.0 + k.beta * (1.0 - c);
  E = std::exp(k.gamma * k.beta * (1.0 - c) / den);
  dE = -E * k.gamma * k.beta / (den * den);
}

}  // namespace

extern "C" {

VEXA_EXPORT int32_t VexaPluginAbi(void) { return VEXA_PLUGIN_ABI; }

VEXA_EXPORT void Renam(VexaTD) {}

// The data files' uniform mesh and constant start c = 1, c' = 0 are the
// exact solution at phi = 0 and close to it for small phi: nothing to change.
VEXA_EXPORT void InpNst(int32_t, int32_t, int32_t*, int32_t*, int32_t*, int32_t*, int32_t*, VexaTD,
                        VexaTD*, VexaTV*) {}

// g1 = y2(left) = c'(0), g2 = y1(right) - 1 = c(1) - 1.
VEXA_EXPORT void Bond(int32_t NDIM, int32_t N2, int32_t N5, VexaTV V, VexaTD, VexaTV* B) {
  for (int r = 1; r <= NDIM; ++r)
    for (int c = 1; c <= N2 + 2; ++c) B->at[r][c] = 0.0;
  B->at[1][2] = 1.0;  // dg1/dy2(left)
  B->at[1][N2 + 2] = V.at[1][2];
  B->at[2][NDIM + 1] = 1.0;  // dg2/dy1(right)
  B->at[2][N2 + 2] = V.at[N5][1] - 1.0;
}

// X: y1(left), y2(left), y1(right), y2(right), phi.
VEXA_EXPORT void BoList(int32_t r, VexaTD X, VexaTD, double* g) {
  *g = r == 1 ? X.at[2] : X.at[3] - 1.0;
}

// f1 = y2, f2 = phi^2 y1 E(y1); the problem is autonomous (df/dt = 0).
VEXA_EXPORT void Jacob(int32_t, VexaTD Y, VexaTD SPar, double, double, double, double phi,
                       VexaTD* F, VexaTD* Fq, VexaTV* A) {
  double E = 0.0, dE = 0.0;
  Arrhenius(Read(SPar), Y.at[1], E, dE);
  const double c = Y.at[1];
  F->at[1] = Y.at[2];
  F->at[2] = phi * phi * c * E;
  Fq->at[1] = 0.0;
  Fq->at[2] = 2.0 * phi * c * E;
  A->at[1][1] = 0.0;
  A->at[1][2] = 1.0;
  A->at[1][3] = 0.0;
  A->at[2][1] = phi * phi * (E + c * dE);
  A->at[2][2] = 0.0;
  A->at[2][3] = 0.0;
}

// X: y1, y2, phi.
VEXA_EXPORT void JaList(int32_t k, VexaTD X, VexaTD SPar, double, double, double, double* fk) {
  if (k == 1) {
    *fk = X.at[2];
    return;
  }
  double E = 0.0, dE = 0.0;
  Arrhenius(Read(SPar), X.at[1], E, dE);
  *fk = X.at[3] * X.at[3] * X.at[1] * E;
}

// Sdop[i][1] = c E(c): the local reaction rate relative to the rate at the
// surface conditions (its mean over the slab is the effectiveness factor).
VEXA_EXPORT void VYCHVD(int32_t N5, VexaTV Y, VexaTD SPar, double, VexaTV* Sdop) {
  const Constants k = Read(SPar);
  for (int i = 1; i <= N5; ++i) {
    double E = 0.0, dE = 0.0;
    Arrhenius(k, Y.at[i][1], E, dE);
    Sdop->at[i][1] = Y.at[i][1] * E;
  }
}

// BifY1 = c(0), BifY2 = eta = c'(1) / phi^2. For phi -> 0, eta = 1 - O(phi^2):
// below 1e-6 the quotient of two tiny numbers is replaced by its limit 1.
VEXA_EXPORT void VychBi(int32_t Ndel, int32_t ISTEP, VexaTD, double Q, VexaTV Y, VexaTD,
                        VexaTD* BifQ, VexaTD* BifY1, VexaTD* BifY2) {
  BifQ->at[ISTEP + 1] = Q;
  BifY1->at[ISTEP + 1] = Y.at[1][1];
  BifY2->at[ISTEP + 1] = std::fabs(Q) > 1e-6 ? Y.at[Ndel + 1][2] / (Q * Q) : 1.0;
}

}  // extern "C"
