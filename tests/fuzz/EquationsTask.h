// What the fuzz targets of the equations share: the task of an input's first
// three bytes (NDIM = 1 + b0 % 4, NDop = b1 % 3, NPAR = b2 % 5; the unknowns
// u, du, v, dv, the additional functions aux1, aux2, the parameter lam) and
// one call of every entry point of a prepared model on a mesh of five nodes.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>

#include "model/equations/EquationsModel.h"

inline ModelTask FuzzedTask(const uint8_t* data) {
  ModelTask task;
  task.NDIM = 1 + data[0] % 4;
  task.NDop = data[1] % 3;
  task.NPAR = data[2] % 5;
  const char* names[] = {"u", "du", "v", "dv"};
  for (int j = 0; j < task.NDIM; ++j) task.oboz.push_back(names[j]);
  for (int k = 0; k < task.NDop; ++k) task.obozd.push_back("aux" + std::to_string(k + 1));
  task.ImyaQ = "lam";
  return task;
}

// One call of every entry point of a prepared model.
inline void EvaluateEveryEntry(EquationsModel& model, const ModelTask& task) {
  const int n = task.NDIM, N5 = 5, N2 = 2 * n;
  int32_t Ndel = N5 - 1, n5 = N5, N6 = 2 * N5, I9 = 1, J9 = 1;
  TD SPar(static_cast<std::size_t>(task.NPAR) + 1, 0.5), D(N5 + 1);
  TV V, Sdop, rows, jacobian;
  V.Resize(N5 + 1, n + 1);
  Sdop.Resize(N5 + 1, task.NDop + 1);
  rows.Resize(n + 1, N2 + 3);
  jacobian.Resize(n + 1, n + 2);
  for (int i = 1; i <= N5; ++i) {
    D[i] = (i - 1) / 4.0;
    for (int j = 1; j <= n; ++j) V[i][j] = 0.1 * i - 0.3 * j;
  }
  model.InpNst(0, n, Ndel, n5, N6, I9, J9, SPar, D, V);
  for (int i = 1; i <= N5; ++i)
    if (!(std::isfinite(D[i]) && (i == 1 || D[i] > D[i - 1]))) D[i] = (i - 1) / 4.0;
  const double Q = 0.7;
  model.Bond(n, N2, N5, V, Q, SPar, rows);
  TD X(N2 + 2, 0.25), a(N2 + 2, 0.5), b(N2 + 2, -0.75), second(n + 1);
  for (int r = 1; r <= n; ++r) model.BoList(r, X, SPar);
  model.BondSecondDerivative(n, X, SPar, a, b, second);
  TD Y(n + 2, 0.3), values(n + 1), parDerivs(n + 1);
  model.Jacob(n, Y, SPar, 0.5, 0.25, 0.75, Q, values, parDerivs, jacobian);
  for (int k = 1; k <= n; ++k) model.JaList(k, Y, SPar, 0.5, 0.25, 0.75);
  model.RhsSecondDerivative(n, Y, SPar, 0.5, Q, a, b, second);
  model.VYCHVD(N5, V, SPar, Q, Sdop);
  TD BifQ(3), BifY1(3), BifY2(3);
  model.VychBi(Ndel, 1, D, Q, V, SPar, BifQ, BifY1, BifY2);
}

