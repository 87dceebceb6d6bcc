// vexa-batch --json: the record's number and string forms, where it is
// written, and that asking for it changes no result file.
#include <gtest/gtest.h>

#include <limits>
#include <sstream>

#include "batch/Batch.h"
#include "run/RunRecord.h"
#include "support/TestSupport.h"

namespace {

// JSON has no literal for infinity or NaN, so those values become null. Finite values take only as
// many digits as are needed to read back to the same double: 0.1 stays 0.1, while 1.0 / 3.0 needs
// sixteen threes.
TEST(RunRecord, NumbersReadBackExactlyAndStringsAreEscaped) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double x;
    const char* json;
  } numbers[] = {{0.1, "0.1"}, {-2.5e-300, "-2.5e-300"}, {1.0 / 3.0, "0.3333333333333333"},
                 {0.0, "0"}, {inf, "null"}, {-inf, "null"},
                 {std::numeric_limits<double>::quiet_NaN(), "null"}};
  for (const auto& n : numbers) EXPECT_EQ(JsonNumber(n.x), n.json) << n.json;
  EXPECT_EQ(JsonString("a\"b\\c\n\t\x01"), "\"a\\\"b\\\\c\\u000a\\u0009\\u0001\"");
  EXPECT_EQ(JsonString("Решение"), "\"Решение\"");  // UTF-8 as it is
  EXPECT_EQ(JsonObject().Add("k", 1).Add("v", std::vector<double>{1.5, inf}).str(),
            "{\"k\":1,\"v\":[1.5,null]}");
}

int RunBatchWith(const std::vector<std::string>& args, std::string* err = nullptr) {
  std::ostringstream out, e;
  const int code = RunBatch(args, out, e, nullptr);
  if (err) *err = e.str();
  return code;
}

TEST(RunRecord, RecordLeavesTheResultFilesAsTheyAre) {
  // Both runs write files of the same names, so each needs its own folder; the only difference
  // between them is the --json option.
  TempDir plain, recorded;
  CopyExampleTask("ZERNO_P", plain.path());
  CopyExampleTask("ZERNO_P", recorded.path());
  EXPECT_EQ(RunBatchWith({"-C", plain.path().string(), "--quiet", "ZERNO_P"}), ExitNormal);
  // A relative record path is taken in the working folder.
  EXPECT_EQ(RunBatchWith({"-C", recorded.path().string(), "--quiet", "--json", "run.json", "ZERNO_P"}),
            ExitNormal);
  const std::string record = ReadBytes(recorded / "run.json");
  // A search with rfind from position 0 can match only at the start, so 0 means the record begins
  // with this text.
  EXPECT_EQ(record.rfind("{\"format\":\"vexa-run\",\"version\":1,", 0), 0u);
  EXPECT_NE(record.find("\"kind\":\"turning point\""), std::string::npos);
  EXPECT_NE(record.find("\"outcome\":\"finished\""), std::string::npos);
  for (const auto& slot : ResultFileSlots)
    EXPECT_EQ(ReadBytes(plain / slot.name), ReadBytes(recorded / slot.name)) << slot.name;
}

TEST(RunRecord, OptionIsDocumentedAndNeedsAFile) {
  std::ostringstream out, err;
  EXPECT_EQ(RunBatch({"--help"}, out, err, nullptr), ExitNormal);
  EXPECT_NE(out.str().find("--json FILE"), std::string::npos);
  // --json comes last with no word after it; the task name before it does not serve as the file.
  EXPECT_EQ(RunBatchWith({"ZERNO_P", "--json"}), ExitUsage);
}

TEST(RunRecord, UnwritableRecordIsAnErrorAndLeavesNoPart) {
  TempDir dir;
  CopyExampleTask("ZERNO_P", dir.path());
  std::string err;
  const fs::path record = dir / "missing" / "run.json";
  EXPECT_EQ(RunBatchWith({"-C", dir.path().string(), "--quiet", "--json", record.string(), "ZERNO_P"}, &err),
            ExitError);
  // The reason and the path, as the system gives them.
  EXPECT_NE(err.find("The run record could not be written: Cannot create file " + record.string() +
                     ": No such file or directory"),
            std::string::npos)
      << err;
  // The missing parent folder is not created to make the path work, so no partial record can be
  // there either.
  EXPECT_FALSE(fs::exists(dir / "missing"));
}

}  // namespace
