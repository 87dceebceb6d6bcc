// The estimate of a run's result files against what a run writes: the
// records of Step_.rsl and Sdop_.rsl of a real run of LUSS on a fine mesh,
// and the step budget read from the data files.
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "batch/Batch.h"
#include "shell/RunSize.h"
#include "support/TestSupport.h"

namespace {

// Occurrences of what in text.
int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Replaces the line of file that ends with key by value + key.
void SetValue(const fs::path& file, const std::string& key, const std::string& value) {
  std::string text = ReadBytes(file);
  const std::size_t at = text.find(key);
  ASSERT_NE(at, std::string::npos) << key;
  const std::size_t start = text.rfind('\n', at) + 1;
  text.replace(start, at - start, value + std::string(10 - std::min<std::size_t>(value.size(), 9), ' '));
  WriteBytes(file, text);
}

// A record's size, against the mean record of the files of a real run whose
// mesh stays at its start (Dmax = 1 lets no interval be split), for two mesh
// sizes: a label of three digits and one that needs four.
TEST(RunSize, ARecordIsWhatTheRunWrites) {
  for (int Ndel : {40, 1200}) {
    SCOPED_TRACE(Ndel);
    TempDir dir;
    CopyExampleTask("LUSS", dir.path());
    SetValue(dir / "LUSS" / "Dimns.dat", "Nmax", "2000");
    SetValue(dir / "LUSS" / "Methd.dat", "Ndel", std::to_string(Ndel));
    SetValue(dir / "LUSS" / "Methd.dat", "I9", std::to_string(Ndel + 2));
    SetValue(dir / "LUSS" / "Methd.dat", "Dmax", "1.0");
    std::ostringstream out, err;  // the run as vexa-batch makes it, in this process
    ASSERT_EQ(RunBatch({"-C", dir.path().string(), "--no-png", "--quiet", "LUSS"}, out, err, nullptr), ExitNormal)
        << err.str();
    struct File {
      const char* name;
      int columns;
    } files[] = {{"Step_.rsl", 2}, {"Sdop_.rsl", 1}};
    for (const File& f : files) {
      const std::string text = ReadBytes(dir / f.name);
      const std::size_t header = text.find('\n') + 1;
      const int records = Count(text, "ISTEP = ");
      ASSERT_GT(records, 10) << f.name;
      const double mean = double(text.size() - header) / records;
      const double estimate = double(ResultRecordBytes(Ndel + 1, f.columns));
      EXPECT_GE(estimate, mean) << f.name;  // never less
      EXPECT_LE(estimate, mean * 1.01 + 10) << f.name;
    }
  }
}

// The step budget is the smaller of MSTEP and EStep (EStep where MSTEP is
// not positive); data files that do not read give no estimate.
TEST(RunSize, TheEstimateTakesTheStepBudgetFromTheDataFiles) {
  TempDir dir;
  CopyExampleTask("LUSS", dir.path());
  struct Case {
    const char* MSTEP;
    int steps;
  } cases[] = {{"200", 200}, {"900", 500}, {"0", 500}};
  for (const Case& c : cases) {
    SetValue(dir / "Methd.dat", "MSTEP", c.MSTEP);
    const auto size = EstimateRunSize(dir.path());
    ASSERT_TRUE(size) << c.MSTEP;
    EXPECT_EQ(size->steps, c.steps);
    EXPECT_EQ(size->Ndel, 10);
    EXPECT_EQ(size->bytes, std::uint64_t(c.steps) * (ResultRecordBytes(11, 2) + ResultRecordBytes(11, 1)));
  }
  WriteBytes(dir / "Methd.dat", "Method parameters\r\n---\r\nten\r\n");
  EXPECT_FALSE(EstimateRunSize(dir.path()));
  fs::remove(dir / "Dimns.dat");
  EXPECT_FALSE(EstimateRunSize(dir.path()));
}

}  // namespace
