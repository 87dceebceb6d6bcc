#include "model/equations/EquationsCompiler.h"

#include <chrono>
#include <map>

#include "model/equations/Compile.h"
#include "model/equations/EquationsParser.h"
#include "platform/Error.h"

using GiNaC::ex;

namespace {

// The time the compilation of a model may take.
constexpr double kCompileSeconds = 20;

static_assert(static_cast<int>(AggregateKind::At) == ParsedEquations::Aggregate::At &&
                  static_cast<int>(AggregateKind::Node) == ParsedEquations::Aggregate::Node &&
                  static_cast<int>(AggregateKind::Max) == ParsedEquations::Aggregate::Max &&
                  static_cast<int>(AggregateKind::Min) == ParsedEquations::Aggregate::Min &&
                  static_cast<int>(AggregateKind::Integral) == ParsedEquations::Aggregate::Integral,
              "the kinds of aggregates of the parser and of the tapes");

class Compiler {
 public:
  Compiler(const ParsedEquations& eq, const ModelTask& task)
      : eq_(eq), n_(eq.n), ndop_(task.NDop), frame_(FrameOf(eq.n, static_cast<int>(eq.aggregates.size()))) {
    slots_[eq.t] = 0;
    for (int j = 0; j < n_; ++j) {
      slots_[eq.y[j]] = 1 + j;
      slots_[eq.yL[j]] = frame_.left + j;
      slots_[eq.yR[j]] = frame_.right + j;
    }
    slots_[eq.Q] = frame_.q;
    for (std::size_t i = 0; i < eq.aggregates.size(); ++i)
      slots_[eq.aggregates[i].symbol] = frame_.aggregates + static_cast<int>(i);
    for (std::size_t i = 0; i < eq.constants.size(); ++i) fixed_[eq.constants[i]] = eq.constantIndex[i];
    budget_.seconds = kCompileSeconds;
    budget_.deadline = std::chrono::steady_clock::now() +
                       std::chrono::milliseconds(static_cast<long>(kCompileSeconds * 1000));
  }

  CompiledEquations Run();

 private:
  // The input slot of the boundary variable x_i, i = 0..2n (y_L, y_R, QMOD).
  int BoundarySlot(int i) const { return i < 2 * n_ ? frame_.left + i : frame_.q; }
  Tape Outputs(const std::vector<ex>& e) const { return CompileTape(e, slots_, fixed_, budget_); }
  Tape Jacobian() const;
  Tape BoundaryRows() const;
  Tape SecondDerivatives(const std::vector<ex>& e, int first, int count) const;

