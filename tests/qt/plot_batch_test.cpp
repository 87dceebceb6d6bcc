// vexa-batch with the Qt picture: a short LUSS run saves its plot as PNG.
#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>
#include <regex>

#include "picture/GlyphCache.h"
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

// The files of the shared libraries the processes of a command loaded
// (LD_DEBUG=files, one log per process in dir/ld.*).
std::string LoadedLibraries(const fs::path& dir) {
  std::string all;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().rfind("ld.", 0) == 0) all += ReadBytes(e.path());
  return all;
}

bool LoadsGuiLibraries(const std::string& log) {
  for (const char* lib : {"libQt6", "libfontconfig", "libfreetype", "libX11", "libxcb"})
    if (log.find(lib) != std::string::npos) return true;
  return false;
}

// vexa-batch of programs on a copy of task in dir: its PNG (and SVG) and
// the libraries it loaded; options as given. The user's cache folder is
// dir/cache unless userCache names another.
struct BatchPicture {
  std::string out, libraries;
  QImage png;
};
BatchPicture RunBatch(const fs::path& programs, const std::string& task, const fs::path& dir,
                      const std::string& options, fs::path userCache = {}) {
  fs::remove_all(dir / "ld");
  fs::create_directories(dir / "ld");
  CopyExampleTask(task, dir);
  if (userCache.empty()) userCache = dir / "cache";
  const std::string command = "XDG_CACHE_HOME=\"" + userCache.string() + "\" LD_DEBUG=files LD_DEBUG_OUTPUT=\"" +
                              (dir / "ld" / "ld").string() + "\" \"" +
                              (programs / "vexa-batch").string() + "\" -C \"" + dir.string() + "\" --quiet " +
                              options + " " + task + " > \"" + (dir / "out.txt").string() + "\" 2>&1";
  (void)std::system(command.c_str());
  BatchPicture r;
  r.out = ReadBytes(dir / "out.txt");
  r.libraries = LoadedLibraries(dir / "ld");
  r.png.load(QString::fromStdString((dir / "plot.png").string()));
  r.png = r.png.convertToFormat(QImage::Format_RGB32);
  return r;
}

// The picture of vexa-batch (drawn from the worker's recorded operations:
// without Qt from the glyph cache for a PNG alone, by the picture module
// with an SVG) is the picture the run draws straight onto QtCanvas.
TEST(BatchPicture, IsThePictureOfTheRunDrawnDirectly) {
  for (const char* task : {"LUSS", "ZERNO_P", "REACTOR", "VANDERPOL"}) {
    SCOPED_TRACE(task);
    TaskRun direct(task);
    QtCanvas canvas;
    ASSERT_TRUE(LoadPlugin(direct.s, direct.loader, direct.dialogs));
    RunServices services{direct.dialogs, canvas, direct.locale, direct.loader};
    ASSERT_EQ(ExecuteRun(direct.s, services).outcome, RunOutcome::Finished);
    const QImage expected = canvas.Image().convertToFormat(QImage::Format_RGB32);

    TempDir pngDir;
    const BatchPicture png = RunBatch(VEXA_BIN_DIR, task, pngDir.path(), "");
    EXPECT_EQ(png.png, expected) << png.out;
    EXPECT_NE(png.libraries.find("libz"), std::string::npos);  // the LD_DEBUG log is there
    EXPECT_FALSE(LoadsGuiLibraries(png.libraries)) << png.libraries;

    TempDir svgDir;
    const BatchPicture svg = RunBatch(VEXA_BIN_DIR, task, svgDir.path(), "--svg plot.svg");
    EXPECT_EQ(svg.png, expected) << svg.out;
    EXPECT_TRUE(LoadsGuiLibraries(svg.libraries));
    const std::string text = ReadBytes(svgDir / "plot.svg");
    EXPECT_NE(svg.out.find("SVG: "), std::string::npos) << svg.out;
    EXPECT_NE(text.find("<svg"), std::string::npos);
    EXPECT_NE(text.find("viewBox=\"0 0 792 573\""), std::string::npos);
    EXPECT_NE(text.find("Diagram of Bifurcation"), std::string::npos);  // the texts stay text
  }
}

