// The menu bar of the main window: Task, Data, Results, Run and Help with
// their mnemonics, holding the tool bar's commands and the window's own, and
// the standard shortcuts of Linux desktops (Ctrl+O, Ctrl+S, F5, Ctrl+Q, F1),
// spelt out so that they do not depend on the platform theme.
#include <QDir>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenuBar>
#include <QSettings>

#include "shell/qt/QtPath.h"
#include "shell/qt/VexaForm.h"

namespace {

// Adds one entry to a menu and returns it unconnected, so CreateMenuBar must still tie its
// triggered signal to a slot. The menu owns the action, and the members that keep the returned
// pointer never delete it. The object name lets the action be looked up with findChild.
QAction* Command(QMenu* menu, const char* name, const QString& text, const char* hint,
                 const QKeySequence& key = {}) {
  QAction* action = menu->addAction(text);
  action->setObjectName(name);
  action->setStatusTip(hint);
  // The default key is an empty sequence, which leaves an entry such as Continue from... without a
  // shortcut. A key that is set has Qt's window context: it works with the menu closed, as long as
  // this window is the active one.
  if (!key.isEmpty()) action->setShortcut(key);
  return action;
}

}  // namespace

// Assigns the mnu and act pointers, which have no initial value in the class, so whatever reads
// them has to run after this. Menus and entries appear in the order they are added here. Within
// one menu each mnemonic letter is used once, and a new entry should keep to that, or its letter
// will only step between the entries sharing it.
void TVexaForm::CreateMenuBar() {
  QMenuBar* bar = menuBar();
  bar->setObjectName("MainMenu");

  mnuTask = bar->addMenu("&Task");
  mnuTask->setObjectName("mnuTask");
  actNewTask = Command(mnuTask, "actNewTask", "&New task...",
                       "Create a task folder from a template", QKeySequence(Qt::CTRL | Qt::Key_N));
  actOpenWorkDir = Command(mnuTask, "actOpenWorkDir", "&Open working folder...",
                           "Choose the working folder", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
  actBuildPlugin = Command(mnuTask, "actBuildPlugin", "&Build plug-in",
                           "Build the task's plug-in from its CMakeLists.txt", QKeySequence(Qt::CTRL | Qt::Key_B));
  connect(actBuildPlugin, &QAction::triggered, this, &TVexaForm::BuildPluginClick);
  actContinueFrom = Command(mnuTask, "actContinueFrom", "&Continue from...",
                            "Run the task from a point of a saved result file");
  connect(actContinueFrom, &QAction::triggered, this, &TVexaForm::ContinueFromClick);
  mnuRecent = mnuTask->addMenu("&Recent working folders");
  mnuRecent->setObjectName("mnuRecent");
  // Filled each time it is about to open rather than once here, so a folder remembered or removed
  // since the last time is taken into account.
  connect(mnuRecent, &QMenu::aboutToShow, this, &TVexaForm::FillRecentMenu);
  mnuTask->addSeparator();
  actExit = Command(mnuTask, "actExit", "E&xit", "Exit Program", QKeySequence(Qt::CTRL | Qt::Key_Q));
  connect(actNewTask, &QAction::triggered, this, &TVexaForm::NewTaskClick);
  connect(actOpenWorkDir, &QAction::triggered, this, &TVexaForm::OpenWorkDirClick);
  connect(actExit, &QAction::triggered, this, &TVexaForm::btnExitClick);

  mnuData = bar->addMenu("&Data");
  mnuData->setObjectName("mnuData");
  actOpenData = Command(mnuData, "actOpenData", "&Open...", "Data File Open", QKeySequence(Qt::CTRL | Qt::Key_O));
  actSave = Command(mnuData, "actSave", "&Save", "Saving of data files in the working directory",
                    QKeySequence(Qt::CTRL | Qt::Key_S));
  actEquationsFile = Command(mnuData, "actEquationsFile", "&Equations",
                             "Equations file Model.eqn of the chosen task");
  actClose = Command(mnuData, "actClose", "&Close", "Close Text Window");
  actFind = Command(mnuData, "actFind", "&Find...", "Find a text in the viewer",
                    QKeySequence(Qt::CTRL | Qt::Key_F));
  actFindNext = Command(mnuData, "actFindNext", "Find &next", "Find the text again",
                        QKeySequence(Qt::Key_F3));
  connect(actFind, &QAction::triggered, this, &TVexaForm::FindClick);
  // With nothing to find yet, F3 opens the find bar instead of searching. Otherwise it searches
  // forward, and the default again = true moves on from the present match. FindEdit is read only
  // when the command is triggered, so the find bar may be created after the menu bar.
  connect(actFindNext, &QAction::triggered, this, [this] {
    if (FindEdit->text().isEmpty()) FindClick();
    else FindInViewer(false);
  });
  mnuData->addSeparator();
  actWrite = Command(mnuData, "actWrite", "&Write", "Record of data files in archive ");
  actDelete = Command(mnuData, "actDelete", "&Delete",
                      "Deleting of data files from the working directory");
  connect(actWrite, &QAction::triggered, this, &TVexaForm::pumWriteClick);
  connect(actDelete, &QAction::triggered, this, &TVexaForm::pumDeleteClick);
  connect(actOpenData, &QAction::triggered, this, &TVexaForm::btnDataClick);
  connect(actSave, &QAction::triggered, this, &TVexaForm::SaveAndStayClick);
  connect(actEquationsFile, &QAction::triggered, this, &TVexaForm::EquationsFileClick);
  connect(actClose, &QAction::triggered, this, &TVexaForm::btnCloseClick);

  mnuResults = bar->addMenu("&Results");
  mnuResults->setObjectName("mnuResults");
  actOpenResults = Command(mnuResults, "actOpenResults", "&Open...", "View of results files");
  actDeleteResults = Command(mnuResults, "actDeleteResults", "&Delete",
                             "Deleting of results files from the working directory");
  connect(actDeleteResults, &QAction::triggered, this, &TVexaForm::pumDelete1Click);
  connect(actOpenResults, &QAction::triggered, this, &TVexaForm::btnRsltsClick);
  // Shift keeps this apart from Ctrl+B of Build plug-in. Qt treats a key shared by two enabled
  // actions of a window as ambiguous and triggers neither.
  actBranchView = Command(mnuResults, "actBranchView", "&Branch view",
                          "The last run's branch: diagram, profiles, table and events",
                          QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_B));
  connect(actBranchView, &QAction::triggered, this, &TVexaForm::BranchViewClick);
#if !defined(VEXA_HAVE_QTCHARTS)
  // Disabling the action also silences its shortcut, so the connection above can stay. The new
  // status tip replaces the hint given to Command and tells the user why the entry is grey.
  actBranchView->setEnabled(false);
  actBranchView->setStatusTip("The branch view needs Qt Charts, which this build lacks");
#endif

  // The mnemonic is U because Results already has R on the menu bar.
  mnuRun = bar->addMenu("R&un");
  mnuRun->setObjectName("mnuRun");
  actRun = Command(mnuRun, "actRun", "&Run", "Start Program", QKeySequence(Qt::Key_F5));
  connect(actRun, &QAction::triggered, this, &TVexaForm::btnRunClick);
  mnuRun->addSeparator();
  actFoldCurve = Command(mnuRun, "actFoldCurve", "&Fold curve...",
                         "The curve of the turning points as a constant of the model varies");
  actSweep = Command(mnuRun, "actSweep", "&Sweep...", "Run the task for a list of values of a constant");
  connect(actFoldCurve, &QAction::triggered, this, &TVexaForm::FoldCurveClick);
  connect(actSweep, &QAction::triggered, this, &TVexaForm::SweepClick);
#if !defined(VEXA_HAVE_QTCHARTS)
  for (QAction* action : {actFoldCurve, actSweep}) {
    action->setEnabled(false);
    action->setStatusTip("It shows its results in the branch view, which needs Qt Charts");
  }
#endif

  mnuHelp = bar->addMenu("&Help");
  mnuHelp->setObjectName("mnuHelp");
  actHelp = Command(mnuHelp, "actHelp", "&Contents", "Help", QKeySequence(Qt::Key_F1));
  actEquations = Command(mnuHelp, "actEquations", "&Equations",
                         "Mathematical model of the chosen task");
  connect(actEquations, &QAction::triggered, this, &TVexaForm::pumEquations1Click);
  mnuHelp->addSeparator();
  actAbout = Command(mnuHelp, "actAbout", "&About VEXA", "About the program");
  connect(actHelp, &QAction::triggered, this, &TVexaForm::btnHelpClick);
  connect(actAbout, &QAction::triggered, this, &TVexaForm::AboutClick);
}

// Lists what RecentWorkDirs returns: the most recent folder first, without those that no longer
// exist, and at most eight, since RememberWorkDir trims the stored list.
void TVexaForm::FillRecentMenu() {
  // Removes the entries of the previous opening, which would otherwise be listed twice; clear also
  // deletes the actions that the menu owns.
  mnuRecent->clear();
  for (const QString& dir : RecentWorkDirs()) {
    // Only the label gets native separators, for example C:\work\a on Windows for C:/work/a; the
    // path that is opened stays as stored.
    QAction* action = mnuRecent->addAction(QDir::toNativeSeparators(dir));
    action->setStatusTip("Open this working folder");
    // dir is captured by value because the loop's variable is gone by the time the entry is
    // chosen. OpenWorkDir asks about unsaved edits first, and on Cancel the present folder stays.
    // Otherwise the chosen folder moves to the front: from A, B, C, choosing C gives C, A, B.
    connect(action, &QAction::triggered, this, [this, dir] { OpenWorkDir(PathOfQ(dir)); });
  }
}
