// The block elimination's kernels for NDIM = 12..15 (BlockEliminationDimensions.h).
#include "numeric/BlockEliminationKernels.h"

namespace block_elimination {

template void SolveWithDimension<12>(ProblemState&);
template void SolveWithDimension<13>(ProblemState&);
template void SolveWithDimension<14>(ProblemState&);
template void SolveWithDimension<15>(ProblemState&);

}  // namespace block_elimination
