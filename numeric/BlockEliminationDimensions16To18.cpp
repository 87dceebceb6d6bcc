// The block elimination's kernels for NDIM = 16..18 (BlockEliminationDimensions.h).
#include "numeric/BlockEliminationKernels.h"

namespace block_elimination {

template void SolveWithDimension<16>(ProblemState&);
template void SolveWithDimension<17>(ProblemState&);
template void SolveWithDimension<18>(ProblemState&);

}  // namespace block_elimination