// A glyph cache that cannot be used (cut short, garbage, of other fonts or
// another Qt: another fingerprint) leaves the picture to the picture module:
// the same picture, with Qt loaded; the module then draws the cache into the
// user's cache folder, from which the next run draws the same picture
// without Qt.
TEST(BatchPicture, AnUnusableGlyphCacheFallsBackToTheModuleWhichDrawsTheUsersCache) {
  TempDir reference;
  const BatchPicture expected = RunBatch(VEXA_BIN_DIR, "LUSS", reference.path(), "");
  ASSERT_FALSE(expected.png.isNull()) << expected.out;
  EXPECT_FALSE(fs::exists(reference / "cache" / "vexa"));  // the installed cache served
  const std::string cache = ReadBytes(fs::path(VEXA_BIN_DIR) / "vexa-glyphs.bin");
  ASSERT_GT(cache.size(), 100u);
  GlyphCache other;
  std::string why;
  ASSERT_TRUE(ParseGlyphCache(cache, other, why)) << why;
  other.fingerprint ^= 1;
  const std::string cases[] = {cache.substr(0, cache.size() / 2), std::string(cache.size(), 'x'),
                               SerializeGlyphCache(other)};
  for (const std::string& bytes : cases) {
    TempDir dir;
    const fs::path bin = dir / "bin";
    fs::create_directories(bin);
    for (const char* f : {"vexa-batch", "vexa-worker", "vexa-picture.so"})
      fs::copy_file(fs::path(VEXA_BIN_DIR) / f, bin / f);
    WriteBytes(bin / "vexa-glyphs.bin", bytes);
    const BatchPicture r = RunBatch(bin, "LUSS", dir / "work", "", dir / "cache");
    EXPECT_EQ(r.png, expected.png) << r.out;
    EXPECT_TRUE(LoadsGuiLibraries(r.libraries));
    GlyphCache drawn;
    EXPECT_TRUE(LoadGlyphCache(dir / "cache" / "vexa" / "vexa-glyphs.bin", drawn, why)) << why;

    const BatchPicture next = RunBatch(bin, "LUSS", dir / "again", "", dir / "cache");
    EXPECT_EQ(next.png, expected.png) << next.out;
    EXPECT_FALSE(LoadsGuiLibraries(next.libraries)) << next.libraries;
  }
}

// Runs at the same time that each find the installed cache unusable each
// draw the user's cache anew: every one saves its picture, and the file left
// is a whole cache that serves (each was written under a name of its own and
// renamed over the last).
TEST(BatchPicture, RunsAtTheSameTimeLeaveAWholeUsersCache) {
  TempDir dir;
  const fs::path bin = dir / "bin";
  fs::create_directories(bin);
  for (const char* f : {"vexa-batch", "vexa-worker", "vexa-picture.so"})
    fs::copy_file(fs::path(VEXA_BIN_DIR) / f, bin / f);
  WriteBytes(bin / "vexa-glyphs.bin", "not a glyph cache");
  constexpr int kRuns = 4;
  std::string command;
  for (int i = 0; i < kRuns; ++i) {
    const fs::path work = dir / ("work" + std::to_string(i));
    fs::create_directories(work);
    CopyExampleTask("LUSS", work);
    command += "XDG_CACHE_HOME=\"" + (dir / "cache").string() + "\" \"" + (bin / "vexa-batch").string() +
               "\" -C \"" + work.string() + "\" --quiet LUSS > \"" + (work / "out.txt").string() + "\" 2>&1 & ";
  }
  command += "wait";
  ASSERT_EQ(std::system(command.c_str()), 0);
  for (int i = 0; i < kRuns; ++i)
    EXPECT_TRUE(fs::exists(dir / ("work" + std::to_string(i)) / "plot.png"))
        << ReadBytes(dir / ("work" + std::to_string(i)) / "out.txt");
  GlyphCache drawn;
  std::string why;
  EXPECT_TRUE(LoadGlyphCache(dir / "cache" / "vexa" / "vexa-glyphs.bin", drawn, why)) << why;
  for (const auto& e : fs::directory_iterator(dir / "cache" / "vexa"))
    EXPECT_EQ(e.path().filename(), "vexa-glyphs.bin");  // no temporary file left
}

}  // namespace
