#include "model/equations/Compile.h"

#include <algorithm>
#include <set>
#include <unordered_map>
#include <sstream>
#include <tuple>

#include "model/equations/Functions.h"
#include "platform/Error.h"

using GiNaC::ex;

struct TapeBuilder::Impl {
  Impl(const SlotMap& slots, const FixedMap& fixed, const CompileBudget& budget)
      : slots_(slots), fixed_(fixed), budget_(budget) {}

  std::int32_t Compile(const ex& e) {
    const auto hit = memo_.find(eqn::Node(e));
    if (hit != memo_.end()) return hit->second.second;
    const std::int32_t r = Translate(e);
    memo_.emplace(eqn::Node(e), std::make_pair(e, r));
    return r;
  }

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
    CheckBudget();
    return numbering_[key] = tape_.Emit(op, a, b, c);
  }

  void CheckBudget() const {
    if (tape_.Emitted() >= budget_.maxInstructions)
      throw VexaError("the equations need more than " + std::to_string(budget_.maxInstructions) +
                      " instructions to evaluate; expected a smaller model");
    if ((tape_.Emitted() & 1023) == 0 && std::chrono::steady_clock::now() > budget_.deadline)
      throw VexaError("compiling the equations took longer than " + Seconds(budget_.seconds) +
                      " s; expected a smaller model");
  }

  static std::string Seconds(double s) {
    std::ostringstream out;
    out << s;
    return out.str();
  }

  std::int32_t Input(int slot) {
    const auto hit = inputs_.find(slot);
    if (hit != inputs_.end()) return hit->second;
    return inputs_[slot] = tape_.Input(slot, false);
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
      return Input(slot->second);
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
    const auto hit = keys_.find(eqn::Node(e));
    if (hit != keys_.end()) return hit->second.second;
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
    if (key.size() > kKeyLength) key = key.substr(0, kKeyLength) + "~" + Hash(key);
    return keys_.emplace(eqn::Node(e), std::make_pair(e, std::move(key))).first->second.second;
  }

  // A key longer than this is cut and ends in a hash of the whole, so that
  // the keys of a deep graph (lets of lets) stay short while different
  // structures still have different keys.
  static constexpr std::size_t kKeyLength = 2048;
  static std::string Hash(const std::string& s) {
    std::uint64_t h = 1469598103934665603ull;  // FNV-1a
    for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
    std::ostringstream out;
    out << std::hex << h;
    return out.str();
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

  // ------------------------------------------------------------ tangents

  static constexpr std::int32_t kZero = -1;  // a tangent known to be 0

  bool IsConstant(std::int32_t r, double k) const {
    double v = 0;
    return r != kZero && tape_.ConstantValue(r, v) && v == k;
  }
  std::int32_t Plus(std::int32_t x, std::int32_t y) {
    if (x == kZero) return y;
    if (y == kZero) return x;
    return Emit(Op::Add, x, y);
  }
  std::int32_t Minus(std::int32_t x, std::int32_t y) {
    if (y == kZero) return x;
    if (x == kZero) return Emit(Op::Neg, y);
    return Emit(Op::Sub, x, y);
  }
  std::int32_t Negated(std::int32_t x) { return x == kZero ? kZero : Emit(Op::Neg, x); }
  // t * x for a tangent t and a value x.
  std::int32_t Scaled(std::int32_t t, std::int32_t x) {
    if (t == kZero || IsConstant(x, 0)) return kZero;
    if (IsConstant(t, 1)) return x;
    if (IsConstant(x, 1)) return t;
    return Emit(Op::Mul, t, x);
  }
  // t / x as t * (1/x): the reciprocal is one instruction for every
  // direction (and hoisted when x is invariant), a product per tangent.
  std::int32_t Divided(std::int32_t t, std::int32_t x) {
    return t == kZero ? kZero : Scaled(t, Emit(Op::Div, Const(1.0), x));
  }
  std::int32_t Register(std::int32_t t) { return t == kZero ? Const(0.0) : t; }
  // ifpos(c, x, y) for tangents x, y.
  std::int32_t Select(std::int32_t c, std::int32_t x, std::int32_t y) {
    if (x == y) return x;
    return Emit(Op::IfPos, c, Register(x), Register(y));
  }

  static int Arity(Op op) {
    switch (op) {
      case Op::Add: case Op::Sub: case Op::Mul: case Op::Div: case Op::Pow: case Op::Min: case Op::Max:
        return 2;
      case Op::IfPos: return 3;
      default: return 1;
    }
  }

  // The tangent of r = op(a, b, c), the tangents of a, b, c being ta, tb, tc.
  std::int32_t TangentOf(std::int32_t r, Op op, std::int32_t a, std::int32_t b, std::int32_t ta,
                         std::int32_t tb, std::int32_t tc) {
    switch (op) {
      case Op::Add: return Plus(ta, tb);
      case Op::Sub: return Minus(ta, tb);
      case Op::Neg: return Negated(ta);
      case Op::Mul: return Plus(Scaled(ta, b), Scaled(tb, a));
      case Op::Div:  // d(a/b) = (da - r db) / b
        return Divided(Minus(ta, Scaled(tb, r)), b);
      case Op::Square: return Scaled(ta, Emit(Op::Mul, Const(2.0), a));
      case Op::Pow: {  // d a^b = b a^(b-1) da + r log(a) db
        std::int32_t d = kZero;
        if (ta != kZero) {
          double k = 0;
          const std::int32_t b1 = tape_.ConstantValue(b, k) ? Const(k - 1) : Emit(Op::Sub, b, Const(1.0));
          d = Scaled(ta, Emit(Op::Mul, b, Emit(Op::Pow, a, b1)));
        }
        if (tb != kZero) d = Plus(d, Scaled(tb, Emit(Op::Mul, r, Emit(Op::Log, a))));
        return d;
      }
      case Op::Sqrt: return Divided(ta, Emit(Op::Mul, Const(2.0), r));
      case Op::Exp: return Scaled(ta, r);
      case Op::Log: return Divided(ta, a);
      case Op::Sin: return Scaled(ta, Emit(Op::Cos, a));
      case Op::Cos: return Negated(Scaled(ta, Emit(Op::Sin, a)));
      case Op::Tan: return Scaled(ta, Emit(Op::Add, Const(1.0), Emit(Op::Square, r)));
      case Op::Sinh: return Scaled(ta, Emit(Op::Cosh, a));
      case Op::Cosh: return Scaled(ta, Emit(Op::Sinh, a));
      case Op::Tanh: return Scaled(ta, Emit(Op::Sub, Const(1.0), Emit(Op::Square, r)));
      case Op::Atan: return Divided(ta, Emit(Op::Add, Const(1.0), Emit(Op::Square, a)));
      case Op::Abs: return Scaled(ta, Emit(Op::Sign, a));
      case Op::Sign: return kZero;
      case Op::Min: return Select(Emit(Op::Sub, b, a), ta, tb);
      case Op::Max: return Select(Emit(Op::Sub, a, b), ta, tb);
      case Op::IfPos: return Select(a, tb, tc);
      default: break;  // the fused forms exist only after Finish
    }
    throw VexaError("equations: no derivative of a fused instruction");
  }

  // Tangents of the registers reached from roots in direction dir: the
  // registers are visited without recursion, then taken in increasing
  // order (every operand is older than its result).
  void Tangents(const std::vector<std::int32_t>& roots, int dir) {
    auto& known = tangents_[dir];
    std::vector<std::int32_t> stack, reached;
    for (std::int32_t r : roots)
      if (!known.count(r)) stack.push_back(r);
    std::set<std::int32_t> seen(stack.begin(), stack.end());
    while (!stack.empty()) {
      const std::int32_t r = stack.back();
      stack.pop_back();
      reached.push_back(r);
      Op op;
      std::int32_t a, b, c;
      if (!tape_.Produced(r, op, a, b, c)) continue;
      const std::int32_t operands[] = {a, b, c};
      for (int k = 0; k < Arity(op); ++k)
        if (!known.count(operands[k]) && seen.insert(operands[k]).second) stack.push_back(operands[k]);
    }
    std::sort(reached.begin(), reached.end());
    const auto& seeds = seeds_[dir];
    for (std::int32_t r : reached) {
      Op op;
      std::int32_t a, b, c;
      std::int32_t t = kZero;
      if (tape_.Produced(r, op, a, b, c)) {
        const int n = Arity(op);
        t = TangentOf(r, op, a, b, known.at(a), n > 1 ? known.at(b) : kZero, n > 2 ? known.at(c) : kZero);
      } else {
        const auto seed = seeds.find(r);
        if (seed != seeds.end()) t = seed->second;
      }
      known[r] = t;
    }
  }

  Tape tape_;
  const SlotMap& slots_;
  // By node identity (eqn::Node), each entry holding its expression so that
  // no node is freed and its address used again while the builder lives.
  std::unordered_map<const GiNaC::basic*, std::pair<ex, std::int32_t>> memo_;
  std::unordered_map<const GiNaC::basic*, std::pair<ex, std::string>> keys_;
  std::map<double, std::int32_t> constants_;
  std::map<std::tuple<Op, std::int32_t, std::int32_t, std::int32_t>, std::int32_t> numbering_;
  const FixedMap& fixed_;
  CompileBudget budget_;
  std::map<int, std::int32_t> inputs_;                      // slot -> register
  std::vector<std::map<std::int32_t, std::int32_t>> seeds_;  // per direction: input register -> tangent
  std::vector<std::map<std::int32_t, std::int32_t>> tangents_;  // per direction: register -> tangent
};

