// The plot window TFrmGraph. It owns PlotBitmap (a QtCanvas) and shows one
// computation run: the Run command shows it modally, and its activation after
// that showing runs the whole computation (ExecuteRun) on the user-interface
// thread. Every Present of the picture repaints the window at once; between
// presents and after the run the window paints itself from PlotBitmap.
#pragma once

#include <QDialog>
#include <memory>

#include "platform/Dialogs.h"
#include "platform/Library.h"
#include "platform/Locale.h"
#include "plot/qt/QtCanvas.h"
#include "run/RunDriver.h"
#include "state/ProblemState.h"

class TFrmGraph : public QDialog {
  Q_OBJECT
 public:
  // Created hidden at start-up, right after the main window.
  TFrmGraph(ProblemState& s, QWidget* parent = nullptr);
  ~TFrmGraph() override;

  // Called by the Run command after loading the plug-in, before showing the
  // window: the boxes and the library loader of the run (the loader unloads
  // the plug-in that the Run command loaded with it). The next showing of the
  // window then runs the computation on its activation.
  void PrepareRun(Dialogs& dialogs, LibraryLoader& loader);

  QtCanvas& PlotBitmap() { return *plotBitmap_; }
  // Number of runs started by an activation; the last run's result.
  int RunsStarted() const { return runsStarted_; }
  const RunResult& LastRun() const { return lastRun_; }

  // Handlers of the window.
  void FormCreate();
  void FormShow();
  void FormActivate();
  void FormDestroy();

 signals:
  // Emitted when the run of an activation has ended (the window stays open).
  void runFinished();

 protected:
  void setVisible(bool visible) override;
  void showEvent(QShowEvent* e) override;
  void paintEvent(QPaintEvent* e) override;  // FormPaint
  void keyPressEvent(QKeyEvent* e) override;  // FormKeyDown
  bool event(QEvent* e) override;

 private:
  ProblemState& s_;
  Dialogs* dialogs_ = nullptr;
  LibraryLoader* loader_ = nullptr;
  SystemLocale locale_;
  std::unique_ptr<QtCanvas> plotBitmap_;
  bool runPrepared_ = false;  // set by the Run command, taken by the showing
  bool runPending_ = false;   // set by that showing, taken by its activation
  bool shownBefore_ = false;
  int runsStarted_ = 0;
  RunResult lastRun_;
};
