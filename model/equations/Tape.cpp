/*
 * Builds a straight-line program over numbered double registers, shortens it, then runs it by
 * direct threading. Input, Constant and Emit hand out registers, AddOutput names the results, and
 * Finish must follow them once, before Run, Evaluate or Write. It leaves two parts, each closed by
 * an End: code that depends on fixed inputs and constants only, and code that varies per call.
 * Evaluate repeats the first part only when a fixed value changes. Read restores a finished tape
 * from the bytes of Write. Register values persist between runs, so even the const methods change
 * shared state, and two threads cannot run one tape at once.
 */
#include "model/equations/Tape.h"

#include <algorithm>
#include <cmath>

#include "platform/Bytes.h"

// The four vectors grow together and share the register number as index. Producer -1 stays for
// registers that no instruction writes: inputs and constants.
std::int32_t Tape::NewRegister(bool invariant) {
  invariant_.push_back(invariant);
  producer_.push_back(-1);
  constant_.push_back(false);
  r_.push_back(0.0);
  return static_cast<std::int32_t>(r_.size() - 1);
}

std::int32_t Tape::Input(int slot, bool invariant) {
  const std::int32_t r = NewRegister(invariant);
  (invariant ? fixedLoads_ : loads_).emplace_back(slot, r);
  return r;
}

// The value is set here once and no instruction writes it again, so it survives every run, and
// Write saves it with the registers.
std::int32_t Tape::Constant(double k) {
  const std::int32_t r = NewRegister(true);
  r_[r] = k;
  constant_[r] = true;
  return r;
}

namespace {

// Operations that read their operand b (and IfPos also c).
bool Binary(Tape::Op op) {
  using Op = Tape::Op;
  // The fused operations read c as well, but Prune and the use counts in Fuse follow c for IfPos
  // only. Fusion therefore has to come after both.
  return op == Op::Add || op == Op::Sub || op == Op::Mul || op == Op::Div || op == Op::Pow ||
         op == Op::Min || op == Op::Max || op == Op::IfPos || op == Op::MulAdd || op == Op::MulSub ||
         op == Op::NegMulAdd || op == Op::Mul3;
}

}  // namespace

// A result is invariant when every operand it reads is: constant * constant is, constant * varying
// input is not. For a unary operation the flag of b is not consulted.
std::int32_t Tape::Emit(Op op, std::int32_t a, std::int32_t b, std::int32_t c) {
  bool invariant = invariant_[a] && (!Binary(op) || invariant_[b]);
  if (op == Op::IfPos) invariant = invariant && invariant_[c];
  const std::int32_t d = NewRegister(invariant);
  producer_[d] = static_cast<std::int32_t>(code_.size());
  code_.push_back({op, 0, d, a, b, c});
  return d;
}

void Tape::AddOutput(std::int32_t r) { outputs_.push_back(r); }

// Lets the builder look at how a register was computed. Returns false, leaving the arguments
// untouched, for inputs and constants, and for every register once Finish has emptied producer_.
bool Tape::Produced(std::int32_t r, Op& op, std::int32_t& a, std::int32_t& b, std::int32_t& c) const {
  const std::int32_t k = r < static_cast<std::int32_t>(producer_.size()) ? producer_[r] : -1;
  if (k < 0) return false;
  const Instruction& i = code_[k];
  op = i.op;
  a = i.a;
  b = i.b;
  c = i.c;
  return true;
}

// True only for registers made by Constant. An invariant result computed from constants does not
// count, as its register holds no result until the tape has run.
bool Tape::ConstantValue(std::int32_t r, double& k) const {
  if (r >= static_cast<std::int32_t>(constant_.size()) || !constant_[r]) return false;
  k = r_[r];
  return true;
}

