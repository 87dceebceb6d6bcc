// Curves of the plot picture.
//
//   DrawProfiles      at every step completion, after the profile snapshot has
//                     been written to GrafFile: redraws the profile panel from
//                     the file and presents the picture
//   DrawDiagramPoint  for every crossing of Qsolv and every accepted point:
//                     the diagram segments, the value after the profile title
//                     and the two-row log; a crossing's is presented at once
//   DrawDiagramMark   for every branch point: a cross at its diagram values
#include "plot/Curves.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Error.h"
#include "platform/TextFile.h"
#include "plugin/Calls.h"
#include "plot/Mapping.h"
#include "plot/Panel.h"
#include "report/Func.h"
#include "report/Tables.h"

namespace {

// ---------------------------------------------------------------- profiles

// Grows the profile arrays of the run context when the snapshot holds more
// nodes than they were sized for (the values they hold stay).
void EnsureProfileCapacity(RunContext& rc, int nodes) {
  if (static_cast<int>(rc.ProfNodes.size()) <= nodes) Resize(rc.ProfNodes, nodes + 1);
  if (rc.ProfValues.Rows() < MaxProfiles + 1 || rc.ProfValues.Cols() <= nodes)
    rc.ProfValues.Resize(MaxProfiles + 1, std::max(rc.ProfValues.Cols(), nodes + 1));
}

// The snapshot's node count n, read at line of file: 1..NM5 (Nmax+1), so that
// a damaged snapshot cannot make the arrays grow beyond the mesh capacity.
int CheckedNodeCount(const ProblemState& s, const std::string& file, int line, int n) {
  if (n < 1 || n > s.NM5)
    throw VexaError(file + ", line " + std::to_string(line) + ": the profile snapshot has " +
                        std::to_string(n) + " mesh nodes; expected 1.." + std::to_string(s.NM5) +
                        " (Nmax+1)",
                    file, line);
  return n;
}

// Reads the mesh part of the snapshot: line 1 ("MST") skipped, n from line 2,
// line 3 ("XS") skipped, n abscissae into ProfNodes[1..n]. Returns n.
int ReadProfileMesh(TextReader& r, const ProblemState& s, RunContext& rc) {
  r.SkipLines(1);
  const int read = r.ReadInteger();
  const int n = CheckedNodeCount(s, r.Name(), r.LastLine(), read);
  EnsureProfileCapacity(rc, std::max(n, s.N5));
  r.SkipLines(1);
  for (int i = 1; i <= n; ++i) rc.ProfNodes[i] = r.ReadReal();
  return n;
}

// x as the snapshot's reader gets it back: FormatReal's 15 digits read as a
// real (x is one that ProfileSnapshotReadsBack lets through).
double AsWritten(double x) {
  const std::string text = FormatReal(x);
  double value = 0;
  ParseReal(std::string_view(text).substr(text.front() == ' ' ? 1 : 0), value);
  return value;
}

// ProfScaleX = (ProfRight - ProfLeft)/(last - first),
// ProfOffsetX = ProfLeft - ProfScaleX*first, with first and last the
// abscissae of nodes 1 and n.
void SetProfileScaleX(ProblemState& s, const std::string& file, int n, double first,
                      double last) {
  if (!(last != first))
    throw VexaError(file + ": the profile mesh has D[1] = D[" + std::to_string(n) +
                    "] = " + FormatReal(first) + ": its axis is empty", file);
  s.ProfScaleX = static_cast<double>(s.ProfRight - s.ProfLeft) / (last - first);
  s.ProfOffsetX = s.ProfLeft - s.ProfScaleX * first;
}

// One curve's bounds as Graph.dat gives them; label names the curve and
// table the bound texts in messages ("profile curve 2", "Ymin1", "Ymax1").
struct CurveBounds {
  std::string label, minName, maxName;
  int index;
  const FixedText<12>& ymin;
  const FixedText<12>& ymax;
};

// ProfScaleY[c] = -(PlotBottom - PlotTop)/(ymax - ymin),
// ProfOffsetY[c] = PlotBottom - ProfScaleY[c]*ymin. Returns ymin.
double SetProfileScaleY(ProblemState& s, const RunContext& rc, int c, const CurveBounds& b) {
  const double ymin = BoundValue(rc, b.ymin, b.minName.c_str(), b.index);
  const double ymax = BoundValue(rc, b.ymax, b.maxName.c_str(), b.index);
  if (!(ymax != ymin)) {
    const std::string i = "[" + std::to_string(b.index) + "]";
    const std::string what =
        b.ymin.str() == b.ymax.str()
            ? b.minName + i + " = " + b.maxName + i + " = '" + b.ymin.str() + "'"
            : b.minName + i + " = '" + b.ymin.str() + "' and " + b.maxName + i + " = '" +
                  b.ymax.str() + "', the same number";
    throw VexaError("Graph.dat: " + b.label + " has " + what + ": its axis is empty",
                    "Graph.dat");
  }
  s.ProfScaleY[c] = -static_cast<double>(rc.PlotBottom - rc.PlotTop) / (ymax - ymin);
  s.ProfOffsetY[c] = rc.PlotBottom - s.ProfScaleY[c] * ymin;
  return ymin;
}

// The polyline of curve slot c over the nodes 1..n, segment by segment: a
// segment is drawn only when both of its ends lie within PlotTop..PlotBottom;
// the last node is drawn one column left of ProfRight.
void DrawProfilePolyline(Canvas& canvas, const ProblemState& s, const RunContext& rc, int c,
                         int n, double ymin) {
  const TD& v = rc.ProfValues[c];
  auto row = [&](int i) { return PixelOfLow(s.ProfScaleY[c], s.ProfOffsetY[c], v[i], ymin); };
  auto column = [&](int i) {
    return PixelOfEdge(s.ProfScaleX, s.ProfOffsetX, rc.ProfNodes[i], s.ProfRight);
  };
  auto inside = [&](int y) { return rc.PlotTop <= y && y <= rc.PlotBottom; };
  for (int i = 1; i <= n - 1; ++i) {
    const int y = row(i);
    if (!inside(y)) continue;
    canvas.MoveTo(column(i), y);
    const int y1 = row(i + 1);
    if (inside(y1)) canvas.LineTo(column(i + 1), y1);
  }
}

// One curve block of the snapshot into slot c: its heading line ("YS,  NCR =j"
// or "YS,  NDR =j") skipped, then N5 values; then its scale and polyline (not
// on a canvas that draws nothing). The pen's colour and width are set by the
// caller.
void DrawProfileCurve(TextReader& r, ProblemState& s, RunContext& rc, int c, int n,
                      const CurveBounds& b) {
  r.SkipLines(1);
  for (int i = 1; i <= s.N5; ++i) rc.ProfValues[c][i] = r.ReadReal();
  const double ymin = SetProfileScaleY(s, rc, c, b);
  Canvas& canvas = CanvasOf(rc);
  if (canvas.Draws()) DrawProfilePolyline(canvas, s, rc, c, n, ymin);
}

// ----------------------------------------------------------------- diagram

// One row of the diagram log at y: the label at 420 in lime, the value of
// function L at BifTextLeft + 90L + 39 in palette[L].
void DrawLogRow(Canvas& canvas, const ProblemState& s, const RunContext& rc,
                const RunContext::LogRow& row, int y) {
  canvas.SetFontColor(PlotLime);
  canvas.TextOut(420, y, row.label.str());
  for (int L = 1; L <= s.MGrB && L <= MaxDiagram; ++L) {
    canvas.SetFontColor(PaletteColor(L));
    canvas.TextOut(rc.BifTextLeft + 90 * L + 39, y, row.text[L - 1].str());
  }
}

}  // namespace

