// ZERNO_P's plug-in with the optional entry point VexaSecondDerivatives: the
// example's eight entry points as they are, plus the exact second derivatives
// (for the fold-curve tests; the example itself leaves them to differences).
#include "../../examples/ZERNO_P/model_plugin.cpp"

extern "C" {

// f1 = y2 and the boundary conditions are linear: only f2 = phi^2 r(c),
// r = c E(c), has second derivatives, in z = (c, c', phi):
//   d2f2/dc2 = phi^2 r'', d2f2/dc dphi = 2 phi r', d2f2/dphi2 = 2 r,
// with E' = E u', E'' = E (u'^2 + u''), u' = -gamma beta / den^2,
// u'' = -2 gamma beta^2 / den^3, den = 1 + beta (1 - c), r' = E + c E',
// r'' = 2 E' + c E''.
VEXA_EXPORT void VexaSecondDerivatives(int32_t which, int32_t NDIM, VexaTD X, VexaTD SPar,
                                       double, VexaTD A, VexaTD B, VexaTD* out) {
  for (int i = 1; i <= NDIM; ++i) out->at[i] = 0.0;
  if (which != 1) return;
  const Constants k = Read(SPar);
  const double c = X.at[1], phi = X.at[3];
  const double den = 1.0 + k.beta * (1.0 - c);
  const double E = std::exp(k.gamma * k.beta * (1.0 - c) / den);
  const double u1 = -k.gamma * k.beta / (den * den);
  const double u2 = -2.0 * k.gamma * k.beta * k.beta / (den * den * den);
  const double E1 = E * u1, E2 = E * (u1 * u1 + u2);
  const double r = c * E, r1 = E + c * E1, r2 = 2.0 * E1 + c * E2;
  out->at[2] = phi * phi * r2 * A.at[1] * B.at[1] +
               2.0 * phi * r1 * (A.at[1] * B.at[3] + A.at[3] * B.at[1]) +
               2.0 * r * A.at[3] * B.at[3];
}

}  // extern "C"
