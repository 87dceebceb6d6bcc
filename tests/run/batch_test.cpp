// vexa-batch's options, answers and exit status.
#include <gtest/gtest.h>

#include <sstream>

#include "run/Batch.h"
#include "support/TestSupport.h"

namespace {

struct Batch {
  std::ostringstream out, err;
  int Run(std::vector<std::string> args) { return RunBatch(args, out, err, nullptr); }
};

TEST(Batch, UsageErrorsExitWithTwo) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"--start=maybe", "LUSS"},
      {"--add-steps", "ten", "LUSS"},
      {"--add-steps", "1.5", "LUSS"},
      {"--add-steps"},
      {"--frobnicate", "LUSS"},
      {"LUSS", "ZERNO_P"},
  };
  for (const auto& args : cases) {
    Batch b;
    EXPECT_EQ(b.Run(args), ExitUsage) << (args.empty() ? "(none)" : args[0]);
    EXPECT_NE(b.err.str().find("vexa-batch: "), std::string::npos);
    EXPECT_TRUE(b.out.str().empty());
  }
}

TEST(Batch, HelpDocumentsTheOptions) {
  Batch b;
  EXPECT_EQ(b.Run({"--help"}), ExitNormal);
  for (const char* word : {"--keep-data", "--start=", "--continue=", "--add-steps", "--png", "--png-each",
                           "--quiet", "--no-estimates", "-C DIR", "Exit status"})
    EXPECT_NE(b.out.str().find(word), std::string::npos) << word;
}

TEST(Batch, ErrorsExitWithOne) {
  TempDir dir;
  CopyExampleTask("LUSS", dir.path());
  const std::string work = dir.path().string();
  struct Case {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"-C", work, "../LUSS"}, "Invalid task name"},
      {{"-C", work, "NOSUCH"}, "File not found"},
      {{"-C", work + "/missing", "LUSS"}, "does not exist"},
  };
  for (const Case& c : cases) {
    Batch b;
    EXPECT_EQ(b.Run(c.args), ExitError) << c.args.back();
    EXPECT_NE(b.err.str().find(c.message), std::string::npos) << b.err.str();
  }
}

TEST(Batch, AnswersTheStartQuestionAndCopiesTheTaskData) {
  TempDir dir;
  CopyExampleTask("LUSS", dir.path());
  fs::remove(dir / "Methd.dat");
  Batch b;
  EXPECT_EQ(b.Run({"-C", dir.path().string(), "--start=no", "--no-png", "LUSS"}), ExitNormal)
      << b.err.str();
  EXPECT_TRUE(fs::exists(dir / "Methd.dat"));  // selected as the main window would
  EXPECT_NE(b.out.str().find("question: Start the program? -> No\n"), std::string::npos) << b.out.str();
  EXPECT_NE(b.out.str().find("ISTOP = 0"), std::string::npos);

  // --keep-data runs on the working files as they are.
  fs::remove(dir / "Methd.dat");
  Batch again;
  EXPECT_EQ(again.Run({"-C", dir.path().string(), "--keep-data", "--start=no", "LUSS"}), ExitError);
  EXPECT_NE(again.err.str().find("File not found: Methd.dat"), std::string::npos) << again.err.str();
}

}  // namespace
