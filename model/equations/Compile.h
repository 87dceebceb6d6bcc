// Compiling GiNaC expressions into a Tape: the expression graph is walked
// once per set of outputs, every distinct subexpression (GiNaC compares
// them structurally) becoming one instruction, so that what the outputs
// share (exp(u) in f and in its derivatives) is computed once.
//
//   sums and products fold left; a*b^(-1) -> a/b; x^n (integer n) by
//   squaring; x^(1/2) -> sqrt(x); numbers and pi -> constants.
//
// Derivatives are made on the tape itself, in forward mode: for a
// direction s (a tangent register s_i for some inputs z_i, zero for the
// others) every instruction r = op(a, b, c) reached from a root gets the
// register of its tangent
//
//   dr = d op/da * da + d op/db * db,
//
// emitted as instructions after r's own (the same value numbering, so the
// tangent of a shared subexpression is made once). Time and size grow with
// the number of instructions, not with the size of the expressions written
// out as trees. A branch function's tangent is the branch's:
//
//   d ifpos(c, a, b) = ifpos(c, da, db),   d min(a, b) = ifpos(b - a, da, db),
//   d max(a, b) = ifpos(a - b, da, db),    d abs(a) = sign(a) da,  d sign(a) = 0,
//
// so the branch not taken (a 1/t where t = 0) never enters a value.
// Second derivatives are tangents of tangents.
#pragma once

#include <ginac/ginac.h>

#include <chrono>
#include <map>
#include <memory>
#include <vector>

#include "model/equations/Tape.h"

// Input slots: symbol -> index of the input array handed to Tape::Run.
using SlotMap = std::map<GiNaC::ex, int, GiNaC::ex_is_less>;

// Symbols read from the fixed inputs of Tape::Run (the model constants):
// symbol -> index there.
using FixedMap = std::map<GiNaC::ex, int, GiNaC::ex_is_less>;

// What a compilation may spend: instructions of one tape and the time of the
// whole preparation (the deadline, and the seconds it stands for in the
// message). Exceeding either raises VexaError.
struct CompileBudget {
  std::size_t maxInstructions = 1'000'000;
  std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
  double seconds = 0;  // the time allowed, for the message
};

// Builds one tape: values of expressions, tangents of registers, outputs.
class TapeBuilder {
 public:
  TapeBuilder(const SlotMap& slots, const FixedMap& fixed, const CompileBudget& budget = {});
  ~TapeBuilder();

  // The register of e's value.
  std::int32_t Compile(const GiNaC::ex& e);
  // A direction: seeds[slot] = register of that input's tangent (inputs
  // without a seed have tangent 0). Returns its number for Tangent.
  int Direction(const std::map<int, std::int32_t>& seeds);
  // The register of the input of a slot, and of a constant (for seeds).
  std::int32_t InputRegister(int slot);
  std::int32_t ConstantRegister(double k);
  // The registers of the tangents of roots in a direction; the register of
  // the constant 0 for a tangent that is zero.
  std::vector<std::int32_t> Tangent(const std::vector<std::int32_t>& roots, int direction);

  void AddOutput(std::int32_t r);
  Tape Finish();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// A tape with outputs[0..] in order. Raises VexaError for an expression the
// tape cannot evaluate (a symbol without a slot, a function it does not know).
Tape CompileTape(const std::vector<GiNaC::ex>& outputs, const SlotMap& slots, const FixedMap& fixed,
                 const CompileBudget& budget = {});
