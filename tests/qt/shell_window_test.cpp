// The main window driven through its real widgets on the offscreen platform:
// task selection, the archive commands, the text viewer, hints, help and the
// Run command with its plot window.
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QSettings>
#include <QStatusTipEvent>
#include <QSignalSpy>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>

#include "platform/Library.h"
#include "platform/ScriptedDialogs.h"
#include "shell/Workspace.h"
#include "shell/qt/FrmGraph.h"
#include "shell/qt/HelpForm.h"
#include "shell/qt/VexaForm.h"
#include "support/TestSupport.h"

namespace {

// What copying the data file file into another folder gives.
std::string DataCopy(const fs::path& file) {
  TempDir to;
  CopyDataFile(file, to / "copy", file.filename().string());
  return ReadBytes(to / "copy");
}

QString Q(const fs::path& p) { return QString::fromStdString(p.string()); }

// A task folder below dir whose data files have leading blanks and empty
// lines, so that a copy by the text-copy rule differs from the original; its
// plug-in is a stand-in file.
void MakeTask(const fs::path& dir, const std::string& task) {
  fs::create_directories(dir / task);
  WriteBytes(dir / task / (std::string("Special") + LibrarySuffix()), "");
  for (const char* name : DataFiles)
    WriteBytes(dir / task / name, std::string("  ") + task + " " + name + "\r\n\r\n\t42   x\r\n");
  WriteBytes(dir / task / "Equat.txt", "Equations of " + task + "\r\ny' = f(y)\r\n");
}

class ShellWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    QSettings(QSettings::IniFormat, QSettings::UserScope, "VEXA", "vexa").clear();
    MakeTask(dir.path(), "LUSS");
    MakeTask(dir.path(), "REACTOR");
  }
  void Open() { form = std::make_unique<TVexaForm>(s, dialogs, dir.path()); }
  // The next file-open dialog "chooses" file; records the dialog it got.
  void Choose(const fs::path& file) {
    form->ExecFileDialog = [this, file](QFileDialog& dialog) {
      lastFilters = dialog.nameFilters();
      lastDirectory = dialog.directory().absolutePath();
      return Q(file);
    };
  }
  // Chooses item index of the task list, as the list's popup does.
  void Select(int index) {
    form->ComboBox1->setCurrentIndex(index);
    emit form->ComboBox1->activated(index);
  }
  // Types name into the task list (which has the focus) and presses Enter.
  void Type(const QString& name, bool enter = true) {
    form->ComboBox1->lineEdit()->clear();
    QTest::keyClicks(form->ComboBox1, name);
    if (enter) QTest::keyClick(form->ComboBox1, Qt::Key_Return);
  }
  const std::vector<std::string>& Said() const { return dialogs.Transcript(); }
  std::string LastSaid() const { return Said().empty() ? "" : Said().back(); }

  TempDir dir;
  ProblemState s;
  ScriptedDialogs dialogs;
  std::unique_ptr<TVexaForm> form;
  QStringList lastFilters;
  QString lastDirectory;
};

// ------------------------------------------------------------ the form ----

TEST_F(ShellWindow, StartsOnTheFirstTaskWithItsDataCopied) {
  Open();
  EXPECT_EQ(form->windowTitle(), "   ---   Program VEXA   ---   LUSS");
  EXPECT_EQ(s.WorkDir, dir.path());
  EXPECT_EQ(s.TaskName, "LUSS");
  ASSERT_EQ(form->ComboBox1->count(), 2);  // the task folders of the working folder
  EXPECT_EQ(form->ComboBox1->itemText(0), "LUSS");
  EXPECT_EQ(form->ComboBox1->itemText(1), "REACTOR");
  EXPECT_EQ(form->ComboBox1->currentIndex(), 0);
  EXPECT_TRUE(form->ComboBox1->isEditable());
  EXPECT_EQ(form->ComboBox1->width(), 97);
  for (const char* name : DataFiles)
    EXPECT_EQ(ReadBytes(dir / name), DataCopy((dir / "LUSS" / name))) << name;
  EXPECT_TRUE(Said().empty());

  EXPECT_TRUE(form->RichEdit1->isHidden());
  EXPECT_FALSE(form->Panel4->isHidden());
  EXPECT_FALSE(form->Panel3->isHidden());
  EXPECT_EQ(form->Panel4->geometry().size(), QSize(350, 350));
  EXPECT_EQ(form->CurFileName, fs::path());

  EXPECT_TRUE(form->StatusPanel[2]->text().startsWith("      "));
  EXPECT_EQ(form->StatusPanel[2]->text().mid(6),
            QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat));
  EXPECT_TRUE(form->StatusPanel[3]->text().startsWith("      "));
  EXPECT_GT(form->StatusPanel[3]->text().size(), 6);
  EXPECT_TRUE(form->StatusPanel[1]->text().isEmpty());
  // The date and time panels are at least as wide as the form gives them,
  // and wide enough for the whole text.
  const int widths[4] = {480, 100, 100, 50};
  for (int i = 0; i < 4; ++i) {
    QLabel* panel = form->StatusPanel[i];
    if (i < 2) {
      EXPECT_EQ(panel->width(), widths[i]);
    }
    EXPECT_GE(panel->width(), widths[i]);
    EXPECT_LE(panel->fontMetrics().horizontalAdvance(panel->text()), panel->contentsRect().width())
        << panel->text().toStdString();
  }
}

