#include "model/equations/Tape.h"

#include <cmath>

std::int32_t Tape::Emit(Op op, std::int32_t a, std::int32_t b, std::int32_t c) {
  code_.push_back({op, a, b, c, 0.0});
  r_.resize(code_.size());
  return static_cast<std::int32_t>(code_.size() - 1);
}

std::int32_t Tape::EmitConst(double k) {
  code_.push_back({Op::Const, 0, 0, 0, k});
  r_.resize(code_.size());
  return static_cast<std::int32_t>(code_.size() - 1);
}

void Tape::AddOutput(std::int32_t r) { outputs_.push_back(r); }

void Tape::Run(const double* in, double* out) const {
  double* r = r_.data();
  const std::size_t n = code_.size();
  for (std::size_t i = 0; i < n; ++i) {
    const Instruction& c = code_[i];
    double x = 0;
    switch (c.op) {
      case Op::Const: x = c.k; break;
      case Op::Input: x = in[c.a]; break;
      case Op::Add: x = r[c.a] + r[c.b]; break;
      case Op::Sub: x = r[c.a] - r[c.b]; break;
      case Op::Mul: x = r[c.a] * r[c.b]; break;
      case Op::Div: x = r[c.a] / r[c.b]; break;
      case Op::Neg: x = -r[c.a]; break;
      case Op::Square: x = r[c.a] * r[c.a]; break;
      case Op::Pow: x = std::pow(r[c.a], r[c.b]); break;
      case Op::Sqrt: x = std::sqrt(r[c.a]); break;
      case Op::Exp: x = std::exp(r[c.a]); break;
      case Op::Log: x = std::log(r[c.a]); break;
      case Op::Sin: x = std::sin(r[c.a]); break;
      case Op::Cos: x = std::cos(r[c.a]); break;
      case Op::Tan: x = std::tan(r[c.a]); break;
      case Op::Sinh: x = std::sinh(r[c.a]); break;
      case Op::Cosh: x = std::cosh(r[c.a]); break;
      case Op::Tanh: x = std::tanh(r[c.a]); break;
      case Op::Atan: x = std::atan(r[c.a]); break;
      case Op::Abs: x = std::fabs(r[c.a]); break;
      case Op::Sign: x = r[c.a] > 0 ? 1.0 : (r[c.a] < 0 ? -1.0 : 0.0); break;
      case Op::Min: x = std::fmin(r[c.a], r[c.b]); break;
      case Op::Max: x = std::fmax(r[c.a], r[c.b]); break;
      case Op::IfPos: x = r[c.a] > 0 ? r[c.b] : r[c.c]; break;
    }
    r[i] = x;
  }
  for (std::size_t j = 0; j < outputs_.size(); ++j) out[j] = r[outputs_[j]];
}
