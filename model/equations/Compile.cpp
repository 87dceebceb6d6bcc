#include "model/equations/Compile.h"

#include <sstream>

#include "model/equations/Functions.h"
#include "platform/Error.h"

using GiNaC::ex;

namespace {

class Compiler {
 public:
  Compiler(Tape& tape, const SlotMap& slots) : tape_(tape), slots_(slots) {}

  std::int32_t Compile(const ex& e) {
    const auto hit = memo_.find(e);
    if (hit != memo_.end()) return hit->second;
    const std::int32_t r = Emit(e);
    memo_.emplace(e, r);
    return r;
  }

 private:
  using Op = Tape::Op;

  std::int32_t Const(double k) {
    const auto hit = constants_.find(k);
    if (hit != constants_.end()) return hit->second;
    return constants_[k] = tape_.EmitConst(k);
  }

  std::int32_t Emit(const ex& e) {
    if (GiNaC::is_a<GiNaC::numeric>(e)) {
      const GiNaC::numeric& x = GiNaC::ex_to<GiNaC::numeric>(e);
      if (!x.is_real()) throw VexaError("equations: a complex number cannot be evaluated");
      return Const(x.to_double());
    }
    if (GiNaC::is_a<GiNaC::constant>(e))
      return Const(GiNaC::ex_to<GiNaC::numeric>(GiNaC::evalf(e)).to_double());
    if (GiNaC::is_a<GiNaC::symbol>(e)) {
      const auto slot = slots_.find(e);
      if (slot == slots_.end())
        throw VexaError("equations: the name " + ToString(e) + " has no value here");
      return tape_.Emit(Op::Input, slot->second);
    }
    if (GiNaC::is_a<GiNaC::add>(e)) return Sum(e);
    if (GiNaC::is_a<GiNaC::mul>(e)) return Product(e);
    if (GiNaC::is_a<GiNaC::power>(e)) return Power(e.op(0), e.op(1));
    if (GiNaC::is_a<GiNaC::function>(e)) return Function(e);
    throw VexaError("equations: cannot evaluate " + ToString(e));
  }

  static std::string ToString(const ex& e) {
    std::ostringstream out;
    out << e;
    return out.str();
  }

  // A term with a negative numeric factor, as (positive term, true).
  static std::pair<ex, bool> Sign(const ex& term) {
    if (GiNaC::is_a<GiNaC::numeric>(term) && GiNaC::ex_to<GiNaC::numeric>(term).is_negative())
      return {-term, true};
    if (GiNaC::is_a<GiNaC::mul>(term)) {
      const ex c = term.op(term.nops() - 1);
      if (GiNaC::is_a<GiNaC::numeric>(c) && GiNaC::ex_to<GiNaC::numeric>(c).is_negative())
        return {-term, true};
    }
    return {term, false};
  }

  std::int32_t Sum(const ex& e) {
    std::int32_t acc = -1;
    bool accNegative = false;
    for (std::size_t i = 0; i < e.nops(); ++i) {
      const auto [term, negative] = Sign(e.op(i));
      const std::int32_t r = Compile(term);
      if (acc < 0) {
        acc = r;
        accNegative = negative;
      } else if (accNegative) {  // -a + b = b - a, -a - b = -(a + b)
        acc = negative ? tape_.Emit(Op::Add, acc, r) : tape_.Emit(Op::Sub, r, acc);
        accNegative = negative;
      } else {
        acc = tape_.Emit(negative ? Op::Sub : Op::Add, acc, r);
      }
    }
    return accNegative ? tape_.Emit(Op::Neg, acc) : acc;
  }