TEST_F(ShellWindow, ToolBarButtonsAndMenus) {
  Open();
  struct Row {
    QToolButton* button;
    const char* caption;
    const char* hint;
    std::vector<std::pair<const char*, const char*>> items;
  };
  const Row rows[] = {
      {form->btnData,
       "Data",
       "Data File Open",
       {{"Save", "Saving of data files in the working directory"},
        {"Write", "Record of data files in archive "},
        {"Delete", "Deleting of data files from the working directory"}}},
      {form->btnRun, "Run", "Start Program", {}},
      {form->btnRslts,
       "Rslts",
       "View of results files",
       {{"Delete", "Deleting of results files from the working directory"}}},
      {form->btnClose, "Close", "Close Text Window", {}},
      {form->btnHelp, "Help", "Help", {{"Equations", "Mathematical model of the chosen task"}}},
      {form->btnExit, "Exit", "Exit Program", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.caption);
    EXPECT_EQ(row.button->text(), row.caption);
    EXPECT_EQ(row.button->toolTip(), row.hint);
    EXPECT_FALSE(row.button->icon().isNull());
    EXPECT_EQ(row.button->iconSize(), QSize(32, 32));
    EXPECT_GE(row.button->width(), 75);
    if (row.items.empty()) {
      EXPECT_EQ(row.button->menu(), nullptr);
      continue;
    }
    ASSERT_NE(row.button->menu(), nullptr);
    EXPECT_EQ(row.button->popupMode(), QToolButton::MenuButtonPopup);
    const auto actions = row.button->menu()->actions();
    ASSERT_EQ(actions.size(), static_cast<qsizetype>(row.items.size()));
    for (std::size_t i = 0; i < row.items.size(); ++i) {
      EXPECT_EQ(actions[i]->text(), row.items[i].first);
      EXPECT_EQ(actions[i]->statusTip(), row.items[i].second);
    }
  }
  EXPECT_EQ(form->ComboBox1->toolTip(), "Task List");
  EXPECT_EQ(form->ToolBar2->height(), 46);
}

TEST_F(ShellWindow, HintGoesToStatusPanelOneAfterThreeBlanks) {
  Open();
  form->show();
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QApplication::sendEvent(form->btnRslts, &enter);
  EXPECT_EQ(form->StatusPanel[0]->text(), "   View of results files");
  // A highlighted menu item reports its hint through the button that opened it.
  form->pumWrite->showStatusText(form->btnData);
  EXPECT_EQ(form->StatusPanel[0]->text(), "   Record of data files in archive ");
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(form->btnRslts, &leave);
  EXPECT_EQ(form->StatusPanel[0]->text(), "   Working folder: " + Q(dir.path()));  // no hint
  EXPECT_TRUE(form->StatusPanel[1]->text().isEmpty());
}

// A folder without tasks starts with an empty list and no box; a folder
// with other tasks starts on the first of them.
TEST_F(ShellWindow, StartUpInAFolderWithoutTheFirstTaskShowsNoError) {
  fs::remove_all(dir / "LUSS");
  Open();
  EXPECT_TRUE(Said().empty());
  EXPECT_EQ(s.TaskName, "REACTOR");
  EXPECT_EQ(ReadBytes(dir / "Comp.dat"), DataCopy((dir / "REACTOR" / "Comp.dat")));

  fs::remove_all(dir / "REACTOR");
  fs::remove(dir / "Comp.dat");
  Open();
  EXPECT_TRUE(Said().empty());
  EXPECT_EQ(s.TaskName, "");
  EXPECT_EQ(form->ComboBox1->count(), 0);
  EXPECT_EQ(form->windowTitle(), TVexaForm::Caption);
  EXPECT_FALSE(fs::exists(dir / "Comp.dat"));
  EXPECT_FALSE(form->StatusPanel[2]->text().trimmed().isEmpty());
}

