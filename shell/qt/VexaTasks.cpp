// The task list and the working folder of the main window: the tasks are
// the task folders found in the working folder (plus a typed name), the last
// task and the recent working folders are remembered, "Open working
// folder..." changes the folder, "New task..." makes a task from the
// templates, "Build plug-in" builds its plug-in; working copies edited
// since they came from the task are not replaced without asking; the list
// follows the folder as task folders come and go; a folder without tasks is
// offered the examples; and the archive commands Write and Delete.
#include <QDir>
#include <QFileSystemWatcher>
#include <QTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QSettings>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QStandardPaths>
#include <algorithm>

#include "platform/Error.h"
#include "platform/Paths.h"
#include "platform/Version.h"
#include "shell/Workspace.h"
#include "shell/qt/PluginBuild.h"
#include "shell/qt/QtPath.h"
#include "shell/qt/VexaForm.h"

namespace {

// Holds a bare task name without its folder, so SelectStartTask finds the same name again in
// whatever folder is opened.
constexpr const char* kLastTask = "lastTask";
constexpr const char* kRecentWorkDirs = "recentWorkDirs";
constexpr int kRecentCount = 8;

// Runs command; a VexaError it raises goes to the error box.
template <class Command>
void ShowingErrors(Dialogs& dialogs, Command&& command) {
  // Only VexaError is turned into a message; an exception of another type passes through to the
  // caller.
  try {
    command();
  } catch (const VexaError& e) {
    dialogs.Error(e.what());
  }
}

}  // namespace

// Rebuilds the box from the folders on disk and puts the current task back as its text. A current
// name that has no folder is appended, so it stays selectable.
void TVexaForm::FillTaskList() {
  QStringList names;
  for (const std::string& task : ListTasks(s_.WorkDir)) names << QString::fromStdString(task);
  const QString current = QString::fromStdString(s_.TaskName);
  if (!current.isEmpty() && !names.contains(current)) names << current;
  // Clearing and refilling would emit the box's change signals as if the user had picked a task;
  // they are held back until the function returns.
  const QSignalBlocker quiet(ComboBox1);
  ComboBox1->clear();
  ComboBox1->addItems(names);
  // With no current task indexOf gives -1, which leaves nothing selected, and the edit text below
  // becomes empty.
  ComboBox1->setCurrentIndex(names.indexOf(current));
  ComboBox1->setEditText(current);
}

// Loads the data of s_.TaskName. After a failure the name stays chosen, but the remembered last
// task is not overwritten, so the next start does not begin with a task that failed to load.
void TVexaForm::LoadSelectedTask() {
  try {
    LoadTaskData(s_);
  } catch (const VexaError& e) {
    dialogs_->Error(e.what());
    return;
  }
  settings_->setValue(kLastTask, QString::fromStdString(s_.TaskName));
}

void TVexaForm::SelectStartTask() {
  const std::vector<std::string> tasks = ListTasks(s_.WorkDir);
  const std::string last = settings_->value(kLastTask).toString().toStdString();
  s_.TaskName.clear();
  if (std::find(tasks.begin(), tasks.end(), last) != tasks.end())
    s_.TaskName = last;
  else if (!tasks.empty())
    s_.TaskName = tasks.front();
  FillTaskList();
  // Working data files edited since they came from the task stay unless the
  // user lets them go.
  if (!s_.TaskName.empty() && MayReplaceWorkingData(s_.TaskName, true)) LoadSelectedTask();
}

void TVexaForm::RestoreTaskList() {
  const QString current = QString::fromStdString(s_.TaskName);
  const QSignalBlocker quiet(ComboBox1);
  ComboBox1->setCurrentIndex(ComboBox1->findText(current, Qt::MatchFixedString | Qt::MatchCaseSensitive));
  ComboBox1->setEditText(current);
}

bool TVexaForm::MayReplaceWorkingData(const std::string& task, bool atStart) {
  if (s_.TaskName.empty()) return true;
  const std::vector<std::string> changed = ChangedWorkingFiles(s_.WorkDir, s_.TaskName);
  if (changed.empty()) return true;
  // At the start the copies may be of any task of the folder: unedited
  // copies of one of them hold nothing to lose.
  if (atStart)
    for (const std::string& other : ListTasks(s_.WorkDir))
      if (ChangedWorkingFiles(s_.WorkDir, other).empty()) return true;
  return dialogs_->ConfirmDefaultNo(
             "The working data files " + JoinNames(changed) + " in " + s_.WorkDir.string() +
             " differ from those of the task " + s_.TaskName + " (Data > Write keeps them there)." +
             "\n\nReplace them with the data files of " + task + "?") == Answer::Yes;
}

