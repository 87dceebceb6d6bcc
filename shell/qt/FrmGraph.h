// The plot window TFrmGraph. It shows one computation run at a time, which
// goes on in a worker process (RunProcess): the window stays responsive, is
// not modal, and shows the run's progress in its status line. The picture is
// drawn from the canvas operations the worker sends: at its native size
// (792 x 573 at one device pixel per pixel) from PlotBitmap, pixel for pixel
// the picture of vexa-batch; at any other size drawn again as vectors at the
// window's resolution, keeping the aspect ratio. The last run's picture
// stays until the next run starts.
//
// Commands: Stop (button, Esc while a run goes on), "Save picture..." (Ctrl+S;
// PNG at the size shown or 792 x 573, or SVG), "Copy picture" (Ctrl+C); Esc or Ctrl+W
// close the window when no run goes on; closing it during a run asks
// whether to stop the run.
#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>
#include <QStringList>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/Dialogs.h"
#include "plot/qt/QtCanvas.h"
#include "run/RunDriver.h"
#include "state/ProblemState.h"
#include "worker/WorkerSession.h"

class QLabel;
class QPushButton;
class RunProcess;
class TPlotView;

// Where a window of frame size goes beside the main window's frame inside
// the screen's available area: to its right, else to its left, with the
// same top (moved up where the bottom would leave the area). Where neither
// side has room but the area is wide enough for both, the main window moves
// left (mainTopLeft) just so far that the window fits to its right; where
// the area is narrower, the window goes against the edge on the side with
// more room, so that as much as possible of the main window stays uncovered.
struct Placement {
  QPoint topLeft;      // of the window's frame
  QPoint mainTopLeft;  // of the main window's frame, moved or not
};
Placement PlaceBeside(const QRect& mainFrame, const QSize& frame, const QRect& area);

class TFrmGraph : public QDialog {
  Q_OBJECT
 public:
  // Created hidden at start-up, right after the main window.
  TFrmGraph(ProblemState& s, QWidget* parent = nullptr);
  ~TFrmGraph() override;

  // The Run command, after it has checked that the plug-in loads: shows the
  // window and starts the run of TaskName in WorkDir with these dialogs.
  // Refused with a message while a run goes on.
  // startOptions: the run's start instead of the task's own (see
  // RunProcess::Start).
  void StartRun(Dialogs& dialogs, const QStringList& startOptions = {});
  // The worker's arguments of the last run started (empty before any).
  QStringList LastRunArguments() const;
  bool RunInProgress() const;
  // The boxes of the run (its questions, its errors) go to dialogs, owned
  // by this window, instead of those StartRun is given; none: those.
  void SetRunDialogs(Dialogs* dialogs) { runDialogs_ = dialogs; }
  // The question before the window closes (or, quitting, the program ends)
  // during a run: "A run of TASK is going on. Stop it and close the window?"
  // ("... and end the program?"). Yes stops the run and closes the window
  // when it has ended; returns whether the answer was Yes. Asked once: while
  // the run stops, it is Yes without a question.
  bool AskToStopForClose(bool quitting = false);
  // Asks the run to end at its next accepted point (Stop).
  void btnStopClick();
  void btnSavePictureClick();
  void btnCopyPictureClick();

  // The worker program (default: vexa-worker beside this program).
  void SetWorkerProgram(const std::filesystem::path& worker) { worker_ = worker; }

  // The picture at its native size, with everything received drawn.
  QtCanvas& PlotBitmap();
  // The picture drawn at size (device pixels).
  QImage RenderPicture(QSize size);
  enum class PictureFile { PngShown, PngNative, Svg };
  bool SavePicture(const std::filesystem::path& file, PictureFile kind, std::string& error);
  QSize ShownSize() const;  // of the picture in device pixels

  int RunsStarted() const { return runsStarted_; }
  const RunResult& LastRun() const { return lastRun_; }
  QString StatusText() const;

  // Handlers of the window.
  void FormCreate();
  void FormShow();
  void FormActivate();
  void FormDestroy();

 signals:
  // Emitted when a run has ended (the window stays open).
  void runFinished();

 protected:
  void setVisible(bool visible) override;
  void showEvent(QShowEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;  // FormKeyDown
  void closeEvent(QCloseEvent* e) override;   // FormCloseQuery
  void resizeEvent(QResizeEvent* e) override;
  bool event(QEvent* e) override;

 private:
  friend class TPlotView;
  void PaintPicture(QPainter& painter, const QRect& target);
  QRect PictureRect() const;  // the picture's place in the view
  void Received(const QByteArray& ops);
  void Progressed(const WorkerProgress& p);
  void Ended(bool finished, const QString& message);
  void ShowStatus();

  ProblemState& s_;
  Dialogs* dialogs_ = nullptr;
  Dialogs* runDialogs_ = nullptr;
  std::filesystem::path worker_;
  std::unique_ptr<QtCanvas> plotBitmap_;
  std::string ops_;          // the run's canvas operations
  std::string unapplied_;    // those not yet drawn on PlotBitmap
  std::string visible_;      // ops_ without what is painted over, for the vector drawing
  bool visibleDirty_ = false;
  TPlotView* view_ = nullptr;
  QLabel* status_ = nullptr;
  QPushButton* btnStop_ = nullptr;
  QPushButton* btnSavePicture_ = nullptr;
  QPushButton* btnCopyPicture_ = nullptr;
  RunProcess* run_ = nullptr;
  QTimer clockTick_;
  QString lastStatus_;
  bool shownBefore_ = false;
  bool closeAfterRun_ = false;
  bool stopAsked_ = false;  // Stop was pressed during this run
  int runsStarted_ = 0;
  RunResult lastRun_;
};
