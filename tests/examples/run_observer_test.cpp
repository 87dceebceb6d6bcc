// What a whole run tells its listeners and asks them, heard by a recording
// listener with no picture of its own (the run's canvas draws nothing): LUSS
// up its lower branch through the fold and down the upper one. The order of
// the calls, the events against the closed form, and the pause at a crossing
// answered "end here".
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "estimate/EventEstimate.h"
#include "examples/References.h"
#include "state/RunObserver.h"
#include "support/TaskRun.h"

namespace {

// The largest difference of rows 1..N5 of column 1 of rows from the LUSS
// solution theta on the mesh D.
double LussError(const ProblemState& s, const TV& rows, double theta) {
  double e = 0;
  for (int i = 1; i <= s.N5; ++i)
    e = std::max(e, std::fabs(rows[i][1] - reference::LussProfile(theta, s.D[i])));
  return e;
}

// Every call as one letter, in order, and what the calls were given.
//   c t b  event: crossing, turning point, branch point   C T B  its estimate
//   w warning   x diagram point of a crossing   ? crossing pause
//   p profiles  d diagram point of a point   a accepted point   s stop asked
//   l step limit   n steps asked   g step completed
// (iterations and the direction question are counted, not lettered).
struct Recorder : RunObserver {
  struct Told {
    std::string kind;
    int number;
    double q;
    double lowerError, upperError;  // of the event slot against the closed form at q
  };
  std::string calls;
  std::vector<Told> events;
  std::vector<int> steps;      // ISTEP of every accepted point
  std::vector<int> iterations; // iterations told since the point before
  int sinceLast = 0, goesBackAsked = 0;
  std::vector<double> crossingDiagramQ;  // BifQ[ISTEP+1] at each crossing's diagram point
  PauseAnswer answer = PauseAnswer::GoOn;

