// The compiled form of a set of expressions: a flat instruction tape in
// single-assignment form over the expression graph. Every instruction writes
// its own register r[i] from earlier registers, the inputs or a constant;
// a subexpression shared by several outputs (exp(u) in f and in df/du) is
// one instruction, evaluated once per Run.
//
//   r[i] = op(r[a], r[b], r[c])    (Input: r[i] = in[a]; Const: r[i] = k)
//   out[j] = r[outputs[j]]
//
// Run allocates nothing: the registers are sized when the tape is built.
#pragma once

#include <cstdint>
#include <vector>

class Tape {
 public:
  enum class Op : std::uint8_t {
    Const, Input, Add, Sub, Mul, Div, Neg, Square, Pow, Sqrt, Exp, Log, Sin, Cos, Tan,
    Sinh, Cosh, Tanh, Atan, Abs, Sign, Min, Max, IfPos,
  };
  struct Instruction {
    Op op;
    std::int32_t a = 0, b = 0, c = 0;  // operand registers (Input: the input slot)
    double k = 0;                      // Const: the value
  };

  // Appends an instruction and returns its register.
  std::int32_t Emit(Op op, std::int32_t a = 0, std::int32_t b = 0, std::int32_t c = 0);
  std::int32_t EmitConst(double k);
  // Marks register r as the next output.
  void AddOutput(std::int32_t r);

  // Evaluates the tape at in[0..] into out[0..Outputs()-1].
  void Run(const double* in, double* out) const;

  int Outputs() const { return static_cast<int>(outputs_.size()); }
  int Size() const { return static_cast<int>(code_.size()); }

 private:
  std::vector<Instruction> code_;
  std::vector<std::int32_t> outputs_;
  mutable std::vector<double> r_;
};