void TVexaForm::ComboBox1Change() {
  // A box below has the list's text lose the focus; nothing it sends while
  // this choice is being asked about is a choice of its own.
  if (changingTask_) return;
  const QScopedValueRollback busy(changingTask_, true);
  const std::string name = ComboBox1->currentText().toStdString();
  try {
    CheckTaskName(name);
  } catch (const VexaError& e) {
    dialogs_->Message(e.what());
    RestoreTaskList();
    return;
  }
  if (!MayDropEdits() || !MayReplaceWorkingData(name)) {
    RestoreTaskList();
    return;
  }
  s_.TaskName = name;
  LoadSelectedTask();
  FillTaskList();
  ReloadReplacedViewerFile();
  UpdateTitle();
}

// ------------------------------------------------------- working folder --

QStringList TVexaForm::RecentWorkDirs() const {
  QStringList dirs;
  // Missing folders are left out of the menu but stay in the settings, so one on an unmounted disk
  // shows up again later.
  for (const QString& dir : settings_->value(kRecentWorkDirs).toStringList())
    if (QDir(dir).exists()) dirs << dir;
  return dirs;
}

void TVexaForm::RememberWorkDir() {
  // Takes the raw list, not RecentWorkDirs(), which would drop folders that are missing just now.
  QStringList dirs = settings_->value(kRecentWorkDirs).toStringList();
  const QString dir = QPath(s_.WorkDir);
  // Removing before prepending moves a known folder to the front without a duplicate: A, B, C
  // becomes C, A, B when C is opened.
  dirs.removeAll(dir);
  dirs.prepend(dir);
  while (dirs.size() > kRecentCount) dirs.removeLast();
  settings_->setValue(kRecentWorkDirs, dirs);
}

bool TVexaForm::OpenWorkDir(const std::filesystem::path& dir) {
  if (!MayDropEdits()) return false;
  s_.WorkDir = std::filesystem::absolute(dir).lexically_normal();
  if (!s_.WorkDir.has_filename()) s_.WorkDir = s_.WorkDir.parent_path();  // "dir/" -> "dir"
  SelectStartTask();
  RememberWorkDir();
  ReloadReplacedViewerFile();
  UpdateTitle();
  WatchWorkDir();
  ShowHint({});
  return true;
}

void TVexaForm::OpenWorkDirClick() {
  const QString dir = ChooseWorkDir();
  if (!dir.isEmpty()) OpenWorkDir(PathOfQ(dir));
}

// ------------------------------------------------------------- new task --

std::filesystem::path TVexaForm::TemplatesDir() const {
  // The first data folder whose templates hold Comp.dat wins. The error code makes an unreadable
  // folder count as no match instead of raising.
  for (const std::filesystem::path& dir : DataDirsOf(programDir_)) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(dir / "templates" / "Comp.dat", ec))
      return dir / "templates";
  }
  return {};
}

void TVexaForm::NewTaskClick() {
  const std::filesystem::path templates = TemplatesDir();
  if (templates.empty()) {
    dialogs_->Error("Cannot find the task templates (looked in " + programDir_.string() +
                    "/templates and in its ../share/vexa/templates)");
    return;
  }
  const std::optional<NewTaskChoice> choice = AskNewTask(TemplateKinds(templates));
  if (!choice || !MayDropEdits() || !MayReplaceWorkingData(choice->name)) return;
  try {
    CreateTask(templates, s_.WorkDir, choice->name, choice->kind);
  } catch (const VexaError& e) {
    dialogs_->Error(e.what());
    return;
  }
  s_.TaskName = choice->name;
  LoadSelectedTask();
  FillTaskList();
  RememberWorkDir();
  ReloadReplacedViewerFile();
  UpdateTitle();
  const std::string folder = (s_.WorkDir / PathOf(choice->name)).string();
  if (choice->kind == TaskKind::Plugin) {
    const std::filesystem::path package = VexaPackageDir(programDir_);
    const std::string vexaDir = package.empty() ? "" : " -DVexa_DIR=" + package.string();
    dialogs_->Message("The task " + choice->name + " is created in " + folder +
                      ". Build its plug-in with Task > Build plug-in, or with: cmake -S " + folder +
                      " -B " + folder + "/build" + vexaDir + " && cmake --build " + folder + "/build");
  } else {
    dialogs_->Message("The task " + choice->name + " is created in " + folder +
                      ". Its equations are in Model.eqn (Data > Equations).");
  }
}

// --------------------------------------------------------- build plug-in --

