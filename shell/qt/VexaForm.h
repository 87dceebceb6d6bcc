// UVexa: the main window TVexaForm. Tool bar with the six commands and the
// task list, the text viewer (hidden at start), the about panel and the
// status bar. Every handler is a slot of its own that calls into the task
// workspace, the plug-in loader or the plot window.
//
// The boxes go through a Dialogs (QtDialogs in the program, ScriptedDialogs
// in tests), and the working folder is given when the window is created.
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

#include "platform/Dialogs.h"
#include "platform/Library.h"
#include "state/ProblemState.h"

class TFrmGraph;
class THelpForm;

class TVexaForm : public QMainWindow {
  Q_OBJECT
 public:
  // The example tasks of the task list; item 0 is selected at start-up.
  static inline const char* const Tasks[4] = {"LUSS", "REACTOR", "VANDERPOL", "ZERNO_P"};

  // Runs FormCreate: WorkDir = workDir, the first task selected and its data
  // files copied into the working folder.
  TVexaForm(ProblemState& s, Dialogs& dialogs, const std::filesystem::path& workDir,
            QWidget* parent = nullptr);
  ~TVexaForm() override;

  void SetDialogs(Dialogs& dialogs) { dialogs_ = &dialogs; }
  // The plot window that Run shows (created by the main routine; created
  // here on the first Run when none was given).
  void SetPlotWindow(TFrmGraph* window) { FrmGraph = window; }
  TFrmGraph* PlotWindow() const { return FrmGraph; }
  THelpForm* HelpWindow() const { return HelpForm; }
  // Number of lines the viewer holds (0 while it is empty).
  int ViewerLineCount() const;

  // Runs a file-open dialog; returns the chosen file, or an empty text on
  // Cancel. Tests replace it to choose without showing the dialog.
  std::function<QString(QFileDialog&)> ExecFileDialog;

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
  QFileDialog *OpenDialog1, *OpenDialog2;
  // The file whose text the viewer shows (empty at start).
  std::filesystem::path CurFileName;

 public slots:
  void btnDataClick();
  void pumSaveClick();
  void pumWriteClick();
  void pumDeleteClick();
  void btnRunClick();
  void btnRsltsClick();
  void pumDelete1Click();
  void btnCloseClick();
  void btnHelpClick();
  void pumEquations1Click();
  void btnExitClick();
  void ComboBox1Change();

 protected:
  void showEvent(QShowEvent* e) override;
  bool event(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void FormCreate(const std::filesystem::path& workDir);
  void FormShow();
  void CreateToolBar();
  void CreateAboutPanel(QWidget* client);
  void CreateStatusBar();
  void CreateFileDialogs();
  QToolButton* AddButton(const char* name, const char* caption, const char* hint, int icon,
                         QMenu* menu, void (TVexaForm::*handler)());
  void OpenIntoViewer(QFileDialog& dialog, bool focus);
  // Loads file into the viewer and shows it; on failure shows the error and
  // keeps the viewer's text and CurFileName.
  bool LoadIntoViewer(const std::filesystem::path& file, bool focus);
  void ShowAboutPanel(bool visible);

  ProblemState& s_;
  Dialogs* dialogs_;
  NativeLibraryLoader loader_;
  TFrmGraph* FrmGraph = nullptr;
  THelpForm* HelpForm = nullptr;
  bool hintHandlerInstalled_ = false;
};
