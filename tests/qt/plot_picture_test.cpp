// A whole picture drawn through the Qt canvas: the frame, profiles read back
// from a snapshot file, diagram points and the iteration line, on a
// hand-filled problem state; and the picture saved as PNG.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <numbers>

#include "platform/Locale.h"
#include "platform/ScriptedDialogs.h"
#include "plot/Curves.h"
#include "plot/Frame.h"
#include "plot/qt/QtCanvas.h"
#include "state/ProblemState.h"
#include "state/RunContext.h"
#include "support/TestSupport.h"

namespace {

const QRgb kWhite = qRgb(255, 255, 255), kSilver = qRgb(192, 192, 192), kBlack = qRgb(0, 0, 0);
const QRgb kBlue = qRgb(0, 0, 255), kRed = qRgb(255, 0, 0), kLime = qRgb(0, 255, 0);

constexpr int kNodes = 21;

// White background, silver panels, black frame; two profile curves
// (components 1 and 2, both on 0..1) and one diagram function on 0..1; the
// parameter on 0..1 with Qsolv = 0.5.
void FillState(ProblemState& s) {
  s.FlCol = 15;
  s.BcCol = 17;
  s.SNCol = 20;
  s.ImyaQ = "lam";
  s.NDIM = 2;
  s.N5 = kNodes;
  s.Nmax = kNodes - 1;  // the mesh capacity bounds a snapshot's node count
  s.NM5 = kNodes;
  s.Qmin = 0;
  s.Qmax = 1;
  s.Qsolv = 0.5;
  s.MGr1 = 2;
  for (int L = 1; L <= 2; ++L) {
    s.Ncr1[L] = L;
    s.Name1[L] = L == 1 ? "u(x)" : "u'(x)";
    s.Ymin1[L] = "0.0";
    s.Ymax1[L] = "1.0";
  }
  s.MGrB = 1;
  s.NameB[1] = "max u";
  s.YminB[1] = "0.0";
  s.YmaxB[1] = "1.0";
  s.BifScaleX = 352.0;
  s.BifOffsetX = 422.0;
  s.BifScaleY[1] = -426.0;
  s.BifOffsetY[1] = 452.0;
  Resize(s.BifQ, 12);
  Resize(s.BifY1, 12);
  Resize(s.BifY2, 12);
}

// The snapshot of one point: curve 1 a half sine inside its bounds, curve 2 a
// ramp from 0.2 that leaves the area through its top edge.
void WriteSnapshot(ProblemState& s, const fs::path& dir) {
  TextWriter& f = s.GrafFile;
  f.Open(dir / "Graf_.rsl", "Graf_.rsl");
  f.WriteLine("MST");
  f.WriteLine(std::to_string(kNodes));
  f.WriteLine("XS");
  for (int i = 0; i < kNodes; ++i) f.WriteLine(FormatReal(i / (kNodes - 1.0)));
  f.WriteLine("YS,  NCR =1");
  for (int i = 0; i < kNodes; ++i) f.WriteLine(FormatReal(0.1 + 0.8 * std::sin(std::numbers::pi * i / (kNodes - 1.0))));
  f.WriteLine("YS,  NCR =2");
  for (int i = 0; i < kNodes; ++i) f.WriteLine(FormatReal(0.2 + 1.5 * i / (kNodes - 1.0)));
  f.Flush();
}

struct PictureTest : ::testing::Test {
  PictureTest() {
    FillState(s);
    rc.canvas = &canvas;
    rc.locale = &locale;
    rc.dialogs = &dialogs;
    Resize(rc.ProfNodes, kNodes + 1);
    rc.ProfValues.Resize(7, kNodes + 1);
    canvas.SetPresenter([this] { ++presented; });
  }
  // The run's drawing: frame, profiles, five diagram points on a parabola
  // inside the area, and one iteration line.
  void Draw() {
    DrawPlotFrame(s, rc);
    WriteSnapshot(s, dir.path());
    DrawProfiles(s, rc);
    for (int k = 0; k <= 4; ++k) {
      s.ISTEP = k;
      const double q = 0.1 + 0.2 * k;
      s.BifQ[k + 1] = q;
      s.BifY1[k + 1] = 0.2 + 2.0 * q * (1 - q);
      DrawDiagramPoint(s, rc, DiagramPointKind::Accepted);
    }
    s.I9 = 23;
    s.J9 = 0;
    s.I0 = 2;
    s.CorrNorm = 1e-9;
    DrawIterationLine(s, rc);
  }
  QRgb At(int x, int y) const { return canvas.Image().pixel(x, y) | 0xff000000u; }

