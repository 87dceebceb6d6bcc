// The plug-in's Jacob called straight through its entry point, and a loaded
// model's without one straight through the interface (JacobCall): the same
// values and errors as CallJacob, and the assembly takes the entry point's
// path for a compiled plug-in.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "model/PluginModel.h"
#include "numeric/Collocation.h"
#include "numeric/NumericFixture.h"
#include "platform/Error.h"
#include "plugin/Calls.h"

namespace {

// Bratu's f = (y2, -QMOD exp(y1) + 0.1 t); SPar[0] chooses a fault:
// 1 NaN in df_2/dt, 2 +Inf in df_1/dQMOD, 3 NaN in f_2, 4 a C++ exception,
// 5 a VexaError of the host.
void BratuJacob(int32_t, VexaTD Y, VexaTD SPar, double t, double, double, double QMOD,
                VexaTD* F, VexaTD* Fq, VexaTV* A) {
  const double e = std::exp(Y.at[1]);
  F->at[1] = Y.at[2];
  F->at[2] = -QMOD * e + 0.1 * t;
  Fq->at[1] = 0;
  Fq->at[2] = -e;
  A->at[1][1] = 0, A->at[1][2] = 1, A->at[1][3] = 0;
  A->at[2][1] = -QMOD * e, A->at[2][2] = 0, A->at[2][3] = 0.1;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  switch (static_cast<int>(SPar.at[0])) {
    case 1: A->at[2][3] = nan; break;
    case 2: Fq->at[1] = HUGE_VAL; break;
    case 3: F->at[2] = nan; break;
    case 4: throw std::runtime_error("no exp here");
    case 5: throw VexaError("the host's own error");
    default: break;
  }
}

void BratuBond(int32_t, int32_t N2, int32_t N5, VexaTV V, VexaTD, VexaTV* B) {
  for (int r = 1; r <= 2; ++r)
    for (int c = 1; c <= N2 + 2; ++c) B->at[r][c] = 0;
  B->at[1][1] = 1, B->at[1][N2 + 2] = V.at[1][1];
  B->at[2][3] = 1, B->at[2][N2 + 2] = V.at[N5][1];
}

PluginEntries Entries() {
  PluginEntries e;
  e.Jacob = BratuJacob;
  e.Bond = BratuBond;
  return e;
}

// A plug-in model that counts the calls of its Jacob through the interface;
// it names its entry point for direct calls only when direct is set.
class CountingPlugin final : public Model {
 public:
  bool direct = true;
  int interfaceCalls = 0;
  const char* Kind() const override { return "plug-in"; }
  std::string Name() const override { return "counting"; }
  void Renam(TD&) override {}
  void InpNst(int32_t, int32_t, int32_t&, int32_t&, int32_t&, int32_t&, int32_t&, TD&, TD&,
              TV&) override {}
  void Bond(int32_t NDIM, int32_t N2, int32_t N5, TV& V, double, TD& SPar, TV& B) override {
    VexaTV rows = B.View();
    BratuBond(NDIM, N2, N5, V.View(), ViewOf(SPar), &rows);
  }
  double BoList(int32_t, TD&, TD&) override { return 0; }
  void Jacob(int32_t NDIM, TD& Y, TD& SPar, double t, double ta, double tb, double QMOD, TD& F,
             TD& Fq, TV& A) override {
    ++interfaceCalls;
    VexaTD f = ViewOf(F), fq = ViewOf(Fq);
    VexaTV a = A.View();
    BratuJacob(NDIM, ViewOf(Y), ViewOf(SPar), t, ta, tb, QMOD, &f, &fq, &a);
  }
  VexaJacobFn DirectJacob() const override { return direct ? BratuJacob : nullptr; }
  double JaList(int32_t, TD&, TD&, double, double, double) override { return 0; }
  void VYCHVD(int32_t, TV&, TD&, double, TV&) override {}
  void VychBi(int32_t, int32_t, TD&, double, TV&, TD&, TD&, TD&, TD&) override {}
};

struct JacobCallTest : ::testing::Test {
  JacobCallTest() {
    numfix::Dimension(s, rc, 2, 8, 4);
    s.QMOD = 2.5;
    for (int j = 1; j <= s.N5; ++j) s.V[j][1] = std::sin(3 * s.D[j]), s.V[j][2] = s.D[j];
  }
  // One call at y = (0.3, -0.7): the values, or the error's type and text.
  std::string Outcome(JacobCall::Path path) {
    s.WorkVector[1] = 0.3;
    s.WorkVector[2] = -0.7;
    std::ostringstream out;
    out.precision(17);
    try {
      JacobCall(s, s.WorkVector, path).Call<2>(0.25, 0, 0.5);
    } catch (const NonFiniteValue& e) {
      return std::string("NonFiniteValue: ") + e.what();
    } catch (const PluginFault& e) {
      return std::string("PluginFault: ") + e.what();
    } catch (const VexaError& e) {
      return std::string("VexaError: ") + e.what();
    }
    for (int k = 1; k <= 2; ++k) {
      out << s.RhsValues[k] << ' ' << s.RhsParDerivs[k];
      for (int j = 1; j <= 3; ++j) out << ' ' << s.RhsJacobian[k][j];
      out << ';';
    }
    return out.str();
  }
  ProblemState s;
  RunContext rc;
};

TEST_F(JacobCallTest, DirectCallsGiveTheValuesAndErrorsOfTheModelInterface) {
  const char* const expected[] = {
      nullptr,
      "NonFiniteValue: The plug-in's Jacob returned a value that is not finite: RhsJacobian[2][3] = nan at t = 0.25 (node 2)",
      "NonFiniteValue: The plug-in's Jacob returned a value that is not finite: RhsParDerivs[1] = inf at t = 0.25 (node 2)",
      "NonFiniteValue: The plug-in's Jacob returned a value that is not finite: RhsValues[2] = nan at t = 0.25 (node 2)",
      "PluginFault: The plug-in's Jacob ended with a C++ exception: no exp here",
      "VexaError: the host's own error",
  };
  // The plug-in's model over its entry points, a model of its own that
  // names the same entry point for direct calls, and a model without an
  // entry point to call (its Jacob is called straight, as an equations
  // model's).
  auto noEntry = std::make_shared<CountingPlugin>();
  noEntry->direct = false;
  const std::tuple<const char*, std::shared_ptr<Model>, bool> models[] = {
      {"entry points", MakeEntryPointModel(Entries()), true},
      {"own model", std::make_shared<CountingPlugin>(), true},
      {"no entry point", noEntry, false}};
  for (const auto& [name, model, hasEntry] : models) {
    s.LoadedModel = model;
    EXPECT_EQ(JacobCall(s, s.WorkVector).Direct(), hasEntry);
    EXPECT_FALSE(JacobCall(s, s.WorkVector, JacobCall::Path::Plain).Direct());
    for (int fault = 0; fault <= 5; ++fault) {
      SCOPED_TRACE(std::string(name) + ", fault " + std::to_string(fault));
      s.SPar[0] = fault;
      const std::string direct = Outcome(JacobCall::Path::Direct);
      EXPECT_EQ(direct, Outcome(JacobCall::Path::Plain));
      if (expected[fault]) {
        EXPECT_EQ(direct, expected[fault]);
      }
    }
    if (!hasEntry) {
      EXPECT_EQ(noEntry->interfaceCalls, 2 * 6);  // both paths, every fault
    }
  }
  // f_2 = -2.5 e^0.3 + 0.025 against the closed form.
  s.SPar[0] = 0;
  Outcome(JacobCall::Path::Direct);
  EXPECT_DOUBLE_EQ(s.RhsValues[2], -2.5 * std::exp(0.3) + 0.025);
}

TEST_F(JacobCallTest, TheAssemblyCallsACompiledPluginStraightAndAssemblesTheSame) {
  auto model = std::make_shared<CountingPlugin>();
  s.LoadedModel = model;
  s.RestartMark = s.N7 + 1;  // no mesh adaptation first: only the assembly's own calls
  auto assembled = [&] {
    AssembleSystem(s);
    std::vector<double> all;
    for (int i = 1; i <= s.Ndel; ++i) {
      for (int p = 1; p <= 12; ++p) all.push_back(s.IntervalBlocks[i][p]);
      for (int k = 1; k <= 2; ++k) all.push_back(s.RhsSets[i][k]);
    }
    return all;
  };
  const std::vector<double> direct = assembled();
  EXPECT_EQ(model->interfaceCalls, 0);
  model->direct = false;
  EXPECT_EQ(assembled(), direct);
  EXPECT_EQ(model->interfaceCalls, 2 * s.Ndel + 1);  // the nodes and the midpoints
  EXPECT_NE(direct[0], 0.0);  // the system compared holds the model's values
}

}  // namespace
