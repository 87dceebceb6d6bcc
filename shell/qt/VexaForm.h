// UVexa: the main window TVexaForm. Menu bar and tool bar with the commands
// and the task list, the text viewer (hidden at start), the about panel and
// the status bar. Every handler is a slot of its own that calls into the task
// workspace, the plug-in loader or the plot window.
//
// The form is split by concern: VexaForm.cpp (the widgets, start-up, run and
// help, closing during a run), VexaMenus.cpp (the menu bar and its
// shortcuts), VexaViewer.cpp (the text viewer, its find bar and the question
// about unsaved edits), VexaTasks.cpp (the task list, the working folder, the
// archive commands, New task, Build plug-in and the examples). Its other
// windows: the plot window (FrmGraph), the help (HelpForm), the plug-in's
// build (PluginBuild) and the branch view (BranchView).
//
// The boxes go through a Dialogs (QtDialogs in the program, ScriptedDialogs
// in tests), and the working folder is given when the window is created. The
// questions that only the window asks (a file or folder to open, unsaved
// edits, a new task's name) are hooks that tests replace.
#pragma once

#include <QComboBox>
#include <QFileDialog>
#include <QFrame>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "platform/Dialogs.h"
#include "platform/Library.h"
#include "shell/qt/ViewerText.h"
#include "shell/TaskFolders.h"
#include "state/ProblemState.h"

class QFileSystemWatcher;
class QLineEdit;
class QSettings;
class TPluginBuild;
class QTimer;
class TFrmGraph;
class THelpForm;

class TVexaForm : public QMainWindow {
  Q_OBJECT
 public:
  // The caption of the window; the task and the viewer's file follow it.
  static inline const char* const Caption = "   ---   Program VEXA   ---";

  // The answer to "save the viewer's edits?".
  enum class UnsavedChoice { Save, Discard, Cancel };
  // A new task's name and kind, as the user chose them.
  struct NewTaskChoice {
    std::string name;
    TaskKind kind = TaskKind::Plugin;
  };

  // Runs FormCreate: WorkDir = workDir, the remembered (else the first) task
  // of the folder selected and its data files copied into the working folder.
  TVexaForm(ProblemState& s, Dialogs& dialogs, const std::filesystem::path& workDir,
            QWidget* parent = nullptr);
  ~TVexaForm() override;

  void SetDialogs(Dialogs& dialogs) { dialogs_ = &dialogs; }
  // The plot window that Run shows (created by the main routine; created
  // here on the first Run when none was given).
  void SetPlotWindow(TFrmGraph* window) { FrmGraph = window; }
  TFrmGraph* PlotWindow() const { return FrmGraph; }
  THelpForm* HelpWindow() const { return HelpForm; }
  // The folder searched for the help file and the task templates (that of
  // the program unless set).
  void SetProgramDir(const std::filesystem::path& dir) { programDir_ = dir; }
  // Number of lines the viewer holds (0 while it is empty).
  int ViewerLineCount() const;

  // Runs a file-open dialog (a fresh one for every command); returns the
  // chosen file, or an empty text on Cancel. Tests replace it to choose
  // without showing the dialog.
  std::function<QString(QFileDialog&)> ExecFileDialog;
  // Asks for a working folder; empty on Cancel.
  std::function<QString()> ChooseWorkDir;
  // Asks whether to save the viewer's edits of the file before they go.
  std::function<UnsavedChoice(const QString& file)> AskUnsaved;
  // Asks for the folder that the examples are copied into; empty on Cancel.
  std::function<QString()> ChooseExamplesDir;
  // Asks for a new task's name and, when there are two, its kind.
  std::function<std::optional<NewTaskChoice>(const std::vector<TaskKind>& kinds)> AskNewTask;
  // Asks for a saved result file of the working folder, a record of it and
  // the direction: the run's start options ("--start-from FILE:K", with
  // "--reverse"); none on Cancel.
  std::function<std::optional<QStringList>()> AskContinueFrom;

