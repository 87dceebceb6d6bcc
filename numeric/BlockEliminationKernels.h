// The block elimination's kernels, written once over the node size N = NDIM
// as a constant of the code (state/Dimension.h) and compiled for each N in
// the translation units BlockEliminationDimensions*.cpp, a range of N each,
// so that no one unit unrolls all of them. Only BlockElimination*.cpp
// include this file.
//
//   SolveBlockSystem
//     LoadBoundaryRows            boundary rows into the dense matrix
//     RemoveContinuationColumn    u's column out of its blocks, into set 3
//     ForwardSweep                condense nodes 1..Ndel-1, keep the pivot rows
//       EliminateColumns
//     FinalBlock                  nodes Ndel and N5, every row eliminated
//       EliminateColumns
//     BackSubstitute              per solution: final block, then right to left
//
// The bordered block system (N = NDIM; G1, GN5, gQ the boundary rows'
// derivatives by y_1, y_N5 and QMOD; A_i, B_i interval i's blocks of its two
// nodes; s1_i its column dPhi_i/dQMOD):
//
//              y_1   y_2   y_3  ...  y_Ndel  y_N5 | QMOD  | set 2      set 3
//            +-----------------------------------+-------+----------------------
//   g        |  G1                          GN5  |  gQ   |  g         u's column:
//   Phi_1    |  A1    B1                         | s1_1  |  Phi_1     its entries
//   Phi_2    |        A2    B2                   | s1_2  |  Phi_2     in the rows
//    ...     |              ...   ...            |  ...  |  ...       of g, Phi_I9-1
//   Phi_Ndel |                   A_Ndel  B_Ndel  | s1_Nd |  Phi_Ndel  and Phi_I9
//
// With u = y_I9[J9] as the continuation unknown, u's column leaves its two
// blocks (and G1 or GN5 when I9 = 1 or N5) for set 3, and QMOD's column
// becomes a column of unknowns; with QMOD as the continuation unknown the
// QMOD column is itself the tangent's right-hand side.
//
// The dense matrix A while interval i is condensed, by column groups:
//
//              1..N      N+1..2N    2N+1..3N  | 3N+1    3N+2    3N+3
//              node i    node i+1   node N5   | set 1   set 2   set 3
//   carried  [  C_i        0         C_N5     | c_Q     c_R     c_u  ]  c rows: N, N+1 when i > I9
//   interval [  A_i       B_i         0       | s1_i    Phi_i   u_i  ]  N rows
//
// The sweep, interval by interval from the left:
//   1. load interval i's rows below the carried rows (what is left of g and
//      of the intervals before i, now coupling node i, node N5 and QMOD);
//   2. eliminate node i's columns and keep its pivot rows in IntervalBlocks[i]
//      and in row i of each right-hand-side set;
//   3. carry the other rows on, node i+1 moving into columns 1..N.
// The final block solves nodes Ndel and N5 (and QMOD) at once; the back
// substitution then goes right to left through the kept pivot rows.
//
// The three right-hand-side sets of RhsSets, N5 rows each (row i: interval
// or node i, entries 1..N), see SetRow:
//   set 1  rows 1..Ndel        dPhi_i/dQMOD; afterwards the pivot rows' QMOD column
//   set 2  rows N5+1..N5+N5    the residual Phi_i in; solution 1 (the Newton
//                              correction) of node j out
//   set 3  rows N6+1..N6+N5    u's column (or a copy of set 1 when QMOD is
//                              the continuation unknown) in; solution 2 (the
//                              tangent) of node j out
// The order of every loop below decides the pivoting and the rounding.
#pragma once

#include <algorithm>
#include <cmath>

#include "numeric/BlockElimination.h"
#include "state/ScratchSlots.h"

