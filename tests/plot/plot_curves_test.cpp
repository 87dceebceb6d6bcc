// Profiles, diagram segments, the diagram log and "Cont_.rsl", drawn on a
// recording canvas.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <optional>
#include <sstream>

#include "PlotFixture.h"
#include "platform/Error.h"
#include "picture/RecordingCanvas.h"
#include "plot/Curves.h"
#include "report/Tables.h"

namespace {

// Checks curve drawing by calling the plot routines on a hand-filled problem state and comparing
// the recorded canvas operations, the stored scales and the error texts with values worked out by
// hand. The profile tests first write a snapshot file and then draw from it; a second group runs
// the same drawing from memory and from the file and demands equal outcomes. The diagram tests
// feed points one after another. Their order matters, because each point starts from the previous
// point and the log row that the last call left in the state and the run context.
constexpr Rgb kBlack{0, 0, 0}, kSilver{192, 192, 192}, kLime{0, 255, 0};
constexpr Rgb kBlue{0, 0, 255}, kRed{255, 0, 0};

using Segment = std::array<int, 4>;

// Keeps the drawing order and reduces each recorded line to start and end coordinates. Pens are
// dropped, so tests that care about colour or style read the canvas operations themselves.
std::vector<Segment> Segments(const RecordingCanvas& canvas) {
  std::vector<Segment> result;
  for (const CanvasOp& l : canvas.OfKind(CanvasOp::LineTo)) result.push_back({l.x1, l.y1, l.x2, l.y2});
  return result;
}

// The run context holds plain pointers to the sibling members, so it must not outlive the fixture.
// The settings are filled before the layout call because the diagram mapping is computed from
// Qmin..Qmax and the diagram bounds.
struct CurvesTest : ::testing::Test {
  CurvesTest() {
    FillPlotSettings(s);
    rc.canvas = &canvas;
    rc.locale = &locale;
    rc.dialogs = &dialogs;
    SetLayoutAndMapping(s, rc);
    SizeHistories(s, rc, 10, 5);
    // The frame is not drawn in these tests, so the brush it would leave behind is set by hand;
    // the panel rectangle is expected to be filled with it.
    canvas.SetBrushColor(kSilver);
  }
  ProblemState s;
  RunContext rc;
  RecordingCanvas canvas;
  // A fixed decimal point keeps the conversion of the bound texts independent of the machine's
  // regional settings.
  FixedLocale locale{'.'};
  ScriptedDialogs dialogs;
  TempDir dir;
};

// ---------------------------------------------------------------- profiles

// Mesh 0, 0.25, ..., 1 falls on the columns 30, 118, 206, 294, 381; values of
// a curve on [0, 1] on the rows 452 - 426 v.
const std::vector<double> kMesh = {0, 0.25, 0.5, 0.75, 1.0};

// One component curve on 0..1 and no additional function, so a value v lands on row 452 - 426 v:
// 0.5 gives 452 - 213 = 239.
struct ProfilesTest : CurvesTest {
  ProfilesTest() {
    s.N5 = 5;
    s.MGr1 = 1;
    s.MGrD = 0;
    s.Ymin1[1] = "0.0";
    s.Ymax1[1] = "1.0";
  }
};

TEST_F(ProfilesTest, ClearsThePanelAndDrawsItsGridFirst) {
  WriteSnapshot(s, dir.path(), kMesh, {{"YS,  NCR =1", {0.5, 0.5, 0.5, 0.5, 0.5}}});
  DrawProfiles(s, rc);
  const auto& ops = canvas.Ops();
  // Guards the indexing below: a fatal assertion ends the test here instead of reading past the
  // end of the vector.
  ASSERT_GE(ops.size(), 16u);
  EXPECT_EQ(ops[0].kind, CanvasOp::Rectangle);
  EXPECT_EQ((Segment{ops[0].x1, ops[0].y1, ops[0].x2, ops[0].y2}), (Segment{30, 26, 382, 452}));
  EXPECT_EQ(ops[0].state.penWidth, 2);
  EXPECT_EQ(ops[0].state.pen, kBlack);
  EXPECT_EQ(ops[0].state.brush, kSilver);
  const auto lines = Segments(canvas);
  // Rows advance by 85 from the top edge 26 (26 + 85 = 111) and columns by 88 from the left edge
  // 30 (30 + 88 = 118). The horizontal lines come before the vertical ones.
  const std::vector<Segment> grid = {{30, 111, 382, 111}, {30, 196, 382, 196}, {30, 281, 382, 281},
                                     {30, 366, 382, 366}, {118, 26, 118, 452}, {206, 26, 206, 452},
                                     {294, 26, 294, 452}};
  // Seven grid lines plus four curve segments, since five nodes inside the bounds join into four.
  ASSERT_EQ(lines.size(), grid.size() + 4);
  EXPECT_EQ(std::vector<Segment>(lines.begin(), lines.begin() + 7), grid);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(canvas.OfKind(CanvasOp::LineTo)[i].state.penStyle, PenStyle::Dot);
  // Presentation must come last, or the shown picture would lack whatever is drawn after it.
  EXPECT_EQ(ops.back().kind, CanvasOp::Present);
}

TEST_F(ProfilesTest, CurveLeavingItsBoundsShowsAGap) {
  // Node 3 lies above the upper bound: both segments that touch it are missing.
  WriteSnapshot(s, dir.path(), kMesh, {{"YS,  NCR =1", {0.0, 0.5, 1.5, 0.5, 1.0}}});
  DrawProfiles(s, rc);
  std::vector<Segment> curve = Segments(canvas);
  curve.erase(curve.begin(), curve.begin() + 7);  // the grid
  // Value 0.0 maps to row 452 but is drawn at 451, because the lower bound is moved one row up;
  // 1.0 maps to row 26. The last node maps to column 382 and is drawn at 381 in the same way.
  EXPECT_EQ(curve, (std::vector<Segment>{{30, 451, 118, 239}, {294, 239, 381, 26}}));
  // The pen style tells the curve from the grid, as the grid lines are dotted and the curve is
  // solid.
  for (const CanvasOp& l : canvas.OfKind(CanvasOp::LineTo))
    if (l.state.penStyle == PenStyle::Solid) {
      EXPECT_EQ(l.state.pen, kBlue);
      EXPECT_EQ(l.state.penWidth, 2);
    }
  // With mesh and bounds both on 0..1 the scales are 352 / 1 and -426 / 1. The negative sign turns
  // growing values into shrinking row numbers.
  EXPECT_DOUBLE_EQ(s.ProfScaleX, 352.0);
  EXPECT_DOUBLE_EQ(s.ProfOffsetX, 30.0);
  EXPECT_DOUBLE_EQ(s.ProfScaleY[1], -426.0);
  EXPECT_DOUBLE_EQ(s.ProfOffsetY[1], 452.0);
  EXPECT_DOUBLE_EQ(rc.ProfNodes[4], 0.75);
  // The value outside the bounds is stored as read, not clipped; just its segments are left out.
  // Nodes and values are indexed from 1.
  EXPECT_DOUBLE_EQ(rc.ProfValues[1][3], 1.5);
}

TEST_F(ProfilesTest, InvalidCurveGivesItsSlotToTheNext) {
  // Curve 1 names component 0: no block, no drawing; curve 2 takes slot 1 and
  // keeps its own colour (palette 2).
  s.MGr1 = 2;
  // Curve 1 keeps its bounds 0..1 while curve 2 gets -1..1, so the scale checked below shows whose
  // bounds ended up in slot 1.
  s.Ncr1[1] = 0;
  s.Ncr1[2] = 2;
  s.Ymin1[2] = "-1.0";
  s.Ymax1[2] = "1.0";
  WriteSnapshot(s, dir.path(), kMesh, {{"YS,  NCR =2", {0, 0, 0, 0, 0}}});
  DrawProfiles(s, rc);
  std::vector<Segment> curve = Segments(canvas);
  curve.erase(curve.begin(), curve.begin() + 7);
  EXPECT_EQ(curve, (std::vector<Segment>{
                       {30, 239, 118, 239}, {118, 239, 206, 239}, {206, 239, 294, 239}, {294, 239, 381, 239}}));
  EXPECT_EQ(canvas.OfKind(CanvasOp::LineTo).back().state.pen, kRed);
  // Curve 2 spans 2 units, giving -426 / 2 = -213 and putting value 0 on row 452 - 213 = 239. The
  // bounds of curve 1 would have given -426.
  EXPECT_DOUBLE_EQ(s.ProfScaleY[1], -213.0);
  EXPECT_DOUBLE_EQ(rc.ProfValues[1][1], 0.0);
}

// The colour follows the number of component curves: with none the additional curve takes palette
// colour 1, with one it takes colour 2. The width is 1 when no component curve comes first and 2
// when one does, even if that curve leaves no segment.
TEST_F(ProfilesTest, AdditionalCurvesKeepThePenWidthOfTheComponents) {
  const struct {
    int mgr1;
    int width;
    Rgb color;
  } cases[] = {{0, 1, kBlue}, {1, 2, kRed}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mgr1);
    // Lines recorded in the previous case would otherwise be counted again below.
    canvas.Clear();
    s.MGr1 = c.mgr1;
    s.MGrD = 1;
    s.Ndr1[1] = 2;
    s.YminD[1] = "0.0";
    s.YmaxD[1] = "1.0";
    std::vector<SnapshotBlock> blocks;
    if (c.mgr1 == 1) blocks.push_back({"YS,  NCR =1", {9, 9, 9, 9, 9}});  // out of bounds: not drawn
    blocks.push_back({"YS,  NDR =2", {0.5, 0.5, 0.5, 0.5, 0.5}});
    WriteSnapshot(s, dir.path(), kMesh, blocks);
    DrawProfiles(s, rc);
    std::vector<CanvasOp> curve;
    for (const CanvasOp& l : canvas.OfKind(CanvasOp::LineTo))
      if (l.state.penStyle == PenStyle::Solid) curve.push_back(l);
    // Four solid segments belong to the additional curve alone. The component values of 9 lie
    // above the bound 1.0 and add none.
    ASSERT_EQ(curve.size(), 4u);
    EXPECT_EQ(curve[0].y1, 239);
    EXPECT_EQ(curve[0].state.penWidth, c.width);
    EXPECT_EQ(curve[0].state.pen, c.color);
  }
}

