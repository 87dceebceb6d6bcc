// The task list and the working folder of the main window: the tasks are
// the task folders found in the working folder (plus a typed name), the last
// task and the recent working folders are remembered, "Open working
// folder..." changes the folder, "New task..." makes a task from the
// templates; and the archive commands Write and Delete.
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QSettings>
#include <QSignalBlocker>
#include <algorithm>

#include "platform/Error.h"
#include "platform/Paths.h"
#include "platform/Version.h"
#include "shell/Workspace.h"
#include "shell/qt/QtPath.h"
#include "shell/qt/VexaForm.h"

namespace {

constexpr const char* kLastTask = "lastTask";
constexpr const char* kRecentWorkDirs = "recentWorkDirs";
constexpr int kRecentCount = 8;

// Runs command; a VexaError it raises goes to the error box.
template <class Command>
void ShowingErrors(Dialogs& dialogs, Command&& command) {
  try {
    command();
  } catch (const VexaError& e) {
    dialogs.Error(e.what());
  }
}

}  // namespace

void TVexaForm::FillTaskList() {
  QStringList names;
  for (const std::string& task : ListTasks(s_.WorkDir)) names << QString::fromStdString(task);
  const QString current = QString::fromStdString(s_.TaskName);
  if (!current.isEmpty() && !names.contains(current)) names << current;
  const QSignalBlocker quiet(ComboBox1);
  ComboBox1->clear();
  ComboBox1->addItems(names);
  ComboBox1->setCurrentIndex(names.indexOf(current));
  ComboBox1->setEditText(current);
}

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
  if (!s_.TaskName.empty()) LoadSelectedTask();
}

void TVexaForm::ComboBox1Change() {
  const std::string name = ComboBox1->currentText().toStdString();
  try {
    CheckTaskName(name);
  } catch (const VexaError& e) {
    dialogs_->Message(e.what());
    ComboBox1->setEditText(QString::fromStdString(s_.TaskName));
    return;
  }
  if (!MayDropEdits()) {
    ComboBox1->setEditText(QString::fromStdString(s_.TaskName));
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
  for (const QString& dir : settings_->value(kRecentWorkDirs).toStringList())
    if (QDir(dir).exists()) dirs << dir;
  return dirs;
}

void TVexaForm::RememberWorkDir() {
  QStringList dirs = settings_->value(kRecentWorkDirs).toStringList();
  const QString dir = QPath(s_.WorkDir);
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
  return true;
}

void TVexaForm::OpenWorkDirClick() {
  const QString dir = ChooseWorkDir();
  if (!dir.isEmpty()) OpenWorkDir(PathOfQ(dir));
}

// ------------------------------------------------------------- new task --

std::filesystem::path TVexaForm::TemplatesDir() const {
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
  if (!choice || !MayDropEdits()) return;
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
  if (choice->kind == TaskKind::Plugin)
    dialogs_->Message("The task " + choice->name + " is created in " + folder +
                      ". Build its plug-in with: cmake -S " + folder + " -B " + folder +
                      "/build && cmake --build " + folder + "/build");
  else
    dialogs_->Message("The task " + choice->name + " is created in " + folder +
                      ". Its equations are in Model.eqn (Data > Equations).");
}

// ------------------------------------------------------------ archive ----

void TVexaForm::pumWriteClick() { ShowingErrors(*dialogs_, [&] { ::pumWriteClick(s_, *dialogs_); }); }

void TVexaForm::pumDeleteClick() { ShowingErrors(*dialogs_, [&] { ::pumDeleteClick(s_, *dialogs_); }); }

void TVexaForm::pumDelete1Click() {
  ShowingErrors(*dialogs_, [&] { ::pumDelete1Click(s_, *dialogs_); });
}

void TVexaForm::AboutClick() {
  QMessageBox::about(this, "About VEXA",
                     "<b>VEXA</b>, version  05.11.30<p>Nonlinear boundary value problems "
                     "for systems of ordinary differential and finite equations with a parameter: "
                     "the homotopy (continuation) method.</p><p>Package version " VEXA_VERSION "</p>");
}
