// The block elimination's kernels for NDIM = 7..11 (BlockEliminationDimensions.h).
#include "numeric/BlockEliminationKernels.h"

namespace block_elimination {

template void SolveWithDimension<7>(ProblemState&);
template void SolveWithDimension<8>(ProblemState&);
template void SolveWithDimension<9>(ProblemState&);
template void SolveWithDimension<10>(ProblemState&);
template void SolveWithDimension<11>(ProblemState&);

}  // namespace block_elimination