// Two zero-length axes are tried in turn, a value axis and then the mesh. Either one would put a
// zero difference under the scale's division, so the error has to come first and name the culprit.
TEST_F(ProfilesTest, EmptyAxesStopTheRunBeforeAnyDivision) {
  s.MGr1 = 2;
  s.Ncr1[2] = 2;
  s.Ymin1[1] = "0.0";
  s.Ymax1[1] = "1.0";
  s.Ymin1[2] = "0.0";
  s.Ymax1[2] = "0.0";
  WriteSnapshot(s, dir.path(), kMesh, {{"YS,  NCR =1", {0, 0, 0, 0, 0}}, {"YS,  NCR =2", {0, 0, 0, 0, 0}}});
  try {
    DrawProfiles(s, rc);
    // Reached when nothing was thrown, so a missing error cannot pass unnoticed.
    FAIL() << "no error";
  } catch (const VexaError& e) {
    EXPECT_STREQ(e.what(), "Graph.dat: profile curve 2 has Ymin1[2] = Ymax1[2] = '0.0': its axis is empty");
  }

  // The value axis is made valid again, which leaves the mesh as the cause of the next error.
  s.Ymax1[2] = "1.0";
  WriteSnapshot(s, dir.path(), {0.5, 0.5}, {{"YS,  NCR =1", {0, 0}}, {"YS,  NCR =2", {0, 0}}});
  // The node count must match the two-node snapshot just written; the message then names the last
  // node as D[2].
  s.N5 = 2;
  try {
    DrawProfiles(s, rc);
    FAIL() << "no error";
  } catch (const VexaError& e) {
    EXPECT_NE(std::string(e.what()).find("Graf_.rsl: the profile mesh has D[1] = D[2]"), std::string::npos)
        << e.what();
  }
}