  // The widgets, named as in the form.
  QToolBar* ToolBar2;
  QToolButton *btnData, *btnRun, *btnRslts, *btnClose, *btnHelp, *btnExit;
  QMenu *pumDataMenu, *pumRsltsMenu, *pumHelpMenu;
  QAction *pumSave, *pumWrite, *pumDelete, *pumDelete1, *pumEquations1;
  QWidget* Panel1;  // holds the task list
  QComboBox* ComboBox1;
  QPlainTextEdit* RichEdit1;
  QFrame *Panel3, *Panel4;  // the about panel and its shadow
  QStatusBar* StatusBar1;
  QLabel* StatusPanel[4];
  // The menu bar's own commands (the others are the tool bar's actions).
  QMenu *mnuTask, *mnuData, *mnuResults, *mnuRun, *mnuHelp, *mnuRecent;
  QAction *actNewTask, *actOpenWorkDir, *actBuildPlugin, *actContinueFrom, *actExit;
  QAction *actOpenData, *actSave, *actEquationsFile, *actClose, *actWrite, *actDelete;
  QAction *actOpenResults, *actDeleteResults, *actBranchView, *actRun, *actHelp, *actEquations, *actAbout;
  QAction *actFoldCurve, *actSweep;
  // The find bar below the viewer (Data > Find, Ctrl+F): the text to find;
  // Enter the next place, Shift+Enter the one before, Esc closes the bar.
  QWidget* FindBar;
  QLineEdit* FindEdit;
  QAction *actFind, *actFindNext;
  // The file whose text the viewer shows (empty at start), by its full path.
  std::filesystem::path CurFileName;

 public slots:
  void btnDataClick();
  void pumSaveClick();
  void SaveAndStayClick();
  void pumWriteClick();
  void pumDeleteClick();
  void btnRunClick();
  // The Run command with the run's start options (none: the task's own
  // start): the same checks, then the plot window's run.
  void StartRunFrom(const QStringList& startOptions);
  // Task > Continue from...: a run from a record of a saved result file.
  void ContinueFromClick();
  void btnRsltsClick();
  void pumDelete1Click();
  void btnCloseClick();
  void btnHelpClick();
  void pumEquations1Click();
  void btnExitClick();
  void ComboBox1Change();
  // Task > New task...: a task folder made from the templates, selected.
  void NewTaskClick();
  // Task > Open working folder...: another working folder.
  void OpenWorkDirClick();
  // Data > Equations: the task's equations file Model.eqn in the viewer.
  void EquationsFileClick();
  // Help > About VEXA.
  void AboutClick();
  // Task > Build plug-in: the task's CMake project built, its output shown.
  void BuildPluginClick();
  // Results > Branch view: the last run's branch from Run_.json of the
  // working folder, in a window beside the plot window, shown anew after
  // every run while it is open.
  void BranchViewClick();
  void ReloadBranchView();
  // Run > Fold curve...: the dialog of the selected task's fold curve
  // (vexa-batch --fold), its result in the branch view.
  void FoldCurveClick();
  // Run > Sweep...: the dialog that runs the selected task once per value
  // of a constant, its table in the branch view.
  void SweepClick();
  // Data > Find...: the find bar shown, its text selected.
  void FindClick();
  // Finds FindEdit's text after the cursor (before it: backward), going
  // round the end; from the start of the selection while typing. False,
  // with "not found" in the status, when the text holds it nowhere.
  bool FindInViewer(bool backward, bool again = true);

