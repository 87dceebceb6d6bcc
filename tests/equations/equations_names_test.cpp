// Names and indices of an equations file are read whole: an index with
// leading zeros is the number it writes, one beyond the model constants or
// the mesh is refused where it stands; vexa-batch --constants prints what
// the reader bound, so that scripts need not read the file themselves.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "model/equations/EquationsModel.h"
#include "platform/Error.h"
#include "batch/Batch.h"
#include "support/TestSupport.h"
#include "equations/LussTask.h"

namespace {

const std::string kBody = "u' = du\ndu' = -lam*exp(u)\nbc left(u) = 0\nbc right(u) = 0\n";

// The message of Prepare, or "" when accepted.
std::string Refusal(EquationsModel& model) {
  try {
    model.Prepare(LussTask());
  } catch (const VexaError& e) {
    return e.what();
  }
  return "";
}

}  // namespace

TEST(EquationsNames, IndicesAreReadWholeAndRefusedBeyondTheirRange) {
  const struct {
    std::string line;     // the first line, before kBody
    const char* message;  // the start of the refusal; "" accepted
    int index;            // then: the SPar index bound, or the node of u
  } cases[] = {
      {"constant k = SPar[0000000000]", "", 0},
      {"constant k = SPar[0000000001]",
       "Model.eqn, line 1, column 19: SPar[0000000001] is beyond the model constants: Dimns.dat has NPAR = 1",
       0},
      {"constant k = SPar[18446744073709551616]", "Model.eqn, line 1, column 19: SPar[18446744073709551616] is beyond", 0},
      {"continuation = u[0000000004]", "", 4},
      {"continuation = u[0]", "Model.eqn, line 1, column 18: the node 0 is outside the mesh", 0},
      {"continuation = u[99999999999]", "Model.eqn, line 1, column 18: the node 99999999999 is outside the mesh", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EquationsModel model("Model.eqn", c.line + "\n" + kBody);
    const std::string message = Refusal(model);
    EXPECT_EQ(message.substr(0, std::string(c.message).size()), c.message) << message;
    if (*c.message || !message.empty()) continue;
    if (model.ConstantCount() > 0) {
      EXPECT_EQ(model.ConstantIndex(0), c.index);
      continue;
    }
    int32_t Ndel = 10, N5 = 11, N6 = 22, I9 = 1, J9 = 1;
    TD SPar{0.5}, D(12);
    TV V;
    V.Resize(12, 3);
    model.InpNst(0, 2, Ndel, N5, N6, I9, J9, SPar, D, V);
    EXPECT_EQ(I9, c.index);
    EXPECT_EQ(J9, 1);
  }
}

// A node the mesh of Methd.dat does not have: the file's line, not the plug-in.
TEST(EquationsNames, AContinuationNodeBeyondTheMeshNamesTheFile) {
  EquationsModel model("Model.eqn", kBody + "continuation = du[12]\n");
  ASSERT_EQ(Refusal(model), "");
  int32_t Ndel = 10, N5 = 11, N6 = 22, I9 = 1, J9 = 1;
  TD SPar{0.5}, D(12);
  TV V;
  V.Resize(12, 3);
  try {
    model.InpNst(0, 2, Ndel, N5, N6, I9, J9, SPar, D, V);
    FAIL() << "accepted";
  } catch (const VexaError& e) {
    EXPECT_STREQ(e.what(), "Model.eqn, line 5, column 19: the node 12 is beyond the mesh of N5 = 11 nodes; "
                           "expected a node number 1..11");
  }
}

// The names come from the reader, not from the text: a comment that
// mentions another binding names nothing; the values are Model.dat's; the
// working folder is left as it was.
TEST(EquationsNames, VexaBatchPrintsTheConstantsTheReaderBound) {
  TempDir dir;
  CopyExampleTask("REACTOR", dir.path());
  const fs::path eqn = dir / "REACTOR" / "Model.eqn";
  WriteBytes(eqn, "# beta = SPar[0] in the old numbering\n" + ReadBytes(eqn));
  const auto before = std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator());
  std::ostringstream out, err;
  EXPECT_EQ(RunBatch({"-C", dir.path().string(), "--constants", "REACTOR"}, out, err, nullptr), 0) << err.str();
  EXPECT_EQ(out.str(),
            "{\"Pe\":{\"slot\":\"SPar\",\"index\":0,\"value\":5},"
            "\"gamma\":{\"slot\":\"SPar\",\"index\":1,\"value\":20},"
            "\"B\":{\"slot\":\"SPar\",\"index\":2,\"value\":12},"
            "\"beta\":{\"slot\":\"SPar\",\"index\":3,\"value\":1}}\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), before);

  std::ostringstream none, noErr;
  EXPECT_EQ(RunBatch({"-C", dir.path().string(), "--constants", "--model=plugin", "REACTOR"}, none, noErr, nullptr),
            0);
  EXPECT_EQ(none.str(), "{}\n");

  WriteBytes(eqn, "constant k = SPar[4]\n");
  std::ostringstream bad, badErr;
  EXPECT_EQ(RunBatch({"-C", dir.path().string(), "--constants", "REACTOR"}, bad, badErr, nullptr), 1);
  EXPECT_EQ(bad.str(), "");
  EXPECT_NE(badErr.str().find("Model.eqn, line 1, column 19: SPar[4] is beyond the model constants"),
            std::string::npos)
      << badErr.str();
}

// "tolerance = X": a number greater than 0, once.
TEST(EquationsNames, ATolerancesValueIsAPositiveNumber) {
  const struct {
    std::string line;
    const char* message;  // the start of the refusal; "" accepted
    double tolerance;
  } cases[] = {
      {"tolerance = 1e-6", "", 1e-6},
      {"tolerance = 0", "Model.eqn, line 1, column 13: expected the tolerance as a number greater than 0", 0},
      {"tolerance = tol", "Model.eqn, line 1, column 13: expected the tolerance as a number greater than 0", 0},
      {"tolerance = 1e-6 2", "Model.eqn, line 1, column 18:", 0},
      {"tolerance = 1e-6\ntolerance = 1e-7", "Model.eqn, line 2, column 1: a second tolerance", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EquationsModel model("Model.eqn", c.line + "\n" + kBody);
    const std::string message = Refusal(model);
    EXPECT_EQ(message.substr(0, std::string(c.message).size()), c.message) << message;
    if (!*c.message) {
      EXPECT_EQ(model.Tolerance(), c.tolerance);
    }
  }
  EquationsModel without("Model.eqn", kBody);
  ASSERT_EQ(Refusal(without), "");
  EXPECT_EQ(without.Tolerance(), 0);
}

// "step_control = NAME": standard or newton, once.
TEST(EquationsNames, AStepControlNamesARule) {
  const struct {
    std::string line;
    const char* message;  // the start of the refusal; "" accepted
    const char* rule;
  } cases[] = {
      {"step_control = newton", "", "newton"},
      {"step_control = standard", "", "standard"},
      {"step_control = Newton", "Model.eqn, line 1, column 16: expected the step rule standard or newton, found", ""},
      {"step_control = 2", "Model.eqn, line 1, column 16: expected the step rule standard or newton, found", ""},
      {"step_control newton", "Model.eqn, line 1, column 14:", ""},
      {"step_control = newton newton", "Model.eqn, line 1, column 23:", ""},
      {"step_control = newton\nstep_control = standard", "Model.eqn, line 2, column 1: a second step_control", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EquationsModel model("Model.eqn", c.line + "\n" + kBody);
    const std::string message = Refusal(model);
    EXPECT_EQ(message.substr(0, std::string(c.message).size()), c.message) << message;
    if (!*c.message) {
      EXPECT_STREQ(model.StepControl(), c.rule);
    }
  }
  EquationsModel without("Model.eqn", kBody);
  ASSERT_EQ(Refusal(without), "");
  EXPECT_STREQ(without.StepControl(), "");
}
