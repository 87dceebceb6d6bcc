// The input reader: reads the seven task files of the working folder in the
// order Global, Graph, Dimns, Methd, Model, Stand, Comp into the problem
// state, builds the uniform start mesh and the constant start approximation,
// sizes the arrays that follow from the files, and echoes every value to
// CheckFile ("Check.rsl", already open and headed) and the method parameters
// to "Param.rsl".
//
// Values beyond the capacities of the data model are refused when they are
// read, before they are stored, with a VexaError naming the file, the line,
// the value and the limit.
#pragma once

#include "state/ProblemState.h"

// Reads all seven files. Raises VexaError on a missing file, an invalid
// token, a value beyond a capacity, or a write error of an echo file.
void ReadInput(ProblemState& s);

// Raises VexaError unless (I9, J9) is a node value (1 <= I9 <= N5,
// 1 <= J9 <= NDIM) or the parameter (I9 = Ndel+2, J9 = 0); source names
// where the values came from in the message.
void CheckContinuationUnknown(const ProblemState& s, const std::string& source);