 public:
  // Makes dir the working folder: its task list, its remembered (else first)
  // task selected and copied, and dir first among the recent folders.
  // Returns false when the user kept unsaved edits (Cancel).
  bool OpenWorkDir(const std::filesystem::path& dir);
  // The recent working folders, most recent first.
  QStringList RecentWorkDirs() const;
  // With no task in the working folder: offers to copy the examples (the
  // installed share/vexa/examples, or the build tree's) into a folder the
  // user chooses, which then becomes the working folder. True when it did.
  bool OfferExamples();
  // The window of the last Build plug-in (none before the first).
  TPluginBuild* BuildLog() const { return buildLog_; }
  QWidget* BranchWindow() const { return branchView_; }
  // The dialogs of Fold curve and Sweep (TFoldDialog, TSweepDialog; none
  // before the first).
  QWidget* FoldWindow() const { return foldDialog_; }
  QWidget* SweepWindow() const { return sweepDialog_; }
  // The vexa-batch that the two run (that beside the program unless set).
  void SetBatchProgram(const std::filesystem::path& program) { batchProgram_ = program; }

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  bool event(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void FormCreate(const std::filesystem::path& workDir);
  void FormShow();
  void CreateToolBar();
  void CreateMenuBar();
  void CreateAboutPanel(QWidget* client);
  void PlaceAboutPanel();
  void CreateStatusBar();
  void CreateFindBar(QWidget* client);
  void ShowClock();
  void ShowHint(const QString& hint);
  // Status panel 2: line and column of the viewer's cursor while it is shown.
  void ShowCursorPlace();
  // The task list follows the working folder: its task folders appearing or
  // going are taken in shortly after.
  void WatchWorkDir();
  void RefreshTaskList();
  // After a delete: a viewer showing a file that is gone, without edits,
  // goes back to the about panel.
  void DropDeletedViewerFile();
  void InstallDefaultHooks();
  QToolButton* AddButton(const char* name, const char* caption, const char* hint, int icon,
                         QMenu* menu, void (TVexaForm::*handler)());
  void OpenIntoViewer(const char* name, const QStringList& filters, bool focus);
  // Loads file into the viewer and shows it; on failure shows the error and
  // keeps the viewer's text and CurFileName. Asks first about unsaved edits.
  bool LoadIntoViewer(const std::filesystem::path& file, bool focus);
  // Writes the viewer's lines to CurFileName; false (error shown) on failure.
  // A data file of the selected task's folder is offered to the working
  // copy as well (OfferWorkingCopy).
  bool SaveViewer();
  bool ShowsTasksDataFile() const;
  void OfferWorkingCopy();
  // True when the viewer's edits may go: none, saved, or discarded.
  bool MayDropEdits();
  // After the working data files were replaced: a working data file in the
  // viewer is shown anew from the folder.
  void ReloadReplacedViewerFile();
  void ShowAboutPanel(bool visible);
  void UpdateTitle();
  QString ViewerFileRole() const;
  // The task list: the task folders of WorkDir, plus TaskName when it is none.
  void FillTaskList();
  // TaskName = the remembered task when WorkDir holds it, else the first
  // task, else none; its data files copied.
  void SelectStartTask();
  // The task list showing TaskName again (text and item) after a refused
  // choice.
  void RestoreTaskList();
  // True when the working data files may be replaced by those of task: they
  // hold nothing beyond the copies of TaskName's (atStart: of any task's of
  // the folder), or the user said so.
  bool MayReplaceWorkingData(const std::string& task, bool atStart = false);
  // LoadTaskData with its error shown; the task remembered when it worked.
  void LoadSelectedTask();
  void RememberWorkDir();
  // Before a run whose result files would grow beyond the limit (200 MB
  // unless the setting largeRunMB says otherwise): the estimate, and Yes to
  // go on.
  bool MayWriteLargeResults();
  // What to do when the task's plug-in does not load: build it, rebuild it,
  // or give the task a model at all.
  std::string PluginAdvice() const;
  void FillRecentMenu();
  std::filesystem::path TemplatesDir() const;
  std::filesystem::path ExamplesDir() const;

  ProblemState& s_;
  Dialogs* dialogs_;
  NativeLibraryLoader loader_;
  TFrmGraph* FrmGraph = nullptr;
  THelpForm* HelpForm = nullptr;
  QWidget* client_ = nullptr;
  QSettings* settings_ = nullptr;
  std::filesystem::path programDir_;
  bool hintHandlerInstalled_ = false;
  LineEnds viewerEnds_;  // how the lines of the viewer's file end
  bool changingTask_ = false;  // ComboBox1Change is asking or copying
  bool closeAfterRun_ = false;
  QTimer* clock_ = nullptr;
  TPluginBuild* buildLog_ = nullptr;
  QWidget* branchView_ = nullptr;  // TBranchView where Qt Charts is there
  QWidget *foldDialog_ = nullptr, *sweepDialog_ = nullptr;
  std::filesystem::path batchProgram_;
  // The branch view, made and placed on first use.
  QWidget* EnsureBranchView();
  // Opens (or raises) the dialog of kind for the selected task; a dialog of
  // an earlier task is replaced unless it is running.
  template <class Dialog>
  void OpenBatchDialog(QWidget*& slot);
  QFileSystemWatcher* watcher_ = nullptr;
  QTimer* refresh_ = nullptr;  // the task list taken in again, once the folder is quiet  // the user chose to end the program once the run has stopped
};
