#include "model/equations/Compile.h"

#include <algorithm>
#include <sstream>
#include <tuple>

#include "model/equations/Functions.h"
#include "platform/Error.h"

using GiNaC::ex;

namespace {

class Compiler {
 public:
  Compiler(Tape& tape, const SlotMap& slots, const FixedMap& fixed)
      : tape_(tape), slots_(slots), fixed_(fixed) {}

  std::int32_t Compile(const ex& e) {
    const auto hit = memo_.find(e);
    if (hit != memo_.end()) return hit->second;
    const std::int32_t r = Translate(e);
    memo_.emplace(e, r);
    return r;
  }

 private:
  using Op = Tape::Op;

  // True when op(a, b) was emitted before.
  bool Known(Op op, std::int32_t a, std::int32_t b) const {
    if (b < a) std::swap(a, b);
    return numbering_.count(std::make_tuple(op, a, b, 0)) > 0;
  }

  // Emits op(a, b, c) unless the same instruction was emitted before
  // (value numbering: also the partial sums and products that two folds
  // share); commutative operands are ordered.
  std::int32_t Emit(Op op, std::int32_t a, std::int32_t b = 0, std::int32_t c = 0) {
    if ((op == Op::Add || op == Op::Mul || op == Op::Min || op == Op::Max) && b < a) std::swap(a, b);
    const auto key = std::make_tuple(op, a, b, c);
    const auto hit = numbering_.find(key);
    if (hit != numbering_.end()) return hit->second;
    return numbering_[key] = tape_.Emit(op, a, b, c);
  }

  std::int32_t Const(double k) {
    const auto hit = constants_.find(k);
    if (hit != constants_.end()) return hit->second;
    return constants_[k] = tape_.Constant(k);
  }

  std::int32_t Translate(const ex& e) {
    if (GiNaC::is_a<GiNaC::numeric>(e)) {
      const GiNaC::numeric& x = GiNaC::ex_to<GiNaC::numeric>(e);
      if (!x.is_real()) throw VexaError("equations: a complex number cannot be evaluated");
      return Const(x.to_double());
    }
    if (GiNaC::is_a<GiNaC::constant>(e))
      return Const(GiNaC::ex_to<GiNaC::numeric>(GiNaC::evalf(e)).to_double());
    if (GiNaC::is_a<GiNaC::symbol>(e)) {
      const auto fixed = fixed_.find(e);
      if (fixed != fixed_.end()) return tape_.Input(fixed->second, true);
      const auto slot = slots_.find(e);
      if (slot == slots_.end())
        throw VexaError("equations: the name " + ToString(e) + " has no value here");
      return tape_.Input(slot->second, false);
    }
    if (GiNaC::is_a<GiNaC::add>(e)) return Sum(e);
    if (GiNaC::is_a<GiNaC::mul>(e)) return Product(e);
    if (GiNaC::is_a<GiNaC::power>(e)) return Power(e.op(0), e.op(1));
    if (GiNaC::is_a<GiNaC::function>(e)) return Function(e);
    throw VexaError("equations: cannot evaluate " + ToString(e));
  }

  // A text that names e's structure independently of the order in which
  // GiNaC keeps the operands of sums and products (which follows hash values
  // that change from process to process): the operands' keys are sorted.
  // Folding operands in the order of their keys makes the tape, and so the
  // rounding of every result, the same in every run.
  const std::string& Key(const ex& e) {
    const auto hit = keys_.find(e);
    if (hit != keys_.end()) return hit->second;
    std::string key;
    if (GiNaC::is_a<GiNaC::add>(e) || GiNaC::is_a<GiNaC::mul>(e)) {
      std::vector<std::string> parts;
      for (std::size_t i = 0; i < e.nops(); ++i) parts.push_back(Key(e.op(i)));
      std::sort(parts.begin(), parts.end());
      key = GiNaC::is_a<GiNaC::add>(e) ? "+(" : "*(";
      for (const auto& p : parts) key += p + ",";
      key += ")";
    } else if (GiNaC::is_a<GiNaC::power>(e)) {
      key = "^(" + Key(e.op(0)) + "," + Key(e.op(1)) + ")";
    } else if (GiNaC::is_a<GiNaC::function>(e)) {
      key = GiNaC::ex_to<GiNaC::function>(e).get_name() + "(";
      for (std::size_t i = 0; i < e.nops(); ++i) key += Key(e.op(i)) + ",";
      key += ")";
    } else {
      key = ToString(e);
    }
    return keys_[e] = key;
  }

  // e's operands in the order of their keys.
  std::vector<ex> Operands(const ex& e) {
    std::vector<ex> ops;
    for (std::size_t i = 0; i < e.nops(); ++i) ops.push_back(e.op(i));
    // (Operands of equal keys are equal: their order does not matter.)
    std::sort(ops.begin(), ops.end(), [&](const ex& a, const ex& b) { return Key(a) < Key(b); });
    return ops;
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
    std::vector<std::pair<std::int32_t, bool>> terms;  // (register, subtracted)
    for (const ex& op : Operands(e)) {
      const auto [term, negative] = Sign(op);
      terms.emplace_back(Compile(term), negative);
    }
    std::sort(terms.begin(), terms.end(), [&](auto a, auto b) { return Before(a.first, b.first); });
    std::int32_t acc = terms[0].first;
    bool accNegative = terms[0].second;
    for (std::size_t i = 1; i < terms.size(); ++i) {
      const auto [r, negative] = terms[i];
      if (accNegative) {  // -a + b = b - a, -a - b = -(a + b)
        acc = negative ? Emit(Op::Add, acc, r) : Emit(Op::Sub, r, acc);
        accNegative = negative;
      } else {
        acc = Emit(negative ? Op::Sub : Op::Add, acc, r);
      }
    }
    return accNegative ? Emit(Op::Neg, acc) : acc;
  }

