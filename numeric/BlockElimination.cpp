// EliminateColumns and SolveBlockSystem: the dispatch on NDIM to the kernels
// of BlockEliminationKernels.h, instantiated per dimension in
// BlockEliminationDimensions*.cpp.
#include "numeric/BlockElimination.h"

#include "numeric/BlockEliminationDimensions.h"
#include "numeric/BlockEliminationKernels.h"
#include "state/Dimension.h"

void EliminateColumns(ProblemState& s) {
  if (s.SparseBlocks)
    block_elimination::Eliminate<0, 0, 0, true>(s);
  else
    block_elimination::Eliminate(s);
}

void SolveBlockSystem(ProblemState& s) {
  WithDimension(s.NDIM, [&]<int N>() { block_elimination::SolveWithDimension<N>(s); });
}
