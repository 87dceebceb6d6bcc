// vexa-batch's fold curve: the option, the run after the task's branch, the
// summary lines.
//
//   ParseFoldOption   "--fold NAME=LOW..HIGH" (and "--fold-at VALUE")
//   FoldJob           collects the branch's turning points during the run and
//                     follows the fold curve through the first of them once
//                     the run's files are closed; writes "Fold_.rsl"
//   PrintFoldSummary  the fold points' ends, cusps and crossings, 12 digits
//   SaveFoldPicture   "Fold.png": the constant against the parameter
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "run/FoldRun.h"

// "NAME=LOW..HIGH" into r (name, low, high); false with a reason.
bool ParseFoldOption(const std::string& text, FoldRequest& r, std::string& error);
// "FILE" or "FILE:K" (K >= 1, default 1); false with a reason.
bool ParseFoldFrom(const std::string& text, std::filesystem::path& file, int& k, std::string& error);

struct FoldJob {
  FoldRequest request;
  std::vector<FoldStart> turns;   // the branch's turning points, in order
  std::optional<FoldCurve> curve;
  // Start from turning point fromIndex of this file (an earlier run's
  // Bif1_.rsl) instead of the branch's first; read once the run is done.
  std::optional<std::filesystem::path> fromFile;
  int fromIndex = 1;

  // The start file as read: a relative one in s's working folder, made
  // absolute. Empty without --fold-from.
  std::filesystem::path StartFile(const ProblemState& s) const;
  // Before the run: raises VexaError naming the start file by its full path
  // when it does not exist or is not a regular file, so that a long branch
  // is not computed for nothing.
  void CheckStartFile(const ProblemState& s) const;
  // For the run's events (RunObserver::Event): keeps the turning point in the
  // event slot of s.
  void OnEvent(const ProblemState& s, const char* kind);
  // For RunServices::afterRun: the fold curve through the first turning
  // point, and "Fold_.rsl". Raises VexaError when the branch had none.
  void AfterRun(ProblemState& s, const LocaleConverter& locale);
};

void PrintFoldSummary(std::ostream& out, const ProblemState& s, const FoldCurve& curve);

// The picture of the curve (picture/FoldPicture.h) saved as PNG to file, drawn
// by the picture module beside the program (loaded only here); says
// "Fold picture: FILE" on out, or why it could not on err.
void SaveFoldPicture(const ProblemState& s, const FoldCurve& curve,
                     const std::filesystem::path& file, std::ostream& out, std::ostream& err);