// An instruction is kept when an output reads it, or a kept instruction
// does; the code is in single-assignment order, so one backward sweep.
void Tape::Prune() {
  std::vector<bool> live(r_.size(), false);
  for (std::int32_t r : outputs_) live[r] = true;
  for (std::size_t k = code_.size(); k-- > 0;) {
    const Instruction& i = code_[k];
    // Skipping a dead instruction leaves its operands unmarked, so a whole chain that feeds
    // nothing disappears in the one sweep.
    if (!live[i.d]) continue;
    live[i.a] = true;
    if (Binary(i.op)) live[i.b] = true;
    if (i.op == Op::IfPos) live[i.c] = true;
  }
  // Only instructions are removed. Registers keep their numbers, so loads, outputs and operands
  // need no renumbering.
  std::size_t kept = 0;
  for (std::size_t k = 0; k < code_.size(); ++k)
    if (live[code_[k].d]) code_[kept++] = code_[k];
  code_.resize(kept);
}

// Folds a product into its single reader: r3 = r0*r1, r4 = r3+r2 becomes r4 = r0*r1 + r2 and the
// Mul is dropped. Computing the product later is valid because no register is assigned twice. The
// reader keeps its d, so its invariant flag still holds.
void Tape::Fuse() {
  std::vector<int> uses(r_.size(), 0), producer(r_.size(), -1);
  for (std::size_t k = 0; k < code_.size(); ++k) {
    const Instruction& i = code_[k];
    producer[i.d] = static_cast<int>(k);
    ++uses[i.a];
    if (Binary(i.op)) ++uses[i.b];
    if (i.op == Op::IfPos) ++uses[i.c];
  }
  // An output counts as a reader, so a product that is also an output has at least two uses and
  // stays in the code.
  for (std::int32_t r : outputs_) ++uses[r];
  std::vector<bool> dead(code_.size(), false);
  // The product behind register r when only one instruction reads it.
  auto product = [&](std::int32_t r) -> Instruction* {
    const int k = producer[r];
    if (k < 0 || uses[r] != 1 || dead[k] || code_[k].op != Op::Mul) return nullptr;
    return &code_[k];
  };
  // Producers come before their readers, so a Mul that has already become Mul3 is no longer a
  // plain product: in (a*b)*c + d the Add stays separate. For a*b - c*d the left product is taken
  // first, giving MulSub with c*d as its third operand.
  for (Instruction& i : code_) {
    Instruction* m = nullptr;
    if (i.op == Op::Add && (m = product(i.b))) {
      i = {Op::MulAdd, 0, i.d, m->a, m->b, i.a};
    } else if ((i.op == Op::Add || i.op == Op::Sub) && (m = product(i.a))) {
      i = {i.op == Op::Add ? Op::MulAdd : Op::MulSub, 0, i.d, m->a, m->b, i.b};
    } else if (i.op == Op::Sub && (m = product(i.b))) {
      i = {Op::NegMulAdd, 0, i.d, m->a, m->b, i.a};
    } else if (i.op == Op::Mul && (m = product(i.a))) {
      i = {Op::Mul3, 0, i.d, m->a, m->b, i.b};
    } else if (i.op == Op::Mul && (m = product(i.b))) {
      i = {Op::Mul3, 0, i.d, m->a, m->b, i.a};
    }
    // code_ is not resized during the loop, so m still points into it and the difference is the
    // index of the absorbed Mul.
    if (m) dead[static_cast<std::size_t>(m - code_.data())] = true;
  }
  std::size_t kept = 0;
  for (std::size_t k = 0; k < code_.size(); ++k)
    if (!dead[k]) code_[kept++] = code_[k];
  code_.resize(kept);
}

