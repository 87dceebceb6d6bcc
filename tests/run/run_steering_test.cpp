// The run layer's decisions from its listeners' answers (run/RunSteering.h):
// how the answers of several listeners combine, and what an answer that ends
// the run leaves: Cont_.rsl byte for byte and ISTOP = 8.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/ScriptedDialogs.h"
#include "platform/TextFile.h"
#include "run/RunSteering.h"
#include "state/ProblemState.h"
#include "state/RunContext.h"
#include "support/TestSupport.h"

namespace {

// A listener with fixed answers that counts the questions put to it.
struct Answering : RunObserver {
  // The defaults are the neutral answers, so a test sets only the one it is about. An empty check
  // means the profiles passed.
  PauseAnswer pause = PauseAnswer::GoOn;
  bool stop = false, back = false;
  int32_t steps = 0;
  std::optional<VexaError> check;
  // One count for all five questions, raised by the comma operator before the fixed answer is
  // returned.
  int asked = 0;
  PauseAnswer CrossingPause(const ProblemState&, const RunContext&) override { return ++asked, pause; }
  bool StopRequested(const ProblemState&, const RunContext&) override { return ++asked, stop; }
  bool GoesBack(const ProblemState&, const RunContext&) override { return ++asked, back; }
  int32_t AddSteps(const ProblemState&, const RunContext&) override { return ++asked, steps; }
  std::optional<VexaError> Profiles(const ProblemState&, const RunContext&) override {
    return ++asked, check;
  }
};

TEST(FanOut, EveryListenerIsAskedAndTheAnswersCombine) {
  struct Case {
    const char* name;
    Answering first, second;
    PauseAnswer pause;
    bool stop, back;
    int32_t steps;
    const char* check;
  };
  // Answering has virtual functions and so is no aggregate; this sets fields on a fresh one and
  // returns it, which lets a case be written in place.
  auto with = [](auto set) {
    Answering a;
    set(a);
    return a;
  };
  const Case cases[] = {
      {"no answers", {}, {}, PauseAnswer::GoOn, false, false, 0, nullptr},
      {"the second ends, stops, goes back",
       {},
       with([](Answering& a) { a.pause = PauseAnswer::EndHere, a.stop = a.back = true; }),
       PauseAnswer::EndHere, true, true, 0, nullptr},
      {"the first answer other than 0 adds the steps",
       with([](Answering& a) { a.steps = 0; }), with([](Answering& a) { a.steps = 7; }),
       PauseAnswer::GoOn, false, false, 7, nullptr},
      {"of two step answers the first",
       with([](Answering& a) { a.steps = -2; }), with([](Answering& a) { a.steps = 7; }),
       PauseAnswer::GoOn, false, false, -2, nullptr},
      {"of two failed checks the first",
       with([](Answering& a) { a.check = VexaError("one"); }),
       with([](Answering& a) { a.check = VexaError("two"); }), PauseAnswer::GoOn, false, false, 0,
       "one"},
  };
  ProblemState s;
  RunContext rc;
  // Taken by value because the questions change asked, and the cases are const; fan points at this
  // copy.
  for (Case c : cases) {
    SCOPED_TRACE(c.name);
    FanOutObserver fan({&c.first, &c.second});
    EXPECT_EQ(fan.CrossingPause(s, rc), c.pause);
    EXPECT_EQ(fan.StopRequested(s, rc), c.stop);
    EXPECT_EQ(fan.GoesBack(s, rc), c.back);
    // 0 counts as no answer: 0 and 7 give 7. Otherwise the first listener wins and nothing is
    // summed, so -2 and 7 give -2, not 5.
    EXPECT_EQ(fan.AddSteps(s, rc), c.steps);
    const std::optional<VexaError> check = fan.Profiles(s, rc);
    EXPECT_EQ(check.has_value(), c.check != nullptr);
    if (check && c.check) {
      EXPECT_STREQ(check->what(), c.check);
    }
    EXPECT_EQ(c.first.asked, 5);  // each question reaches every listener
    EXPECT_EQ(c.second.asked, 5);
  }
}

// A state of NDIM = 2 on three nodes with Cont_.rsl open: the event slot Y
// and the iterate V hold different solutions.
struct SteeringTest : ::testing::Test {
  SteeringTest() {
    s.TaskName = "TEST";
    s.ContFile.Open(dir / "Cont_.rsl", "Cont_.rsl");
    s.ContFile.WriteLine(" --- TEST --- ");
    s.NDIM = 2;
    s.Ndel = 2;
    s.N5 = 3;
    // Qsolv and QMOD differ, as Y and V do, so the text written shows which pair was taken.
    s.Qsolv = 0.5;
    s.QMOD = 0.625;
    // Indices start at 1, so the three nodes need four elements; the empty first row of y below
    // has the same reason.
    Resize(s.D, 4);
    s.D[1] = 0.0;
    s.D[2] = 0.25;
    s.D[3] = 1.0;
    s.Y.Resize(7, 3);
    s.V.Resize(7, 3);
    const double y[4][2] = {{}, {1.5, -0.25}, {2.0, 0.0}, {-1.25e-3, 12345.678}};
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 2; ++j) {
        s.Y[i][j] = y[i][j - 1];
        // V is -2 times Y: 1.5 becomes -3. For 0.0 the product is -0.0, and adding +0.0 turns it
        // into 0.0, as the expected text has no sign there.
        s.V[i][j] = -2 * y[i][j - 1] + 0.0;  // + 0.0: no negative zero
      }
    steering.Add(&listener);
  }
  std::string Cont() {
    // Closed first so that what was written can be read back; call this after the steering has
    // done its work.
    s.ContFile.Close();
    return ReadBytes(dir / "Cont_.rsl");
  }
  // Members are destroyed in reverse order, so the folder outlives s and the file open in it, and
  // steering goes before the s and listener it was given.
  TempDir dir;
  ProblemState s;
  RunContext rc;
  Answering listener;
  RunSteering steering{s};
};

