/*
 * Lets the run's observers and the user pause, extend or end a run. RunSteering passes each
 * question to the fanned-out observers and turns a wish to end into a state change: the solution
 * goes to the continuation file, then ISTOP is set to StopUser. DialogAnswers supplies the user's
 * side through message and input boxes.
 */
#include "run/RunSteering.h"

#include <string>
#include <string_view>

#include "platform/TextFile.h"
#include "report/Func.h"
#include "report/Tables.h"

namespace {

// FormatExp(x, 6, 2) without its leading blank ("plain exponent form").
std::string PlainExp(double x) {
  std::string text = FormatExp(x, 6, 2);
  if (!text.empty() && text.front() == ' ') text.erase(text.begin());
  return text;
}

}  // namespace

void WriteContinuationData(ProblemState& s, double q, const TV& rows) {
  TextWriter& f = s.ContFile;
  f.WriteLine(" QSOLV = " + PlainExp(q));
  f.WriteLine(" NDEL  = " + std::to_string(s.Ndel));
  f.WriteLine(" D(I), I = 1,NDEL+1");
  for (int i = 1; i <= s.Ndel + 1; ++i) f.WriteLine(PlainExp(s.D[i]));
  f.WriteLine(" Y(I,J), J = 1,NDIM, I = 1,NDEL+1");
  for (int i = 1; i <= s.Ndel + 1; ++i) {
    f.WriteLine(" I = " + std::to_string(i));
    for (int j = 1; j <= s.NDIM; ++j) f.WriteLine(PlainExp(rows[i][j]));
  }
  f.Flush();
}

std::optional<VexaError> RunSteering::Profiles(const ProblemState& s, const RunContext& rc) {
  // An error handed back by an observer is thrown here, so the caller only ever receives an empty
  // result.
  if (std::optional<VexaError> stop = FanOutObserver::Profiles(s, rc)) throw *stop;
  return std::nullopt;
}

PauseAnswer RunSteering::CrossingPause(const ProblemState& s, const RunContext& rc) {
  const PauseAnswer answer = FanOutObserver::CrossingPause(s, rc);
  if (answer == PauseAnswer::EndHere) {
    // At a crossing the solution is in the event slot Y and belongs to Qsolv; a stop request
    // instead saves the current QMOD and V.
    WriteContinuationData(s_, s_.Qsolv, s_.Y);
    s_.ISTOP = StopUser;
  }
  return answer;
}

bool RunSteering::StopRequested(const ProblemState& s, const RunContext& rc) {
  if (!FanOutObserver::StopRequested(s, rc)) return false;
  WriteContinuationData(s_, s_.QMOD, s_.V);
  s_.ISTOP = StopUser;
  return true;
}

PauseAnswer DialogAnswers::CrossingPause(const ProblemState&, const RunContext&) {
  return dialogs_.Confirm("Continue calculations?") == Answer::No ? PauseAnswer::EndHere
                                                                  : PauseAnswer::GoOn;
}

int32_t DialogAnswers::AddSteps(const ProblemState&, const RunContext&) {
  while (true) {
    const std::string answer = dialogs_.Input("Input Box", "Add number of steps", "0");
    const auto first = answer.find_first_not_of(" \t");
    const auto last = answer.find_last_not_of(" \t");
    int32_t steps = 0;
    // Blanks around the number are cut: "  12 " has first = 2 and last = 3, which leaves "12". A
    // blank answer has no first character and asks again.
    if (first != std::string::npos &&
        ParseInteger(std::string_view(answer).substr(first, last - first + 1), steps))
      return steps;
    dialogs_.Message("'" + answer +
                     "' is not an integer: enter the number of steps to add (0 ends the run)");
  }
}

void DialogAnswers::StepLimit(const ProblemState&, const RunContext&) {
  dialogs_.Message("IStep = EStep ... END");
}
