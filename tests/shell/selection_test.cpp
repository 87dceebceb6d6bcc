// Selecting a task never changes what is read: the working copies read with
// the same values, texts and echo as the task's own files read in place,
// and files the plain copy rule already read correctly are copied by it.
#include <gtest/gtest.h>

#include "platform/Error.h"
#include "shell/Workspace.h"
#include "state/InputReader.h"
#include "support/TestSupport.h"

namespace {

// Check.rsl and Param.rsl of reading the task files in folder.
std::string ReadIn(const fs::path& folder) {
  WriteBytes(folder / "Global.dat", ReadBytes(SourceExamples() / "Global.dat"));
  ProblemState s;
  s.WorkDir = folder;
  s.TaskName = "TASK";
  s.CheckFile.Open(folder / "Check.rsl", "Check.rsl");
  try {
    ReadInput(s);
  } catch (const VexaError& e) {
    return std::string("error: ") + e.what();
  }
  s.CheckFile.Close();
  return ReadBytes(folder / "Check.rsl") + ReadBytes(folder / "Param.rsl");
}

struct Case {
  const char* what;
  const char* file;
  std::string text;
  bool plainRuleReadsIt;  // the plain rule's copy already reads like the original
};

const Case kCases[] = {
    {"empty line after the model heading", "Model.dat", "Model constants\n\n2.5       SPar[0]\n", false},
    {"blank second heading line", "Dimns.dat", "Dimensions\n\n1 NPAR\n0 NCOM\n2 NDIM\n40 Nmax\n1 NDop\n500 EStep\n",
     false},
    {"caption of twelve blanks", "Graph.dat",
     "What is drawn\n-------------\nlam\n2\n1\n            \n0.0\n5.0\n2\nu'(x)\n-15.0\n15.0\n1\nmax u\n0.0\n6.0\n0\n", false},
    {"captions with leading blanks", "Graph.dat",
     "What is drawn\n-------------\n lam\n2\n1\n  u(x)\n  0.0\n5.0\n2\nu'(x)\n-15.0\n15.0\n1\nmax u\n0.0\n6.0\n0\n",
     false},
    {"empty lines between the sections", "Stand.dat",
     "Standard data\n-------------\nInitial approximation\n0.0\n0.0\n\n0.05\n0.05\n\n1.0\n1.0\n\n-100.0\n-100.0\n\n"
     "5.0\n100.0\n",
     false},
    {"names with blanks, an empty name", "Comp.dat", "Names\n-----\n u\n\nrate\n", false},
    {"blank lines and indents before numbers", "Methd.dat",
     "Method parameters\n-----------------\n\n  10\n12\n\n\n0\n 0\n\t0.0\n0.05\n1.0\n0.1\n0.001\n1.5\n4.0\n0.5\n1E-8\n6\n"
     "30\n1\n5\n200\n0\n0.2\n1E-4\n1E-6\n1E-12\n1.0\n0.0\n4.0\n1.0\n0\n1\n\n\n",
     true},
    {"blank lines after the section headings", "Stand.dat",
     "Standard data\n-------------\nInitial approximation\n\n 0.0\n0.0\nStandard steps\n\n0.05\n0.05\nScales\n1.0\n1.0\n"
     "Lower bounds\n-100.0\n-100.0\nUpper bounds\n5.0\n100.0\n\n\n",
     true},
    {"indented heading, trailing blank lines", "Graph.dat",
     "  What is drawn\n-------------\nlam\n2\n1\nu(x)\n0.0\n5.0\n2\nu'(x)\n-15.0\n15.0\n1\nmax u\n0.0\n6.0\n0\n\n  \n",
     true},
};

TEST(Selection, WorkingCopiesReadLikeTheTasksOwnFiles) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    fs::create_directories(dir / "TASK");
    for (const char* name : DataFiles)
      WriteBytes(dir / "TASK" / name, ReadBytes(SourceExamples() / "LUSS" / name));
    WriteBytes(dir / "TASK" / c.file, c.text);
    const std::string inPlace = ReadIn(dir / "TASK");
    ASSERT_EQ(inPlace.rfind("error", 0), std::string::npos) << inPlace;

    ProblemState s;
    s.WorkDir = dir.path();
    s.TaskName = "TASK";
    LoadTaskData(s);
    EXPECT_EQ(ReadIn(dir.path()), inPlace);
    const std::string copy = ReadBytes(dir / c.file);
    if (c.plainRuleReadsIt) {
      EXPECT_EQ(copy, CopyText(c.text));
    }

    // Writing the copy back and selecting again changes nothing more.
    CopyToTask(s, c.file);
    LoadTaskData(s);
    EXPECT_EQ(ReadBytes(dir / c.file), copy);
  }
}

// The example tasks read correctly under the plain rule: their copies are
// what it makes, byte for byte.
TEST(Selection, TheExamplesAreCopiedByThePlainRule) {
  for (const char* task : {"LUSS", "REACTOR", "VANDERPOL", "ZERNO_P"}) {
    TempDir dir;
    fs::create_directories(dir / task);
    for (const char* name : DataFiles) WriteBytes(dir / task / name, ReadBytes(SourceExamples() / task / name));
    ProblemState s;
    s.WorkDir = dir.path();
    s.TaskName = task;
    LoadTaskData(s);
    for (const char* name : DataFiles)
      EXPECT_EQ(ReadBytes(dir / name), CopyText(ReadBytes(dir / task / name))) << task << " " << name;
  }
}

}  // namespace
