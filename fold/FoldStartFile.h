// A fold curve started from an earlier run: the turning point of a result
// file in the form of "Bif1_.rsl" (its records: a counter line, the value
// line "Решение при NAME = Q    (I9,J9)", then per block of four components a
// heading "_I_ ..." and one row per node "label  x  values").
//
//   ReadTurningPoint  record k of the file, solved again on its own mesh to
//                     the discrete turning point (the tables hold six
//                     digits), with the branch's tangent there
#pragma once

#include <filesystem>

#include "fold/FoldCurve.h"

// Turning point k (1-based) of file for the task of s (its model loaded, its
// method values read). Raises VexaError naming the file (as given) and the
// line when the record is missing or does not fit the task: each block of
// four components with rows 1..N in order and the x of the first block,
// finite numbers, a strictly increasing mesh, (I9,J9) a node and component
// of the table or J9 = 0; or when the solve at the turning point does not
// converge.
FoldStart ReadTurningPoint(const ProblemState& s, const std::filesystem::path& file, int k);