  // The order in which terms and factors are folded: the invariant ones
  // first (so that their sum or product is hoisted), then the older
  // registers first (so that folds of overlapping sets share prefixes).
  bool Before(std::int32_t a, std::int32_t b) const {
    const bool ia = tape_.Invariant(a), ib = tape_.Invariant(b);
    return ia != ib ? ia : a < b;
  }

  // A product; the factors with negative integer exponents are multiplied
  // in as powers of their bases' reciprocals (one division per base).
  std::int32_t Product(const ex& e) {
    std::vector<std::int32_t> factors;
    bool negate = false;
    for (const ex& f : Operands(e)) {
      if (GiNaC::is_a<GiNaC::numeric>(f) && f.is_equal(-1))
        negate = true;
      else
        factors.push_back(Compile(f));
    }
    if (factors.empty()) factors.push_back(Const(1.0));
    // Pairs already multiplied elsewhere first; then in the fold order.
    while (factors.size() > 1) {
      std::sort(factors.begin(), factors.end(), [&](auto a, auto b) { return Before(a, b); });
      std::size_t p = 0, q = 1;
      for (std::size_t i = 0; i < factors.size(); ++i)
        for (std::size_t j = i + 1; j < factors.size(); ++j)
          if (p == 0 && q == 1 && Known(Op::Mul, factors[i], factors[j])) {
            p = i;
            q = j;
          }
      const std::int32_t r = Emit(Op::Mul, factors[p], factors[q]);
      factors.erase(factors.begin() + static_cast<std::ptrdiff_t>(q));
      factors[p] = r;
    }
    return negate ? Emit(Op::Neg, factors[0]) : factors[0];
  }

  std::int32_t Power(const ex& base, const ex& exponent) {
    if (GiNaC::is_a<GiNaC::numeric>(exponent)) {
      const GiNaC::numeric& p = GiNaC::ex_to<GiNaC::numeric>(exponent);
      if (p.is_integer() && GiNaC::abs(p) <= 64) {
        const long n = p.to_long();
        if (n == -1) return Emit(Op::Div, Const(1.0), Compile(base));
        if (n < 0) return IntegerPower(Compile(GiNaC::pow(base, -1)), -n);
        return IntegerPower(Compile(base), n);
      }
      if (p.is_equal(GiNaC::numeric(1, 2))) return Emit(Op::Sqrt, Compile(base));
      if (p.is_equal(GiNaC::numeric(-1, 2)))
        return Emit(Op::Div, Const(1.0), Emit(Op::Sqrt, Compile(base)));
    }
    return Emit(Op::Pow, Compile(base), Compile(exponent));
  }

  // x^n, n >= 0, by squaring.
  std::int32_t IntegerPower(std::int32_t x, long n) {
    if (n == 0) return Const(1.0);
    if (n == 1) return x;
    if (n == 2) return Emit(Op::Square, x);
    const std::int32_t half = IntegerPower(x, n / 2);
    const std::int32_t sq = Emit(Op::Square, half);
    return n % 2 ? Emit(Op::Mul, sq, x) : sq;
  }

  std::int32_t Function(const ex& e) {
    if (is_ex_the_function(e, eqn::vabs)) return Emit(Op::Abs, Compile(e.op(0)));
    if (is_ex_the_function(e, eqn::vsign)) return Emit(Op::Sign, Compile(e.op(0)));
    if (is_ex_the_function(e, eqn::vmin))
      return Emit(Op::Min, Compile(e.op(0)), Compile(e.op(1)));
    if (is_ex_the_function(e, eqn::vmax))
      return Emit(Op::Max, Compile(e.op(0)), Compile(e.op(1)));
    if (is_ex_the_function(e, eqn::vifpos))
      return Emit(Op::IfPos, Compile(e.op(0)), Compile(e.op(1)), Compile(e.op(2)));
    static const std::map<std::string, Op> unary = {
        {"exp", Op::Exp},   {"log", Op::Log},   {"sin", Op::Sin},   {"cos", Op::Cos},
        {"tan", Op::Tan},   {"sinh", Op::Sinh}, {"cosh", Op::Cosh}, {"tanh", Op::Tanh},
        {"atan", Op::Atan}};
    const std::string name = GiNaC::ex_to<GiNaC::function>(e).get_name();
    const auto u = unary.find(name);
    if (u != unary.end() && e.nops() == 1) return Emit(u->second, Compile(e.op(0)));
    throw VexaError("equations: cannot evaluate the function " + name);
  }

  Tape& tape_;
  const SlotMap& slots_;
  std::map<ex, std::int32_t, GiNaC::ex_is_less> memo_;
  std::map<ex, std::string, GiNaC::ex_is_less> keys_;
  std::map<double, std::int32_t> constants_;
  std::map<std::tuple<Op, std::int32_t, std::int32_t, std::int32_t>, std::int32_t> numbering_;
  const FixedMap& fixed_;
};

}  // namespace

Tape CompileTape(const std::vector<ex>& outputs, const SlotMap& slots, const FixedMap& fixed) {
  Tape tape;
  Compiler c(tape, slots, fixed);
  for (const ex& e : outputs) tape.AddOutput(c.Compile(e));
  tape.Finish();
  return tape;
}