void DrawProfiles(ProblemState& s, RunContext& rc) {
  const bool memory = !CanvasOf(rc).Draws() && ProfileSnapshotReadsBack(s);
  DrawProfilesFrom(s, rc, memory ? ProfileSource::Memory : ProfileSource::Snapshot);
}

void DrawProfilesFrom(ProblemState& s, RunContext& rc, ProfileSource source) {
  Canvas& canvas = CanvasOf(rc);
  SetPen(canvas, PaletteColor(s.SNCol), 2, PenStyle::Solid);  // 1 clear the panel
  canvas.Rectangle(s.ProfLeft, rc.PlotTop, s.ProfRight, rc.PlotBottom);
  DrawGrid(canvas, s, rc, {0});  // 2

  // 3, 4: the mesh from the file, or what its reader would get from it
  const std::string file = s.GrafFile.Path().filename().string();
  std::optional<TextReader> r;
  int n = 0;
  if (source == ProfileSource::Snapshot) {
    r.emplace(TextReader::FromBytes(s.GrafFile.ReadBack(), file));
    n = ReadProfileMesh(*r, s, rc);
    SetProfileScaleX(s, file, n, rc.ProfNodes[1], rc.ProfNodes[n]);
  } else {
    n = CheckedNodeCount(s, file, 2, s.N5);
    SetProfileScaleX(s, file, n, AsWritten(s.D[1]), AsWritten(s.D[n]));
  }
  // A curve's values and polyline from the snapshot; from memory its scale only.
  auto curve = [&](int c, const CurveBounds& b) {
    if (r)
      DrawProfileCurve(*r, s, rc, c, n, b);
    else
      SetProfileScaleY(s, rc, c, b);
  };

  int c = 0;  // 5: component curves, in the order the snapshot holds them
  for (int L = 1; L <= s.MGr1; ++L)
    for (int j = 1; j <= s.NDIM; ++j) {
      if (s.Ncr1[L] != j || c == MaxProfiles) continue;
      SetPen(canvas, PaletteColor(L), 2, PenStyle::Solid);
      curve(++c, {"profile curve " + std::to_string(L), "Ymin1", "Ymax1", L, s.Ymin1[L],
                  s.Ymax1[L]});
    }
  for (int L = 1; L <= s.MGrD; ++L)  // 6: additional functions; the pen width stays
    for (int j = 1; j <= s.NDIM; ++j) {
      if (s.Ndr1[L] != j || c == MaxProfiles) continue;
      canvas.SetPenStyle(PenStyle::Solid);
      canvas.SetPenColor(PaletteColor(s.MGr1 + L));
      curve(++c, {"additional-function curve " + std::to_string(L), "YminD", "YmaxD", L,
                  s.YminD[L], s.YmaxD[L]});
    }
  PresentPlot(rc);  // 7
}