// The message carries the file, the indexed setting and the offending text, so a user can find the
// entry.
TEST_F(ProfilesTest, BoundThatIsNotANumberFailsItsConversion) {
  s.Ymax1[1] = "five";
  WriteSnapshot(s, dir.path(), kMesh, {{"YS,  NCR =1", {0, 0, 0, 0, 0}}});
  try {
    DrawProfiles(s, rc);
    FAIL() << "no error";
  } catch (const VexaError& e) {
    EXPECT_STREQ(e.what(), "Graph.dat, Ymax1[1]: 'five' is not a valid floating point value");
  }
}

// ------------------------------------------- profiles on a canvas that draws nothing

// The state's own solution written as the run writes it (WriteProfileSnapshot),
// with profiles u (component 1), v (component 2) and the additional function
// w (1) of FillPlotSettings; N5 nodes on [0, 1].
struct MemoryProfilesTest : CurvesTest {
  // Runs after the base constructor and replaces its recording canvas, so these tests can compare
  // scales and error texts but no drawn lines.
  MemoryProfilesTest() { rc.canvas = &blank; }
  // Sizes the arrays again because the base fixture made room for 5 nodes and a test may ask for
  // 9. The extra element in each dimension lets nodes and components be indexed from 1.
  void Fill(int nodes) {
    s.N5 = nodes;
    SizeHistories(s, rc, 10, nodes);
    Resize(s.D, nodes + 1);
    s.V.Resize(nodes + 1, s.NDIM + 1);
    s.Sdop.Resize(nodes + 1, s.NDop + 1);
    for (int i = 1; i <= nodes; ++i) {
      // The mesh runs from 0 to 1/3: with 9 nodes the step is 1/24.
      s.D[i] = (i - 1) / 3.0 / (nodes - 1);  // 1/3 has more digits than the file keeps
      s.V[i][1] = std::sin(i), s.V[i][2] = 2 + std::cos(i), s.Sdop[i][1] = 0.1 * i;
    }
    // Fill is called once per case on the same state, so a file left open by an earlier case is
    // used again.
    if (!s.GrafFile.IsOpen()) s.GrafFile.Open(dir.path() / "Graf_.rsl", "Graf_.rsl");
  }
  // What DrawProfilesFrom(source) leaves (no source: DrawProfiles): the
  // scales, or the error's text.
  std::string Outcome(std::optional<ProfileSource> source = std::nullopt) {
    // Clears what an earlier call stored; otherwise a call that set nothing would seem to give the
    // same scales as the one before it.
    s.ProfScaleX = s.ProfOffsetX = 0;
    s.ProfScaleY.fill(0);
    s.ProfOffsetY.fill(0);
    try {
      if (source)
        DrawProfilesFrom(s, rc, *source);
      else
        DrawProfiles(s, rc);
    } catch (const VexaError& e) {
      return e.what();
    }
    std::ostringstream scales;
    // 17 significant digits tell any two different doubles apart, so equal texts mean equal
    // scales.
    scales.precision(17);
    scales << s.ProfScaleX << ' ' << s.ProfOffsetX;
    for (int c = 1; c <= 6; ++c) scales << ' ' << s.ProfScaleY[c] << ' ' << s.ProfOffsetY[c];
    return scales.str();
  }
  NullCanvas blank;
};

