// The dimensions for which the block elimination's kernels are compiled, by
// translation unit: each BlockEliminationDimensions<First>To<Last>.cpp
// instantiates SolveWithDimension<N> for its range of N (the larger N unroll
// to more code, so their ranges are shorter), and every other unit only
// declares them here. Together the ranges cover 1..MaxStateNDIM.
#pragma once

#include "state/ProblemState.h"

namespace block_elimination {

// SolveBlockSystem for NDIM = N (BlockEliminationKernels.h).
template <int N>
void SolveWithDimension(ProblemState& s);

static_assert(MaxStateNDIM == 20, "the list below and the units' ranges cover 1..MaxStateNDIM");
extern template void SolveWithDimension<1>(ProblemState&);
extern template void SolveWithDimension<2>(ProblemState&);
extern template void SolveWithDimension<3>(ProblemState&);
extern template void SolveWithDimension<4>(ProblemState&);
extern template void SolveWithDimension<5>(ProblemState&);
extern template void SolveWithDimension<6>(ProblemState&);
extern template void SolveWithDimension<7>(ProblemState&);
extern template void SolveWithDimension<8>(ProblemState&);
extern template void SolveWithDimension<9>(ProblemState&);
extern template void SolveWithDimension<10>(ProblemState&);
extern template void SolveWithDimension<11>(ProblemState&);
extern template void SolveWithDimension<12>(ProblemState&);
extern template void SolveWithDimension<13>(ProblemState&);
extern template void SolveWithDimension<14>(ProblemState&);
extern template void SolveWithDimension<15>(ProblemState&);
extern template void SolveWithDimension<16>(ProblemState&);
extern template void SolveWithDimension<17>(ProblemState&);
extern template void SolveWithDimension<18>(ProblemState&);
extern template void SolveWithDimension<19>(ProblemState&);
extern template void SolveWithDimension<20>(ProblemState&);

}  // namespace block_elimination
