// Compiling GiNaC expressions into a Tape: the expression graph is walked
// once per set of outputs, every distinct subexpression (GiNaC compares
// them structurally) becoming one instruction, so that what the outputs
// share (exp(u) in f and in its derivatives) is computed once.
//
//   sums and products fold left; a*b^(-1) -> a/b; x^n (integer n) by
//   squaring; x^(1/2) -> sqrt(x); numbers and pi -> constants.
#pragma once

#include <ginac/ginac.h>

#include <map>
#include <vector>

#include "model/equations/Tape.h"

// Input slots: symbol -> index of the input array handed to Tape::Run.
using SlotMap = std::map<GiNaC::ex, int, GiNaC::ex_is_less>;

// Symbols read from the fixed inputs of Tape::Run (the model constants):
// symbol -> index there.
using FixedMap = std::map<GiNaC::ex, int, GiNaC::ex_is_less>;

// A tape with outputs[0..] in order. Raises VexaError for an expression the
// tape cannot evaluate (a symbol without a slot, a function it does not know).
Tape CompileTape(const std::vector<GiNaC::ex>& outputs, const SlotMap& slots, const FixedMap& fixed);