// Prune comes first because reads by dead code would raise the use counts and prevent fusion.
// MarkChains comes last because it depends on the final neighbours.
void Tape::Finish() {
  Prune();
  Fuse();
  // What only the building needed: the indices no longer hold.
  std::vector<std::int32_t>().swap(producer_);
  std::vector<bool>().swap(constant_);
  // Invariant instructions read only invariant registers, so they can move ahead of the rest. The
  // stable partition keeps the order within each part, so operands are still computed before they
  // are read.
  const auto mid = std::stable_partition(code_.begin(), code_.end(),
                                         [&](const Instruction& i) { return invariant_[i.d]; });
  const std::size_t invariant = static_cast<std::size_t>(mid - code_.begin());
  // With 3 invariant and 5 varying instructions, the Ends stand at 3 and 9 and firstVarying_ is 4.
  // With no invariant ones, the first End is at 0 and firstVarying_ is 1.
  code_.insert(code_.begin() + static_cast<std::ptrdiff_t>(invariant), Instruction{Op::End, 0, 0, 0, 0, 0});
  code_.push_back(Instruction{Op::End, 0, 0, 0, 0, 0});
  firstVarying_ = invariant + 1;
  MarkChains();
  primed_ = false;
}

// Bit 1 says that a is the result of the instruction just before, bit 2 the same for b: r6 = r5*r5
// right after r5 gets 3. Operand c is always read from its register.
void Tape::MarkChains() {
  for (std::size_t k = 0; k < code_.size(); ++k) {
    Instruction& i = code_[k];
    if (i.op == Op::End) continue;
    // The first instruction of each part has no predecessor in its run of Execute. Without this
    // test the End before the varying part, whose d is 0, would pass for a producer of register 0.
    const bool chained = k > 0 && k != firstVarying_;
    const std::int32_t before = chained ? code_[k - 1].d : -1;
    i.last = static_cast<std::uint8_t>((i.a == before ? 1 : 0) | (Binary(i.op) && i.b == before ? 2 : 0));
  }
}

// Registers: u32 count, each value as its 64 bits; loads (fixed, then
// varying): u32 count, each i32 slot, i32 register; outputs: u32 count, each
// i32 register; code: u32 firstVarying, u32 count, each u8 op, i32 d, a, b, c.
void Tape::Write(std::string& out) const {
  // The chain bits are not written, since Read derives them again with MarkChains.
  ByteWriter w(out);
  w.Put(r_.size(), 4);
  for (double x : r_) w.PutDouble(x);
  for (const auto* loads : {&fixedLoads_, &loads_}) {
    w.Put(loads->size(), 4);
    for (const auto& [slot, reg] : *loads) {
      w.PutInt(slot);
      w.PutInt(reg);
    }
  }
  w.Put(outputs_.size(), 4);
  for (std::int32_t r : outputs_) w.PutInt(r);
  w.Put(firstVarying_, 4);
  w.Put(code_.size(), 4);
  for (const Instruction& i : code_) {
    w.Put(static_cast<std::uint8_t>(i.op), 1);
    for (std::int32_t x : {i.d, i.a, i.b, i.c}) w.PutInt(x);
  }
}

// Restores a tape for running, not for extending: the flags that Emit needs are not stored. After
// a false return the tape may be partly filled and must not be run.
bool Tape::Read(ByteReader& in, int inputs, int fixed) {
  *this = Tape();
  std::size_t registers, count;
  if (!in.GetCount(registers, 8)) return false;
  r_.resize(registers);
  for (double& x : r_) in.GetDouble(x);  // the count was checked against the bytes
  const auto last = static_cast<std::int64_t>(registers) - 1;
  for (auto* loads : {&fixedLoads_, &loads_}) {
    if (!in.GetCount(count, 8)) return false;
    loads->resize(count);
    const int slots = loads == &fixedLoads_ ? fixed : inputs;
    for (auto& [slot, reg] : *loads)
      if (!in.GetInt(slot, 0, slots - 1) || !in.GetInt(reg, 0, last)) return false;
  }
  if (!in.GetCount(count, 4)) return false;
  outputs_.resize(count);
  for (std::int32_t& r : outputs_)
    if (!in.GetInt(r, 0, last)) return false;
  std::uint64_t first;
  // One instruction takes 17 bytes: the operation and four 4-byte integers. The smallest valid
  // code is two Ends with firstVarying_ 1.
  if (!in.Get(first, 4) || !in.GetCount(count, 17) || first == 0 || first >= count) return false;
  firstVarying_ = static_cast<std::size_t>(first);
  code_.resize(count);
  for (std::size_t k = 0; k < count; ++k) {
    Instruction& i = code_[k];
    std::uint64_t op;
    // The operation becomes an index into the label table of Execute, so End has to remain the
    // last enumerator.
    if (!in.Get(op, 1) || op > static_cast<std::uint64_t>(Op::End)) return false;
    i.op = static_cast<Op>(op);
    for (std::int32_t* x : {&i.d, &i.a, &i.b, &i.c})
      if (!in.GetInt(*x, 0, i.op == Op::End ? 0 : last)) return false;
    // End closes the two parts, and only they.
    if ((i.op == Op::End) != (k + 1 == firstVarying_ || k + 1 == count)) return false;
  }
  MarkChains();
  return true;
}