void DrawDiagramPoint(ProblemState& s, RunContext& rc, DiagramPointKind kind) {
  Canvas& canvas = CanvasOf(rc);
  const int k = s.ISTEP;
  const double q = s.BifQ[k + 1];
  const std::array<double, 3> f = {q, s.BifY1[k + 1], s.BifY2[k + 1]};

  canvas.SetFontColor(PlotLime);  // 1 the value after the profile title
  canvas.TextOut(232, 11, std::string(16, ' '));
  canvas.TextOut(232, 11, Cut(FormatExp(q, 4, 2), 15));
  if (k == 0) {  // 2 the first point of the run only starts the diagram
    s.BifPrev = f;
    return;
  }

  canvas.SetPenStyle(PenStyle::Solid);  // 3 segments from BifPrev; the width stays
  const int x = PixelOf(s.BifScaleX, s.BifOffsetX, q);
  for (int L = 1; L <= s.MGrB && L <= MaxDiagram; ++L) {
    canvas.MoveTo(PixelOf(s.BifScaleX, s.BifOffsetX, s.BifPrev[0]),
                  PixelOf(s.BifScaleY[L], s.BifOffsetY[L], s.BifPrev[L]));
    canvas.SetPenColor(PaletteColor(L));
    const int y = PixelOf(s.BifScaleY[L], s.BifOffsetY[L], f[L]);
    if (rc.PlotTop <= y && y <= rc.PlotBottom) canvas.LineTo(x, y);
    s.BifPrev[L] = f[L];
  }
  s.BifPrev[0] = q;

  RunContext::LogRow row;  // 4 the log: the two latest rows, the newer below
  row.label = Cut(ThreeDigits(k) + " " + FormatExp(q, 4, 2), 15);
  for (int L = 1; L <= s.MGrB && L <= MaxDiagram; ++L) row.text[L - 1] = FormatExp(f[L], 4, 2);
  const int olderY = rc.LegendTop + 12, newerY = rc.LegendTop + 24;
  if (k == 1) {
    DrawLogRow(canvas, s, rc, row, olderY);
  } else {
    if (k >= 3) DrawLogRow(canvas, s, rc, rc.DiagramLog, olderY);
    DrawLogRow(canvas, s, rc, row, newerY);
    rc.DiagramLog = row;
  }

  if (kind == DiagramPointKind::Crossing) PresentPlot(rc);  // 5 a crossing is shown at once
}

void DrawDiagramMark(const ProblemState& s, RunContext& rc, const std::array<double, 3>& f) {
  Canvas& canvas = CanvasOf(rc);
  const int x = PixelOf(s.BifScaleX, s.BifOffsetX, f[0]);
  if (x < rc.BifLeft || x > rc.BifRight) return;
  canvas.SetPenStyle(PenStyle::Solid);
  const int a = DiagramMarkArm;
  for (int L = 1; L <= s.MGrB && L <= MaxDiagram; ++L) {
    const int y = PixelOf(s.BifScaleY[L], s.BifOffsetY[L], f[L]);
    if (y < rc.PlotTop || y > rc.PlotBottom) continue;
    canvas.SetPenColor(PaletteColor(L));
    canvas.MoveTo(x - a, y - a);  // LineTo leaves out its end: arms of a + 1 pixels
    canvas.LineTo(x + a + 1, y + a + 1);
    canvas.MoveTo(x - a, y + a);
    canvas.LineTo(x + a + 1, y - a - 1);
  }
}

// The branch point of the event slot (QOld, Y rows 1..N5) marked at the
// values VychBi gives there. VychBi writes entry ISTEP+1 of the histories,
// which the completion of the point overwrites later; it is put back as it
// was all the same. Nothing is asked of the model for a canvas that draws
// nothing.
void MarkBranchPoint(ProblemState& s, RunContext& rc) {
  if (!rc.canvas || !rc.canvas->Draws()) return;
  const int k = s.ISTEP + 1;
  const std::array<double, 3> kept = {s.BifQ[k], s.BifY1[k], s.BifY2[k]};
  CallVychBi(s, s.QOld, s.Y);
  DrawDiagramMark(s, rc, {s.QOld, s.BifY1[k], s.BifY2[k]});
  s.BifQ[k] = kept[0];
  s.BifY1[k] = kept[1];
  s.BifY2[k] = kept[2];
}