  static char Letter(const std::string& kind, bool estimate) {
    const char c = kind == "crossing" ? 'c' : kind == "turning point" ? 't' : 'b';
    return estimate ? static_cast<char>(c - 'a' + 'A') : c;
  }
  void Iteration(const ProblemState&, const RunContext&) override { ++sinceLast; }
  void Event(const ProblemState& s, const RunContext&, const EventCorrection& c) override {
    calls += Letter(c.kind, false);
    EXPECT_EQ(c.q, s.QOld);
    const std::vector<double> th = reference::LussThetas(c.q < 3.5 ? c.q : 3.5);
    events.push_back({c.kind, c.number, c.q, LussError(s, s.Y, th[0]), LussError(s, s.Y, th[1])});
  }
  void Estimate(const ProblemState&, const RunContext&, const EventEstimate& e) override {
    calls += Letter(e.kind, true);
  }
  void Warning(const std::string&) override { calls += 'w'; }
  std::optional<VexaError> Profiles(const ProblemState&, const RunContext&) override {
    calls += 'p';
    return std::nullopt;
  }
  void DiagramPoint(const ProblemState& s, const RunContext&, DiagramPointKind kind) override {
    calls += kind == DiagramPointKind::Crossing ? 'x' : 'd';
    if (kind == DiagramPointKind::Crossing) crossingDiagramQ.push_back(s.BifQ[s.ISTEP + 1]);
  }
  void AcceptedPoint(const ProblemState& s, const RunContext&) override {
    calls += 'a';
    steps.push_back(s.ISTEP);
    iterations.push_back(sinceLast);
    sinceLast = 0;
    EXPECT_EQ(s.BifQ[s.ISTEP + 1], s.QMOD) << "the point's diagram entry";
  }
  void StepLimit(const ProblemState&, const RunContext&) override { calls += 'l'; }
  void StepCompleted(const ProblemState&, const RunContext&) override { calls += 'g'; }
  PauseAnswer CrossingPause(const ProblemState&, const RunContext&) override {
    calls += '?';
    return answer;
  }
  bool StopRequested(const ProblemState&, const RunContext&) override {
    calls += 's';
    return false;
  }
  int32_t AddSteps(const ProblemState&, const RunContext&) override {
    calls += 'n';
    return 0;
  }
  bool GoesBack(const ProblemState&, const RunContext&) override {
    ++goesBackAsked;
    return false;
  }
};

RunResult Heard(TaskRun& run, Recorder& recorder) {
  EXPECT_TRUE(LoadPlugin(run.s, run.loader, run.dialogs));
  RunServices services{run.dialogs, run.canvas, run.locale, run.loader};
  services.observers = {&recorder};
  return ExecuteRun(run.s, services);
}

int CountOf(const std::vector<std::string>& lines, const std::string& line) {
  return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

TEST(RunObserver, LussTellsEveryPointAndEventInOrder) {
  TaskRun run("LUSS");
  Recorder r;
  const RunResult result = Heard(run, r);
  ASSERT_EQ(result.outcome, RunOutcome::Finished) << result.error;

  // Per point: its events (a crossing of Qsolv with its estimate, diagram
  // point and pause; a turning point with its estimate), then profiles,
  // diagram point, the accuracy watch, the point, the stop question, and the
  // step completed, the step limit or the steps asked.
  EXPECT_TRUE(std::regex_match(r.calls, std::regex("((cw*Cw*x\\?|tw*Tw*|bw*Bw*)*pdw*as(g|l|ng?)?)+")))
      << r.calls;
  ASSERT_FALSE(r.steps.empty());
  for (std::size_t k = 0; k < r.steps.size(); ++k) {
    EXPECT_EQ(r.steps[k], static_cast<int>(k));  // each point once, in order
    EXPECT_GE(r.iterations[k], 1);
  }
  EXPECT_GE(r.goesBackAsked, 1);

  // Up through lam = Qsolv = 1, the fold, down through lam = 1 again.
  ASSERT_EQ(r.events.size(), 3u) << r.calls;
  EXPECT_EQ(r.events[0].kind, "crossing");
  EXPECT_EQ(r.events[1].kind, "turning point");
  EXPECT_EQ(r.events[2].kind, "crossing");
  EXPECT_EQ(r.events[0].number, 1);
  EXPECT_EQ(r.events[1].number, 1);
  EXPECT_EQ(r.events[2].number, 2);
  EXPECT_EQ(r.events[0].q, 1.0);  // corrected onto Qsolv
  EXPECT_EQ(r.events[2].q, 1.0);
  // The event slot holds the branch's discrete solution at lam = 1; the other
  // branch lies O(1) away.
  EXPECT_LT(r.events[0].lowerError, 5e-3);
  EXPECT_GT(r.events[0].upperError, 0.5);
  EXPECT_LT(r.events[2].upperError, 5e-3);
  EXPECT_GT(r.events[2].lowerError, 0.5);
  const double lamStar = reference::LussTurningPoint().lambda;
  EXPECT_NEAR(r.events[1].q, lamStar, 1e-3 * lamStar);
  EXPECT_EQ(r.crossingDiagramQ, (std::vector<double>{1.0, 1.0}));

  // The pause was put to the user at both crossings, and nothing else asked.
  EXPECT_EQ(CountOf(run.dialogs.Transcript(), "question: Continue calculations? -> Yes"), 2);
  EXPECT_NE(run.s.ISTOP, StopUser);
}

TEST(RunObserver, EndHereAtTheFirstCrossingEndsTheRunWithItsContinuationData) {
  TaskRun run("LUSS");
  Recorder r;
  r.answer = PauseAnswer::EndHere;
  const RunResult result = Heard(run, r);
  ASSERT_EQ(result.outcome, RunOutcome::Finished) << result.error;
  EXPECT_EQ(run.s.ISTOP, StopUser);

  // The crossing's point is completed, and nothing follows it.
  ASSERT_EQ(r.events.size(), 1u);
  const std::size_t pause = r.calls.find('?');
  ASSERT_NE(pause, std::string::npos);
  EXPECT_TRUE(std::regex_match(r.calls.substr(pause + 1), std::regex("pdw*asg?"))) << r.calls;

  // Cont_.rsl: lam = Qsolv, the mesh, the lower branch's solution there.
  std::istringstream cont(run.Text("Cont_.rsl"));
  std::string line;
  std::vector<std::string> lines;
  while (std::getline(cont, line)) lines.push_back(line.substr(0, line.find('\r')));
  const auto at = std::find(lines.begin(), lines.end(), " QSOLV = 1.00000E+00");
  ASSERT_NE(at, lines.end());
  const int ndel = std::stoi(at[1].substr(at[1].find('=') + 1));
  ASSERT_EQ(at[2], " D(I), I = 1,NDEL+1");
  ASSERT_EQ(at[3 + ndel + 1], " Y(I,J), J = 1,NDIM, I = 1,NDEL+1");
  const double theta = reference::LussThetas(1.0)[0];
  for (int i = 1; i <= ndel + 1; ++i) {
    const double x = std::stod(at[2 + i]);
    ASSERT_EQ(at[3 + ndel + 1 + 3 * (i - 1) + 1], " I = " + std::to_string(i));
    const double u = std::stod(at[3 + ndel + 1 + 3 * (i - 1) + 2]);
    EXPECT_NEAR(u, reference::LussProfile(theta, x), 1e-3) << "node " << i;
  }
}

TEST(RunObserver, AnEmptyProfileAxisFailsTheRunBeforeAnyPointIsTold) {
  TaskRun run("LUSS");
  run.Edit("Graph.dat", "-15.0", "15.0 ");  // curve 2: Ymin1 = Ymax1
  Recorder r;
  const RunResult result = Heard(run, r);
  EXPECT_EQ(result.outcome, RunOutcome::Failed);
  // The bound as the 12 characters of its field.
  EXPECT_EQ(result.error, "Graph.dat: profile curve 2 has Ymin1[2] = Ymax1[2] = '15.0" +
                              std::string(8, ' ') + "': its axis is empty");
  EXPECT_EQ(r.calls, "p");
  EXPECT_EQ(CountOf(run.dialogs.Transcript(), "error: " + result.error), 1);
}

}  // namespace