// -------------------------------------------------------- the task list ----

TEST_F(ShellWindow, ChoosingATaskCopiesItsDataFiles) {
  Open();
  form->show();
  QTest::keyClick(form->ComboBox1, Qt::Key_Down);  // the next item: REACTOR
  EXPECT_EQ(s.TaskName, "REACTOR");
  for (const char* name : DataFiles)
    EXPECT_EQ(ReadBytes(dir / name), DataCopy((dir / "REACTOR" / name))) << name;

  EXPECT_TRUE(Said().empty());

  // Choosing the selected task again discards edits of the working files,
  // once the user has agreed.
  WriteBytes(dir / "Comp.dat", "edited\r\n");
  dialogs.SetAnswer("The working data files Comp.dat in " + dir.path().string() +
                        " differ from those of the task REACTOR (Data > Write keeps them there).",
                    Answer::Yes);
  Select(1);
  EXPECT_EQ(ReadBytes(dir / "Comp.dat"), DataCopy((dir / "REACTOR" / "Comp.dat")));
  EXPECT_EQ(Said().size(), 1u);
}

TEST_F(ShellWindow, ATypedTaskNameIsTakenOnEnter) {
  Open();
  form->show();
  Type("REACTOR", false);
  EXPECT_EQ(form->ComboBox1->currentText(), "REACTOR");
  EXPECT_EQ(s.TaskName, "LUSS");  // typing alone selects nothing
  EXPECT_EQ(ReadBytes(dir / "Comp.dat"), DataCopy((dir / "LUSS" / "Comp.dat")));
  QTest::keyClick(form->ComboBox1, Qt::Key_Return);
  EXPECT_EQ(s.TaskName, "REACTOR");
  EXPECT_EQ(ReadBytes(dir / "Comp.dat"), DataCopy((dir / "REACTOR" / "Comp.dat")));
  // Enter on a name that is no item of the list selects it too, once.
  fs::rename(dir / "REACTOR", dir / "MYTASK");
  Type("MYTASK");
  EXPECT_EQ(s.TaskName, "MYTASK");
  EXPECT_EQ(ReadBytes(dir / "Comp.dat"), DataCopy((dir / "MYTASK" / "Comp.dat")));
  EXPECT_TRUE(Said().empty());
  fs::remove_all(dir / "MYTASK");
  Type("MYTASK");
  EXPECT_EQ(Said().size(), 1u);  // one copy attempt, one error
}

TEST_F(ShellWindow, TypedTaskNamesThatLeaveTheWorkingFolderAreRefused) {
  Open();
  form->show();
  for (const char* name : {"../REACTOR", "LUSS/..", "a\\b", ""}) {
    SCOPED_TRACE(name);
    Type(name);
    EXPECT_EQ(s.TaskName, "LUSS");
    EXPECT_EQ(form->ComboBox1->currentText(), "LUSS");
    EXPECT_EQ(LastSaid().rfind("message: ", 0), 0u) << LastSaid();
  }
  EXPECT_EQ(ReadBytes(dir / "Comp.dat"), DataCopy((dir / "LUSS" / "Comp.dat")));
}

TEST_F(ShellWindow, ATaskWithoutAFolderReportsTheErrorAndIsSelected) {
  Open();
  form->show();
  Type("NOSUCH");
  EXPECT_EQ(s.TaskName, "NOSUCH");
  ASSERT_EQ(Said().size(), 1u);
  EXPECT_EQ(Said()[0].rfind("error: File not found", 0), 0u) << Said()[0];
}

// ------------------------------------------------------------ archive ----

