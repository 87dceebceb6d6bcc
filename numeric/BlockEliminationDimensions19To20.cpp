// The block elimination's kernels for NDIM = 19..20 (BlockEliminationDimensions.h).
#include "numeric/BlockEliminationKernels.h"

namespace block_elimination {

template void SolveWithDimension<19>(ProblemState&);
template void SolveWithDimension<20>(ProblemState&);

}  // namespace block_elimination
