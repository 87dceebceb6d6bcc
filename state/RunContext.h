// The run context: what one run owns besides the problem state. The run
// driver creates it zeroed at the start of a run and lends it by reference to
// the step processing and the plot routines; it also carries the platform
// services of the run (dialogs, canvas, locale) and the run's observer.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/Canvas.h"
#include "platform/Dialogs.h"
#include "platform/Locale.h"
#include "state/Arrays.h"
#include "state/FixedText.h"
#include "state/RunObserver.h"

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
  Dialogs* dialogs = nullptr;                 // the final report's stop message
  Canvas* canvas = nullptr;                   // PlotBitmap, drawn by the picture (plot/)
  const LocaleConverter* locale = nullptr;    // the user's text-to-real conversion

  // ------------------------------------------------------- observer
  // Who hears what the run does and answers its questions (state/RunObserver.h);
  // never null: a run without listeners has the silent observer.
  RunObserver* observer = &SilentObserver();

  // ------------------------------------------ event corrections
  // Turning points are reported at the discrete fold of the run's mesh
  // (CorrectTurningPoint), not where the interpolant locates them; the run
  // driver sets it from RunServices. Crossings are always corrected.
  bool correctTurningPoints = false;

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

  // ------------------------------------------------------- warnings
  // The accuracy watch of every accepted point (WatchAccuracy); off for a run
  // whose warnings nobody hears (a fold curve's extended runs).
  bool watchAccuracy = true;
  bool InaccurateStretch = false;  // the latest point's indicator exceeded the tolerance
};