TEST_F(ShellWindow, WriteAsksAndWritesTheDataFilesIntoTheTaskFolder) {
  Open();
  for (const char* name : DataFiles) WriteBytes(dir / name, std::string("new ") + name + "\r\n\r\n");

  dialogs.SetAnswer("Write down the data in archive?", Answer::No);
  form->pumWrite->trigger();
  EXPECT_EQ(LastSaid(), "question: Write down the data in archive? -> No");
  EXPECT_NE(ReadBytes(dir / "LUSS" / "Comp.dat"), DataCopy((dir / "Comp.dat")));

  dialogs.SetAnswer("Write down the data in archive?", Answer::Yes);
  form->pumWrite->trigger();
  EXPECT_EQ(LastSaid(), "message: The files are WRITTEN down");
  for (const char* name : DataFiles)
    EXPECT_EQ(ReadBytes(dir / "LUSS" / name), DataCopy((dir / name))) << name;
}

TEST_F(ShellWindow, WriteAndDeleteWithoutCompDat) {
  Open();
  fs::remove(dir / "Comp.dat");
  const std::string archived = ReadBytes(dir / "LUSS" / "Dimns.dat");
  form->pumWrite->trigger();
  EXPECT_EQ(LastSaid(), "message: The files do NOT EXIST");
  EXPECT_EQ(ReadBytes(dir / "LUSS" / "Dimns.dat"), archived);
  form->pumDelete->trigger();
  EXPECT_EQ(LastSaid(), "message: The files do NOT EXIST");
  EXPECT_TRUE(fs::exists(dir / "Dimns.dat"));
  EXPECT_EQ(Said().size(), 2u);  // no question was asked
}

TEST_F(ShellWindow, DeleteRemovesTheWorkingDataFiles) {
  Open();
  fs::remove(dir / "Model.dat");  // a missing one is passed over
  WriteBytes(dir / "Global.dat", "colours\r\n");
  dialogs.SetAnswer(DeleteDataQuestion, Answer::Yes);
  form->pumDelete->trigger();
  EXPECT_EQ(LastSaid(), "message: The files are REMOVED");
  for (const char* name : DataFiles) EXPECT_FALSE(fs::exists(dir / name)) << name;
  EXPECT_TRUE(fs::exists(dir / "Global.dat"));
  EXPECT_TRUE(fs::exists(dir / "LUSS" / "Comp.dat"));
}

TEST_F(ShellWindow, ResultDeleteNeedsBif1) {
  Open();
  for (const char* name : ResultFiles) {
    if (std::string(name) != "Bif1_.rsl") WriteBytes(dir / name, "r\r\n");
  }
  form->pumDelete1->trigger();
  EXPECT_EQ(LastSaid(), "message: The files do NOT EXIST");
  for (const char* name : ResultFiles) {
    if (std::string(name) == "Bif1_.rsl") continue;
    EXPECT_TRUE(fs::exists(dir / name)) << name;
  }

  WriteBytes(dir / "Bif1_.rsl", "r\r\n");
  fs::remove(dir / "Cont_.rsl");
  form->pumDelete1->trigger();
  EXPECT_EQ(LastSaid(), "message: The files are REMOVED");
  for (const char* name : ResultFiles) EXPECT_FALSE(fs::exists(dir / name)) << name;
  EXPECT_TRUE(fs::exists(dir / "Comp.dat"));
}

// ------------------------------------------------------------- viewer ----

TEST_F(ShellWindow, CloseAndSaveDoNothingOnAnEmptyViewer) {
  Open();
  form->show();
  form->btnClose->click();
  form->pumSave->trigger();
  EXPECT_TRUE(form->RichEdit1->isHidden());
  EXPECT_FALSE(form->Panel4->isHidden());
  EXPECT_TRUE(Said().empty());
  for (const auto& entry : fs::directory_iterator(dir.path()))  // nothing was written
    EXPECT_TRUE(entry.is_directory() || entry.path().extension() == ".dat") << entry.path();
  EXPECT_EQ(ReadBytes(dir / "Comp.dat"), DataCopy((dir / "LUSS" / "Comp.dat")));
}

