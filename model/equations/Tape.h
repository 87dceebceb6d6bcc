// The compiled form of a set of expressions: a flat instruction tape in
// single-assignment form over the expression graph. Every instruction writes
// its own register from earlier registers; inputs and constants are
// registers filled without instructions. A subexpression shared by several
// outputs (exp(u) in f and in df/du) is one instruction, evaluated once per
// Run.
//
//   r[d] = op(r[a], r[b], r[c]),   out[j] = r[outputs[j]]
//
// Instructions that depend on the model constants alone (gamma*beta, ...)
// stand first and are evaluated again only when one of those inputs has
// changed since the last Run. An operand that is the result of the
// instruction just before is taken from a local variable instead of the
// register just written (a chain of operations then does not wait for the
// store of every link). Run allocates nothing.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class ByteReader;

class Tape {
 public:
  enum class Op : std::uint8_t {
    Add, Sub, Mul, Div, Neg, Square, Pow, Sqrt, Exp, Log, Sin, Cos, Tan,
    Sinh, Cosh, Tanh, Atan, Abs, Sign, Min, Max, IfPos,
    // fused by Finish: a*b + c, a*b - c, c - a*b, a*b*c
    MulAdd, MulSub, NegMulAdd, Mul3,
    End,  // closes each part of the tape
  };

  // A register holding in[slot] at every Run, or, invariant, fixed[slot]
  // (an input that rarely changes: a model constant).
  std::int32_t Input(int slot, bool invariant);
  // A register holding k.
  std::int32_t Constant(double k);
  // Appends r = op(a, b, c) and returns r.
  std::int32_t Emit(Op op, std::int32_t a, std::int32_t b = 0, std::int32_t c = 0);
  // Marks register r as the next output.
  void AddOutput(std::int32_t r);
  // Before Finish: true when an instruction writes register r (false for an
  // input or a constant, and after Finish), with its operation and operands.
  bool Produced(std::int32_t r, Op& op, std::int32_t& a, std::int32_t& b, std::int32_t& c) const;
  // Before Finish: the value of a constant's register r (false for any
  // other register, and after Finish).
  bool ConstantValue(std::int32_t r, double& k) const;
  // Instructions emitted so far.
  std::size_t Emitted() const { return code_.size(); }
  // Drops the instructions no output needs, fuses a product used once into
  // the sum or product that uses it, and puts the instructions that depend
  // on invariant inputs and constants alone first; called once after the
  // last Emit.
  void Finish();

  // Evaluates the tape at the inputs in[0..] and fixed[0..] into
  // out[0..Outputs()-1].
  void Run(const double* in, const double* fixed, double* out) const;
  // Evaluates the tape; the outputs are then Output(0..).
  void Evaluate(const double* in, const double* fixed) const;
  double Output(int j) const { return r_[outputs_[j]]; }
  // After Evaluate: output j is Registers()[OutputRegisters()[j]].
  const double* Registers() const { return r_.data(); }
  const std::int32_t* OutputRegisters() const { return outputs_.data(); }

  // True when register r depends on invariant inputs and constants alone.
  bool Invariant(std::int32_t r) const { return invariant_[r]; }
  int Outputs() const { return static_cast<int>(outputs_.size()); }
  int Size() const { return static_cast<int>(code_.size()) - 2; }

  // A finished tape as bytes, appended to out: the registers' initial
  // values (the constants), the loads, the outputs and the instructions.
  void Write(std::string& out) const;
  // The tape of Write's bytes at in. False, with the tape unusable, for
  // bytes that are not a finished tape whose every register index lies
  // within its registers, whose inputs lie in in[0..inputs-1] of Run and
  // fixed[0..fixed-1], whose two parts each end in End and whose operand
  // forms are those Finish gives: such a tape runs without reading or
  // writing beyond its arrays.
  bool Read(ByteReader& in, int inputs, int fixed);

 private:
  struct Instruction {
    Op op;
    std::uint8_t last;  // bit 0: a, bit 1: b is the result of the instruction before
    std::int32_t d, a, b, c;
  };
  std::int32_t NewRegister(bool invariant);
  // The operand forms (Instruction::last) of the finished code.
  void MarkChains();
  void Prune();
  void Fuse();
  // Runs the instructions from i to the next End.
  static void Execute(const Instruction* i, double* r);

  // After Finish: the invariant part, End, the varying part from
  // firstVarying_, End.
  std::vector<Instruction> code_;
  std::size_t firstVarying_ = 0;
  std::vector<bool> invariant_;    // per register
  std::vector<std::int32_t> producer_;  // per register: its instruction before Finish, -1: none
  std::vector<bool> constant_;     // per register: holds a constant
  std::vector<std::pair<int, std::int32_t>> fixedLoads_, loads_;  // (slot, register)
  std::vector<std::int32_t> outputs_;
  mutable std::vector<double> r_;
  mutable bool primed_ = false;
};
