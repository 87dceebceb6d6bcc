// The block elimination's kernels for NDIM = 1..4 (BlockEliminationDimensions.h).
#include "numeric/BlockEliminationKernels.h"

namespace block_elimination {

template void SolveWithDimension<1>(ProblemState&);
template void SolveWithDimension<2>(ProblemState&);
template void SolveWithDimension<3>(ProblemState&);
template void SolveWithDimension<4>(ProblemState&);

}  // namespace block_elimination