TEST_F(ShellWindow, DataAndRsltsOpenAFileInTheViewer) {
  Open();
  form->show();
  WriteBytes(dir / "Check.rsl", " --- LUSS --- \r\nline 2\r\n");

  Choose(dir / "Comp.dat");
  form->btnData->click();
  EXPECT_EQ(lastFilters, QStringList({"Data Files (*.dat)", "All Files (*.*)"}));
  EXPECT_EQ(fs::path(lastDirectory.toStdString()), dir.path());
  EXPECT_FALSE(form->RichEdit1->isHidden());
  EXPECT_TRUE(form->Panel4->isHidden());
  EXPECT_TRUE(form->Panel3->isHidden());
  EXPECT_EQ(form->CurFileName, dir / "Comp.dat");
  // The working copy ends with an empty line; it keeps the empty heading
  // line and the tab of the name, which the reader takes by their place.
  EXPECT_EQ(form->RichEdit1->toPlainText(), "LUSS Comp.dat\n\n\t42   x\n");
  EXPECT_EQ(form->RichEdit1->palette().color(QPalette::Base), QColor(255, 251, 240));
  EXPECT_TRUE(QFontInfo(form->RichEdit1->font()).fixedPitch());

  form->btnClose->click();
  EXPECT_TRUE(form->RichEdit1->isHidden());
  EXPECT_FALSE(form->Panel4->isHidden());
  EXPECT_EQ(form->ViewerLineCount(), 4);  // the text stays

  Choose(dir / "Check.rsl");
  form->btnRslts->click();
  EXPECT_EQ(lastFilters, QStringList({"Results Files (*.rsl)", "All Files (*.*)"}));
  EXPECT_EQ(form->CurFileName, dir / "Check.rsl");
  EXPECT_EQ(form->RichEdit1->toPlainText(), " --- LUSS --- \nline 2");

  // Cancel changes nothing.
  Choose({});
  form->btnData->click();
  EXPECT_EQ(form->CurFileName, dir / "Check.rsl");
  EXPECT_TRUE(Said().empty());
}

TEST_F(ShellWindow, SaveAfterEquationsWritesTheTasksEquatTxt) {
  Open();
  form->show();
  const std::string comp = ReadBytes(dir / "Comp.dat");
  Choose(dir / "Comp.dat");
  form->btnData->click();
  form->pumEquations1->trigger();
  EXPECT_EQ(form->CurFileName, dir / "LUSS" / "Equat.txt");
  EXPECT_EQ(form->RichEdit1->toPlainText(), "Equations of LUSS\ny' = f(y)");
  form->RichEdit1->appendPlainText("Ж = 1");
  form->pumSave->trigger();
  EXPECT_EQ(ReadBytes(dir / "LUSS" / "Equat.txt"), "Equations of LUSS\r\ny' = f(y)\r\n\xC6 = 1\r\n");
  EXPECT_EQ(ReadBytes(dir / "Comp.dat"), comp);
  EXPECT_TRUE(form->RichEdit1->isHidden());
  EXPECT_FALSE(form->Panel4->isHidden());
}

TEST_F(ShellWindow, AFailedLoadKeepsTheViewersTextAndFile) {
  Open();
  form->show();
  fs::remove(dir / "REACTOR" / "Equat.txt");
  Select(1);  // REACTOR
  Choose(dir / "Comp.dat");
  form->btnData->click();
  form->RichEdit1->setPlainText("kept");
  form->pumEquations1->trigger();
  ASSERT_EQ(Said().size(), 1u);
  EXPECT_EQ(Said()[0].rfind("error: File not found", 0), 0u) << Said()[0];
  Choose(dir / "missing.dat");
  form->btnData->click();
  EXPECT_EQ(Said().size(), 2u);
  EXPECT_EQ(form->CurFileName, dir / "Comp.dat");
  EXPECT_EQ(form->RichEdit1->toPlainText(), "kept");
  form->pumSave->trigger();
  EXPECT_EQ(ReadBytes(dir / "Comp.dat"), "kept\r\n");
  EXPECT_FALSE(fs::exists(dir / "REACTOR" / "Equat.txt"));
}

TEST_F(ShellWindow, ViewerRoundTripKeepsEveryByteOfACp1251File) {
  Open();
  form->show();
  // Every byte value: those other than CR and LF inside the lines, CR LF as
  // the line ends.
  std::string bytes;
  for (int b = 0; b < 256; ++b) {
    if (b == '\r' || b == '\n') continue;
    bytes += static_cast<char>(b);
    if (b % 32 == 31) bytes += "\r\n";
  }
  bytes += "\r\n";
  WriteBytes(dir / "all.dat", bytes);
  Choose(dir / "all.dat");
  form->btnData->click();
  EXPECT_EQ(form->ViewerLineCount(), 9);
  EXPECT_TRUE(form->RichEdit1->toPlainText().contains(QString::fromUtf8("АБВГ")));
  form->pumSave->trigger();
  EXPECT_EQ(ReadBytes(dir / "all.dat"), bytes);
}