  const ParsedEquations& eq_;
  const int n_, ndop_;
  const EquationsFrame frame_;
  SlotMap slots_;
  FixedMap fixed_;  // the constants, read from SPar itself
  CompileBudget budget_;
};

// The right-hand side f(t, z), z = (y, QMOD), and its derivatives as
// tangents: one unit direction per y_j, QMOD and t.
Tape Compiler::Jacobian() const {
  TapeBuilder b(slots_, fixed_, budget_);
  std::vector<std::int32_t> f;
  for (int k = 0; k < n_; ++k) f.push_back(b.Compile(eq_.rhs[k]));
  const std::int32_t one = b.ConstantRegister(1.0);
  std::vector<std::vector<std::int32_t>> d;  // d[j][k] = df_k/dz_j, then df_k/dt
  for (int j = 0; j <= n_; ++j) d.push_back(b.Tangent(f, b.Direction({{1 + j, one}})));
  d.push_back(b.Tangent(f, b.Direction({{0, one}})));
  for (int k = 0; k < n_; ++k) b.AddOutput(f[k]);
  for (int k = 0; k < n_; ++k)
    for (int j = 0; j < n_; ++j) b.AddOutput(d[j][k]);
  for (int j = n_; j <= n_ + 1; ++j)
    for (int k = 0; k < n_; ++k) b.AddOutput(d[j][k]);
  return b.Finish();
}

// The boundary conditions g(x), x = (y_L, y_R, QMOD) (the right ends follow
// the left ones; QMOD's slot is frame_.q), per row r: dg_r/dx_0..2n, g_r.
Tape Compiler::BoundaryRows() const {
  TapeBuilder b(slots_, fixed_, budget_);
  std::vector<std::int32_t> g;
  for (int r = 0; r < n_; ++r) g.push_back(b.Compile(eq_.bc[r]));
  const std::int32_t one = b.ConstantRegister(1.0);
  std::vector<std::vector<std::int32_t>> d;  // d[i][r] = dg_r/dx_i
  for (int i = 0; i <= 2 * n_; ++i) d.push_back(b.Tangent(g, b.Direction({{BoundarySlot(i), one}})));
  for (int r = 0; r < n_; ++r) {
    for (int i = 0; i <= 2 * n_; ++i) b.AddOutput(d[i][r]);
    b.AddOutput(g[r]);
  }
  return b.Finish();
}

// out_k = sum_ij d2 e_k/dx_i dx_j a_i b_j for x_i at the slots of the
// variables i = 0..count-1 (first: 1 + i, the right-hand side's z; -1: the
// boundary slots), a_i, b_i at frame_.a + i, frame_.b + i: the tangent in
// direction b of the tangent in direction a.
Tape Compiler::SecondDerivatives(const std::vector<ex>& e, int first, int count) const {
  TapeBuilder b(slots_, fixed_, budget_);
  std::vector<std::int32_t> v;
  for (const ex& x : e) v.push_back(b.Compile(x));
  std::map<int, std::int32_t> a, c;
  for (int i = 0; i < count; ++i) {
    const int slot = first >= 0 ? first + i : BoundarySlot(i);
    a[slot] = b.InputRegister(frame_.a + i);
    c[slot] = b.InputRegister(frame_.b + i);
  }
  const std::vector<std::int32_t> da = b.Tangent(v, b.Direction(a));
  for (std::int32_t r : b.Tangent(da, b.Direction(c))) b.AddOutput(r);
  return b.Finish();
}

CompiledEquations Compiler::Run() {
  const ParsedEquations& eq = eq_;
  CompiledEquations c;
  c.n = n_;
  c.ndop = ndop_;
  c.jacob = Jacobian();
  c.rhsValues = Outputs(eq.rhs);
  for (int k = 0; k < n_; ++k) c.rhs.push_back(Outputs({eq.rhs[k]}));
  c.rhs2 = SecondDerivatives(eq.rhs, 1, n_ + 1);
  c.bond = BoundaryRows();
  for (int r = 0; r < n_; ++r) c.bc.push_back(Outputs({eq.bc[r]}));
  c.bond2 = SecondDerivatives(eq.bc, -1, 2 * n_ + 1);

  // Output functions and the start.
  c.aux = Outputs(eq.aux);
  for (const auto& a : eq.aggregates)
    c.aggregates.push_back({static_cast<AggregateKind>(a.kind), Outputs({a.inner}), Outputs({a.where})});
  c.diagram = Outputs({eq.diagram[0] ? *eq.diagram[0] : ex(0), eq.diagram[1] ? *eq.diagram[1] : ex(0)});
  c.hasMesh = eq.mesh.has_value();
  c.mesh = Outputs({c.hasMesh ? *eq.mesh : ex(0)});
  for (int j = 0; j < n_; ++j) {
    c.hasStart.push_back(eq.start[j].has_value());
    c.start.push_back(Outputs({c.hasStart.back() ? *eq.start[j] : ex(0)}));
  }
  for (const auto& k : eq.constants) c.constantNames.push_back(k.get_name());
  c.constantIndex = eq.constantIndex;
  c.names = eq.names;
  c.parameter = eq.parameter;
  c.rhsLine = eq.rhsLine;
  c.bcLine = eq.bcLine;
  c.auxLine = eq.auxLine;
  c.continuationLine = eq.continuationLine;
  c.continuationColumn = eq.continuationColumn;
  c.meshLine = eq.meshLine;
  c.startLine = eq.startLine;
  c.continuationComponent = eq.continuationComponent;
  c.continuationNode = eq.continuationNode;
  c.tolerance = eq.tolerance;
  c.stepControl = eq.stepControl;
  return c;
}

}  // namespace

CompiledEquations CompileEquations(const std::string& name, const std::string& text,
                                   const ModelTask& task) {
  ParsedEquations eq = ParseEquations(name, text, task);
  try {
    return Compiler(eq, task).Run();
  } catch (const VexaError& e) {
    if (!e.file.empty()) throw;
    throw VexaError(name + ": " + e.what(), name);  // the limits of the compilation
  }
}