namespace block_elimination {
// The steps have internal linkage, as in one unit of their own, so that the
// compiler inlines those called once into SolveWithDimension.
namespace {

// True when w[from..to] are all finite: sum_j 0 * w[j] is 0 then and NaN
// otherwise (0 * inf is NaN), in one loop without branches.
inline bool Finite(const double* w, int from, int to) {
  double zero = 0;
  for (int j = from; j <= to; ++j) zero += 0.0 * w[j];
  return zero == 0;
}

// The row updates below pivot c of a condensed interval, A[r][j] -= m_r w[j]
// for r = c+1..M, m_r = A[r][c]/pivot, over columns c+1..C, C = Columns,
// when the pivot row's node N5 segment w[2P+1..3P] (P = Pivots = NDIM) is
// all zeros, as in every pivot row of an extended problem's interval (the
// interval's own rows, which do not reach node N5): that segment is left
// out, and so is a row whose m_r is 0 (w finite: these updates would change
// no value). Returns the rows left alone.
template <int P, int C, class Matrix>
long UpdateBesideNodeN5(Matrix& A, const double* __restrict w, double pivot, int c, int M) {
  long skipped = 0;
  for (int r = c + 1; r <= M; ++r) {
    double* __restrict const Ar = A[r].data();
    const double m = Ar[c] / pivot;
    if (m == 0) {
      ++skipped;
      continue;
    }
    for (int j = c + 1; j <= 2 * P; ++j) Ar[j] = Ar[j] - m * w[j];
    for (int j = 3 * P + 1; j <= C; ++j) Ar[j] = Ar[j] - m * w[j];
  }
  return skipped;
}

// True when w[from..to] are all 0.
inline bool AllZero(const double* w, int from, int to) {
  bool zero = true;
  for (int j = from; j <= to; ++j) zero = zero && w[j] == 0;
  return zero;
}

// EliminateColumns (BlockElimination.h), with RowCount, ColumnCount and
// PivotCount the constants Rows, Columns, Pivots where these are not 0: the
// shapes of the condensed intervals (EliminateInterval), whose loops then
// unroll. The operations and their order are the same for every shape.
//
// With Sparse (the state's SparseBlocks) a row whose multiplier m = A[r][c]/b' is 0 is left as it
// is: its update A[r][j] - 0 * w[j] would give the same values when the pivot
// row w is finite (which is checked once per pivot; equal values, though a
// -0 entry may stay -0 where the update would make it +0). A
// fold curve's extended problem, whose blocks are about half zeros, so saves
// about half its row updates; the skipped updates add to SkippedRows.
// A pivot found in its own row (p = c) needs no exchange: W takes row c.
template <int Rows = 0, int Columns = 0, int Pivots = 0, bool Sparse = false>
void Eliminate(ProblemState& s) {
  long skipped = 0;
  auto& A = s.EliminationMatrix;
  auto& W = s.WorkVector;
  const int M = Rows ? Rows : s.RowCount;
  const int C = Columns ? Columns : s.ColumnCount;
  const int K = Pivots ? Pivots : s.PivotCount;
  int sign = 1;  // of the determinant: a minus per row exchange and per negative pivot
  for (int c = 1; c <= K; ++c) {
    double b = 0;
    int p = c;
    for (int r = c; r <= M; ++r) {
      if (std::fabs(A[r][c]) >= std::fabs(b)) {
        b = A[r][c];
        p = r;
      }
    }
    // Only a pivot too small to divide by is raised to 1e-14 with its sign.
    const double pivot = std::fabs(b) >= 1e-14 ? b : (b >= 0 ? 1e-14 : -1e-14);
    A[p][c] = pivot;
    if ((p != c) != (pivot < 0)) sign = -sign;
    TD& Ap = A[p];
    TD& Ac = A[c];
    if (p == c) {
      for (int j = c; j <= C; ++j) W[j] = Ac[j];
    } else {
      for (int j = c; j <= C; ++j) {
        W[j] = Ap[j];
        Ap[j] = Ac[j];
        Ac[j] = W[j];
      }
    }
    const double* __restrict const w = W.data();
    const bool skipZeros = Sparse && Finite(w, c + 1, C);
    if constexpr (Sparse && Pivots > 0 && Columns > 3 * Pivots) {
      if (skipZeros && AllZero(w, 2 * Pivots + 1, 3 * Pivots)) {
        skipped += UpdateBesideNodeN5<Pivots, Columns>(A, w, pivot, c, M);
        continue;
      }
    }
    for (int r = c + 1; r <= M; ++r) {
      double* __restrict const Ar = A[r].data();
      const double m = Ar[c] / pivot;
      if (skipZeros && m == 0) {
        ++skipped;
        continue;
      }
      for (int j = c + 1; j <= C; ++j) Ar[j] = Ar[j] - m * w[j];
    }
  }
  if (Sparse) s.SkippedRows += skipped;
  s.JacobianSign *= sign;
}


// Sizes and placements of one solve; NDIM = N is a constant of the code
// (WithDimension), so that the loops over a node's N entries unroll.
template <int DimN>
struct BlockLayout {
  static constexpr int N = DimN, N2 = 2 * DimN, N3 = 3 * DimN;
  int Ndel, N5, N6;
  int I9, J9;
  bool nodeUnknown;    // the continuation unknown is a node value (not QMOD)
  int R;               // right-hand-side columns: 3 for a node value, 2 for QMOD
};

template <int N>
BlockLayout<N> LayoutOf(const ProblemState& s) {
  BlockLayout<N> L;
  L.Ndel = s.Ndel;
  L.N5 = s.N5;
  L.N6 = s.N6;
  L.I9 = s.I9;
  L.J9 = s.J9;
  L.nodeUnknown = s.I9 < s.Ndel + 2;
  L.R = L.nodeUnknown ? 3 : 2;
  return L;
}

// The right-hand-side sets (see the file's heading).
enum RhsSet : int {
  ParameterSet = 1,  // dPhi/dQMOD
  ResidualSet = 2,   // the residual, then solution 1
  TangentSet = 3,    // u's column (or set 1 again), then solution 2
};

// Row of RhsSets holding entry i (interval or node i) of set q.
template <int DimN>
int SetRow(const BlockLayout<DimN>& L, int q, int i) { return L.N5 * (q - 1) + i; }
// Row of RhsSets receiving node j of solution v (1: the correction in set 2,
// 2: the tangent in set 3).
template <int DimN>
int SolutionRow(const BlockLayout<DimN>& L, int v, int j) { return SetRow(L, v + 1, j); }
// Column of the dense matrix holding set q during the sweep.
template <int DimN>
int SetColumn(const BlockLayout<DimN>& L, int q) { return L.N3 + q; }

// Pivot columns of interval i: node i loses u's column when I9 = i.
template <int DimN>
int PivotsOf(const BlockLayout<DimN>& L, int i) { return L.I9 == i ? L.N - 1 : L.N; }

// A[r] = (dg_r/dy_1 | 0 | dg_r/dy_N5 | dg_r/dQMOD, g_r, 0), r = 1..N.
template <int DimN>
void LoadBoundaryRows(ProblemState& s, const BlockLayout<DimN>& L) {
  auto& A = s.EliminationMatrix;
  const auto& BR = s.BoundaryRows;
  for (int r = 1; r <= L.N; ++r) {
    for (int j = 1; j <= L.N; ++j) A[r][j] = BR[r][j];
    for (int j = 1; j <= L.N; ++j) A[r][L.N2 + j] = BR[r][L.N + j];
    A[r][SetColumn(L, ParameterSet)] = BR[r][L.N2 + 1];
    A[r][SetColumn(L, ResidualSet)] = BR[r][L.N2 + 2];
    A[r][SetColumn(L, TangentSet)] = 0;
  }
}

// Removes entry `at` of row[at..last]: the entries after it move one place
// left and a 0 enters at `last`.
inline void CloseGap(TD& row, int at, int last) {
  for (int j = at; j <= last - 1; ++j) row[j] = row[j + 1];
  row[last] = 0;
}

// Takes u = y_I9[J9] out of the boundary rows (I9 = 1 or N5) and out of the
// interval blocks I9-1 and I9, and puts its column into set 3 (its column
// 3N+3 in the boundary rows, its rows I9-1 and I9 for the intervals).
template <int DimN>
void RemoveContinuationColumn(ProblemState& s, const BlockLayout<DimN>& L) {
  auto& A = s.EliminationMatrix;
  auto& B = s.IntervalBlocks;
  auto& RS = s.RhsSets;
  const auto& BR = s.BoundaryRows;
  const int N = L.N, N2 = L.N2, N3 = L.N3, I9 = L.I9, J9 = L.J9;
  const int uColumn = SetColumn(L, TangentSet);
  for (int i = 1; i <= L.Ndel; ++i)
    for (int k = 1; k <= N; ++k) RS[SetRow(L, TangentSet, i)][k] = 0;
  // The boundary rows hold node 1 in columns 1..N and node N5 in 2N+1..3N.
  if (I9 == 1) {
    for (int r = 1; r <= N; ++r) {
      A[r][uColumn] = BR[r][J9];
      CloseGap(A[r], J9, N);
    }
  }
  if (I9 != L.N5) {  // u is the left node of interval I9
    for (int k = 1; k <= N; ++k) {
      const int off = N3 * (k - 1);
      RS[SetRow(L, TangentSet, I9)][k] = B[I9][off + J9];
      CloseGap(B[I9], off + J9, off + N2);
    }
  }
  if (I9 != 1) {  // u is the right node of interval I9-1
    for (int k = 1; k <= N; ++k) {
      const int off = N3 * (k - 1);
      RS[SetRow(L, TangentSet, I9 - 1)][k] = B[I9 - 1][off + N + J9];
      CloseGap(B[I9 - 1], off + N + J9, off + N2);
    }
  }
  if (I9 == L.N5) {
    for (int r = 1; r <= N; ++r) {
      A[r][uColumn] = BR[r][N + J9];
      CloseGap(A[r], N2 + J9, N3);
    }
  }
}

// Loads interval i below the c carried rows: A[c+k] = (block row k | 0 |
// entry k of row i of each set), and sets PivotCount and RowCount.
template <int DimN>
void LoadInterval(ProblemState& s, const BlockLayout<DimN>& L, int i, int c) {
  auto& A = s.EliminationMatrix;
  const auto& B = s.IntervalBlocks;
  const auto& RS = s.RhsSets;
  const int N = L.N, N2 = L.N2, N3 = L.N3;
  for (int r = 1; r <= c; ++r)
    for (int j = N + 1; j <= N2; ++j) A[r][j] = 0;
  for (int k = 1; k <= N; ++k) {
    TD& Ar = A[c + k];
    const TD& Bi = B[i];
    const int off = N3 * (k - 1);
    for (int j = 1; j <= N2; ++j) Ar[j] = Bi[off + j];
    for (int j = N2 + 1; j <= N3; ++j) Ar[j] = 0;
    for (int q = 1; q <= L.R; ++q) Ar[SetColumn(L, q)] = RS[SetRow(L, q, i)][k];
  }
  s.PivotCount = PivotsOf(L, i);
  s.RowCount = N + c;
}

// EliminateColumns on an interval as LoadInterval left it: N pivots (N-1 at
// I9), N + c rows (c = N, or N+1 right of I9), 3N + R columns. Every shape
// but that of interval I9 is a constant of the code; the intervals of any
// other shape are counted in AnyShapeIntervals (one per solve at most).
template <int DimN, bool Sparse>
void EliminateIntervalOf(ProblemState& s) {
  constexpr int N = DimN, N3 = 3 * DimN;
  if (s.PivotCount == N && s.RowCount == 2 * N && s.ColumnCount == N3 + 2)
    Eliminate<2 * N, N3 + 2, N, Sparse>(s);
  else if (s.PivotCount == N && s.RowCount == 2 * N && s.ColumnCount == N3 + 3)
    Eliminate<2 * N, N3 + 3, N, Sparse>(s);
  else if (s.PivotCount == N && s.RowCount == 2 * N + 1 && s.ColumnCount == N3 + 3)
    Eliminate<2 * N + 1, N3 + 3, N, Sparse>(s);
  else {
    ++s.AnyShapeIntervals;
    Eliminate<0, 0, 0, Sparse>(s);
  }
}

// The same with the shapes of the state's SparseBlocks: the kernel that
// skips zero multipliers exists only for the even N of an extended problem
// (2 NDIM + 2), so that the others compile no second copy.
template <int DimN>
void EliminateInterval(ProblemState& s, const BlockLayout<DimN>&) {
  if constexpr (DimN % 2 == 0 && DimN >= 4) {
    if (s.SparseBlocks) return EliminateIntervalOf<DimN, true>(s);
  }
  EliminateIntervalOf<DimN, false>(s);
}

// Condenses intervals 1..Ndel-1 from left to right; leaves interval Ndel
// loaded below the carried rows and returns the carried-row count c.
template <int DimN>
int ForwardSweep(ProblemState& s, const BlockLayout<DimN>& L) {
  auto& A = s.EliminationMatrix;
  auto& B = s.IntervalBlocks;
  auto& RS = s.RhsSets;
  const int N = L.N, N3 = L.N3;
  s.ColumnCount = N3 + L.R;
  int c = N;
  for (int i = 1; i <= L.Ndel; ++i) {
    c = L.I9 < i ? N + 1 : N;
    LoadInterval(s, L, i, c);
    if (i == L.Ndel) break;
    EliminateInterval(s, L);
    const int P = s.PivotCount;
    // Keep the pivot rows of node i.
    for (int k = 1; k <= P; ++k) {
      const int off = N3 * (k - 1);
      for (int j = 1; j <= N3; ++j) B[i][off + j] = A[k][j];
      for (int q = 1; q <= L.R; ++q) RS[SetRow(L, q, i)][k] = A[k][SetColumn(L, q)];
      // With QMOD as the continuation unknown the tangent's right-hand side
      // is set 1 itself; its eliminated rows are copied into set 3, where the
      // back substitution of solution 2 works in place.
      if (L.R == 2) RS[SetRow(L, TangentSet, i)][k] = RS[SetRow(L, ParameterSet, i)][k];
    }
    // Carry the reduced rows: node i+1 into columns 1..N.
    const int carried = s.RowCount - P;
    for (int r = 1; r <= carried; ++r) {
      TD& Ar = A[r];
      const TD& As = A[P + r];
      for (int j = 1; j <= N; ++j) Ar[j] = As[P + j];
      for (int j = L.N2 + 1; j <= N3 + L.R; ++j) Ar[j] = As[j];
    }
  }
  return c;
}

// Moves entries from..to of row one place left.
inline void ShiftLeft(TD& row, int from, int to) {
  for (int j = from; j <= to; ++j) row[j - 1] = row[j];
}

// Final block of nodes Ndel and N5 (columns 1..2N, then QMOD when u is a
// node value, then the right-hand sides); eliminates every row. When u sits
// at node Ndel or N5 that node has only N-1 columns, so everything right of
// it moves one column left in the rows that hold it: rows 1..N carry node
// Ndel from column N+1 on, rows N+1..2N (the last interval) from 2N+1 on;
// with u at N5 every row's columns from 2N+1 on move.
template <int DimN>
void FinalBlock(ProblemState& s, const BlockLayout<DimN>& L, int c) {
  auto& A = s.EliminationMatrix;
  const int N = L.N, N2 = L.N2;
  s.ColumnCount = N2 + L.R;
  s.PivotCount = s.RowCount;
  for (int r = 1; r <= c; ++r)
    for (int j = N + 1; j <= s.ColumnCount; ++j) A[r][j] = A[r][j + N];
  for (int r = c + 1; r <= c + N; ++r)
    for (int q = 1; q <= L.R; ++q) A[r][N2 + q] = A[r][SetColumn(L, q)];
  if (L.nodeUnknown && L.I9 >= L.Ndel) {
    s.ColumnCount = N2 + 2;
    if (L.I9 == L.Ndel) {
      for (int r = 1; r <= N; ++r) ShiftLeft(A[r], N + 1, N2 + 3);
      for (int r = N + 1; r <= N2; ++r) ShiftLeft(A[r], N2 + 1, N2 + 3);
    } else {
      for (int r = 1; r <= N2; ++r) ShiftLeft(A[r], N2 + 1, N2 + 3);
    }
  }
  if (s.SparseBlocks)
    Eliminate<0, 0, 0, true>(s);
  else
    Eliminate(s);
}

// Column of the final block holding right-hand side v (1: residual, 2: the
// tangent's right-hand side).
template <int DimN>
int SolutionColumn(const BlockLayout<DimN>& L, int v) {
  if (!L.nodeUnknown) return v == 1 ? L.N2 + 2 : L.N2 + 1;
  if (L.I9 >= L.Ndel) return v == 1 ? L.N2 + 1 : L.N2 + 2;
  return v == 1 ? L.N2 + 2 : L.N2 + 3;
}

// Known part of interval i for solution v: every pivot row's coupling to
// node N5 (x[a+1..a+N] of the final block, the last entry being QMOD when u
// is at node N5, through the slot u freed) and to QMOD (x[M]).
template <int DimN>
void RemoveKnownPart(ProblemState& s, const BlockLayout<DimN>& L, int i, int v, int col, int a) {
  auto& A = s.EliminationMatrix;
  TD& Bi = s.IntervalBlocks[i];
  const TD& set1 = s.RhsSets[SetRow(L, ParameterSet, i)];
  TD& z = s.RhsSets[SolutionRow(L, v, i)];
  const int N = L.N, N2 = L.N2, N3 = L.N3, M = s.RowCount;
  const int K = PivotsOf(L, i);
  for (int k = 1; k <= K; ++k) {
    if (L.I9 == L.N5) Bi[N3 * k] = set1[k];  // QMOD's column in the slot u freed
    double sum = 0;
    for (int j = 1; j <= N; ++j) sum += Bi[N3 * (k - 1) + N2 + j] * A[a + j][col];
    z[k] -= sum;
    if (L.I9 <= L.Ndel) z[k] -= set1[k] * A[M][col];
  }
}

// Node i of solution v from the pivot rows of interval i (upper triangle in
// positions 1..K, node i+1 in K+1..K+K') and node i+1 of the same solution.
template <int DimN>
void SolveNode(ProblemState& s, const BlockLayout<DimN>& L, int i, int v) {
  const int N3 = L.N3;
  const int K = PivotsOf(L, i);
  const int Kn = PivotsOf(L, i + 1);
  const TD& Bi = s.IntervalBlocks[i];
  TD& z = s.RhsSets[SolutionRow(L, v, i)];
  const TD& zn = s.RhsSets[SolutionRow(L, v, i + 1)];
  for (int k = 1; k <= K; ++k) {
    double sum = 0;
    for (int j = 1; j <= Kn; ++j) sum += Bi[N3 * (k - 1) + K + j] * zn[j];
    z[k] -= sum;
  }
  if (K < 1) return;  // NDIM = 1 and u at node i: node i has no unknown left
  z[K] = z[K] / Bi[N3 * (K - 1) + K];
  for (int k = K - 1; k >= 1; --k) {
    double sum = 0;
    for (int j = K; j >= k + 1; --j) sum += Bi[N3 * (k - 1) + j] * z[j];
    z[k] = (z[k] - sum) / Bi[N3 * (k - 1) + k];
  }
}

// Solution v: x = U^-1 (column) in the final block, nodes Ndel and N5 into
// their solution rows, the QMOD component into WorkVector[N2+v] (the
// correction of QMOD, or its raw tangent), then the stored pivot rows from
// right to left, then u's entry restored.
template <int DimN>
void BackSubstitute(ProblemState& s, const BlockLayout<DimN>& L, int v) {
  auto& A = s.EliminationMatrix;
  auto& RS = s.RhsSets;
  const int N = L.N, I9 = L.I9;
  const int M = s.RowCount;
  const int col = SolutionColumn(L, v);

  // Final block: x[r] kept in place in column col.
  A[M][col] = A[M][col] / A[M][M];
  for (int r = M - 1; r >= 1; --r) {
    double sum = 0;
    for (int j = M; j >= r + 1; --j) sum += A[r][j] * A[j][col];
    A[r][col] = (A[r][col] - sum) / A[r][r];
  }
  auto x = [&](int r) -> double { return A[r][col]; };

  const int a = I9 == L.Ndel ? N - 1 : N;
  const int b = I9 == L.N5 ? N - 1 : N;
  for (int j = 1; j <= a; ++j) RS[SolutionRow(L, v, L.Ndel)][j] = x(j);
  for (int j = 1; j <= b; ++j) RS[SolutionRow(L, v, L.N5)][j] = x(a + j);
  double& parameter = v == 1 ? ParameterCorrection(s) : ParameterTangent(s);
  if (L.nodeUnknown)
    parameter = x(M);
  else
    parameter = v == 1 ? 0.0 : -1.0;

  // Right to left over the stored pivot rows. The known part of interval i
  // (its coupling to node N5 and QMOD) touches no other interval, so removing
  // it just before node i is solved performs on every entry exactly the
  // operations of a separate left-to-right removal sweep, with one pass over
  // the stored rows instead of two.
  for (int i = L.Ndel - 1; i >= 1; --i) {
    RemoveKnownPart(s, L, i, v, col, a);
    SolveNode(s, L, i, v);
  }

  if (L.nodeUnknown) {
    TD& u = RS[SolutionRow(L, v, I9)];
    for (int m = N; m >= L.J9 + 1; --m) u[m] = u[m - 1];
    u[L.J9] = v == 1 ? 0.0 : -1.0;
  }
}


}  // namespace

// SolveBlockSystem (BlockElimination.h) for NDIM = N.
template <int N>
void SolveWithDimension(ProblemState& s) {
  const BlockLayout<N> L = LayoutOf<N>(s);
  s.JacobianSign = 1;
  LoadBoundaryRows(s, L);
  if (L.nodeUnknown) RemoveContinuationColumn(s, L);
  const int c = ForwardSweep(s, L);
  FinalBlock(s, L, c);
  for (int v = 1; v <= s.SolutionCount; ++v) BackSubstitute(s, L, v);
}

}  // namespace block_elimination