// --------------------------------------------------------------- help ----

TEST_F(ShellWindow, HelpShowsTheHelpFileAtItsFirstSection) {
  Open();
  form->SetProgramDir(dir / "bin");  // a program without its help beside it
  form->btnHelp->click();
  ASSERT_EQ(Said().size(), 1u);
  EXPECT_EQ(Said()[0].rfind("error: Cannot find the help file VEXAHELP.html", 0), 0u);
  EXPECT_EQ(form->HelpWindow(), nullptr);

  fs::copy_file(SourceExamples() / "VEXAHELP.html", dir / "VEXAHELP.html");
  form->btnHelp->click();
  ASSERT_NE(form->HelpWindow(), nullptr);
  EXPECT_TRUE(form->HelpWindow()->isVisible());
  const QUrl source = form->HelpWindow()->HelpBrowser->source();
  EXPECT_EQ(fs::path(source.toLocalFile().toStdString()), dir / "VEXAHELP.html");
  EXPECT_EQ(source.fragment(), "context1");
  EXPECT_TRUE(form->HelpWindow()->HelpBrowser->toPlainText().contains("Special"));
  EXPECT_EQ(Said().size(), 1u);
}

// ---------------------------------------------------------------- run ----

class ShellRun : public ::testing::Test {
 protected:
  // Opens the window on a copy of the example task LUSS.
  void Open() {
    CopyExampleTask("LUSS", dir.path());
    form = std::make_unique<TVexaForm>(s, dialogs, dir.path());
    graph = new TFrmGraph(s, form.get());
    graph->SetWorkerProgram(VEXA_BIN_DIR "/vexa-worker");
    form->SetPlotWindow(graph);
    form->show();
  }
  // Runs the Run command and waits for the run in its worker to end; then
  // Esc closes the window.
  void Run() {
    QSignalSpy ended(graph, &TFrmGraph::runFinished);
    QObject::connect(graph, &TFrmGraph::runFinished, graph, [this] {
      finishedVisible = graph->isVisible();
      caption = graph->windowTitle();
      QTimer::singleShot(0, graph, [this] { QTest::keyClick(graph, Qt::Key_Escape); });
    }, Qt::SingleShotConnection);
    QTimer guard;  // never let a test hang on a window that stays open
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, graph, &QWidget::close);
    guard.start(120000);
    form->btnRun->click();
    ASSERT_TRUE(ended.wait(60000)) << "the run did not end";
    QTest::qWait(1);  // the Esc
  }

  TempDir dir;
  ProblemState s;
  ScriptedDialogs dialogs;
  std::unique_ptr<TVexaForm> form;
  TFrmGraph* graph = nullptr;
  bool finishedVisible = false;
  QString caption;
};

TEST_F(ShellRun, APlugInWithoutBoListOpensNoWindow) {
  Open();
  fs::copy_file(TestPluginDir("shell_nobolist") / (std::string("Special") + LibrarySuffix()),
                dir / "LUSS" / (std::string("Special") + LibrarySuffix()),
                fs::copy_options::overwrite_existing);
  form->btnRun->click();
  ASSERT_EQ(dialogs.Transcript().size(), 1u);
  EXPECT_EQ(dialogs.Transcript()[0], "message: Не найдена BoList");
  EXPECT_EQ(graph->RunsStarted(), 0);
  EXPECT_FALSE(graph->isVisible());
  EXPECT_EQ(s.LoadedModel, nullptr);  // unloaded at once
  EXPECT_FALSE(fs::exists(dir / "Check.rsl"));
}

TEST_F(ShellRun, AMissingPlugInIsReported) {
  Open();
  fs::remove(dir / "LUSS" / (std::string("Special") + LibrarySuffix()));
  fs::remove(dir / "LUSS" / "Model.eqn");  // nor does an equations model stand in for it
  form->btnRun->click();
  ASSERT_EQ(dialogs.Transcript().size(), 1u);
  EXPECT_EQ(dialogs.Transcript()[0].rfind("message: Не загружается DLL", 0), 0u);
  EXPECT_EQ(graph->RunsStarted(), 0);
}

