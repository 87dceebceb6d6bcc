// A hand-filled problem state and run context for the plot tests: the
// settings a task's Graph.dat and Global.dat would give, the layout of the
// frame, the diagram mapping of the run driver, and a profile snapshot file.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/Locale.h"
#include "platform/ScriptedDialogs.h"
#include "state/ProblemState.h"
#include "state/RunContext.h"
#include "support/TestSupport.h"

// Colours white background, silver panels, black frame; parameter "lam" on
// [0, 1] with Qsolv = 0.5; profile curves u (component 1, bounds -1.5..5.0),
// v (component 2, 1.5..10.0) and the additional function w (1, 0.0..2.0);
// one diagram function "max u" on 0.0..6.0. NDIM = 2, NDop = 1.
void FillPlotSettings(ProblemState& s);

// The layout values the frame sets (without drawing) and the diagram mapping
// of the run driver for Qmin..Qmax and the bounds YminB/YmaxB[1..MGrB].
void SetLayoutAndMapping(ProblemState& s, RunContext& rc);

// Sizes the diagram history for steps 1..steps+1 and the profile arrays for
// nodes mesh nodes.
void SizeHistories(ProblemState& s, RunContext& rc, int steps, int nodes);

// One block of a profile snapshot: its heading ("YS,  NCR =2") and values.
using SnapshotBlock = std::pair<std::string, std::vector<double>>;
// Rewrites s.GrafFile (opened in dir when it is not open yet) with the
// snapshot layout: "MST", the node count, "XS", the nodes, then each block.
void WriteSnapshot(ProblemState& s, const fs::path& dir, const std::vector<double>& nodes,
                   const std::vector<SnapshotBlock>& blocks);
