// The task workspace: selecting, archiving and deleting task files.
#include <gtest/gtest.h>

#include <chrono>

#include "platform/Error.h"
#include "platform/ScriptedDialogs.h"
#include "shell/Workspace.h"
#include "support/TestSupport.h"

namespace {

struct Work {
  TempDir dir;
  ProblemState s;
  ScriptedDialogs dialogs;
  Work() {
    fs::create_directories(dir / "TASK");
    for (const char* name : DataFiles) WriteBytes(dir / "TASK" / name, std::string("  ") + name + "\n\n");
    s.WorkDir = dir.path();
    s.TaskName = "TASK";
  }
  bool NoTemporaries() const {
    for (const auto& e : fs::recursive_directory_iterator(dir.path()))
      if (e.path().filename().string().find(".tmp-") != std::string::npos) return false;
    return true;
  }
};

TEST(Workspace, SelectingATaskCopiesItsSixFilesByTheTextCopyRule) {
  Work w;
  LoadTaskData(w.s);
  for (const char* name : DataFiles) EXPECT_EQ(ReadBytes(w.dir / name), std::string(name) + "\r\n\r\n");
}

// Selecting again rewrites only the copies that no longer match the task's.
TEST(Workspace, SelectingAgainRewritesOnlyTheChangedCopies) {
  Work w;
  LoadTaskData(w.s);
  WriteBytes(w.dir / "Model.dat", "edited\r\n");
  const auto stamp = fs::last_write_time(w.dir / "Graph.dat") - std::chrono::hours(1);
  fs::last_write_time(w.dir / "Graph.dat", stamp);
  LoadTaskData(w.s);
  EXPECT_EQ(ReadBytes(w.dir / "Model.dat"), "Model.dat\r\n\r\n");
  EXPECT_EQ(fs::last_write_time(w.dir / "Graph.dat"), stamp);  // untouched
  EXPECT_TRUE(w.NoTemporaries());
}

TEST(Workspace, WriteAsksThenArchivesAndReports) {
  Work w;
  LoadTaskData(w.s);
  WriteBytes(w.dir / "Model.dat", "edited\r\n");
  w.dialogs.SetAnswer("Write down the data in archive?", Answer::No);
  pumWriteClick(w.s, w.dialogs);
  EXPECT_EQ(ReadBytes(w.dir / "TASK" / "Model.dat"), "  Model.dat\n\n");
  w.dialogs.SetAnswer("Write down the data in archive?", Answer::Yes);
  pumWriteClick(w.s, w.dialogs);
  EXPECT_EQ(ReadBytes(w.dir / "TASK" / "Model.dat"), "edited\r\n\r\n");
  EXPECT_EQ(w.dialogs.Transcript().back(), "message: The files are WRITTEN down");
}

TEST(Workspace, WriteStopsAtAMissingFileKeepingWhatWasWritten) {
  Work w;
  LoadTaskData(w.s);
  for (const char* name : DataFiles) WriteBytes(w.dir / name, std::string("new ") + name + "\r\n");
  fs::remove(w.dir / "Stand.dat");
  EXPECT_THROW(pumWriteClick(w.s, w.dialogs), VexaError);
  EXPECT_EQ(ReadBytes(w.dir / "TASK" / "Model.dat"), "new Model.dat\r\n\r\n");  // written before
  EXPECT_EQ(ReadBytes(w.dir / "TASK" / "Stand.dat"), "  Stand.dat\n\n");        // untouched
  EXPECT_NE(w.dialogs.Transcript().back(), "message: The files are WRITTEN down");
  EXPECT_TRUE(w.NoTemporaries());
}

TEST(Workspace, AFailedReplacementLeavesTheArchivedFileWhole) {
  Work w;
  LoadTaskData(w.s);
  // A destination that cannot be replaced (a folder of that name).
  fs::remove(w.dir / "TASK" / "Graph.dat");
  fs::create_directories(w.dir / "TASK" / "Graph.dat" / "inside");
  EXPECT_THROW(CopyToTask(w.s, "Graph.dat"), VexaError);
  EXPECT_TRUE(fs::is_directory(w.dir / "TASK" / "Graph.dat" / "inside"));
  EXPECT_TRUE(w.NoTemporaries());
}

TEST(Workspace, DeleteCommandsTestTheirMarkerFile) {
  Work w;
  LoadTaskData(w.s);
  WriteBytes(w.dir / "Step_.rsl", "x");
  pumDelete1Click(w.s, w.dialogs);  // no Bif1_.rsl: nothing is deleted
  EXPECT_TRUE(fs::exists(w.dir / "Step_.rsl"));
  EXPECT_EQ(w.dialogs.Transcript().back(), "message: The files do NOT EXIST");
  WriteBytes(w.dir / "Bif1_.rsl", "x");
  pumDelete1Click(w.s, w.dialogs);
  EXPECT_FALSE(fs::exists(w.dir / "Step_.rsl"));
  EXPECT_FALSE(fs::exists(w.dir / "Bif1_.rsl"));
  EXPECT_EQ(w.dialogs.Transcript().back(), "message: The files are REMOVED");

  fs::remove(w.dir / "Stand.dat");  // a missing one is passed over
  w.dialogs.SetAnswer(DeleteDataQuestion, Answer::Yes);
  pumDeleteClick(w.s, w.dialogs);
  for (const char* name : DataFiles) EXPECT_FALSE(fs::exists(w.dir / name));
  EXPECT_EQ(w.dialogs.Transcript().back(), "message: The files are REMOVED");
  pumDeleteClick(w.s, w.dialogs);
  EXPECT_EQ(w.dialogs.Transcript().back(), "message: The files do NOT EXIST");
}

// A file that cannot be deleted (here a folder of that name that is not
// empty) is named in an error; the others go.
TEST(Workspace, DeleteNamesTheFilesThatWereNotRemoved) {
  Work w;
  LoadTaskData(w.s);
  for (const char* name : ResultFiles) WriteBytes(w.dir / name, "x");
  fs::remove(w.dir / "Check.rsl");
  fs::create_directories(w.dir / "Check.rsl" / "inside");
  pumDelete1Click(w.s, w.dialogs);
  EXPECT_EQ(w.dialogs.Transcript().back().rfind("error: The files were NOT all removed; still there: Check.rsl (", 0), 0u)
      << w.dialogs.Transcript().back();
  for (const char* name : ResultFiles) EXPECT_EQ(fs::exists(w.dir / name), name == std::string("Check.rsl")) << name;

  fs::remove(w.dir / "Model.dat");
  fs::create_directories(w.dir / "Model.dat" / "inside");
  w.dialogs.SetAnswer(DeleteDataQuestion, Answer::Yes);
  pumDeleteClick(w.s, w.dialogs);
  EXPECT_EQ(w.dialogs.Transcript().back().rfind("error: The files were NOT all removed; still there: Model.dat (", 0), 0u);
}

// What is not a regular file is refused as a source before it is read, with
// an error naming it; the destination stays as it was.
TEST(Workspace, ASourceThatIsNotAFileIsAnError) {
  Work w;
  LoadTaskData(w.s);
  fs::remove(w.dir / "TASK" / "Comp.dat");
  fs::create_directories(w.dir / "TASK" / "Comp.dat");
  try {
    LoadTaskData(w.s);
    ADD_FAILURE() << "no error";
  } catch (const VexaError& e) {
    EXPECT_NE(std::string(e.what()).find("Comp.dat: it is a folder, not a file"), std::string::npos) << e.what();
  }
  EXPECT_EQ(ReadBytes(w.dir / "Comp.dat"), "Comp.dat\r\n\r\n");
}

// Both deletes ask first, once there is something to delete; No keeps every
// file and shows nothing more. The data files' question names the files it
// would delete, and its answer is No unless the user says otherwise.
TEST(Workspace, DeleteCommandsAskBeforeDeleting) {
  Work w;
  LoadTaskData(w.s);
  fs::remove(w.dir / "Graph.dat");
  WriteBytes(w.dir / "Bif1_.rsl", "x");
  w.dialogs.SetAnswer(DeleteResultsQuestion, Answer::No);
  pumDeleteClick(w.s, w.dialogs);
  pumDelete1Click(w.s, w.dialogs);
  EXPECT_EQ(w.dialogs.Transcript(),
            (std::vector<std::string>{std::string("question: ") + DeleteDataQuestion +
                                          "\n\nComp.dat, Dimns.dat, Methd.dat, Model.dat, Stand.dat\n(in " +
                                          w.dir.path().string() + ") -> No",
                                      std::string("question: ") + DeleteResultsQuestion + " -> No"}));
  fs::copy_file(w.dir / "Comp.dat", w.dir / "Graph.dat");
  for (const char* name : DataFiles) EXPECT_TRUE(fs::exists(w.dir / name)) << name;
  EXPECT_TRUE(fs::exists(w.dir / "Bif1_.rsl"));
}

}  // namespace

