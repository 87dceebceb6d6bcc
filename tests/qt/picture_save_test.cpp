// vexa-batch on a disk that takes no more bytes (a file-size limit of 3 KiB:
// the result files of a run answered No fit, the picture does not): the old
// picture stays whole, no temporary file is left, and the failure is an
// error that says the result files are complete.
#include <gtest/gtest.h>

#include <cstdlib>

#include "support/TestSupport.h"

namespace {

TEST(BatchPicture, AFullDiskIsAnErrorAndKeepsTheOldPicture) {
  TempDir dir;
  CopyExampleTask("LUSS", dir.path());
  WriteBytes(dir / "plot.png", "old picture");
  // SIGXFSZ ignored, so that a write beyond the limit fails instead of ending the process.
  const std::string command = "bash -c 'trap \"\" XFSZ; ulimit -f 3; exec \"" VEXA_BIN_DIR
                              "/vexa-batch\" -C \"" + dir.path().string() +
                              "\" --quiet --start=no LUSS' > \"" + (dir / "out.txt").string() + "\" 2>&1";
  const int status = std::system(command.c_str());
  const std::string out = ReadBytes(dir / "out.txt");
  EXPECT_EQ(status, 1 << 8) << out;
  EXPECT_NE(out.find("vexa-batch: Cannot write file "), std::string::npos) << out;
  EXPECT_NE(out.find("the result files are complete all the same"), std::string::npos) << out;
  EXPECT_EQ(out.find("Picture: "), std::string::npos) << out;
  EXPECT_EQ(ReadBytes(dir / "plot.png"), "old picture");
  EXPECT_NE(ReadBytes(dir / "Check.rsl").find(" Infost:   ISTOP = 0"), std::string::npos);
  for (const auto& e : fs::directory_iterator(dir.path()))
    EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();
}

}  // namespace
