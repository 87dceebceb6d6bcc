// Dense elimination kernel and block elimination of the discretized system.
//
// Operations, in the order one Newton pass calls them:
//   SolveBlockSystem   after AssembleSystem: Newton correction (and tangent)
//     EliminateColumns once per condensed interval and once for the final block
//
// The discrete system has NDIM boundary rows coupling node 1, node N5 and
// QMOD, and NDIM rows per interval coupling its two nodes. The continuation
// unknown (a node value y_I9[J9], or QMOD when I9 = Ndel+2, J9 = 0) is held
// fixed: its column leaves the matrix (and QMOD's column Psi_Q enters) or,
// when it is QMOD, the matrix is J itself.
#pragma once

#include "state/ProblemState.h"

// Forward Gaussian elimination with row pivoting, in place, on
// A = EliminationMatrix (rows 1..RowCount, columns 1..ColumnCount), pivot
// columns 1..PivotCount. For c = 1..K: the pivot row p is the last row r >= c
// with the largest |A[r][c]| (ties go to the later row); the pivot used is
// b' = b when |b| >= 1e-14, else +1e-14 (b >= 0) or -1e-14, so that a zero
// column never divides by zero and a sound pivot leaves the solution exact
// (a boundary value that must be 0 comes out 0); b' is stored in A[p][c]; rows p and
// c are exchanged over columns c..C through WorkVector[c..C]; every row r > c
// gets A[r][j] -= (A[r][c]/b') * WorkVector[j] for j = c+1..C. The
// multipliers are discarded (column c below the pivot keeps stale values).
// With SparseBlocks a row whose multiplier A[r][c]/b' is 0 is left as it is
// when the pivot row is finite (the update would not change it), and counted
// in SkippedRows.
// Reads and writes EliminationMatrix and WorkVector[PivotCount..ColumnCount];
// JacobianSign is multiplied by the sign of the determinant of the columns
// eliminated: (-1)^(row exchanges) * the product of the pivots' signs.
void EliminateColumns(ProblemState& s);

// Newton correction (and, with SolutionCount = 2, the tangent) of the
// assembled system J dz + Psi_Q dQ = rhs with the continuation unknown fixed:
//   solution 1: correction of the node values in RhsSets rows N5+1..N6 and of
//               QMOD in WorkVector[N2+1] (ParameterCorrection; 0 when QMOD is
//               the unknown held fixed), the fixed unknown's entry 0;
//   solution 2: tangent J dz + Psi_Q dQ = 0 in rows N6+1..3*N5 and
//               WorkVector[N2+2] (ParameterTangent, raw), normalised to -1 at the
//               continuation unknown.
// Reads BoundaryRows, IntervalBlocks, RhsSets sets 1 and 2, I9, J9, Ndel,
// N5, N6, SolutionCount; overwrites IntervalBlocks and set 1 rows 1..Ndel-1
// with the eliminated pivot rows.
// JacobianSign receives the sign of det of the matrix solved (the Jacobian
// of g, Phi_1..Phi_Ndel by y_1..y_N5, QMOD in that order, u's column out):
// the pivots are taken in exactly that column order, and each interval's rows
// follow the rows still carried, so that the elimination is that of the
// whole matrix with row exchanges inside the dense blocks.
void SolveBlockSystem(ProblemState& s);
