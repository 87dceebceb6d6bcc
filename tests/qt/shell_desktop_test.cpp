// The main window as a desktop program: the menu bar and its shortcuts, the
// help window's history and keys, the task list taken from the working
// folder and remembered, the question about unsaved edits, fresh file
// dialogs, New task, and the readable details (title, status bar, about
// panel, splash).
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenuBar>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>

#include <memory>

#include <gtest/gtest.h>

#include "platform/Library.h"
#include "platform/ScriptedDialogs.h"
#include "shell/Workspace.h"
#include "shell/qt/Contrast.h"
#include "shell/qt/HelpForm.h"
#include "shell/qt/Pictures.h"
#include "shell/qt/PluginBuild.h"
#include "shell/qt/VexaForm.h"
#include "support/TestSupport.h"

namespace {

using Choice = TVexaForm::UnsavedChoice;

QString Q(const fs::path& p) { return QString::fromStdString(p.string()); }

// A task folder with a stand-in plug-in; each data file names its task.
void MakeTask(const fs::path& dir, const std::string& task) {
  fs::create_directories(dir / task);
  for (const char* name : DataFiles) WriteBytes(dir / task / name, task + " " + name + "\r\n");
  WriteBytes(dir / task / "Equat.txt", "Equations of " + task + "\r\n");
  WriteBytes(dir / task / (std::string("Special") + LibrarySuffix()), "");
}

class Desktop : public ::testing::Test {
 public:  // the table of EditsAreNeverDroppedWithoutAsking reaches in
  void SetUp() override {
    QSettings(QSettings::IniFormat, QSettings::UserScope, "VEXA", "vexa").clear();
    MakeTask(dir.path(), "LUSS");
    MakeTask(dir.path(), "REACTOR");
  }
  void Open() {
    form = std::make_unique<TVexaForm>(s, dialogs, dir.path());
    form->AskUnsaved = [this](const QString& file) {
      asked << file;
      return answer;
    };
    form->ExecFileDialog = [this](QFileDialog& dialog) {
      ++dialogsShown;
      dialogDir = dialog.directory().absolutePath();
      return Q(chosen);
    };
  }
  // Shows the window and makes it the active one, so that shortcuts work.
  void Activate() {
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  }
  // Opens file in the viewer and types text at its end.
  void Edit(const fs::path& file, const QString& text) {
    chosen = file;
    form->btnData->click();
    form->RichEdit1->moveCursor(QTextCursor::End);
    QTest::keyClicks(form->RichEdit1, text);
  }
  const std::vector<std::string>& Said() const { return dialogs.Transcript(); }