// out receives one value per AddOutput call, in the order of the calls.
void Tape::Run(const double* in, const double* fixed, double* out) const {
  Evaluate(in, fixed);
  for (std::size_t j = 0; j < outputs_.size(); ++j) out[j] = r_[outputs_[j]];
}

void Tape::Evaluate(const double* in, const double* fixed) const {
  double* r = r_.data();
  bool fresh = !primed_;
  // No instruction writes a load's register, so it still holds the value of the previous run to
  // compare with. A NaN never compares equal and makes the invariant part run each time.
  for (const auto& [slot, reg] : fixedLoads_)
    if (!(fixed[slot] == r[reg])) {
      fresh = true;
      r[reg] = fixed[slot];
    }
  if (fresh) {
    Execute(code_.data(), r);
    primed_ = true;
  }
  for (const auto& [slot, reg] : loads_) r[reg] = in[slot];
  Execute(code_.data() + firstVarying_, r);
}

// Direct threading: each (operation, operand form) has a label, and every
// instruction jumps straight to the next one's label, so the indirect jumps
// are as many as the instructions and each is predicted on its own. An
// operand of the form's bit comes from `last`, the result just computed.
#define VEXA_TAPE_OPERANDS(FORM)                 \
  const double x = (FORM) & 1 ? last : r[i->a]; \
  const double y = (FORM) & 2 ? last : r[i->b]; \
  (void)y
#define VEXA_TAPE_LABEL(OP, FORM) L_##OP##_##FORM
// The result is stored even when the next instruction takes it from last, because later
// instructions or the outputs may read the register too.
#define VEXA_TAPE_CASE(OP, FORM, EXPR)   \
  VEXA_TAPE_LABEL(OP, FORM) : {          \
    VEXA_TAPE_OPERANDS(FORM);            \
    last = (EXPR);                       \
    r[i->d] = last;                      \
    ++i;                                 \
    goto* labels[static_cast<int>(i->op) << 2 | i->last]; \
  }
#define VEXA_TAPE_UNARY(OP, EXPR) VEXA_TAPE_CASE(OP, 0, EXPR) VEXA_TAPE_CASE(OP, 1, EXPR)
#define VEXA_TAPE_BINARY(OP, EXPR)                                                  \
  VEXA_TAPE_CASE(OP, 0, EXPR) VEXA_TAPE_CASE(OP, 1, EXPR) VEXA_TAPE_CASE(OP, 2, EXPR) \
  VEXA_TAPE_CASE(OP, 3, EXPR)
// A unary operation never gets bit 2. The repeated labels only fill its row to four entries, which
// the shift by 2 in the jump index requires.
#define VEXA_TAPE_U(OP) &&L_##OP##_0, &&L_##OP##_1, &&L_##OP##_0, &&L_##OP##_1
#define VEXA_TAPE_B(OP) &&L_##OP##_0, &&L_##OP##_1, &&L_##OP##_2, &&L_##OP##_3

