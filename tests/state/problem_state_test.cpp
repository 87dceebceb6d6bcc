// The problem state in parts: a clean start keeps the task and its model and
// gives every other part its initial values.
#include <gtest/gtest.h>

#include "model/PluginModel.h"
#include "state/ProblemState.h"
#include "support/StateParts.h"

namespace {

// Gives a state values that differ from its initial ones, runs StartClean on it and compares the
// outcome slice by slice with an untouched ProblemState. The TaskModel slice is the exception: a
// copy taken before the call is what it must still equal.
TEST(StartClean, KeepsTheTaskAndItsModelAndResetsEveryOtherPart) {
  ProblemState s;
  // Assigning through a base reference replaces just that slice of the state. FilledPart takes
  // trivially copyable parts only, so strings and arrays are set one by one below.
  static_cast<Dimensions&>(s) = FilledPart<Dimensions>();
  static_cast<MethodValues&>(s) = FilledPart<MethodValues>();
  static_cast<PlotLayout&>(s) = FilledPart<PlotLayout>();
  s.SPar = {1.5};
  s.Ys = {0, 2.0};
  s.D = {0, 0.5};
  s.V.Resize(3, 2);
  s.ImyaQ = "lam";
  s.ColHead[3] = "u";
  s.Y.Resize(3, 2);
  s.BifQ = {0, 1};
  s.RhsSets.Resize(4, 3);
  s.SkippedRows = 5;
  s.ISTEP = 7;
  s.StopDetail = "why";
  s.TaskName = "LUSS";
  s.WorkDir = "/work";
  s.LoadedModel = MakeEntryPointModel({});
  s.ModelFrom = ModelSource::Equations;
  const TaskModel task = s;

  StartClean(s);

  EXPECT_EQ(static_cast<const TaskModel&>(s), task);
  // A default-constructed state is the yardstick, so a changed initial value needs no edit here.
  const ProblemState fresh;
  EXPECT_EQ(static_cast<const Dimensions&>(s), static_cast<const Dimensions&>(fresh));
  EXPECT_EQ(static_cast<const MethodValues&>(s), static_cast<const MethodValues&>(fresh));
  EXPECT_EQ(static_cast<const ModelData&>(s), static_cast<const ModelData&>(fresh));
  EXPECT_EQ(static_cast<const PlotSettings&>(s), static_cast<const PlotSettings&>(fresh));
  EXPECT_EQ(static_cast<const PlotLayout&>(s), static_cast<const PlotLayout&>(fresh));
  EXPECT_EQ(static_cast<const Counters&>(s), static_cast<const Counters&>(fresh));
  EXPECT_TRUE(s.D.empty());
  EXPECT_EQ(s.V.Rows(), 0);
  EXPECT_EQ(s.Y.Rows(), 0);
  EXPECT_TRUE(s.BifQ.empty());
  EXPECT_EQ(s.RhsSets.Rows(), 0);
  EXPECT_EQ(s.SkippedRows, 0);
}

}  // namespace