  TempDir dir;
  ProblemState s;
  ScriptedDialogs dialogs;
  std::unique_ptr<TVexaForm> form;
  Choice answer = Choice::Cancel;
  QStringList asked;
  fs::path chosen;
  int dialogsShown = 0;
  QString dialogDir;
};

// ------------------------------------------------------ menus and keys ----

TEST_F(Desktop, MenuBarHoldsTheCommandsWithMnemonicsAndStandardKeys) {
  Open();
  QStringList titles;
  for (QAction* menu : form->menuBar()->actions()) titles << menu->text();
  EXPECT_EQ(titles, QStringList({"&Task", "&Data", "&Results", "R&un", "&Help"}));
  const std::pair<QAction*, QKeySequence> keys[] = {
      {form->actOpenData, QKeySequence(Qt::CTRL | Qt::Key_O)},
      {form->actSave, QKeySequence(Qt::CTRL | Qt::Key_S)},
      {form->actRun, QKeySequence(Qt::Key_F5)},
      {form->actExit, QKeySequence(Qt::CTRL | Qt::Key_Q)},
      {form->actHelp, QKeySequence(Qt::Key_F1)},
  };
  for (const auto& [action, key] : keys) EXPECT_EQ(action->shortcut(), key) << action->text().toStdString();
  // Every command of the tool bar is in the menus, with the same hint.
  QStringList hints;
  for (QAction* menu : form->menuBar()->actions())
    for (QAction* item : menu->menu()->actions()) hints << item->statusTip();
  for (QAction* item : {form->pumSave, form->pumWrite, form->pumDelete, form->pumDelete1, form->pumEquations1})
    EXPECT_TRUE(hints.contains(item->statusTip())) << item->statusTip().toStdString();
  for (QToolButton* button : {form->btnData, form->btnRun, form->btnRslts, form->btnClose, form->btnExit})
    EXPECT_TRUE(hints.contains(button->toolTip())) << button->toolTip().toStdString();
}

TEST_F(Desktop, ShortcutsRunTheirCommands) {
  Open();
  Activate();
  chosen = dir / "Comp.dat";
  QTest::keyClick(form.get(), Qt::Key_O, Qt::ControlModifier);  // open in the viewer
  EXPECT_EQ(dialogsShown, 1);
  EXPECT_EQ(form->CurFileName, dir / "Comp.dat");
  QTest::keyClicks(form->RichEdit1, "x");
  QTest::keyClick(form->RichEdit1, Qt::Key_S, Qt::ControlModifier);  // save, and stay
  EXPECT_EQ(ReadBytes(dir / "Comp.dat"), "xLUSS Comp.dat\r\n\r\n");
  EXPECT_FALSE(form->RichEdit1->isHidden());
  EXPECT_FALSE(form->isWindowModified());
  EXPECT_EQ(form->RichEdit1->textCursor().position(), 1);

  QTest::keyClick(form.get(), Qt::Key_F5);  // Run: the stand-in plug-in does not load
  ASSERT_FALSE(Said().empty());
  EXPECT_EQ(Said().back().rfind("message: Не загружается DLL", 0), 0u) << Said().back();

  form->SetProgramDir(dir / "nowhere");
  QTest::keyClick(form.get(), Qt::Key_F1);  // help: not found here
  EXPECT_EQ(Said().back().rfind("error: Cannot find the help file", 0), 0u) << Said().back();

  QTest::keyClick(form.get(), Qt::Key_Q, Qt::ControlModifier);  // quit
  EXPECT_FALSE(form->isVisible());
}

TEST_F(Desktop, HelpWindowGoesBackAndForwardAndClosesOnEscOrCtrlW) {
  const fs::path program = dir / "bin";
  fs::create_directories(dir / "share" / "vexa");
  WriteBytes(dir / "share" / "vexa" / "VEXAHELP.html",
             "<html><body><h2><a name=\"context1\"></a>First</h2><a href=\"#runs\">runs</a>"
             "<h2><a name=\"runs\"></a>Runs</h2></body></html>");
  Open();
  form->SetProgramDir(program);  // installed: bin/../share/vexa
  Activate();
  QTest::keyClick(form.get(), Qt::Key_F1);
  THelpForm* help = form->HelpWindow();
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(help->HelpBrowser->source().fragment(), "context1");
  EXPECT_FALSE(help->actBack->isEnabled());
  QUrl runs = help->HelpBrowser->source();
  runs.setFragment("runs");
  help->HelpBrowser->setSource(runs);  // the link followed
  EXPECT_TRUE(help->actBack->isEnabled());
  help->actBack->trigger();
  EXPECT_EQ(help->HelpBrowser->source().fragment(), "context1");
  EXPECT_TRUE(help->actForward->isEnabled());
  help->actForward->trigger();
  EXPECT_EQ(help->HelpBrowser->source().fragment(), "runs");
  EXPECT_EQ(help->actBack->shortcut(), QKeySequence(Qt::ALT | Qt::Key_Left));

  for (const auto& [key, modifiers] : {std::pair{Qt::Key_Escape, Qt::NoModifier},
                                       std::pair{Qt::Key_W, Qt::ControlModifier}}) {
    form->btnHelp->click();
    QApplication::setActiveWindow(help);
    QTest::keyClick(help, key, modifiers);
    EXPECT_FALSE(help->isVisible()) << key;
  }
}

// The help found from a working folder without it (in the build tree's
// share/vexa, as an installed program's) names every command of the menus
// and every section the program's users look for.
TEST_F(Desktop, TheHelpIsFoundAnywhereAndNamesEveryCommand) {
  Open();
  form->btnHelp->click();
  ASSERT_NE(form->HelpWindow(), nullptr) << (Said().empty() ? "" : Said().back());
  const QString help = form->HelpWindow()->HelpBrowser->toPlainText();
  for (QAction* menu : form->menuBar()->actions())
    for (QAction* item : menu->menu()->actions()) {
      const QString name = item->text().remove('&').remove("...");
      if (name.isEmpty()) continue;  // a separator
      EXPECT_TRUE(help.contains(name)) << name.toStdString();
    }
  for (const char* topic : {"vexa-batch", "find_package(Vexa)", "vexa_add_task_plugin", "Bif1_.rsl",
                            "Methd.dat", "Qsolv", "IPAUS", "cmake --install"})
    EXPECT_TRUE(help.contains(topic)) << topic;
}

// ------------------------------------------------------------ task list ----

TEST_F(Desktop, TheLastTaskAndTheRecentFoldersAreRemembered) {
  Open();
  form->ComboBox1->setCurrentIndex(1);
  emit form->ComboBox1->activated(1);
  ASSERT_EQ(s.TaskName, "REACTOR");
  Open();  // the next start
  EXPECT_EQ(s.TaskName, "REACTOR");
  EXPECT_EQ(form->ComboBox1->currentText(), "REACTOR");
  EXPECT_EQ(ReadBytes(dir / "Comp.dat"), CopyText(ReadBytes(dir / "REACTOR" / "Comp.dat")));

  TempDir other;
  MakeTask(other.path(), "ZETA");
  MakeTask(other.path(), "ALPHA");
  form->ChooseWorkDir = [&] { return Q(other.path()); };
  form->actOpenWorkDir->trigger();
  EXPECT_EQ(s.WorkDir, other.path());
  EXPECT_EQ(s.TaskName, "ALPHA");  // REACTOR is not there: the first task
  ASSERT_EQ(form->ComboBox1->count(), 2);
  EXPECT_EQ(form->ComboBox1->itemText(1), "ZETA");
  EXPECT_EQ(ReadBytes(other / "Comp.dat"), CopyText(ReadBytes(other / "ALPHA" / "Comp.dat")));
  EXPECT_EQ(form->RecentWorkDirs(), QStringList({Q(other.path()), Q(dir.path())}));
  EXPECT_TRUE(form->windowTitle().endsWith("ALPHA"));
  chosen = other / "Comp.dat";
  form->btnData->click();
  EXPECT_EQ(fs::path(dialogDir.toStdString()), other.path());  // the dialog opens there

  // The recent folders' menu reopens the first one, with its remembered task.
  form->mnuRecent->popup({0, 0});
  const QList<QAction*> recent = form->mnuRecent->actions();
  ASSERT_EQ(recent.size(), 2);
  recent[1]->trigger();
  EXPECT_EQ(s.WorkDir, dir.path());
  EXPECT_EQ(s.TaskName, "LUSS");  // ALPHA was the last task; LUSS is this folder's first
  form->mnuRecent->hide();
  EXPECT_TRUE(Said().empty());
}

// ------------------------------------------------------- unsaved edits ----

TEST_F(Desktop, TheTitleShowsTheFileAndItsModifiedMark) {
  Open();
  form->show();
  Edit(dir / "LUSS" / "Equat.txt", "more");
  EXPECT_EQ(form->windowTitle(), "   ---   Program VEXA   ---   LUSS   " + Q(fs::path("LUSS") / "Equat.txt") + "[*]");
  EXPECT_TRUE(form->isWindowModified());
  form->pumSave->trigger();
  EXPECT_EQ(form->windowTitle(), "   ---   Program VEXA   ---   LUSS");
  form->btnClose->click();
  chosen = dir / "LUSS" / "Equat.txt";
  form->btnRslts->click();
  EXPECT_FALSE(form->isWindowModified());
}

// Every command that would drop the viewer's edits asks first: Cancel keeps
// everything as it was, Discard goes on without saving, Save writes the
// file it was loaded from and goes on.
TEST_F(Desktop, EditsAreNeverDroppedWithoutAsking) {
  struct Case {
    const char* name;
    std::function<void(Desktop&)> command;
    std::function<bool(Desktop&)> done;  // did the command happen?
  };
  const Case cases[] = {
      {"task switch",
       [](Desktop& t) {
         t.form->ComboBox1->setCurrentIndex(1);
         emit t.form->ComboBox1->activated(1);
       },
       [](Desktop& t) { return t.s.TaskName == "REACTOR"; }},
      {"Enter in the task list",
       [](Desktop& t) {
         t.form->ComboBox1->lineEdit()->setText("REACTOR");
         QTest::keyClick(t.form->ComboBox1, Qt::Key_Return);
       },
       [](Desktop& t) { return t.s.TaskName == "REACTOR"; }},
      {"another file",
       [](Desktop& t) {
         t.chosen = t.dir / "Comp.dat";
         t.form->btnData->click();
       },
       [](Desktop& t) { return t.form->CurFileName == t.dir / "Comp.dat"; }},
      {"Equations",
       [](Desktop& t) { t.form->pumEquations1->trigger(); },
       [](Desktop& t) { return !t.form->RichEdit1->document()->isModified(); }},  // loaded anew
      {"Exit",
       [](Desktop& t) { t.form->btnExit->click(); },
       [](Desktop& t) { return !t.form->isVisible(); }},
  };
  const std::string original = ReadBytes(dir / "LUSS" / "Equat.txt");
  for (const Case& c : cases) {
    for (Choice choice : {Choice::Cancel, Choice::Discard, Choice::Save}) {
      SCOPED_TRACE(std::string(c.name) + " " + std::to_string(int(choice)));
      WriteBytes(dir / "LUSS" / "Equat.txt", original);
      for (const char* name : DataFiles) fs::remove(dir / name);  // the next start copies LUSS's
      QSettings(QSettings::IniFormat, QSettings::UserScope, "VEXA", "vexa").clear();
      Open();
      form->show();
      Edit(dir / "LUSS" / "Equat.txt", "more");
      answer = choice;
      asked.clear();
      c.command(*this);
      EXPECT_EQ(asked, QStringList({Q(fs::path("LUSS") / "Equat.txt")}));
      EXPECT_EQ(c.done(*this), choice != Choice::Cancel);
      if (choice == Choice::Cancel) {
        EXPECT_EQ(s.TaskName, "LUSS");
        EXPECT_EQ(form->ComboBox1->currentText(), "LUSS");
        EXPECT_TRUE(form->RichEdit1->toPlainText().endsWith("more"));
      }
      EXPECT_EQ(ReadBytes(dir / "LUSS" / "Equat.txt"),
                choice == Choice::Save ? "Equations of LUSSmore\r\n" : original);
    }
  }
  EXPECT_TRUE(Said().empty());
}

// Typing another task's name and Enter while the viewer holds edits: the
// question comes once, though its box takes the focus from the list's text
// (which makes the list report the typed name again); Cancel puts the list
// back, text and item, and later focus changes ask nothing; Save writes the
// edit and nothing then copies over it without a word.
TEST_F(Desktop, OneEnterInTheTaskListAsksOnceAndSavedEditsStay) {
  Open();
  Activate();
  Edit(dir / "Methd.dat", "more");
  form->AskUnsaved = [this](const QString& file) {
    asked << file;
    form->RichEdit1->setFocus(Qt::ActiveWindowFocusReason);  // as the box does
    return answer;
  };
  auto typeTask = [this](const QString& name) {
    form->ComboBox1->setFocus(Qt::MouseFocusReason);
    form->ComboBox1->lineEdit()->selectAll();
    QTest::keyClicks(form->ComboBox1->lineEdit(), name);
    QTest::keyClick(form->ComboBox1->lineEdit(), Qt::Key_Return);
  };
  const QString edited = form->RichEdit1->toPlainText();

  answer = Choice::Cancel;
  typeTask("REACTOR");
  EXPECT_EQ(asked.size(), 1);
  EXPECT_EQ(s.TaskName, "LUSS");
  EXPECT_EQ(form->ComboBox1->currentText(), "LUSS");
  EXPECT_EQ(form->ComboBox1->currentIndex(), 0);
  // Into the text and back: no question.
  QTest::mouseClick(form->RichEdit1->viewport(), Qt::LeftButton);
  form->ComboBox1->setFocus(Qt::MouseFocusReason);
  form->RichEdit1->setFocus(Qt::MouseFocusReason);
  EXPECT_EQ(asked.size(), 1);
  EXPECT_EQ(form->RichEdit1->toPlainText(), edited);

  answer = Choice::Save;
  typeTask("REACTOR");
  EXPECT_EQ(asked.size(), 2);
  // The saved working copy differs from LUSS's: the switch asks (No preset).
  ASSERT_EQ(Said().size(), 1u);
  EXPECT_EQ(Said()[0].rfind("question: The working data files Methd.dat in ", 0), 0u) << Said()[0];
  EXPECT_NE(Said()[0].find("Replace them with the data files of REACTOR? -> No"), std::string::npos) << Said()[0];
  EXPECT_EQ(s.TaskName, "LUSS");
  EXPECT_EQ(form->ComboBox1->currentIndex(), 0);
  EXPECT_EQ(ReadBytes(dir / "Methd.dat"), "LUSS Methd.dat\r\nmore\r\n");
  EXPECT_EQ(form->RichEdit1->toPlainText(), edited);
  QTest::mouseClick(form->RichEdit1->viewport(), Qt::LeftButton);
  EXPECT_EQ(asked.size(), 2);
  EXPECT_EQ(Said().size(), 1u);
}

// Saved edits of the working copies are not replaced without asking, by
// another task or by the same one chosen again; Yes replaces them, and
// unedited copies are replaced without a question. The start in a folder
// whose working copies were edited keeps them unless the user lets them go.
TEST_F(Desktop, ChoosingATaskAsksBeforeReplacingEditedWorkingCopies) {
  Open();
  auto choose = [this](int index) {
    form->ComboBox1->setCurrentIndex(index);
    emit form->ComboBox1->activated(index);
  };
  WriteBytes(dir / "Stand.dat", "mine\r\n");
  const std::string question = "The working data files Stand.dat in " + dir.path().string() +
                               " differ from those of the task LUSS (Data > Write keeps them there).";
  for (int index : {0, 1}) {
    choose(index);
    EXPECT_EQ(s.TaskName, "LUSS");
    EXPECT_EQ(form->ComboBox1->currentIndex(), 0);
    EXPECT_EQ(ReadBytes(dir / "Stand.dat"), "mine\r\n");
  }
  ASSERT_EQ(Said().size(), 2u);
  EXPECT_EQ(Said()[1].rfind("question: " + question + "\n\nReplace them with the data files of REACTOR? -> No", 0), 0u)
      << Said()[1];

  dialogs.SetAnswer(question, Answer::Yes);
  choose(1);
  EXPECT_EQ(s.TaskName, "REACTOR");
  EXPECT_EQ(ReadBytes(dir / "Stand.dat"), "REACTOR Stand.dat\r\n\r\n");
  choose(0);  // copies of REACTOR's, unedited: no question
  EXPECT_EQ(s.TaskName, "LUSS");
  EXPECT_EQ(Said().size(), 3u);

  // New task selects the new task: the same question first.
  WriteBytes(dir / "Comp.dat", "mine\r\n");
  form->AskNewTask = [](const std::vector<TaskKind>&) {
    return std::optional<TVexaForm::NewTaskChoice>({"MINE", TaskKind::Equations});
  };
  form->actNewTask->trigger();
  EXPECT_EQ(s.TaskName, "LUSS");
  EXPECT_FALSE(fs::exists(dir / "MINE"));
  EXPECT_NE(Said().back().find("Replace them with the data files of MINE? -> No"), std::string::npos) << Said().back();

  Open();
  EXPECT_EQ(ReadBytes(dir / "Comp.dat"), "mine\r\n");
  EXPECT_EQ(s.TaskName, "LUSS");
  EXPECT_NE(Said().back().find("Replace them with the data files of LUSS? -> No"), std::string::npos) << Said().back();
}

// The title tells a working copy (what a run reads) from the task's own data
// file (what it does not), and F5 asks about the viewer's edits before the
// run reads the files on disk.
TEST_F(Desktop, TheTitleTellsTheWorkingCopyAndRunAsksAboutEdits) {
  Open();
  Activate();
  chosen = dir / "Methd.dat";
  form->btnData->click();
  EXPECT_TRUE(form->windowTitle().endsWith("Methd.dat (working copy: the run reads it)[*]"))
      << form->windowTitle().toStdString();
  Edit(dir / "LUSS" / "Methd.dat", "x");
  EXPECT_TRUE(form->windowTitle().endsWith(
      Q(fs::path("LUSS") / "Methd.dat") + " (the task's file: the run reads the working copy)[*]"))
      << form->windowTitle().toStdString();

  answer = Choice::Cancel;
  QTest::keyClick(form.get(), Qt::Key_F5);
  EXPECT_EQ(asked, QStringList({Q(fs::path("LUSS") / "Methd.dat")}));
  EXPECT_TRUE(Said().empty());  // no run was tried
  // Save writes the task's file and offers it to the working copy, which
  // the run then reads.
  answer = Choice::Save;
  QTest::keyClick(form.get(), Qt::Key_F5);
  EXPECT_EQ(ReadBytes(dir / "LUSS" / "Methd.dat"), "LUSS Methd.datx\r\n");
  ASSERT_EQ(Said().size(), 2u);
  EXPECT_EQ(Said()[0], "question: Runs read the working copy " + (dir / "Methd.dat").string() +
                           ", not the task's file " + (dir / "LUSS" / "Methd.dat").string() +
                           ". Copy the saved file there too, so that the next run reads it? -> Yes");
  EXPECT_EQ(ReadBytes(dir / "Methd.dat"), "LUSS Methd.datx\r\n\r\n");
  EXPECT_EQ(Said()[1].rfind("message: Не загружается DLL", 0), 0u) << Said()[1];  // the run went on
  // No leaves the working copy as it was.
  Edit(dir / "LUSS" / "Methd.dat", "y");
  dialogs.SetAnswer(Said()[0].substr(10, Said()[0].size() - 10 - 7), Answer::No);
  form->actSave->trigger();
  EXPECT_EQ(ReadBytes(dir / "LUSS" / "Methd.dat"), "LUSS Methd.datxy\r\n");
  EXPECT_EQ(ReadBytes(dir / "Methd.dat"), "LUSS Methd.datx\r\n\r\n");
}

// A working data file in the viewer is shown anew when a task switch
// replaces it, so that Save never writes the old task's text over the new
// task's working copy.
TEST_F(Desktop, SaveAfterATaskSwitchKeepsTheNewTasksWorkingCopy) {
  Open();
  form->show();
  chosen = dir / "Methd.dat";
  form->btnData->click();
  EXPECT_EQ(form->RichEdit1->toPlainText(), "LUSS Methd.dat\n");
  form->ComboBox1->setCurrentIndex(1);
  emit form->ComboBox1->activated(1);
  EXPECT_TRUE(asked.isEmpty());  // nothing was edited
  EXPECT_EQ(form->RichEdit1->toPlainText(), "REACTOR Methd.dat\n");
  form->pumSave->trigger();
  EXPECT_EQ(ReadBytes(dir / "Methd.dat"), CopyText(ReadBytes(dir / "REACTOR" / "Methd.dat")));
}

TEST_F(Desktop, DeletesAskFirstInTheWindowToo) {
  Open();
  WriteBytes(dir / "Bif1_.rsl", "r\r\n");
  dialogs.SetAnswer(DeleteDataQuestion, Answer::No);
  dialogs.SetAnswer(DeleteResultsQuestion, Answer::No);
  form->actDelete->trigger();
  form->actDeleteResults->trigger();
  EXPECT_EQ(Said().size(), 2u);
  EXPECT_TRUE(fs::exists(dir / "Comp.dat"));
  EXPECT_TRUE(fs::exists(dir / "Bif1_.rsl"));
  dialogs.SetAnswer(DeleteResultsQuestion, Answer::Yes);
  form->pumDelete1->trigger();
  EXPECT_EQ(Said().back(), "message: The files are REMOVED");
  EXPECT_FALSE(fs::exists(dir / "Bif1_.rsl"));
}

// Data > Equations opens the task's equations file, and Save writes it back.
TEST_F(Desktop, TheEquationsFileOpensInTheViewer) {
  Open();
  form->show();
  form->actEquationsFile->trigger();
  ASSERT_EQ(Said().size(), 1u);  // none yet
  EXPECT_EQ(Said()[0].rfind("error: File not found", 0), 0u) << Said()[0];
  WriteBytes(dir / "LUSS" / EquationsFile, "y1' = y2\r\n");
  form->actEquationsFile->trigger();
  EXPECT_EQ(form->CurFileName, dir / "LUSS" / EquationsFile);
  form->RichEdit1->appendPlainText("y2' = -lam");
  form->pumSave->trigger();
  EXPECT_EQ(ReadBytes(dir / "LUSS" / EquationsFile), "y1' = y2\r\ny2' = -lam\r\n");
}

// --------------------------------------------------------- file dialogs ----

TEST_F(Desktop, EveryFileDialogIsAFreshOneThatGoesAfterwards) {
  Open();
  form->show();
  QStringList filters;
  form->ExecFileDialog = [&](QFileDialog& dialog) {
    filters << dialog.nameFilters().first();
    EXPECT_EQ(dialog.parent(), form.get());
    return QString();  // Cancel
  };
  form->btnData->click();
  EXPECT_TRUE(form->findChildren<QFileDialog*>().isEmpty());
  form->btnRslts->click();
  form->actOpenResults->trigger();
  EXPECT_TRUE(form->findChildren<QFileDialog*>().isEmpty());
  EXPECT_EQ(filters, QStringList({"Data Files (*.dat)", "Results Files (*.rsl)", "Results Files (*.rsl)"}));
}

// -------------------------------------------------------------- New task ----

TEST_F(Desktop, NewTaskMakesATaskFromTheTemplatesAndSelectsIt) {
  Open();  // the program folder of the tests is in the build tree: <build>/share/vexa/templates
  std::vector<TaskKind> offered;
  std::optional<TVexaForm::NewTaskChoice> reply;
  form->AskNewTask = [&](const std::vector<TaskKind>& kinds) {
    offered = kinds;
    return reply;
  };
  form->actNewTask->trigger();  // Cancel
  ASSERT_FALSE(offered.empty());
  EXPECT_EQ(offered.front(), TaskKind::Plugin);
  EXPECT_EQ(form->ComboBox1->count(), 2);

  reply = TVexaForm::NewTaskChoice{"MINE", TaskKind::Plugin};
  form->actNewTask->trigger();
  EXPECT_EQ(s.TaskName, "MINE");
  EXPECT_EQ(form->ComboBox1->currentText(), "MINE");
  ASSERT_EQ(form->ComboBox1->count(), 3);
  EXPECT_EQ(form->ComboBox1->itemText(0), "LUSS");
  EXPECT_EQ(form->ComboBox1->itemText(1), "MINE");
  for (const char* name : {"model_plugin.cpp", "CMakeLists.txt", "Equat.txt"})
    EXPECT_TRUE(fs::exists(dir / "MINE" / name)) << name;
  EXPECT_EQ(ReadBytes(dir / "Comp.dat"), CopyText(ReadBytes(dir / "MINE" / "Comp.dat")));
  ASSERT_EQ(Said().size(), 1u);
  EXPECT_NE(Said()[0].find("cmake -S " + (dir / "MINE").string()), std::string::npos) << Said()[0];

  form->actNewTask->trigger();  // the same name again
  ASSERT_EQ(Said().size(), 2u);
  EXPECT_EQ(Said()[1].rfind("error: The task MINE exists already", 0), 0u) << Said()[1];

  form->SetProgramDir(dir / "nowhere");
  form->actNewTask->trigger();
  EXPECT_EQ(Said().back().rfind("error: Cannot find the task templates", 0), 0u);
}

// A run whose result files would grow large is asked about first, with the
// estimate; No starts nothing, Yes goes on; below the limit nothing is asked.
TEST_F(Desktop, ALargeRunIsAskedAboutFirst) {
  Open();
  const fs::path luss = SourceExamples() / "LUSS";
  std::string dimns = ReadBytes(luss / "Dimns.dat"), methd = ReadBytes(luss / "Methd.dat");
  dimns.replace(dimns.find("500     EStep"), 13, "20000   EStep");
  methd.replace(methd.find("10        Ndel"), 14, "1000      Ndel");
  methd.replace(methd.find("200       MSTEP"), 15, "20000     MSTEP");
  WriteBytes(dir / "Dimns.dat", dimns);
  WriteBytes(dir / "Methd.dat", methd);
  form->btnRun->click();
  ASSERT_EQ(Said().size(), 2u);
  EXPECT_EQ(Said()[0].rfind("question: The run may write up to about 1606 MB of result files into " +
                                dir.path().string() + " (Step_.rsl and Sdop_.rsl: Ndel = 1000, NDIM = 2, "
                                "NDop = 1, up to 20000 steps of 0.1 MB each).",
                            0),
            0u)
      << Said()[0];
  EXPECT_EQ(Said()[1].rfind("message: Не загружается DLL", 0), 0u);  // Yes: the run goes on
  const std::string first = Said()[0].substr(10, Said()[0].find('\n') - 10);
  dialogs.SetAnswer(first, Answer::No);
  form->btnRun->click();
  ASSERT_EQ(Said().size(), 3u);  // the question alone
  QSettings(QSettings::IniFormat, QSettings::UserScope, "VEXA", "vexa").setValue("largeRunMB", 5000);
  Open();  // asks whether to replace the edited working copies: No
  const std::size_t before = Said().size();
  form->btnRun->click();
  ASSERT_EQ(Said().size(), before + 1);
  EXPECT_EQ(Said().back().rfind("message: Не загружается DLL", 0), 0u);
}

// --------------------------------------------------------------- viewer ----

// Ctrl+S writes the file in its own form: its line ends (CR LF, LF, CR) and
// a last line with or without one, as it was.
TEST_F(Desktop, SavingKeepsTheFilesLineEnds) {
  Open();
  Activate();
  for (const char* bytes : {"a\r\nb\r\n", "a\nb\n", "a\nb", "a\rb\r", "a\r\nb", "a\r\nb\r\n\r\n", "a", ""}) {
    SCOPED_TRACE(::testing::PrintToString(std::string(bytes)));
    WriteBytes(dir / "x.dat", bytes);
    Edit(dir / "x.dat", "");
    form->RichEdit1->moveCursor(QTextCursor::Start);
    QTest::keyClicks(form->RichEdit1, "z");
    QTest::keyClick(form->RichEdit1, Qt::Key_S, Qt::ControlModifier);
    const std::string expected = std::string("z") + bytes + (std::string(bytes).empty() ? "\r\n" : "");
    EXPECT_EQ(ReadBytes(dir / "x.dat"), expected);
  }
}

// The cursor's line and column in the status bar; Find finds as it is typed,
// Enter and F3 go on round the end, Shift+Enter goes back, a text that is
// nowhere leaves the cursor and says so, Esc closes the bar.
TEST_F(Desktop, TheViewerShowsTheCursorsPlaceAndFinds) {
  Open();
  Activate();
  WriteBytes(dir / "x.dat", "alpha\r\nbeta gamma\r\nbeta\r\n");
  chosen = dir / "x.dat";
  form->btnData->click();
  EXPECT_EQ(form->StatusPanel[1]->text(), "  Ln 1, Col 1");
  auto place = [this] {  // where the found text starts
    const QTextBlock b = form->RichEdit1->document()->findBlock(form->RichEdit1->textCursor().selectionStart());
    return std::make_pair(b.blockNumber() + 1, form->RichEdit1->textCursor().selectionStart() - b.position() + 1);
  };
  QTest::keyClick(form.get(), Qt::Key_F, Qt::ControlModifier);
  ASSERT_TRUE(form->FindBar->isVisible());
  EXPECT_TRUE(form->FindEdit->hasFocus());
  QTest::keyClicks(form->FindEdit, "bet");
  EXPECT_EQ(form->RichEdit1->textCursor().selectedText(), "bet");
  EXPECT_EQ(place(), std::make_pair(2, 1));
  EXPECT_EQ(form->StatusPanel[1]->text(), "  Ln 2, Col 4");  // the cursor at its end
  QTest::keyClicks(form->FindEdit, "a");  // the same place, grown
  EXPECT_EQ(place(), std::make_pair(2, 1));
  EXPECT_EQ(form->RichEdit1->textCursor().selectedText(), "beta");
  QTest::keyClick(form->FindEdit, Qt::Key_Return);
  EXPECT_EQ(place(), std::make_pair(3, 1));
  QTest::keyClick(form.get(), Qt::Key_F3);  // round the end
  EXPECT_EQ(place(), std::make_pair(2, 1));
  QTest::keyClick(form->FindEdit, Qt::Key_Return, Qt::ShiftModifier);  // back, round the start
  EXPECT_EQ(place(), std::make_pair(3, 1));
  QTest::keyClicks(form->FindEdit, "x");
  EXPECT_EQ(place(), std::make_pair(3, 1));
  EXPECT_EQ(form->RichEdit1->textCursor().selectedText(), "beta");  // what was found stays marked
  EXPECT_EQ(form->StatusPanel[0]->text(), "   Not found: betax");
  QTest::keyClick(form->FindEdit, Qt::Key_Escape);
  EXPECT_FALSE(form->FindBar->isVisible());
  EXPECT_TRUE(form->RichEdit1->hasFocus());
  form->btnClose->click();
  EXPECT_TRUE(form->StatusPanel[1]->text().isEmpty());
}

// A delete that takes the viewer's file away closes it (Save would bring the
// file back); edits not saved stay for Save.
TEST_F(Desktop, DeletingTheViewersFileClosesIt) {
  Open();
  Activate();
  dialogs.SetAnswer(DeleteDataQuestion, Answer::Yes);
  dialogs.SetAnswer(DeleteResultsQuestion, Answer::Yes);
  WriteBytes(dir / "Bif1_.rsl", "r\r\n");
  chosen = dir / "Bif1_.rsl";
  form->btnRslts->click();
  form->actDeleteResults->trigger();
  EXPECT_TRUE(form->RichEdit1->isHidden());
  EXPECT_EQ(form->CurFileName, fs::path());
  EXPECT_FALSE(form->Panel4->isHidden());

  Edit(dir / "Comp.dat", "x");
  form->actDelete->trigger();
  EXPECT_FALSE(fs::exists(dir / "Comp.dat"));
  EXPECT_FALSE(form->RichEdit1->isHidden());
  form->actSave->trigger();
  EXPECT_EQ(ReadBytes(dir / "Comp.dat"), "LUSS Comp.dat\r\nx\r\n");
}

// A task folder made while the program runs joins the list once its files
// are in it, and one that goes leaves it; the selected task stays.
TEST_F(Desktop, TheTaskListFollowsTheWorkingFolder) {
  Open();
  fs::create_directories(dir / "NEWTASK");
  QTest::qWait(100);
  MakeTask(dir.path(), "NEWTASK");
  auto items = [this] {
    QStringList names;
    for (int i = 0; i < form->ComboBox1->count(); ++i) names << form->ComboBox1->itemText(i);
    return names;
  };
  EXPECT_TRUE(QTest::qWaitFor([&] { return items().contains("NEWTASK"); }, 5000)) << items().join(",").toStdString();
  fs::remove_all(dir / "REACTOR");
  EXPECT_TRUE(QTest::qWaitFor([&] { return !items().contains("REACTOR"); }, 5000));
  EXPECT_EQ(items(), QStringList({"LUSS", "NEWTASK"}));
  EXPECT_EQ(form->ComboBox1->currentText(), "LUSS");
  EXPECT_TRUE(Said().empty());
}

// The clock in the status bar goes on; the window comes back at the size it
// was closed with.
TEST_F(Desktop, TheClockRunsAndTheSizeIsRemembered) {
  Open();
  form->show();
  const QString time = form->StatusPanel[3]->text();
  EXPECT_TRUE(QTest::qWaitFor([&] { return form->StatusPanel[3]->text() != time; }, 3000));
  form->resize(1000, 700);
  QApplication::processEvents();
  form->close();
  Open();
  EXPECT_EQ(form->size(), QSize(1000, 700));
}

// The help stays readable in a dark theme: its headings are navy on a page
// that stays white, text black.
TEST_F(Desktop, TheHelpReadsInADarkTheme) {
  EXPECT_NEAR(ContrastRatio(Qt::white, Qt::black), 21.0, 1e-9);       // the definition's ends
  EXPECT_NEAR(ContrastRatio(QColor(0x76, 0x76, 0x76), Qt::white), 4.54, 0.01);  // the usual 4.5 grey
  const QPalette before = QApplication::palette();
  QPalette dark = before;
  dark.setColor(QPalette::Base, QColor(0x2b, 0x2b, 0x2b));
  dark.setColor(QPalette::Text, QColor(0xee, 0xee, 0xee));
  dark.setColor(QPalette::Window, QColor(0x32, 0x32, 0x32));
  dark.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
  QApplication::setPalette(dark);
  Open();
  form->btnHelp->click();
  ASSERT_NE(form->HelpWindow(), nullptr);
  const QPalette page = form->HelpWindow()->HelpBrowser->palette();
  EXPECT_GE(ContrastRatio(page.color(QPalette::Base), QColor(0x00, 0x00, 0x80)), 4.5);  // h1, h2
  EXPECT_GE(ContrastRatio(page.color(QPalette::Base), page.color(QPalette::Text)), 4.5);
  EXPECT_GE(ContrastRatio(page.color(QPalette::Base), page.color(QPalette::Link)), 4.5);
  QApplication::setPalette(before);
}

// Every text the windows paint on their own panels reads at 4.5:1 or more
// against its panel, in the light and in a dark theme: the about panel, the
// viewer, the status bar. (The plot picture's colours are the task's data.)
TEST_F(Desktop, TheWindowsOwnTextsReadOnTheirPanels) {
  const QPalette before = QApplication::palette();
  QPalette dark = before;
  for (auto [role, colour] : {std::pair{QPalette::Window, QColor(0x32, 0x32, 0x32)},
                              std::pair{QPalette::WindowText, QColor(0xee, 0xee, 0xee)},
                              std::pair{QPalette::Base, QColor(0x2b, 0x2b, 0x2b)},
                              std::pair{QPalette::Text, QColor(0xee, 0xee, 0xee)}})
    dark.setColor(role, colour);
  for (const QPalette& theme : {before, dark}) {
    QApplication::setPalette(theme);
    Open();
    form->show();
    int texts = 0;
    for (QLabel* label : form->Panel4->findChildren<QLabel*>()) {
      if (label->text().isEmpty()) continue;  // the pictures
      ++texts;
      EXPECT_GE(ContrastRatio(label->palette().color(QPalette::WindowText),
                              form->Panel4->palette().color(QPalette::Window)), 4.5)
          << label->text().toStdString();
    }
    EXPECT_EQ(texts, 5);
    EXPECT_GE(ContrastRatio(form->RichEdit1->palette().color(QPalette::Text),
                            form->RichEdit1->palette().color(QPalette::Base)), 4.5);
    for (QLabel* panel : form->StatusPanel)
      EXPECT_GE(ContrastRatio(panel->palette().color(QPalette::WindowText),
                              panel->palette().color(QPalette::Window)), 4.5);
  }
  QApplication::setPalette(before);
}

// ------------------------------------------------------------- plug-ins ----

// A plug-in task made by New task builds from the build tree the tests run
// in, through Task > Build plug-in, with CMake's output shown; a task
// without a project says so.
TEST_F(Desktop, BuildPluginBuildsANewTasksPlugInFromTheBuildTree) {
  Open();
  form->SetProgramDir(VEXA_BIN_DIR);
  form->AskNewTask = [](const std::vector<TaskKind>&) {
    return std::optional<TVexaForm::NewTaskChoice>({"MINE", TaskKind::Plugin});
  };
  form->actNewTask->trigger();
  ASSERT_EQ(Said().size(), 1u);
  const fs::path build = fs::path(VEXA_BIN_DIR).parent_path();
  EXPECT_NE(Said()[0].find("-DVexa_DIR=" + build.string()), std::string::npos) << Said()[0];
  form->actBuildPlugin->trigger();
  ASSERT_NE(form->BuildLog(), nullptr);
  QSignalSpy done(form->BuildLog(), &TPluginBuild::finished);
  ASSERT_TRUE(done.wait(180000)) << form->BuildLog()->Output().toStdString();
  EXPECT_TRUE(done.first().first().toBool()) << form->BuildLog()->Output().toStdString();
  EXPECT_EQ(form->BuildLog()->Status(), "Built.");
  EXPECT_TRUE(form->BuildLog()->Output().contains("$ "));
  EXPECT_TRUE(fs::exists(dir / "MINE" / (std::string("Special") + LibrarySuffix())));

  form->ComboBox1->setCurrentIndex(0);  // LUSS: a stand-in plug-in, no project
  emit form->ComboBox1->activated(0);
  form->actBuildPlugin->trigger();
  EXPECT_EQ(Said().back().rfind("message: The task LUSS has no plug-in project", 0), 0u) << Said().back();
}

// A plug-in that does not load: the system's message, and below it what to
// do, for a file that is there, a project not yet built, and no model at all.
TEST_F(Desktop, APlugInThatDoesNotLoadSaysWhatToDo) {
  Open();
  const fs::path plugin = dir / "LUSS" / (std::string("Special") + LibrarySuffix());
  struct Case {
    std::function<void()> make;
    const char* advice;
  } cases[] = {
      {[] {}, "is there but does not load (the reason is above): rebuild it for this system."},
      {[&] { fs::remove(plugin); WriteBytes(dir / "LUSS" / "CMakeLists.txt", "project(x)\n"); },
       "The plug-in of the task LUSS is not built yet: Task > Build plug-in builds"},
      {[&] { fs::remove(dir / "LUSS" / "CMakeLists.txt"); }, "holds neither a plug-in"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.advice);
    c.make();
    form->btnRun->click();
    const std::string said = Said().back();
    EXPECT_EQ(said.rfind("message: Не загружается DLL\n", 0), 0u) << said;
    const std::size_t advice = said.find(c.advice);
    EXPECT_NE(advice, std::string::npos) << said;
    EXPECT_NE(said.rfind("\n\n", advice), std::string::npos) << said;  // below the message
  }
}

// A start in a folder without tasks offers the examples: No leaves
// everything; Yes copies them (with their built plug-ins) into the chosen
// folder, which becomes the working folder; files already there stay.
TEST_F(Desktop, AFolderWithoutTasksOffersTheExamples) {
  TempDir empty, target;
  WriteBytes(target / "notes.txt", "mine");
  WriteBytes(target / "Global.dat", "my colours");
  s = ProblemState();
  form = std::make_unique<TVexaForm>(s, dialogs, empty.path());
  form->SetProgramDir(VEXA_BIN_DIR);
  int chosen = 0;
  form->ChooseExamplesDir = [&] {
    ++chosen;
    return Q(target.path());
  };
  const std::string offer = "The working folder " + empty.path().string() +
                            " holds no task. Copy the examples (ELASTICA, LUSS, REACTOR, VANDERPOL, ZERNO_P) into a folder "
                            "of your choice and work there?";
  dialogs.SetAnswer(offer, Answer::No);
  EXPECT_FALSE(form->OfferExamples());
  EXPECT_EQ(chosen, 0);
  EXPECT_EQ(s.WorkDir, empty.path());
  dialogs.SetAnswer(offer, Answer::Yes);
  EXPECT_TRUE(form->OfferExamples());
  EXPECT_EQ(chosen, 1);
  EXPECT_EQ(s.WorkDir, target.path());
  EXPECT_EQ(s.TaskName, "ELASTICA");  // the first of the tasks by name
  EXPECT_EQ(form->ComboBox1->count(), 5);
  EXPECT_TRUE(fs::exists(target / "LUSS" / (std::string("Special") + LibrarySuffix())));
  EXPECT_EQ(ReadBytes(target / "Global.dat"), "my colours");
  EXPECT_EQ(ReadBytes(target / "notes.txt"), "mine");
  EXPECT_FALSE(form->OfferExamples());  // tasks now: nothing to offer
}

// ------------------------------------------------------------ readable ----

TEST_F(Desktop, TheAboutPanelStaysCentredAndTheSplashSubtitleFits) {
  Open();
  form->show();
  QWidget* client = form->centralWidget();
  const QPoint offset = form->Panel4->geometry().center() - client->rect().center();
  EXPECT_EQ(form->Panel4->pos(), QPoint(217, 125 - 46));  // the form's own place
  form->resize(1400, 1000);
  QApplication::processEvents();
  const QPoint moved = form->Panel4->geometry().center() - client->rect().center();
  EXPECT_LE((moved - offset).manhattanLength(), 2) << moved.x() << "," << moved.y();  // rounding
  EXPECT_EQ(form->Panel3->pos(), form->Panel4->pos() + QPoint(6, 6));

  EXPECT_LE(QFontMetrics(LogoSubtitleFont(255, 192)).horizontalAdvance(LogoSubtitle), 255 - 8);
}

}  // namespace