// Labels as values are a GNU extension (GCC, Clang), used here for speed.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
void Tape::Execute(const Instruction* i, double* r) {
  // Rows must follow the order of Tape::Op. Sub, in row 1, with form 2 gives index 1*4 + 2 = 6,
  // its third label.
  static const void* const labels[] = {
      VEXA_TAPE_B(Add),  VEXA_TAPE_B(Sub),  VEXA_TAPE_B(Mul),  VEXA_TAPE_B(Div),  VEXA_TAPE_U(Neg),
      VEXA_TAPE_U(Square), VEXA_TAPE_B(Pow), VEXA_TAPE_U(Sqrt), VEXA_TAPE_U(Exp), VEXA_TAPE_U(Log),
      VEXA_TAPE_U(Sin),  VEXA_TAPE_U(Cos),  VEXA_TAPE_U(Tan),  VEXA_TAPE_U(Sinh), VEXA_TAPE_U(Cosh),
      VEXA_TAPE_U(Tanh), VEXA_TAPE_U(Atan), VEXA_TAPE_U(Abs),  VEXA_TAPE_U(Sign), VEXA_TAPE_B(Min),
      VEXA_TAPE_B(Max),  VEXA_TAPE_B(IfPos), VEXA_TAPE_B(MulAdd), VEXA_TAPE_B(MulSub),
      VEXA_TAPE_B(NegMulAdd), VEXA_TAPE_B(Mul3), VEXA_TAPE_U(End)};
  // This 0 is never used as an operand, since the first instruction of a part has form 0. An empty
  // part jumps straight to End.
  double last = 0;
  goto* labels[static_cast<int>(i->op) << 2 | i->last];
  // IfPos only selects: both alternatives were computed earlier, so a NaN in the one not taken
  // does no harm. A NaN condition selects c.
  VEXA_TAPE_BINARY(Add, x + y)
  VEXA_TAPE_BINARY(Sub, x - y)
  VEXA_TAPE_BINARY(Mul, x * y)
  VEXA_TAPE_BINARY(Div, x / y)
  VEXA_TAPE_UNARY(Neg, -x)
  VEXA_TAPE_UNARY(Square, x * x)
  VEXA_TAPE_BINARY(Pow, std::pow(x, y))
  VEXA_TAPE_UNARY(Sqrt, std::sqrt(x))
  VEXA_TAPE_UNARY(Exp, std::exp(x))
  VEXA_TAPE_UNARY(Log, std::log(x))
  VEXA_TAPE_UNARY(Sin, std::sin(x))
  VEXA_TAPE_UNARY(Cos, std::cos(x))
  VEXA_TAPE_UNARY(Tan, std::tan(x))
  VEXA_TAPE_UNARY(Sinh, std::sinh(x))
  VEXA_TAPE_UNARY(Cosh, std::cosh(x))
  VEXA_TAPE_UNARY(Tanh, std::tanh(x))
  VEXA_TAPE_UNARY(Atan, std::atan(x))
  VEXA_TAPE_UNARY(Abs, std::fabs(x))
  VEXA_TAPE_UNARY(Sign, x > 0 ? 1.0 : (x < 0 ? -1.0 : 0.0))
  VEXA_TAPE_BINARY(Min, std::fmin(x, y))
  VEXA_TAPE_BINARY(Max, std::fmax(x, y))
  VEXA_TAPE_BINARY(IfPos, x > 0 ? y : r[i->c])
  VEXA_TAPE_BINARY(MulAdd, x * y + r[i->c])
  VEXA_TAPE_BINARY(MulSub, x * y - r[i->c])
  VEXA_TAPE_BINARY(NegMulAdd, r[i->c] - x * y)
  VEXA_TAPE_BINARY(Mul3, x * y * r[i->c])
L_End_0:
L_End_1:
  return;
}
#pragma GCC diagnostic pop

#undef VEXA_TAPE_B
#undef VEXA_TAPE_U
#undef VEXA_TAPE_LABEL
#undef VEXA_TAPE_BINARY
#undef VEXA_TAPE_UNARY
#undef VEXA_TAPE_CASE
#undef VEXA_TAPE_OPERANDS
