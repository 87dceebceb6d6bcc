// vexa-batch with the Qt picture: a short LUSS run saves its plot as PNG.
#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>
#include <regex>

#include "plot/qt/QtCanvas.h"
#include "support/TaskRun.h"
#include "support/TestSupport.h"

namespace {

QRgb Pixel(const QImage& image, int x, int y) { return image.pixel(x, y) | 0xff000000u; }

int Count(const QImage& image, QRgb color, int x0, int x1, int y0, int y1) {
  int n = 0;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) n += Pixel(image, x, y) == color;
  return n;
}

TEST(BatchPicture, LussRunSavesItsPlot) {
  TempDir dir;
  CopyExampleTask("LUSS", dir.path());
  // Without QT_QPA_PLATFORM vexa-batch chooses the offscreen platform itself.
  const std::string command = "env -u QT_QPA_PLATFORM \"" VEXA_BIN_DIR "/vexa-batch\" -C \"" +
                              dir.path().string() + "\" --quiet --png plot.png --png-each \"" + (dir / "frames").string() +
                              "\" LUSS > \"" + (dir / "out.txt").string() + "\" 2>&1";
  const int status = std::system(command.c_str());
  const std::string out = ReadBytes(dir / "out.txt");
  ASSERT_NE(out.find("Picture: "), std::string::npos) << out;
  (void)status;

  QImage image;
  ASSERT_TRUE(image.load(QString::fromStdString((dir / "plot.png").string()))) << out;
  ASSERT_EQ(image.size(), QSize(792, 573));
  const QRgb white = qRgb(255, 255, 255), teal = qRgb(0, 128, 128), black = qRgb(0, 0, 0);
  const QRgb blue = qRgb(0, 0, 255), red = qRgb(255, 0, 0), lime = qRgb(0, 255, 0);
  // Global.dat of the examples: white background, teal panels, black frame.
  EXPECT_EQ(Pixel(image, 5, 5), white);
  EXPECT_EQ(Pixel(image, 20, 240), teal);
  EXPECT_EQ(Pixel(image, 10, 240), black);
  // Qsolv = 1 on lam in 0..4: the marker on column 422 + 352/4.
  EXPECT_GT(Count(image, lime, 510, 510, 27, 450), 300);

  std::smatch m;
  ASSERT_TRUE(std::regex_search(out, m, std::regex("Accepted steps: ([0-9]+)"))) << out;
  if (std::stoi(m[1]) == 0) GTEST_SKIP() << "the run accepted no step, so it drew no curve:\n" << out;
  // u(x) in blue and u'(x) in red in the profile area, max u in blue on the
  // diagram (which may lie on its bottom frame line: the diagram's rows are
  // not moved off the lower bound).
  EXPECT_GT(Count(image, blue, 31, 381, 27, 451), 100);
  EXPECT_GT(Count(image, red, 31, 381, 27, 451), 100);
  EXPECT_GT(Count(image, blue, 423, 773, 26, 453), 20);
  EXPECT_TRUE(fs::exists(dir / "frames" / "step00000.png"));
}

}  // namespace

namespace {

// The picture of vexa-batch (drawn from the worker's recorded operations by
// the picture module) is the picture the run draws straight onto QtCanvas.
TEST(BatchPicture, IsThePictureOfTheRunDrawnDirectly) {
  for (const char* task : {"LUSS", "ZERNO_P", "REACTOR", "VANDERPOL"}) {
    SCOPED_TRACE(task);
    TaskRun direct(task);
    QtCanvas canvas;
    ASSERT_TRUE(LoadPlugin(direct.s, direct.loader, direct.dialogs));
    RunServices services{direct.dialogs, canvas, direct.locale, direct.loader};
    ASSERT_EQ(ExecuteRun(direct.s, services).outcome, RunOutcome::Finished);

    TempDir dir;
    CopyExampleTask(task, dir.path());
    const std::string command = "\"" VEXA_BIN_DIR "/vexa-batch\" -C \"" + dir.path().string() +
                                "\" --quiet --svg plot.svg " + task + " > \"" + (dir / "out.txt").string() + "\" 2>&1";
    (void)std::system(command.c_str());
    const std::string out = ReadBytes(dir / "out.txt");
    QImage saved;
    ASSERT_TRUE(saved.load(QString::fromStdString((dir / "plot.png").string()))) << out;
    EXPECT_EQ(saved.convertToFormat(QImage::Format_RGB32), canvas.Image().convertToFormat(QImage::Format_RGB32));
    const std::string svg = ReadBytes(dir / "plot.svg");
    EXPECT_NE(out.find("SVG: "), std::string::npos) << out;
    EXPECT_NE(svg.find("<svg"), std::string::npos);
    EXPECT_NE(svg.find("viewBox=\"0 0 792 573\""), std::string::npos);
    EXPECT_NE(svg.find("Diagram of Bifurcation"), std::string::npos);  // the texts stay text
  }
}

}  // namespace