// A task with only an equations file runs from it; a mistake in the file is
// shown in the error box before the run, with its line and column.
TEST_F(ShellRun, AnEquationsMistakeIsShownInTheErrorBox) {
  Open();
  fs::remove(dir / "LUSS" / (std::string("Special") + LibrarySuffix()));
  WriteBytes(dir / "LUSS" / "Model.eqn", "u' = du +\n");
  Run();
  EXPECT_EQ(graph->LastRun().outcome, RunOutcome::Failed);
  const std::string expected =
      "error: Model.eqn, line 1, column 10: expected a number, a name or '(', found the end of the line";
  bool shown = false;
  for (const std::string& line : dialogs.Transcript()) shown = shown || line == expected;
  EXPECT_TRUE(shown) << ::testing::PrintToString(dialogs.Transcript());
}

// The whole run through the window leaves the result files that vexa-batch
// leaves for the same task and answers, byte for byte.
TEST_F(ShellRun, ARunOfLussMatchesVexaBatch) {
  Open();
  dialogs.AddInput("Add number of steps", "0");
  Run();
  EXPECT_EQ(graph->RunsStarted(), 1);
  EXPECT_TRUE(finishedVisible);
  EXPECT_FALSE(graph->isVisible());  // Esc closed it
  EXPECT_EQ(caption, "   ---   LUSS   ---   ");
  ASSERT_EQ(graph->LastRun().outcome, RunOutcome::Finished) << graph->LastRun().error;
  EXPECT_EQ(s.LoadedModel, nullptr);
  ASSERT_FALSE(dialogs.Transcript().empty());
  EXPECT_EQ(dialogs.Transcript()[0], "question: Start the program? -> Yes");

  TempDir batch;
  CopyExampleTask("LUSS", batch.path());
  const std::string command = std::string("\"") + VEXA_BIN_DIR + "/vexa-batch\" -C \"" +
                              batch.path().string() + "\" --no-png --quiet LUSS > \"" +
                              (batch / "out.txt").string() + "\" 2>&1";
  const int status = std::system(command.c_str());
  ASSERT_EQ(status, 0) << ReadBytes(batch / "out.txt");  // LUSS ends at the region's edge: a normal end
  for (const char* name : ResultFiles) {
    ASSERT_TRUE(fs::exists(dir / name)) << name;
    EXPECT_EQ(ReadBytes(dir / name), ReadBytes(batch / name)) << name;
  }
  // The run record, as vexa-batch --json writes it for the same run.
  const std::string json = std::string("\"") + VEXA_BIN_DIR + "/vexa-batch\" -C \"" + batch.path().string() +
                           "\" --no-png --quiet --json Run_.json LUSS > \"" + (batch / "out.txt").string() + "\" 2>&1";
  ASSERT_EQ(std::system(json.c_str()), 0) << ReadBytes(batch / "out.txt");
  ASSERT_TRUE(fs::exists(dir / "Run_.json"));
  std::string expected = ReadBytes(batch / "Run_.json");  // its file names in the other folder
  for (std::size_t at; (at = expected.find(batch.path().string())) != std::string::npos;)
    expected.replace(at, batch.path().string().size(), dir.path().string());
  EXPECT_EQ(ReadBytes(dir / "Run_.json"), expected);
}

// The window paints the picture, a second showing runs again, and an
// activation without a showing starts nothing.
TEST_F(ShellRun, EachShowingRunsOnceAndThePictureIsPainted) {
  Open();
  dialogs.SetAnswer("Start the program?", Answer::No);
  Run();
  ASSERT_EQ(graph->RunsStarted(), 1);
  Run();
  EXPECT_EQ(graph->RunsStarted(), 2);
  EXPECT_EQ(graph->LastRun().outcome, RunOutcome::Finished) << graph->LastRun().error;

  graph->show();  // a showing that is not the Run command's
  QApplication::processEvents();
  QEvent activate(QEvent::WindowActivate);
  QApplication::sendEvent(graph, &activate);
  EXPECT_EQ(graph->RunsStarted(), 2);
  const QImage shown = graph->grab(QRect(0, 0, QtCanvas::Width, QtCanvas::Height)).toImage();
  EXPECT_EQ(shown.convertToFormat(QImage::Format_RGB32),
            graph->PlotBitmap().Image().convertToFormat(QImage::Format_RGB32));
  QTest::keyClick(graph, Qt::Key_A);
  EXPECT_TRUE(graph->isVisible());
  QTest::keyClick(graph, Qt::Key_Escape);
  EXPECT_FALSE(graph->isVisible());
}

}  // namespace
