// The run context: what one run owns besides the problem state. The run
// driver creates it zeroed at the start of a run and lends it by reference to
// the step processing and the plot routines; it also carries the platform
// services of the run (dialogs, canvas, locale).
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "platform/Canvas.h"
#include "platform/Dialogs.h"
#include "platform/Locale.h"
#include "state/Arrays.h"
#include "state/FixedText.h"

struct ProblemState;
struct EventEstimate;
struct EventCorrection;

struct RunContext {
  // ------------------------------------------------------ step control
  double H7 = 0;         // current continuation step
  double H5 = 0;         // reference step of the current continuation unknown
  double QOldDot = 0;    // parameter's tangent at the older point (rescaled); at an event point
  double DeltaLast = 0;  // increment of the continuation unknown, older -> latest point
  bool StepCut = false;  // H7 was halved since the latest accepted point (the Newton rule
                         // then does not let the next step grow)

  // ----------------------------------------------- reported points
  int RecordI9 = 0;         // continuation unknown of the latest Step_.rsl record, node
  int RecordJ9 = 0;         //   and component (0: QMOD), as the record shows it
  int CompletedPoints = 0;  // accepted points whose step completion wrote their
                            // diagram entry (entries 1..CompletedPoints of BifQ ...)

  // ------------------------------------------- layout set by the frame
  int BifLeft = 0;      // left edge x of the diagram plot area (422)
  int BifRight = 0;     // right edge x of the diagram plot area (774)
  int PlotTop = 0;      // top edge y of both plot areas (26)
  int PlotBottom = 0;   // bottom edge y of both plot areas (452)
  int GridDX = 0;       // (ProfRight - ProfLeft) div 4 (88)
  int GridDY = 0;       // (PlotBottom - PlotTop) div 5 (85)
  int LegendTop = 0;    // top edge y of the legend boxes (478)
  int BifTextLeft = 0;  // x anchor of the diagram's tick labels and legend columns (405)

  // ------------------------------------------------ profile drawing
  TD ProfNodes;   // [NM5+1]; 1..n: mesh abscissae read back from Graf_.rsl
  TV ProfValues;  // [7][NM5+1]; curve slots 1..6, nodes 1..n

  // --------------------------------------------------- diagram log
  struct LogRow {
    FixedText<15> label;                // the step label
    std::array<FixedText<15>, 2> text;  // the function-value texts
  };
  LogRow DiagramLog;  // the newer row of the diagram log; empty at the start

  // ------------------------------------------------ platform services
  Dialogs* dialogs = nullptr;                 // modal boxes of the run
  Canvas* canvas = nullptr;                   // PlotBitmap
  const LocaleConverter* locale = nullptr;    // the user's text-to-real conversion
  // Called after each accepted point has been completed (progress output).
  std::function<void(const ProblemState&, const RunContext&)> onAcceptedPoint;
  // Called when an event has been located and written: kind is "crossing"
  // (of Qsolv) or "turning point", q its interpolated parameter value.
  std::function<void(const char* kind, double q)> onEvent;
  // Asked after each accepted point: true ends the run there (ISTOP 8).
  std::function<bool()> stopRequested;
  // Asked when a branch starts or restarts, once its direction is taken
  // (H7 along the normalised tangent of the start point): true when that
  // step would go back along the branch already followed; H7 is then
  // reversed. May be empty (a normal run: the direction indicator decides).
  std::function<bool(const ProblemState&, const RunContext&)> goesBack;

  // ------------------------------------------ event corrections
  // Turning points are reported at the discrete fold of the run's mesh
  // (CorrectTurningPoint), not where the interpolant locates them; the run
  // driver sets it from RunServices. Crossings are always corrected.
  bool correctTurningPoints = false;
  // Called for every event right after onEvent: where it was located and
  // whether it was corrected.
  std::function<void(const EventCorrection&)> onCorrection;

  // ------------------------------------------------------ tables
  // Step_.rsl and the profile snapshot Graf_.rsl with the profiles drawn from
  // it; off for a run whose tables nobody reads (a fold curve's extended
  // runs), which then neither formats nor writes them.
  bool writeTables = true;

  // Values of the parameter reported as crossings besides Qsolv (vexa-batch
  // --at), without a pause.
  std::vector<double> requestedValues;

  // ------------------------------------------------ branch points
  bool branchPoints = false;  // look for branch points (continuation/BranchPoints.h)
  int BranchSign = 0;         // test sign of the latest accepted point (0: none yet)
  int BranchSignNdel = 0;     // Ndel of the mesh it was taken on
  int BranchPending = 0;      // the first point of a branch: its sign but the travel's
  int BranchPendingI9 = 0;    //   along the unknown it was solved with (BranchPoints.h)
  int BranchPendingJ9 = 0;

  // ------------------------------------------------- event estimates
  bool estimates = true;  // estimate the error of every event (estimate/)
  // Called with the estimate of every event, right after onEvent.
  std::function<void(const EventEstimate&)> onEstimate;

  // ------------------------------------------------------- warnings
  // Called with each warning (estimate/Accuracy.h): a result the run cannot
  // vouch for, as one line of text without the "warning: " prefix.
  std::function<void(const std::string&)> onWarning;
  bool InaccurateStretch = false;  // the latest point's indicator exceeded the tolerance
};
