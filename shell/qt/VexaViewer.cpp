// The text viewer of the main window: Data, Rslts, Equations (Equat.txt and
// Model.eqn), Close and Save, the window title with the file and its
// modified mark, and the question about unsaved edits that every command
// replacing the viewer's text, the task or the working folder asks first.
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QInputDialog>
#include <QMessageBox>
#include <QTextBlock>

#include "platform/Error.h"
#include "platform/Paths.h"
#include "shell/Workspace.h"
#include "shell/qt/QtPath.h"
#include "shell/qt/VexaForm.h"
#include "shell/qt/ViewerText.h"

#include <algorithm>

namespace {

// The name of file as the title shows it: relative to the working folder
// when inside it, else the full path.
QString ShownName(const std::filesystem::path& file, const std::filesystem::path& workDir) {
  // Works on the text of the paths without touching the disk, so both must be normalised. With the
  // folder /w, /w/a/Equat.txt is shown as a/Equat.txt, while /x/f gives ../x/f and is shown in
  // full.
  const std::filesystem::path relative = file.lexically_relative(workDir);
  if (!relative.empty() && *relative.begin() != "..") return QPath(relative);
  return QPath(file);
}

// The saved result files a run can start from: the solution tables of a
// run, and the continuation data Cont_.rsl.
const QStringList kStartFiles = {"Step_.rsl", "Solv_.rsl", "Bif1_.rsl", "Branch_.rsl", "Cont_.rsl"};

// Task > Continue from...: the file (one of the working folder's, or
// another chosen), the record number and the direction.
std::optional<QStringList> AskStartRecord(QWidget* parent, const std::filesystem::path& workDir) {
  QDialog dialog(parent);
  dialog.setWindowTitle("Continue from");
  auto* file = new QComboBox(&dialog);
  file->setEditable(true);
  for (const QString& name : kStartFiles)
    if (std::filesystem::exists(workDir / PathOfQ(name))) file->addItem(name);
  auto* browse = new QPushButton("Browse...", &dialog);
  QObject::connect(browse, &QPushButton::clicked, &dialog, [&] {
    const QString name = QFileDialog::getOpenFileName(&dialog, "Continue from", QPath(workDir),
                                                      "Result files (*.rsl);;All files (*)");
    if (name.isEmpty()) return;
    const std::filesystem::path relative = PathOfQ(name).lexically_relative(workDir);
    file->setCurrentText(!relative.empty() && *relative.begin() != ".." ? QPath(relative) : name);
  });
  auto* fileRow = new QHBoxLayout;
  fileRow->addWidget(file, 1);
  fileRow->addWidget(browse);
  auto* record = new QSpinBox(&dialog);
  record->setRange(1, 1000000);
  auto* reverse = new QCheckBox("Reverse the direction", &dialog);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  auto* form = new QFormLayout(&dialog);
  form->addRow("Result file:", fileRow);
  form->addRow("Record:", record);
  form->addRow(reverse);
  form->addRow(buttons);
  if (dialog.exec() != QDialog::Accepted || file->currentText().trimmed().isEmpty()) return std::nullopt;
  QStringList options = {"--start-from", file->currentText().trimmed() + ":" + QString::number(record->value())};
  if (reverse->isChecked()) options << "--reverse";
  return options;
}

}  // namespace