  std::int32_t Product(const ex& e) {
    std::int32_t num = -1, den = -1;
    auto times = [&](std::int32_t& acc, std::int32_t r) {
      acc = acc < 0 ? r : tape_.Emit(Op::Mul, acc, r);
    };
    bool negate = false;
    for (std::size_t i = 0; i < e.nops(); ++i) {
      const ex f = e.op(i);
      if (GiNaC::is_a<GiNaC::numeric>(f) && f.is_equal(-1)) {
        negate = true;
      } else if (GiNaC::is_a<GiNaC::power>(f) && GiNaC::is_a<GiNaC::numeric>(f.op(1)) &&
                 GiNaC::ex_to<GiNaC::numeric>(f.op(1)).is_negative()) {
        times(den, Compile(GiNaC::pow(f.op(0), -f.op(1))));
      } else {
        times(num, Compile(f));
      }
    }
    if (num < 0) num = Const(1.0);
    std::int32_t r = den < 0 ? num : tape_.Emit(Op::Div, num, den);
    return negate ? tape_.Emit(Op::Neg, r) : r;
  }

  std::int32_t Power(const ex& base, const ex& exponent) {
    if (GiNaC::is_a<GiNaC::numeric>(exponent)) {
      const GiNaC::numeric& p = GiNaC::ex_to<GiNaC::numeric>(exponent);
      if (p.is_integer() && GiNaC::abs(p) <= 64) {
        const long n = p.to_long();
        if (n < 0) return tape_.Emit(Op::Div, Const(1.0), Power(base, -exponent));
        return IntegerPower(Compile(base), n);
      }
      if (p.is_equal(GiNaC::numeric(1, 2))) return tape_.Emit(Op::Sqrt, Compile(base));
      if (p.is_equal(GiNaC::numeric(-1, 2)))
        return tape_.Emit(Op::Div, Const(1.0), tape_.Emit(Op::Sqrt, Compile(base)));
    }
    return tape_.Emit(Op::Pow, Compile(base), Compile(exponent));
  }

  // x^n, n >= 0, by squaring.
  std::int32_t IntegerPower(std::int32_t x, long n) {
    if (n == 0) return Const(1.0);
    if (n == 1) return x;
    if (n == 2) return tape_.Emit(Op::Square, x);
    const std::int32_t half = IntegerPower(x, n / 2);
    const std::int32_t sq = tape_.Emit(Op::Square, half);
    return n % 2 ? tape_.Emit(Op::Mul, sq, x) : sq;
  }

  std::int32_t Function(const ex& e) {
    if (is_ex_the_function(e, eqn::vabs)) return tape_.Emit(Op::Abs, Compile(e.op(0)));
    if (is_ex_the_function(e, eqn::vsign)) return tape_.Emit(Op::Sign, Compile(e.op(0)));
    if (is_ex_the_function(e, eqn::vmin))
      return tape_.Emit(Op::Min, Compile(e.op(0)), Compile(e.op(1)));
    if (is_ex_the_function(e, eqn::vmax))
      return tape_.Emit(Op::Max, Compile(e.op(0)), Compile(e.op(1)));
    if (is_ex_the_function(e, eqn::vifpos))
      return tape_.Emit(Op::IfPos, Compile(e.op(0)), Compile(e.op(1)), Compile(e.op(2)));
    static const std::map<std::string, Op> unary = {
        {"exp", Op::Exp},   {"log", Op::Log},   {"sin", Op::Sin},   {"cos", Op::Cos},
        {"tan", Op::Tan},   {"sinh", Op::Sinh}, {"cosh", Op::Cosh}, {"tanh", Op::Tanh},
        {"atan", Op::Atan}};
    const std::string name = GiNaC::ex_to<GiNaC::function>(e).get_name();
    const auto u = unary.find(name);
    if (u != unary.end() && e.nops() == 1) return tape_.Emit(u->second, Compile(e.op(0)));
    throw VexaError("equations: cannot evaluate the function " + name);
  }

  Tape& tape_;
  const SlotMap& slots_;
  std::map<ex, std::int32_t, GiNaC::ex_is_less> memo_;
  std::map<double, std::int32_t> constants_;
};

}  // namespace

Tape CompileTape(const std::vector<ex>& outputs, const SlotMap& slots) {
  Tape tape;
  Compiler c(tape, slots);
  for (const ex& e : outputs) tape.AddOutput(c.Compile(e));
  return tape;
}