TEST_F(MemoryProfilesTest, ScalesAndErrorsAreThoseOfTheSnapshotReadBack) {
  // Each change is made to a freshly filled state. The pair 1.0 and 1.0 + 4e-16 are different
  // doubles that share the same text in the file, so the memory path must compare the mesh ends as
  // the file would show them.
  const struct {
    const char* name;
    std::function<void(ProblemState&)> change;
    const char* error;  // part of the error's text, or nullptr
  } cases[] = {
      {"three curves", [](ProblemState&) {}, nullptr},
      {"curve 2 on component 0 gives its slot away",
       [](ProblemState& s) { s.Ncr1[2] = 0; }, nullptr},
      {"an additional function above NDop", [](ProblemState& s) { s.Ndr1[1] = 2; }, nullptr},
      {"mesh ends equal", [](ProblemState& s) { s.D[s.N5] = s.D[1]; }, "D[1] = D[9]"},
      {"mesh ends equal in the file's digits",
       [](ProblemState& s) { s.D[1] = 1.0, s.D[s.N5] = 1.0 + 4e-16; }, "D[1] = D[9]"},
      {"empty axis of curve 2", [](ProblemState& s) { s.Ymax1[2] = s.Ymin1[2]; },
       "profile curve 2 has Ymin1[2] = Ymax1[2]"},
      {"additional bound not a number", [](ProblemState& s) { s.YmaxD[1] = "two"; },
       "YmaxD[1]: 'two'"},
      {"more nodes than the mesh holds", [](ProblemState& s) { s.NM5 = s.N5 - 1; },
       "Graf_.rsl, line 2: the profile snapshot has 9 mesh nodes; expected 1..8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Undoes the bounds and curve numbers changed by the previous case.
    FillPlotSettings(s);
    Fill(9);
    c.change(s);
    // Written after the change, so that memory and file describe the same state.
    WriteProfileSnapshot(s);
    const std::string memory = Outcome(ProfileSource::Memory);
    EXPECT_EQ(memory, Outcome(ProfileSource::Snapshot));
    // Two sources could agree on the wrong outcome, so the expected error is also looked for in
    // the text.
    if (c.error) {
      EXPECT_NE(memory.find(c.error), std::string::npos) << memory;
    }
  }
}

TEST_F(MemoryProfilesTest, ReadsTheFileOnlyWhenAValueMightNotReadBack) {
  Fill(5);
  WriteProfileSnapshot(s);
  const std::string scales = Outcome(ProfileSource::Snapshot);
  // A snapshot that no longer holds the state: DrawProfiles does not read it.
  s.GrafFile.Rewrite();
  s.GrafFile.WriteLine("MST");
  s.GrafFile.Flush();
  // Shows that the cut-down file really gives another outcome. Without this, the equality on the
  // next line would not prove that the state was used.
  EXPECT_NE(Outcome(ProfileSource::Snapshot), scales);
  EXPECT_EQ(Outcome(), scales);

  // Values whose text might not read back (as an error, or rounded past the
  // range of a double): the file's reader decides.
  for (double bad : {std::nan(""), HUGE_VAL, 1.7976931348623157e308, 4e-320}) {
    SCOPED_TRACE(bad);
    // Node 3 of component 2, a value of the drawn curve v. Each pass overwrites the previous one.
    s.V[3][2] = bad;
    WriteProfileSnapshot(s);
    EXPECT_EQ(Outcome(), Outcome(ProfileSource::Snapshot));
  }
}

// ----------------------------------------------------------------- diagram

// Two diagram functions: function 1 on 0..1 (rows 452 - 426 f), function 2 on
// -1..1 (rows 239 - 213 f); the parameter on 0..1 (columns 422 + 352 q).
struct DiagramTest : CurvesTest {
  // The base constructor computed the mapping for the settings it had filled, so it is computed
  // again once the second function and the new bounds are in place.
  DiagramTest() {
    s.MGrB = 2;
    s.YminB[1] = "0.0";
    s.YmaxB[1] = "1.0";
    s.YminB[2] = "-1.0";
    s.YmaxB[2] = "1.0";
    SetLayoutAndMapping(s, rc);
  }
  // Draws the point of step k (diagram entry k+1) and returns its operations.
  std::vector<CanvasOp> Point(int k, double q, double f1, double f2,
                              DiagramPointKind kind = DiagramPointKind::Accepted) {
    // Clearing first means that the canvas holds just this point's operations. The result is a
    // copy and survives the next call, whereas Segments(canvas) must be read before it.
    canvas.Clear();
    s.ISTEP = k;
    s.BifQ[k + 1] = q;
    s.BifY1[k + 1] = f1;
    s.BifY2[k + 1] = f2;
    DrawDiagramPoint(s, rc, kind);
    return canvas.Ops();
  }
  // The texts drawn on row y: (x, text, colour).
  static std::vector<std::tuple<int, std::string, Rgb>> Row(const std::vector<CanvasOp>& ops, int y) {
    std::vector<std::tuple<int, std::string, Rgb>> row;
    for (const CanvasOp& op : ops)
      if (op.kind == CanvasOp::TextOut && op.y1 == y) row.emplace_back(op.x1, op.text, op.state.fontColor);
    return row;
  }
};

// Step 0 has no earlier point to join, so no line appears, and even a crossing is not presented.
// Sixteen blanks wipe the old number before the new one is written at the same place.
TEST_F(DiagramTest, FirstPointOnlyWritesItsValue) {
  const auto ops = Point(0, 0.1, 0.5, 0.0, DiagramPointKind::Crossing);
  ASSERT_EQ(ops.size(), 2u);  // not presented
  EXPECT_EQ(ops[0].text, std::string(16, ' '));
  EXPECT_EQ(ops[1].text, " 1.000E-01");
  for (const CanvasOp& op : ops) {
    EXPECT_EQ(std::tie(op.x1, op.y1), std::make_tuple(232, 11));
    EXPECT_EQ(op.state.fontColor, kLime);
  }
  // The point is remembered as parameter, function 1, function 2, ready to start the next segment.
  EXPECT_EQ(s.BifPrev, (std::array<double, 3>{0.1, 0.5, 0.0}));
}

TEST_F(DiagramTest, SegmentsAndTheTwoRowLog) {
  Point(0, 0.1, 0.5, 0.0);

  // k = 1: segments from the first point; the row goes to the older place.
  auto ops = Point(1, 0.25, 0.5, 0.5);
  // Parameter 0.1 gives 422 + 35.2, cut to column 457, and 0.25 gives 510. Function 2 at 0.5 gives
  // 239 - 106.5 = 132.5, cut to row 132.
  EXPECT_EQ(Segments(canvas), (std::vector<Segment>{{457, 239, 510, 239}, {457, 239, 510, 132}}));
  const auto lines = canvas.OfKind(CanvasOp::LineTo);
  EXPECT_EQ(lines[0].state.pen, kBlue);
  EXPECT_EQ(lines[1].state.pen, kRed);
  EXPECT_EQ(lines[0].state.penStyle, PenStyle::Solid);
  using R = std::vector<std::tuple<int, std::string, Rgb>>;
  EXPECT_EQ(Row(ops, 490), (R{{420, "001  2.500E-01", kLime}, {534, " 5.000E-01", kBlue}, {624, " 5.000E-01", kRed}}));
  EXPECT_TRUE(Row(ops, 502).empty());
  // The row of step 1 is not kept for moving up; the rows kept from step 2 on are.
  EXPECT_TRUE(rc.DiagramLog.label.empty());

  // k = 2: function 1 above its upper bound (row -187): no segment; the row
  // goes to the newer place and is kept.
  ops = Point(2, 0.5, 1.5, -1.0);
  // Function 2 at its lower bound -1 lands on row 452 itself; the diagram does not move it one row
  // up as the profiles do.
  EXPECT_EQ(Segments(canvas), (std::vector<Segment>{{510, 132, 598, 452}}));
  EXPECT_EQ(s.BifPrev, (std::array<double, 3>{0.5, 1.5, -1.0}));
  EXPECT_TRUE(Row(ops, 490).empty());
  EXPECT_EQ(Row(ops, 502), (R{{420, "002  5.000E-01", kLime}, {534, " 1.500E+00", kBlue}, {624, "-1.000E+00", kRed}}));
  EXPECT_EQ(rc.DiagramLog.label.str(), "002  5.000E-01");

  // k = 3: the segment of function 1 re-enters from the unclipped point above.
  ops = Point(3, 0.75, 0.5, 0.0);
  // A segment is dropped when its new end is out of bounds, not when its start is. So 1.5 at step
  // 2 hides the segment there, yet serves as the start here: 452 - 639 = -187.
  EXPECT_EQ(Segments(canvas), (std::vector<Segment>{{598, -187, 686, 239}, {598, 452, 686, 239}}));
  EXPECT_EQ(Row(ops, 490), (R{{420, "002  5.000E-01", kLime}, {534, " 1.500E+00", kBlue}, {624, "-1.000E+00", kRed}}));
  EXPECT_EQ(Row(ops, 502), (R{{420, "003  7.500E-01", kLime}, {534, " 5.000E-01", kBlue}, {624, " 0.000E+00", kRed}}));

  // k = 5: labelled 005, the row above it is the one of the previous call.
  ops = Point(5, -0.5, 0.25, 1.0);
  EXPECT_EQ(Row(ops, 490), (R{{420, "003  7.500E-01", kLime}, {534, " 5.000E-01", kBlue}, {624, " 0.000E+00", kRed}}));
  EXPECT_EQ(Row(ops, 502), (R{{420, "005 -5.000E-01", kLime}, {534, " 2.500E-01", kBlue}, {624, " 1.000E+00", kRed}}));
  EXPECT_EQ(Row(ops, 11), (R{{232, std::string(16, ' '), kLime}, {232, "-5.000E-01", kLime}}));
}

// Presentation needs both a crossing and a step above 0; an accepted point at step 1 and a
// crossing at step 0 each miss one of the two.
TEST_F(DiagramTest, PresentsOnlyAtCrossings) {
  const struct {
    DiagramPointKind kind;
    int k;
    bool presented;
  } cases[] = {{DiagramPointKind::Accepted, 1, false},
               {DiagramPointKind::Crossing, 0, false},
               {DiagramPointKind::Crossing, 1, true},
               {DiagramPointKind::Crossing, 4, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.kind) << " " << c.k);
    const auto ops = Point(c.k, 0.3, 0.3, 0.3, c.kind);
    EXPECT_EQ(!canvas.OfKind(CanvasOp::Present).empty(), c.presented);
    if (c.presented) {
      // When the picture is presented, it happens after the point's drawing is complete.
      EXPECT_EQ(ops.back().kind, CanvasOp::Present);
    }
  }
}

}  // namespace