void TVexaForm::InstallDefaultHooks() {
  AskContinueFrom = [this] { return AskStartRecord(this, s_.WorkDir); };
  ExecFileDialog = [](QFileDialog& dialog) {
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    return dialog.selectedFiles().first();
  };
  ChooseWorkDir = [this] {
    return QFileDialog::getExistingDirectory(this, "Open working folder", QPath(s_.WorkDir));
  };
  ChooseExamplesDir = [this] {
    return QFileDialog::getExistingDirectory(this, "Copy the examples into", QDir::homePath());
  };
  AskUnsaved = [this](const QString& file) {
    QMessageBox box(QMessageBox::Warning, windowTitle(), "The file " + file + " has been modified.",
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
    box.setInformativeText("Do you want to save your changes?");
    box.setDefaultButton(QMessageBox::Save);
    switch (box.exec()) {
      case QMessageBox::Save: return UnsavedChoice::Save;
      case QMessageBox::Discard: return UnsavedChoice::Discard;
      default: return UnsavedChoice::Cancel;
    }
  };
  AskNewTask = [this](const std::vector<TaskKind>& kinds) -> std::optional<NewTaskChoice> {
    bool ok = false;
    const QString name = QInputDialog::getText(this, "New task", "Name of the task folder:",
                                               QLineEdit::Normal, {}, &ok).trimmed();
    if (!ok || name.isEmpty()) return std::nullopt;
    NewTaskChoice choice{name.toStdString(), TaskKind::Plugin};
    if (kinds.size() > 1) {
      const QStringList labels = {"Compiled plug-in (model_plugin.cpp, CMakeLists.txt)",
                                  "Equations file (Model.eqn)"};
      const QString kind = QInputDialog::getItem(this, "New task", "The model of the task:",
                                                 labels, 0, false, &ok);
      if (!ok) return std::nullopt;
      if (kind == labels[1]) choice.kind = TaskKind::Equations;
    }
    return choice;
  };
}

// An empty document still has one block, so without the isEmpty test the checks for fewer than one
// line in Close and Save would never hold.
int TVexaForm::ViewerLineCount() const {
  const QTextDocument* doc = RichEdit1->document();
  return doc->isEmpty() ? 0 : doc->blockCount();
}

void TVexaForm::ShowAboutPanel(bool visible) {
  Panel3->setVisible(visible);
  Panel4->setVisible(visible);
  if (visible) FindBar->hide();
  UpdateTitle();
  ShowCursorPlace();
}

void TVexaForm::ShowCursorPlace() {
  if (RichEdit1->isHidden()) {
    StatusPanel[1]->clear();
    return;
  }
  const QTextCursor cursor = RichEdit1->textCursor();
  StatusPanel[1]->setText(QString("  Ln %1, Col %2").arg(cursor.blockNumber() + 1).arg(cursor.positionInBlock() + 1));
}

// ----------------------------------------------------------------- find --

void TVexaForm::CreateFindBar(QWidget* client) {
  FindBar = new QWidget(client);
  FindBar->setObjectName("FindBar");
  auto* row = new QHBoxLayout(FindBar);
  row->setContentsMargins(4, 2, 4, 2);
  row->addWidget(new QLabel("Find:", FindBar));
  FindEdit = new QLineEdit(FindBar);
  FindEdit->setObjectName("FindEdit");
  FindEdit->setClearButtonEnabled(true);
  FindEdit->setToolTip("Enter: next   Shift+Enter: previous   Esc: close");
  row->addWidget(FindEdit, 1);
  FindBar->hide();
  connect(FindEdit, &QLineEdit::textEdited, this, [this] { FindInViewer(false, false); });
  FindEdit->installEventFilter(this);
}

void TVexaForm::FindClick() {
  if (RichEdit1->isHidden()) return;
  FindBar->show();
  FindEdit->setFocus(Qt::ShortcutFocusReason);
  FindEdit->selectAll();
}

bool TVexaForm::FindInViewer(bool backward, bool again) {
  const QString text = FindEdit->text();
  if (text.isEmpty() || RichEdit1->isHidden()) return false;
  QTextDocument::FindFlags flags;
  if (backward) flags |= QTextDocument::FindBackward;
  const QTextCursor before = RichEdit1->textCursor();
  if (!again) {  // typing: the place found so far may grow
    QTextCursor cursor = RichEdit1->textCursor();
    cursor.setPosition(cursor.selectionStart());
    RichEdit1->setTextCursor(cursor);
  }
  if (RichEdit1->find(text, flags)) return true;
  // Round the end of the text, keeping the cursor (and what it had found)
  // where it was on failure.
  RichEdit1->moveCursor(backward ? QTextCursor::End : QTextCursor::Start);
  if (RichEdit1->find(text, flags)) return true;
  RichEdit1->setTextCursor(before);
  StatusPanel[0]->setText("   Not found: " + text);
  return false;
}

// What a data file in the viewer is to a run: the working copy that the run
// reads, or the task's stored file that it does not (until the task is
// chosen again); nothing for other files.
QString TVexaForm::ViewerFileRole() const {
  const std::string name = CurFileName.filename().string();
  if (std::find(DataFiles.begin(), DataFiles.end(), name) == DataFiles.end()) return {};
  if (CurFileName.parent_path() == s_.WorkDir) return " (working copy: the run reads it)";
  if (ShowsTasksDataFile()) return " (the task's file: the run reads the working copy)";
  return {};
}

// "   ---   Program VEXA   ---   TASK   FILE (ROLE)*": the task, and the
// viewer's file with what it is to a run and the modified mark while the
// viewer is shown.
void TVexaForm::UpdateTitle() {
  QString title = Caption;
  if (!s_.TaskName.empty()) title += "   " + QString::fromStdString(s_.TaskName);
  const bool showsFile = !RichEdit1->isHidden() && !CurFileName.empty();
  if (showsFile) title += "   " + ShownName(CurFileName, s_.WorkDir) + ViewerFileRole() + "[*]";
  setWindowTitle(title);
  if (showsFile) setWindowModified(RichEdit1->document()->isModified());
}

// Tells whether the text may be replaced. A failed save gives false, so the edits survive a write
// error, and Discard clears the modified flag, so the same edits are not asked about twice within
// one command.
bool TVexaForm::MayDropEdits() {
  // Does not look at whether the editor is visible, because Close merely hides it and its edits
  // may still be pending.
  if (CurFileName.empty() || !RichEdit1->document()->isModified()) return true;
  switch (AskUnsaved(ShownName(CurFileName, s_.WorkDir))) {
    case UnsavedChoice::Save: return SaveViewer();
    case UnsavedChoice::Discard: RichEdit1->document()->setModified(false); return true;
    case UnsavedChoice::Cancel: break;
  }
  return false;
}

bool TVexaForm::LoadIntoViewer(const std::filesystem::path& file, bool focus) {
  if (!MayDropEdits()) return false;
  ViewerFile text;
  try {
    text = LoadViewerFile(file);
  } catch (const VexaError& e) {
    dialogs_->Error(e.what());
    return false;
  }
  RichEdit1->show();
  CurFileName = std::filesystem::absolute(file).lexically_normal();
  viewerEnds_ = text.ends;
  RichEdit1->setPlainText(text.lines.join('\n'));
  RichEdit1->document()->setModified(false);
  if (focus) RichEdit1->setFocus();
  ShowAboutPanel(false);
  return true;
}

void TVexaForm::ReloadReplacedViewerFile() {
  if (CurFileName.empty() || CurFileName.parent_path() != s_.WorkDir) return;
  const std::string name = CurFileName.filename().string();
  if (std::find(DataFiles.begin(), DataFiles.end(), name) == DataFiles.end()) return;
  try {
    const ViewerFile text = LoadViewerFile(CurFileName);
    viewerEnds_ = text.ends;
    RichEdit1->setPlainText(text.lines.join('\n'));
  } catch (const VexaError&) {
    RichEdit1->clear();  // the file is gone: nothing left that Save could write back
    CurFileName.clear();
    RichEdit1->hide();
    ShowAboutPanel(true);
  }
  RichEdit1->document()->setModified(false);
  UpdateTitle();
}

// A fresh dialog for every command, in the working folder.
void TVexaForm::OpenIntoViewer(const char* name, const QStringList& filters, bool focus) {
  QFileDialog dialog(this);
  dialog.setObjectName(name);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setNameFilters(filters);
  dialog.setSizeGripEnabled(true);
  dialog.setDirectory(QPath(s_.WorkDir));
  const QString chosen = ExecFileDialog(dialog);
  if (chosen.isEmpty()) return;
  LoadIntoViewer(PathOfQ(chosen), focus);
}

void TVexaForm::btnDataClick() {
  OpenIntoViewer("OpenDialog1", {"Data Files (*.dat)", "All Files (*.*)"}, true);
}

void TVexaForm::btnRsltsClick() {
  OpenIntoViewer("OpenDialog2", {"Results Files (*.rsl)", "All Files (*.*)"}, false);
}

void TVexaForm::pumEquations1Click() {
  std::filesystem::path file;
  try {
    // TaskFile can raise before there is a path to load, hence its own handler; LoadIntoViewer
    // reports its errors itself.
    file = TaskFile(s_.WorkDir, s_.TaskName, "Equat.txt");
  } catch (const VexaError& e) {
    dialogs_->Error(e.what());
    return;
  }
  LoadIntoViewer(file, true);
}

void TVexaForm::EquationsFileClick() {
  std::filesystem::path file;
  try {
    file = TaskFile(s_.WorkDir, s_.TaskName, EquationsFile);
  } catch (const VexaError& e) {
    dialogs_->Error(e.what());
    return;
  }
  LoadIntoViewer(file, true);
}

// Hides the editor without asking: text, file name and modified flag stay, and MayDropEdits puts
// the question once a later command would replace them.
void TVexaForm::btnCloseClick() {
  if (ViewerLineCount() < 1) return;
  RichEdit1->hide();
  ShowAboutPanel(true);
}

bool TVexaForm::SaveViewer() {
  QStringList lines;
  for (QTextBlock b = RichEdit1->document()->begin(); b.isValid(); b = b.next()) lines << b.text();
  try {
    SaveViewerLines(CurFileName, lines, viewerEnds_);
  } catch (const VexaError& e) {
    dialogs_->Error(e.what());
    return false;
  }
  RichEdit1->document()->setModified(false);
  OfferWorkingCopy();
  return true;
}

bool TVexaForm::ShowsTasksDataFile() const {
  const std::string name = CurFileName.filename().string();
  return !s_.TaskName.empty() && CurFileName.parent_path() == s_.WorkDir / PathOf(s_.TaskName) &&
         std::find(DataFiles.begin(), DataFiles.end(), name) != DataFiles.end();
}

// A task's data file just saved: the run reads the working copy, which may
// take it at once.
void TVexaForm::OfferWorkingCopy() {
  if (!ShowsTasksDataFile()) return;
  const std::string name = CurFileName.filename().string();
  if (dialogs_->Confirm("Runs read the working copy " + (s_.WorkDir / name).string() + ", not the task's file " +
                        CurFileName.string() + ". Copy the saved file there too, so that the next run reads it?") !=
      Answer::Yes)
    return;
  try {
    CopyFromTask(s_, name);
  } catch (const VexaError& e) {
    dialogs_->Error(e.what());
  }
}

// A successful save also closes the viewer; after a failed one it stays open with the edits.
void TVexaForm::pumSaveClick() {
  if (ViewerLineCount() < 1 || CurFileName.empty()) return;
  if (!SaveViewer()) return;
  RichEdit1->hide();
  ShowAboutPanel(true);
}

// Data > Save (Ctrl+S): as Save of the Data button, except that the viewer
// stays, with the cursor where it was.
void TVexaForm::SaveAndStayClick() {
  if (ViewerLineCount() < 1 || CurFileName.empty() || RichEdit1->isHidden()) return;
  SaveViewer();
}
