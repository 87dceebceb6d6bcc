// The picture module through its C interface, as vexa-batch loads it: a
// host of another version gets no table; a picture saves under a name of
// any characters; a save that cannot be done and a drawing that does not
// read come back as a reason, never as an exception across the module's
// edge (the two sides have their own C++ libraries).
#include <gtest/gtest.h>

#include "picture/PictureModule.h"
#include "platform/Library.h"
#include "support/TestSupport.h"
#include "picture/CanvasOps.h"

namespace {

const fs::path kPrograms = VEXA_BIN_DIR;

#define SKIP_WITHOUT_MODULE()                             \
  if (!fs::exists(PictureModulePath(kPrograms)))          \
  GTEST_SKIP() << "built without Qt: no picture module"

TEST(PictureModule, GivesItsTableOnlyToAHostOfItsVersion) {
  SKIP_WITHOUT_MODULE();
  NativeLibraryLoader loader;
  std::string why;
  void* handle = loader.Load(PictureModulePath(kPrograms), why);
  ASSERT_NE(handle, nullptr) << why;
  auto entry = reinterpret_cast<VexaPictureModuleFn>(loader.Resolve(handle, VEXA_PICTURE_MODULE_ENTRY));
  ASSERT_NE(entry, nullptr);
  const VexaPictureApi* api = entry(VEXA_PICTURE_ABI);
  ASSERT_NE(api, nullptr);
  EXPECT_EQ(api->version, VEXA_PICTURE_ABI);
  for (int other : {0, 1, VEXA_PICTURE_ABI + 1}) EXPECT_EQ(entry(other), nullptr) << other;
}

// A small drawing: a frame and a line.
std::string SomeOps() {
  CanvasRecorder r;
  r.SetPenColor({255, 0, 0});
  r.Rectangle(10, 10, 100, 80);
  r.MoveTo(10, 10);
  r.LineTo(100, 80);
  return r.Take();
}

TEST(PictureModule, SavesUnderTheNameGivenAndSaysWhyItCannot) {
  SKIP_WITHOUT_MODULE();
  std::string why;
  std::unique_ptr<PictureRenderer> picture = LoadPictureRenderer(kPrograms, why);
  ASSERT_TRUE(picture) << why;
  picture->Draw(SomeOps());
  TempDir dir;
  // UTF-8 and a space: the name passes as bytes with their length.
  const fs::path png = dir.path() / fs::path(u8"рисунок 1.png"), svg = dir.path() / fs::path(u8"схема.svg");
  ASSERT_TRUE(picture->SavePng(png, why)) << why;
  EXPECT_EQ(ReadBytes(png).substr(0, 4), "\x89PNG");
  if (picture->SaveSvg(svg, why)) {  // (a build without Qt's SVG module saves none)
    EXPECT_NE(ReadBytes(svg).find("<svg"), std::string::npos);
  }

  const fs::path nowhere = dir.path() / "missing" / "plot.png";
  why.clear();
  EXPECT_FALSE(picture->SavePng(nowhere, why));
  EXPECT_NE(why.find(nowhere.string()), std::string::npos) << why;
}

TEST(PictureModule, ADrawingThatDoesNotReadFailsTheSaveWithItsReason) {
  SKIP_WITHOUT_MODULE();
  std::string why;
  std::unique_ptr<PictureRenderer> picture = LoadPictureRenderer(kPrograms, why);
  ASSERT_TRUE(picture) << why;
  const std::string ops = SomeOps();
  picture->Draw(ops.substr(0, ops.size() - 1) + "\xff\xff\xff");  // cut inside its last operation
  TempDir dir;
  why.clear();
  EXPECT_FALSE(picture->SavePng(dir / "plot.png", why));
  EXPECT_NE(why.find("does not read"), std::string::npos) << why;
  EXPECT_FALSE(fs::exists(dir / "plot.png"));
}

}  // namespace