const char* const kMesh =
    " --- TEST --- \r\n"
    " QSOLV = %s\r\n"
    " NDEL  = 2\r\n"
    " D(I), I = 1,NDEL+1\r\n"
    "0.00000E+00\r\n"
    "2.50000E-01\r\n"
    "1.00000E+00\r\n"
    " Y(I,J), J = 1,NDIM, I = 1,NDEL+1\r\n";

// rows holds two numbers for each node in node order, so its length must be even: i = 2 gives I =
// 2 with rows[2] and rows[3]. The %s is replaced as plain text.
std::string Expected(const char* q, const std::vector<const char*>& rows) {
  std::string text = kMesh;
  text.replace(text.find("%s"), 2, q);
  for (std::size_t i = 0; i < rows.size(); i += 2)
    text += " I = " + std::to_string(i / 2 + 1) + "\r\n" + rows[i] + "\r\n" + rows[i + 1] + "\r\n";
  return text;
}

TEST_F(SteeringTest, EndHereAtACrossingWritesTheEventSlotAtQsolvAndStops) {
  listener.pause = PauseAnswer::EndHere;
  EXPECT_EQ(steering.CrossingPause(s, rc), PauseAnswer::EndHere);
  EXPECT_EQ(s.ISTOP, StopUser);
  // The values of Y with six significant digits: 12345.678 becomes 1.23457E+04.
  EXPECT_EQ(Cont(), Expected("5.00000E-01", {"1.50000E+00", "-2.50000E-01", "2.00000E+00",
                                              "0.00000E+00", "-1.25000E-03", "1.23457E+04"}));
}

TEST_F(SteeringTest, StopRequestedWritesTheAcceptedPointAtQmodAndStops) {
  listener.stop = true;
  EXPECT_TRUE(steering.StopRequested(s, rc));
  EXPECT_EQ(s.ISTOP, StopUser);
  EXPECT_EQ(Cont(), Expected("6.25000E-01", {"-3.00000E+00", "5.00000E-01", "-4.00000E+00",
                                              "0.00000E+00", "2.50000E-03", "-2.46914E+04"}));
}

TEST_F(SteeringTest, GoingOnLeavesTheRunAndItsFilesAsTheyAre) {
  EXPECT_EQ(steering.CrossingPause(s, rc), PauseAnswer::GoOn);
  EXPECT_FALSE(steering.StopRequested(s, rc));
  EXPECT_EQ(steering.Profiles(s, rc).has_value(), false);
  EXPECT_EQ(s.ISTOP, 0);
  EXPECT_EQ(Cont(), " --- TEST --- \r\n");
}

TEST_F(SteeringTest, AFailedProfileCheckRaisesItsError) {
  listener.check = VexaError("Graph.dat: the axis is empty", "Graph.dat");
  try {
    // Unlike the fan-out, which returns the error, the steering throws it, so reaching the next
    // line is a failure.
    steering.Profiles(s, rc);
    FAIL() << "no error raised";
  } catch (const VexaError& e) {
    EXPECT_STREQ(e.what(), "Graph.dat: the axis is empty");
    EXPECT_EQ(e.file, "Graph.dat");
  }
  // A failed check ends by the exception alone and sets no stop code.
  EXPECT_EQ(s.ISTOP, 0);
}

// Only No ends the run; Other goes on just as Yes does.
TEST(DialogAnswers, ThePauseIsTheUsersConfirmation) {
  const struct {
    Answer answer;
    PauseAnswer pause;
  } cases[] = {{Answer::Yes, PauseAnswer::GoOn}, {Answer::No, PauseAnswer::EndHere},
               {Answer::Other, PauseAnswer::GoOn}};
  ProblemState s;
  RunContext rc;
  for (const auto& c : cases) {
    ScriptedDialogs dialogs;
    dialogs.SetAnswer("Continue calculations?", c.answer);
    DialogAnswers answers(dialogs);
    EXPECT_EQ(answers.CrossingPause(s, rc), c.pause);
    // Fatal, because the next line reads entry 0.
    ASSERT_EQ(dialogs.Transcript().size(), 1u);
    EXPECT_EQ(dialogs.Transcript()[0].rfind("question: Continue calculations? -> ", 0), 0u);
  }
}

}  // namespace