TapeBuilder::TapeBuilder(const SlotMap& slots, const FixedMap& fixed, const CompileBudget& budget)
    : impl_(std::make_unique<Impl>(slots, fixed, budget)) {}

TapeBuilder::~TapeBuilder() = default;

std::int32_t TapeBuilder::Compile(const ex& e) { return impl_->Compile(e); }

std::int32_t TapeBuilder::InputRegister(int slot) { return impl_->Input(slot); }

std::int32_t TapeBuilder::ConstantRegister(double k) { return impl_->Const(k); }

int TapeBuilder::Direction(const std::map<int, std::int32_t>& seeds) {
  std::map<std::int32_t, std::int32_t> bySlotRegister;
  for (const auto& [slot, tangent] : seeds) bySlotRegister[impl_->Input(slot)] = tangent;
  impl_->seeds_.push_back(bySlotRegister);
  impl_->tangents_.emplace_back();
  return static_cast<int>(impl_->seeds_.size()) - 1;
}

std::vector<std::int32_t> TapeBuilder::Tangent(const std::vector<std::int32_t>& roots, int direction) {
  impl_->Tangents(roots, direction);
  std::vector<std::int32_t> t;
  for (std::int32_t r : roots) t.push_back(impl_->Register(impl_->tangents_[direction].at(r)));
  return t;
}

void TapeBuilder::AddOutput(std::int32_t r) { impl_->tape_.AddOutput(r); }

Tape TapeBuilder::Finish() {
  impl_->tape_.Finish();
  return std::move(impl_->tape_);
}

Tape CompileTape(const std::vector<ex>& outputs, const SlotMap& slots, const FixedMap& fixed,
                 const CompileBudget& budget) {
  TapeBuilder b(slots, fixed, budget);
  for (const ex& e : outputs) b.AddOutput(b.Compile(e));
  return b.Finish();
}
