// Task folders of a working folder, new tasks from the templates, and the
// program's data folders.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "platform/Canvas.h"
#include "platform/Error.h"
#include "platform/Library.h"
#include "platform/Locale.h"
#include "platform/ScriptedDialogs.h"
#include "plot/Mapping.h"
#include "plugin/PluginLoader.h"
#include "run/RunDriver.h"
#include "shell/TaskFolders.h"
#include "shell/Workspace.h"
#include "support/TestSupport.h"

namespace {

const std::string kLibrary = std::string("Special") + LibrarySuffix();

fs::path Templates() { return fs::path(VEXA_SOURCE_DIR) / "shell" / "templates"; }

// A folder with the six data files and, when given, one more file.
void MakeFolder(const fs::path& folder, const std::string& model, int dataFiles = 6) {
  fs::create_directories(folder);
  for (int i = 0; i < dataFiles; ++i) WriteBytes(folder / DataFiles[i], "x\r\n");
  if (!model.empty()) WriteBytes(folder / model, "");
}

TEST(TaskFolders, ATaskFolderHoldsTheDataFilesAndAModel) {
  TempDir dir;
  struct Case {
    const char* name;
    std::string model;
    int dataFiles;
    bool task;
  } cases[] = {
      {"plugin", kLibrary, 6, true},
      {"equations", EquationsFile, 6, true},
      {"project", "CMakeLists.txt", 6, true},
      {"no model", "", 6, false},
      {"other file", "Equat.txt", 6, false},
      {"five data files", kLibrary, 5, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeFolder(dir / c.name, c.model, c.dataFiles);
    EXPECT_EQ(IsTaskFolder(dir / c.name), c.task);
  }
  // A file named like a model, but a folder, does not count.
  MakeFolder(dir / "dir model", "");
  fs::create_directory(dir / "dir model" / kLibrary);
  EXPECT_FALSE(IsTaskFolder(dir / "dir model"));
}

TEST(TaskFolders, ListTasksSortsTheTaskFoldersWithoutCase) {
  TempDir dir;
  // No two names that differ only in case: on Windows they are one folder.
  for (const char* name : {"zerno", "LUSS", "Alpha", "alpine", "beta"}) MakeFolder(dir / name, kLibrary);
  MakeFolder(dir / "notask", "");
  WriteBytes(dir / "Comp.dat", "x\r\n");      // the working copies are no task
  MakeFolder(dir / "LUSS" / "INNER", kLibrary);  // nor is a folder further down
  EXPECT_EQ(ListTasks(dir.path()),
            (std::vector<std::string>{"Alpha", "alpine", "beta", "LUSS", "zerno"}));
  EXPECT_TRUE(ListTasks(dir / "missing").empty());
}

TEST(TaskFolders, CreateTaskCopiesTheTemplatesOfItsKind) {
  TempDir dir;
  CreateTask(Templates(), dir.path(), "MINE", TaskKind::Plugin);
  for (const char* name : DataFiles)
    EXPECT_EQ(ReadBytes(dir / "MINE" / name), ReadBytes(Templates() / name)) << name;
  for (const char* name : {"Equat.txt", "model_plugin.cpp", "CMakeLists.txt"})
    EXPECT_EQ(ReadBytes(dir / "MINE" / name), ReadBytes(Templates() / name)) << name;
  EXPECT_FALSE(fs::exists(dir / "MINE" / EquationsFile));
  EXPECT_EQ(ReadBytes(dir / "Global.dat"), ReadBytes(Templates() / "Global.dat"));
  EXPECT_TRUE(IsTaskFolder(dir / "MINE"));
  EXPECT_EQ(ListTasks(dir.path()), std::vector<std::string>{"MINE"});

  // An equations task; the working folder's own Global.dat is kept.
  TempDir templates;
  fs::copy(Templates(), templates.path());
  WriteBytes(templates / EquationsFile, "equations\r\n");
  WriteBytes(dir / "Global.dat", "mine\r\n");
  EXPECT_EQ(TemplateKinds(Templates()),
            (std::vector<TaskKind>{TaskKind::Plugin, TaskKind::Equations}));
  EXPECT_EQ(TemplateKinds(templates.path()),
            (std::vector<TaskKind>{TaskKind::Plugin, TaskKind::Equations}));
  CreateTask(templates.path(), dir.path(), "EQN", TaskKind::Equations);
  EXPECT_EQ(ReadBytes(dir / "EQN" / EquationsFile), "equations\r\n");
  EXPECT_FALSE(fs::exists(dir / "EQN" / "model_plugin.cpp"));
  EXPECT_EQ(ReadBytes(dir / "Global.dat"), "mine\r\n");
  EXPECT_TRUE(IsTaskFolder(dir / "EQN"));
}

TEST(TaskFolders, CreateTaskRefusesAndLeavesNothingBehind) {
  TempDir dir;
  MakeFolder(dir / "OLD", kLibrary);
  WriteBytes(dir / "OLD" / "Comp.dat", "kept\r\n");
  EXPECT_THROW(CreateTask(Templates(), dir.path(), "OLD", TaskKind::Plugin), VexaError);
  EXPECT_EQ(ReadBytes(dir / "OLD" / "Comp.dat"), "kept\r\n");
  for (const char* name : {"../UP", "a/b", ""})
    EXPECT_THROW(CreateTask(Templates(), dir.path(), name, TaskKind::Plugin), VexaError) << name;
  EXPECT_FALSE(fs::exists(dir.path().parent_path() / "UP"));
  // No equations template: the half-made folder is removed again.
  TempDir templates;
  fs::copy(Templates(), templates.path());
  fs::remove(templates / EquationsFile);
  EXPECT_THROW(CreateTask(templates.path(), dir.path(), "HALF", TaskKind::Equations), VexaError);
  EXPECT_FALSE(fs::exists(dir / "HALF"));
}

TEST(TaskFolders, DataFilesAreFoundBesideTheProgramThenInShareVexa) {
  TempDir dir;
  const fs::path bin = dir / "bin";
  fs::create_directories(bin);
  EXPECT_EQ(DataDirsOf(bin), (std::vector<fs::path>{bin, dir / "share" / "vexa"}));
  EXPECT_EQ(FindDataFile(DataDirsOf(bin), "VEXAHELP.html"), fs::path());
  fs::create_directories(dir / "share" / "vexa");
  WriteBytes(dir / "share" / "vexa" / "VEXAHELP.html", "installed");
  EXPECT_EQ(FindDataFile(DataDirsOf(bin), "VEXAHELP.html"), dir / "share" / "vexa" / "VEXAHELP.html");
  WriteBytes(bin / "VEXAHELP.html", "beside");
  EXPECT_EQ(FindDataFile(DataDirsOf(bin), "VEXAHELP.html"), bin / "VEXAHELP.html");
}

// A task made from the templates runs with the template plug-in, and its
// solutions are the closed form u(x) = lam x (1 - x) / 2 (which the
// collocation reproduces exactly, being a quadratic).
TEST(TaskFolders, ATaskFromTheTemplatesRunsToTheClosedForm) {
  TempDir dir;
  CreateTask(Templates(), dir.path(), "NEW", TaskKind::Plugin);
  fs::copy_file(TestPluginDir("template_model") / kLibrary, dir / "NEW" / kLibrary);
  NativeLibraryLoader loader;
  ProblemState s;
  s.WorkDir = dir.path();
  s.TaskName = "NEW";
  LoadTaskData(s);
  ScriptedDialogs dialogs;
  dialogs.AddInput("Add number of steps", "0");
  NullCanvas canvas;
  FixedLocale locale{'.'};
  ASSERT_TRUE(LoadPlugin(s, loader, dialogs));
  RunServices services{dialogs, canvas, locale, loader};
  const RunResult result = ExecuteRun(s, services);
  ASSERT_EQ(result.outcome, RunOutcome::Finished) << result.error;
  EXPECT_GT(s.QMOD, 1.0);  // past Qsolv
  ASSERT_GT(s.N5, 2);
  for (int i = 1; i <= s.N5; ++i) {
    const double x = s.D[i];
    EXPECT_NEAR(s.V[i][1], s.QMOD * x * (1 - x) / 2, 1e-9) << "node " << i;
    EXPECT_NEAR(s.V[i][2], s.QMOD * (0.5 - x), 1e-9) << "node " << i;
  }
}

// WCAG relative luminance of an sRGB colour, and the contrast of two.
double Luminance(Rgb c) {
  const auto linear = [](int v) {
    const double x = v / 255.0;
    return x <= 0.03928 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}
double Contrast(Rgb a, Rgb b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The panel colour of the shipped Global.dat files (line 4) carries the lime
// live texts and the black fixed texts with a contrast of at least 3:1.
TEST(TaskFolders, ShippedPanelColoursKeepTheTextsReadable) {
  for (const fs::path& file : {SourceExamples() / "Global.dat", Templates() / "Global.dat"}) {
    SCOPED_TRACE(file.string());
    std::istringstream lines(ReadBytes(file));
    std::string line;
    for (int i = 0; i < 4; ++i) std::getline(lines, line);
    const Rgb panel = PaletteColor(std::stoi(line));
    EXPECT_GE(Contrast(panel, PlotLime), 3.0);
    EXPECT_GE(Contrast(panel, PlotBlack), 3.0);
  }
  EXPECT_LT(Contrast(PaletteColor(17), PlotLime), 1.5);  // silver, the colour before
}

}  // namespace