  ProblemState s;
  RunContext rc;
  QtCanvas canvas;
  FixedLocale locale{'.'};
  ScriptedDialogs dialogs;
  TempDir dir;
  int presented = 0;
};

TEST_F(PictureTest, BackgroundPanelsAndFrameWhereTheLayoutPutsThem) {
  Draw();
  EXPECT_EQ(presented, 1);  // the profiles present; regular diagram points do not
  // The background: its outline only on the left and top edges.
  EXPECT_EQ(At(5, 5), kWhite);
  EXPECT_EQ(At(0, 300), kBlack);
  EXPECT_EQ(At(300, 0), kBlack);
  EXPECT_EQ(At(791, 572), kWhite);
  EXPECT_EQ(At(396, 300), kWhite);  // between the boxes
  EXPECT_EQ(At(200, 472), kWhite);  // between box and legend box
  // Box and plot-area outlines (width 2), the panels between them.
  for (int x : {10, 11, 30, 31, 381, 382, 402, 403, 422, 423, 773, 774, 783, 784}) {
    SCOPED_TRACE(x);
    EXPECT_EQ(At(x, 240), kBlack);
  }
  EXPECT_EQ(At(20, 240), kSilver);
  EXPECT_EQ(At(12, 240), kSilver);
  EXPECT_EQ(At(395, 240), kWhite);
  EXPECT_EQ(At(410, 240), kSilver);
  EXPECT_EQ(At(300, 555), kSilver);
  EXPECT_EQ(At(700, 500), kSilver);
  EXPECT_EQ(At(200, 478), kBlack);
  EXPECT_EQ(At(200, 565), kBlack);
  // Inside the plot areas: the panel colour, and the dotted grid.
  EXPECT_EQ(At(60, 60), kSilver);
  EXPECT_EQ(At(700, 60), kSilver);
  int grid = 0;
  for (int x = 40; x < 100; ++x) grid += At(x, 111) == kBlack;
  EXPECT_EQ(grid, 30);  // 3 of every 6 pixels
}

TEST_F(PictureTest, QsolvMarkerStandsOnItsColumn) {
  Draw();
  int lime598 = 0, lime599 = 0;
  for (int y = 27; y <= 450; ++y) {
    lime598 += At(598, y) == kLime;
    lime599 += At(599, y) == kLime;
    EXPECT_NE(At(597, y), kLime) << y;
    EXPECT_NE(At(600, y), kLime) << y;
  }
  EXPECT_GT(lime598, 400);  // all but where the diagram curve crosses it
  EXPECT_GT(lime599, 400);
}

TEST_F(PictureTest, CurveColoursOnlyInsideThePlotAreas) {
  Draw();
  auto inProfileArea = [](int x, int y) { return x >= 30 && x <= 383 && y >= 26 && y <= 453; };
  auto inDiagramArea = [](int x, int y) { return x >= 422 && x <= 775 && y >= 26 && y <= 453; };
  int blueProfile = 0, redProfile = 0, blueDiagram = 0, redDiagram = 0;
  for (int y = 0; y < 470; ++y)
    for (int x = 0; x < QtCanvas::Width; ++x) {
      const QRgb p = At(x, y);
      if (p != kBlue && p != kRed) continue;
      ASSERT_TRUE(inProfileArea(x, y) || inDiagramArea(x, y)) << x << "," << y;
      if (inProfileArea(x, y)) (p == kBlue ? blueProfile : redProfile)++;
      if (inDiagramArea(x, y)) (p == kBlue ? blueDiagram : redDiagram)++;
    }
  EXPECT_GT(blueProfile, 300);  // the half sine, 2 pixels wide
  EXPECT_GT(redProfile, 300);   // the ramp up to where it leaves
  EXPECT_GT(blueDiagram, 200);  // four diagram segments
  EXPECT_EQ(redDiagram, 0);
  // The ramp passes 1.0 at x = 8/15: no red beyond the segment that ends
  // below the top edge.
  for (int x = 230; x < 382; ++x)
    for (int y = 27; y < 452; ++y) ASSERT_NE(At(x, y), kRed) << x << "," << y;
  // The sine's top 0.9 lies on row 452 - 0.9*426 = 68.6: curve 1 reaches it.
  bool peak = false;
  for (int x = 180; x < 230; ++x) peak |= At(x, 68) == kBlue;
  EXPECT_TRUE(peak);
  // The legend rows of the two curves and the diagram legend.
  auto has = [&](QRgb color, int x0, int x1, int y0, int y1) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if (At(x, y) == color) return true;
    return false;
  };
  EXPECT_TRUE(has(kBlue, 50, 100, 490, 504));
  EXPECT_TRUE(has(kRed, 50, 100, 502, 516));
  EXPECT_TRUE(has(kBlue, 555, 600, 479, 493));
  EXPECT_TRUE(has(kLime, 232, 300, 11, 25));    // the parameter after the title
  EXPECT_TRUE(has(kLime, 420, 520, 502, 516));  // the newer log row
  EXPECT_TRUE(has(kLime, 448, 520, 549, 563));  // the iteration line
}

TEST_F(PictureTest, SavedPngHoldsThePicture) {
  Draw();
  std::string why;
  ASSERT_TRUE(canvas.SavePng(dir / "plot.png", why)) << why;
  QImage back;
  ASSERT_TRUE(back.load(QString::fromStdString((dir / "plot.png").string())));
  EXPECT_EQ(back.size(), QSize(792, 573));
  EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32), canvas.Image());
  EXPECT_FALSE(canvas.SavePng(dir / "no-such-folder" / "plot.png", why));
  EXPECT_NE(why.find("plot.png"), std::string::npos);
}

}  // namespace
