// The block elimination's kernels for NDIM = 5..6 (BlockEliminationDimensions.h).
#include "numeric/BlockEliminationKernels.h"

namespace block_elimination {

template void SolveWithDimension<5>(ProblemState&);
template void SolveWithDimension<6>(ProblemState&);

}  // namespace block_elimination
