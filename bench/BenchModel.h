// The model of the core benchmarks, linked in as static entry points:
//   f_k = y_(k mod N + 1) - 0.1 QMOD sin(y_k) + 0.01 (y_1 + ... + y_N)
//   g_r = y_r(0) - 0.5 y_r(1)
// and a state sized for it on a uniform mesh.
#pragma once

#include <cmath>

#include "model/PluginModel.h"
#include "run/RunDriver.h"
#include "state/ProblemState.h"
#include "state/RunContext.h"

namespace bench {

inline void ChainJacob(int32_t N, VexaTD Y, VexaTD, double, double, double, double lam, VexaTD* F,
                VexaTD* Fq, VexaTV* A) {
  double sum = 0;
  for (int j = 1; j <= N; ++j) sum += Y.at[j];
  for (int k = 1; k <= N; ++k) {
    const int next = k % N + 1;
    F->at[k] = Y.at[next] - 0.1 * lam * std::sin(Y.at[k]) + 0.01 * sum;
    Fq->at[k] = -0.1 * std::sin(Y.at[k]);
    for (int j = 1; j <= N; ++j) A->at[k][j] = 0.01;
    A->at[k][next] += 1;
    A->at[k][k] -= 0.1 * lam * std::cos(Y.at[k]);
    A->at[k][N + 1] = 0;
  }
}

inline void ChainBond(int32_t N, int32_t N2, int32_t N5, VexaTV V, VexaTD, VexaTV* B) {
  for (int r = 1; r <= N; ++r) {
    for (int c = 1; c <= N2 + 2; ++c) B->at[r][c] = 0;
    B->at[r][r] = 1;
    B->at[r][N + r] = -0.5;
    B->at[r][N2 + 2] = V.at[1][r] - 0.5 * V.at[N5][r];
  }
}

// The chain model's entry points (the assembly's Jacob and Bond, JN = 0).
inline PluginEntries ChainEntries() { return {.Bond = ChainBond, .Jacob = ChainJacob}; }

// NDIM = n, Ndel = ndel, Nmax = nmax (ndel when 0), the mesh uniform, V a
// smooth profile, the chain model loaded.
inline void SetUp(ProblemState& s, RunContext& rc, int n, int ndel, int nmax = 0) {
  SetDimensions(s, n, nmax > 0 ? nmax : ndel, ndel);
  s.NPAR = 1;
  Resize(s.SPar, 1);
  Resize(s.D, s.NM6 + 1);
  s.V.Resize(s.NM6 + 1, n + 1);
  for (int j = 1; j <= s.N5; ++j) {
    s.D[j] = static_cast<double>(j - 1) / ndel;
    for (int k = 1; k <= n; ++k) s.V[j][k] = 0.1 * std::sin(k * s.D[j]);
  }
  s.I9 = ndel + 2;
  s.J9 = 0;
  s.JN = 0;
  s.N7 = 5;
  s.QMOD = 1;
  s.LoadedModel = MakeEntryPointModel(ChainEntries());
  SizeRunArrays(s, rc);
  SetStartValues(s);
}

}  // namespace bench