void TVexaForm::BuildPluginClick() {
  const std::filesystem::path folder = s_.WorkDir / PathOf(s_.TaskName);
  std::error_code ec;
  if (s_.TaskName.empty() || !std::filesystem::is_regular_file(folder / "CMakeLists.txt", ec)) {
    dialogs_->Message("The task " + s_.TaskName + " has no plug-in project: " + (folder / "CMakeLists.txt").string() +
                      " does not exist (Task > New task... makes one).");
    return;
  }
  const QString cmake = QStandardPaths::findExecutable("cmake");
  if (cmake.isEmpty()) {
    dialogs_->Error("CMake is not installed (it builds the plug-in; on Debian: apt install cmake g++)");
    return;
  }
  if (!buildLog_) buildLog_ = new TPluginBuild(this);
  if (buildLog_->Running()) {
    buildLog_->raise();
    return;
  }
  buildLog_->Start(PluginBuildCommands(cmake, folder, VexaPackageDir(programDir_)),
                   "Build plug-in: " + QString::fromStdString(s_.TaskName));
}

// ------------------------------------------------------------- examples --

std::filesystem::path TVexaForm::ExamplesDir() const {
  std::vector<std::filesystem::path> dirs;
  for (const std::filesystem::path& dir : DataDirsOf(programDir_)) dirs.push_back(dir / "examples");
  dirs.push_back(programDir_.parent_path() / "examples");  // the build tree's, with its plug-ins
  for (const std::filesystem::path& dir : dirs)
    if (!ListTasks(dir).empty()) return dir;
  return {};
}

bool TVexaForm::OfferExamples() {
  if (ComboBox1->count() > 0) return false;
  const std::filesystem::path examples = ExamplesDir();
  if (examples.empty()) return false;
  std::string names;
  for (const std::string& task : ListTasks(examples)) names += (names.empty() ? "" : ", ") + task;
  if (dialogs_->Confirm("The working folder " + s_.WorkDir.string() + " holds no task. Copy the examples (" +
                        names + ") into a folder of your choice and work there?") != Answer::Yes)
    return false;
  const QString chosen = ChooseExamplesDir();
  if (chosen.isEmpty()) return false;
  const std::filesystem::path target = PathOfQ(chosen);
  std::error_code ec;
  // Files already there stay as they are.
  std::filesystem::copy(examples, target, std::filesystem::copy_options::recursive |
                                              std::filesystem::copy_options::skip_existing, ec);
  if (ec) {
    dialogs_->Error("Cannot copy the examples from " + examples.string() + " to " + target.string() + ": " +
                    ec.message());
    return false;
  }
  return OpenWorkDir(target);
}

// ------------------------------------------------------------ archive ----

void TVexaForm::pumWriteClick() { ShowingErrors(*dialogs_, [&] { ::pumWriteClick(s_, *dialogs_); }); }

void TVexaForm::pumDeleteClick() {
  ShowingErrors(*dialogs_, [&] { ::pumDeleteClick(s_, *dialogs_); });
  DropDeletedViewerFile();
}

void TVexaForm::pumDelete1Click() {
  ShowingErrors(*dialogs_, [&] { ::pumDelete1Click(s_, *dialogs_); });
  DropDeletedViewerFile();
}

void TVexaForm::DropDeletedViewerFile() {
  std::error_code ec;
  if (CurFileName.empty() || std::filesystem::exists(CurFileName, ec)) return;
  if (RichEdit1->document()->isModified()) return;  // Save writes the edits anew
  RichEdit1->clear();
  CurFileName.clear();
  RichEdit1->hide();
  ShowAboutPanel(true);
}

// ------------------------------------------------------ folder watching --

void TVexaForm::WatchWorkDir() {
  if (!watcher_) {
    watcher_ = new QFileSystemWatcher(this);
    refresh_ = new QTimer(this);
    refresh_->setSingleShot(true);
    refresh_->setInterval(300);
    connect(watcher_, &QFileSystemWatcher::directoryChanged, refresh_, qOverload<>(&QTimer::start));
    connect(refresh_, &QTimer::timeout, this, &TVexaForm::RefreshTaskList);
  }
  if (const QStringList old = watcher_->directories(); !old.isEmpty()) watcher_->removePaths(old);
  // The folder and its subfolders: a new task's folder is a task only once
  // its files are in it.
  QStringList dirs = {QPath(s_.WorkDir)};
  for (const QFileInfo& sub : QDir(QPath(s_.WorkDir)).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot))
    dirs << sub.absoluteFilePath();
  watcher_->addPaths(dirs);
}

void TVexaForm::RefreshTaskList() {
  if (changingTask_) {
    refresh_->start();  // after the question
    return;
  }
  const QString typed = ComboBox1->currentText();
  FillTaskList();
  if (typed != ComboBox1->currentText()) {  // a name being typed stays
    const QSignalBlocker quiet(ComboBox1);
    ComboBox1->setEditText(typed);
  }
  WatchWorkDir();
}

void TVexaForm::AboutClick() {
  QMessageBox::about(this, "About VEXA",
                     "<b>VEXA</b>, version  05.11.30<p>Nonlinear boundary value problems "
                     "for systems of ordinary differential and finite equations with a parameter: "
                     "the homotopy (continuation) method.</p><p>Package version " VEXA_VERSION "</p>");
}
