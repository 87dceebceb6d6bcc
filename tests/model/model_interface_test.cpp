// The run reaches the model only through the Model interface: a loaded model
// takes every call instead of the plug-in slots, is told QMOD in Bond, and a
// value that is not finite is refused with the model's kind in the message.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "model/Model.h"
#include "platform/Error.h"
#include "plugin/Calls.h"

namespace {

// f = (QMOD*y1 + t), g_1 = y1(left) - QMOD; bad = true makes Jacob return NaN.
class FakeModel final : public Model {
 public:
  bool bad = false;
  double bondQ = 0;
  const char* Kind() const override { return "test model"; }
  std::string Name() const override { return "fake"; }
  void Renam(TD&) override {}
  void InpNst(int32_t, int32_t, int32_t&, int32_t&, int32_t&, int32_t&, int32_t&, TD&, TD&,
              TV&) override {}
  void Bond(int32_t, int32_t N2, int32_t, TV& V, double QMOD, TD&, TV& B) override {
    bondQ = QMOD;
    B[1][1] = 1;
    B[1][N2 + 1] = -1;
    B[1][N2 + 2] = V[1][1] - QMOD;
  }
  double BoList(int32_t, TD& X, TD&) override { return X[1] - X[3]; }
  void Jacob(int32_t, TD& Y, TD&, double t, double, double, double QMOD, TD& F, TD& Fq,
             TV& A) override {
    F[1] = bad ? std::numeric_limits<double>::quiet_NaN() : QMOD * Y[1] + t;
    Fq[1] = Y[1];
    A[1][1] = QMOD;
    A[1][2] = 1;
  }
  double JaList(int32_t, TD& X, TD&, double t, double, double) override { return X[2] * X[1] + t; }
  void VYCHVD(int32_t, TV&, TD&, double, TV&) override {}
  void VychBi(int32_t, int32_t, TD&, double, TV&, TD&, TD&, TD&, TD&) override {}
};

}  // namespace

TEST(ModelInterface, ALoadedModelTakesTheCallsAndIsCheckedByName) {
  ProblemState s;
  SetDimensions(s, 1, 2, 2);
  s.V.Resize(s.NM6 + 1, 2);
  s.BoundaryRows.Resize(2, 5);
  Resize(s.RhsValues, 2);
  Resize(s.RhsParDerivs, 2);
  s.RhsJacobian.Resize(2, 3);
  auto model = std::make_shared<FakeModel>();
  s.LoadedModel = model;
  s.QMOD = 0.75;
  s.V[1][1] = 2.0;

  CallBond(s);
  EXPECT_EQ(model->bondQ, 0.75);
  EXPECT_EQ(s.BoundaryRows[1][4], 2.0 - 0.75);
  TD y{0, 4.0};
  CallJacob(s, y, 0.5, 0, 1);
  EXPECT_EQ(s.RhsValues[1], 0.75 * 4.0 + 0.5);
  TD x{0, 4.0, 3.0};
  EXPECT_EQ(CallJaList(s, 1, x, 0.5, 0, 1), 12.5);

  model->bad = true;
  try {
    CallJacob(s, y, 0.5, 0, 1);
    FAIL() << "a NaN was accepted";
  } catch (const VexaError& e) {
    EXPECT_NE(std::string(e.what()).find("The test model's Jacob returned a value that is not finite: RhsValues[1]"),
              std::string::npos)
        << e.what();
  }

  // Without a model a call is an error, not a call through nothing.
  s.LoadedModel.reset();
  for (auto call : {+[](ProblemState& t) { CallBond(t); },
                    +[](ProblemState& t) { TD v{0, 1.0}; CallJacob(t, v, 0.5, 0, 1); },
                    +[](ProblemState& t) { JacobCall(t, t.RhsValues).Call<1>(0.5, 0, 1); }})
    EXPECT_THROW(call(s), VexaError);
}
