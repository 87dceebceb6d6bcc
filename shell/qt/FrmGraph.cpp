/*
 * Shows a task's plot in its own window while a worker computes it, with a status line and buttons
 * below. Drawing operations arrive from RunProcess as bytes, and Received keeps them twice: in
 * ops_, to draw the picture afresh at another size, and in unapplied_, for the bitmap of native
 * size. They are replayed only when the picture is painted, saved or copied. StartRun clears these
 * buffers together and connects a new run_; Ended settles the run, a failed start included.
 * Closing during a run goes through Stop, and Ended then closes the window.
 */
#include "shell/qt/FrmGraph.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#if defined(VEXA_HAVE_QTSVG)
#include <QSvgGenerator>
#endif

#include "plot/qt/PainterCanvas.h"
#include "report/Func.h"
#include "shell/qt/Pictures.h"
#include "shell/qt/RunProcess.h"
#include "batch/BatchSupervisor.h"
#include "picture/CanvasOps.h"

namespace {
constexpr int kBarHeight = 34;  // the status line and the buttons below the picture
}  // namespace

// The picture's part of the window.
class TPlotView : public QWidget {
 public:
  explicit TPlotView(TFrmGraph* owner) : QWidget(owner), owner_(owner) {
    // Not opaque, so Qt fills the background before each paint; the strips beside a picture of
    // another aspect ratio would otherwise keep old pixels.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
  }

 protected:
  void paintEvent(QPaintEvent*) override {  // FormPaint
    QPainter painter(this);
    owner_->PaintPicture(painter, owner_->PictureRect());
  }

 private:
  // The owner is also the parent widget, so it outlives the view.
  TFrmGraph* owner_;
};

TFrmGraph::TFrmGraph(ProblemState& s, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint),
      s_(s),
      worker_(WorkerPath()) {
  setObjectName("FrmGraph");
  setWindowIcon(ProgramIcon());
  setAutoFillBackground(true);  // button-face background where the picture does not reach
  setFocusPolicy(Qt::StrongFocus);
  setModal(false);
  FormCreate();
}

TFrmGraph::~TFrmGraph() { FormDestroy(); }

// Left 0, top 0, the picture at its native size above the status line; the
// first showing centres the window.
void TFrmGraph::FormCreate() {
  move(0, 0);
  plotBitmap_ = std::make_unique<QtCanvas>();
  view_ = new TPlotView(this);
  status_ = new QLabel(this);
  status_->setObjectName("StatusLine");
  btnStop_ = new QPushButton("Stop", this);
  btnStop_->setObjectName("btnStop");
  btnStop_->setEnabled(false);
  // The buttons take no focus, so the keys keep coming to keyPressEvent of the window.
  btnStop_->setFocusPolicy(Qt::NoFocus);
  btnSavePicture_ = new QPushButton("Save picture...", this);
  btnSavePicture_->setObjectName("btnSavePicture");
  btnSavePicture_->setFocusPolicy(Qt::NoFocus);
  btnSavePicture_->setToolTip("Save the picture as PNG or SVG (Ctrl+S)");
  btnCopyPicture_ = new QPushButton("Copy picture", this);
  btnCopyPicture_->setObjectName("btnCopyPicture");
  btnCopyPicture_->setFocusPolicy(Qt::NoFocus);
  btnCopyPicture_->setToolTip("Copy the picture to the clipboard (Ctrl+C)");
  btnStop_->setToolTip("Stop the run at its next point (Esc)");
  connect(btnStop_, &QPushButton::clicked, this, &TFrmGraph::btnStopClick);
  connect(btnSavePicture_, &QPushButton::clicked, this, &TFrmGraph::btnSavePictureClick);
  connect(btnCopyPicture_, &QPushButton::clicked, this, &TFrmGraph::btnCopyPictureClick);
  // Four times a second, so that the elapsed time moves on even while the worker reports no
  // progress.
  clockTick_.setInterval(250);
  connect(&clockTick_, &QTimer::timeout, this, &TFrmGraph::ShowStatus);
  // Sized last, because resizeEvent places the view, the label and the buttons and needs them to
  // exist.
  setMinimumSize(QtCanvas::Width / 4, QtCanvas::Height / 4 + kBarHeight);
  resize(QtCanvas::Width, QtCanvas::Height + kBarHeight);
}

// The run goes first, so that no signal of it can reach Received or Ended once the bitmap is gone.
void TFrmGraph::FormDestroy() {
  delete run_;
  run_ = nullptr;
  plotBitmap_.reset();
}

void TFrmGraph::resizeEvent(QResizeEvent* e) {
  QDialog::resizeEvent(e);
  const int w = width(), h = height();
  view_->setGeometry(0, 0, w, std::max(0, h - kBarHeight));
  const int y = h - kBarHeight + 4, bh = kBarHeight - 8;
  int x = w - 4;
  // Laid out from the right edge inwards: Copy, Save, then Stop, 4 pixels apart, and the status
  // line gets what is left. In a window 607 high the bar's widgets start at y = 577 and are 26
  // high.
  for (QPushButton* b : {btnCopyPicture_, btnSavePicture_, btnStop_}) {
    const int bw = b->sizeHint().width();
    x -= bw;
    b->setGeometry(x, y, bw, bh);
    x -= 4;
  }
  status_->setGeometry(6, y, std::max(0, x - 6), bh);
}

// Finds a place for a window of size frame next to mainFrame within area, and where the main
// window should go. Right is tried first, then left, then both moved together, then overlap on the
// roomier side. The top follows the main window but is pulled up to keep the bottom on the screen;
// a frame taller than the area starts at its top. QRect's right() and bottom() are the last pixels
// inside, hence the + 1.
Placement PlaceBeside(const QRect& mainFrame, const QSize& frame, const QRect& area) {
  const int top = std::max(area.top(), std::min(mainFrame.top(), area.bottom() + 1 - frame.height()));
  const QPoint main = mainFrame.topLeft();
  const int roomRight = area.right() - mainFrame.right();
  const int roomLeft = mainFrame.left() - area.left();
  // In an area 1920 wide, a main window from x = 100, 600 wide, has right() 699 and room for 1220,
  // so a frame of 800 goes to x = 700 and the main window stays.
  if (roomRight >= frame.width()) return {{mainFrame.right() + 1, top}, main};
  if (roomLeft >= frame.width()) return {{mainFrame.left() - frame.width(), top}, main};
  const int right = area.right() + 1 - frame.width();  // the window against the right edge
  // Neither side has room but the widths fit together: with 1920 in all, a main window of 900 at x
  // = 500 and a frame of 800, the frame goes to 1120 and the main window moves to 220, edge to
  // edge.
  if (mainFrame.width() + frame.width() <= area.width())
    return {{right, top}, {right - mainFrame.width(), main.y()}};
  // The two must overlap. The max keeps the left edge on the screen when the frame is wider than
  // the area.
  if (roomRight >= roomLeft) return {{std::max(area.left(), right), top}, main};
  return {{area.left(), top}, main};
}

// The first showing places the window beside its owner (centred on the
// screen when it has none); a window the user has moved keeps its place.
void TFrmGraph::setVisible(bool visible) {
  if (visible && !shownBefore_) {
    shownBefore_ = true;
    const QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (screen) {
      const QRect area = screen->availableGeometry();
      // Before the first showing the frame is not known yet: the decoration
      // of the owner stands for it.
      const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
      const QSize decoration = owner ? owner->frameGeometry().size() - owner->size() : QSize();
      const QSize frame = size() + decoration;
      QPoint topLeft;
      // A hidden owner gives no useful place to stand beside, so the window is centred as if it
      // had none.
      if (owner && owner->isVisible()) {
        const Placement place = PlaceBeside(owner->frameGeometry(), frame, area);
        topLeft = place.topLeft;
        // The owner is moved only when PlaceBeside asks for it, which it does when the two fit
        // side by side but not where the owner stands.
        if (place.mainTopLeft != owner->frameGeometry().topLeft())
          parentWidget()->window()->move(place.mainTopLeft);
      } else {
        QRect centred(QPoint(0, 0), frame);
        centred.moveCenter(area.center());
        topLeft = centred.topLeft();
      }
      move(topLeft);
    }
  }
  QDialog::setVisible(visible);
}

void TFrmGraph::FormShow() {
  setWindowTitle(QString::fromStdString("   ---   " + s_.TaskName + "   ---   "));
}

// An activation only brings the window forward: runs start with StartRun.
void TFrmGraph::FormActivate() {}

void TFrmGraph::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // Spontaneous show events come from the window system, such as restoring a minimised window, and
  // leave the title as it is.
  if (!e->spontaneous()) FormShow();
}

bool TFrmGraph::event(QEvent* e) {
  const bool handled = QDialog::event(e);
  if (e->type() == QEvent::WindowActivate) FormActivate();
  return handled;
}

// ------------------------------------------------------------------ run ----

bool TFrmGraph::RunInProgress() const { return run_ && run_->Running(); }

QStringList TFrmGraph::LastRunArguments() const { return run_ ? run_->Arguments() : QStringList(); }

// Starts a run unless one is going on. The address of dialogs is kept for later errors and the
// question on closing, so the object must live on after this call; runDialogs_ takes its place
// when set.
void TFrmGraph::StartRun(Dialogs& dialogs, const QStringList& startOptions) {
  if (RunInProgress()) {
    dialogs.Message("A run of " + s_.TaskName +
                    " is going on in the plot window: stop it there (Stop, or Esc) before the next one");
    return;
  }
  dialogs_ = runDialogs_ ? runDialogs_ : &dialogs;
  // The last run's picture goes when the next run starts.
  plotBitmap_ = std::make_unique<QtCanvas>();
  // The four go together with the bitmap: operations of the last run left in any of them would be
  // drawn under the new picture.
  ops_.clear();
  unapplied_.clear();
  visible_.clear();
  visibleDirty_ = false;
  closeAfterRun_ = false;
  stopAsked_ = false;
  lastStatus_.clear();
  // Called directly as well, because show() sends no show event when the window is already visible
  // and the task may have changed.
  FormShow();
  show();
  raise();
  activateWindow();
  delete run_;
  run_ = new RunProcess(*dialogs_, this);
  // Connected before Start, so that nothing the run sends from its beginning is missed.
  connect(run_, &RunProcess::drawn, this, &TFrmGraph::Received);
  connect(run_, &RunProcess::progress, this, &TFrmGraph::Progressed);
  connect(run_, &RunProcess::ended, this, &TFrmGraph::Ended);
  ++runsStarted_;
  std::string why;
  if (!run_->Start(worker_, s_.WorkDir, s_.TaskName, why, startOptions)) {
    dialogs_->Error(why);
    // A failed start takes the same path as a failed run, so listeners to runFinished hear of it
    // too.
    Ended(false, QString::fromStdString(why));
    return;
  }
  btnStop_->setEnabled(true);
  clockTick_.start();
  ShowStatus();
  view_->update();
}

void TFrmGraph::btnStopClick() {
  if (!RunInProgress()) return;
  stopAsked_ = true;
  run_->Stop();
  ShowStatus();
}

// Only collects and asks for a repaint. Several batches that arrive before the next paint are thus
// drawn in one go.
void TFrmGraph::Received(const QByteArray& ops) {
  ops_.append(ops.constData(), static_cast<std::size_t>(ops.size()));
  unapplied_.append(ops.constData(), static_cast<std::size_t>(ops.size()));
  visibleDirty_ = true;
  view_->update();
}

void TFrmGraph::Progressed(const WorkerProgress&) { ShowStatus(); }

namespace {

// What the run record says the user should know of a finished run: the
// bound it stopped at ("stop_reason") and the results it cannot vouch for
// ("warnings"), as "   STOP REASON   N warnings: FIRST"; every warning in
// details, one a line. Empty without a record.
QString RecordNotes(const std::filesystem::path& record, QString& details) {
  QFile file(QString::fromStdString(record.string()));
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QJsonObject r = QJsonDocument::fromJson(file.readAll()).object();
  QString notes;
  if (const QString reason = r.value("stop_reason").toString(); !reason.isEmpty()) notes += "   " + reason;
  const QJsonArray warnings = r.value("warnings").toArray();
  for (const QJsonValue& w : warnings) details += (details.isEmpty() ? "" : "\n") + w.toString();
  if (!warnings.isEmpty())
    notes += QString("   %1 warning%2: %3").arg(warnings.size()).arg(warnings.size() == 1 ? "" : "s")
                 .arg(warnings.first().toString());
  return notes;
}

}  // namespace

// lastRun_ is set before ShowStatus, which takes its closing word from it. ShowStatus rewrites
// lastStatus_, so the notes of the record and the failure message come after it. The record is
// read only for a finished run, since otherwise it could be an older run's.
void TFrmGraph::Ended(bool finished, const QString& message) {
  clockTick_.stop();
  btnStop_->setEnabled(false);
  lastRun_ = finished ? RunResult{} : RunResult{RunOutcome::Failed, message.toStdString()};
  ShowStatus();
  QString details;
  if (finished) lastStatus_ += RecordNotes(s_.WorkDir / RunProcess::RunRecordFile, details);
  if (!finished && !message.isEmpty()) lastStatus_ = message;
  status_->setText(StatusText());
  status_->setToolTip(details.isEmpty() ? StatusText() : StatusText() + "\n\n" + details);
  view_->update();
  emit runFinished();
  // Last of all, after runFinished. closeEvent accepts only when the run is no longer going on.
  if (closeAfterRun_) close();
}

// Step, parameter, Newton iterations of the step, continuation unknown,
// elapsed time; after the run what ended it.
QString TFrmGraph::StatusText() const { return lastStatus_; }

// Builds the line from the last progress, which stays available after the end, so the final step
// remains readable. It is called by the clock, by each progress report, by Stop and by Ended.
void TFrmGraph::ShowStatus() {
  QString text;
  if (run_) {
    if (const auto& p = run_->LastProgress()) {
      // J9 of 0 means the parameter itself is the unknown; otherwise it is a component, so I9 = 2
      // and J9 = 5 read "V[2][5]".
      const std::string unknown = p->J9 == 0 ? p->ImyaQ
                                             : "V[" + std::to_string(p->I9) + "][" + std::to_string(p->J9) + "]";
      text = QString::fromStdString("step " + std::to_string(p->ISTEP) + "   " + p->ImyaQ + " =" +
                                    FormatExp(p->QMOD, 6, 2) + "   iterations " + std::to_string(p->I0) +
                                    "   unknown " + unknown);
    } else {
      text = "starting";
    }
    // One decimal: 12340 ms read "12.3 s".
    text += QString("   %1 s").arg(run_->ElapsedMs() / 1000.0, 0, 'f', 1);
    if (run_->Running() && run_->Stopping()) text += "   stopping...";
    if (!run_->Running())
      text += lastRun_.outcome != RunOutcome::Finished ? "   ended"
              : stopAsked_                             ? "   stopped"
                                                       : "   finished";
  }
  lastStatus_ = text;
  status_->setText(text);
}

// ---------------------------------------------------------------- picture --

QtCanvas& TFrmGraph::PlotBitmap() {
  if (!unapplied_.empty()) {
    ReplayCanvasOps(unapplied_, *plotBitmap_);
    unapplied_.clear();
  }
  return *plotBitmap_;
}

// The largest rectangle of the picture's aspect ratio in the view, centred.
QRect TFrmGraph::PictureRect() const {
  const QSize area = view_->size();
  QSize size(QtCanvas::Width, QtCanvas::Height);
  // Were the picture 792 x 573, a view of 1000 x 573 would show it unscaled at x = (1000 - 792) /
  // 2 = 104.
  size.scale(area, Qt::KeepAspectRatio);
  return QRect(QPoint((area.width() - size.width()) / 2, (area.height() - size.height()) / 2), size);
}

// In device pixels: at a ratio of 1.5 a picture shown 800 wide is saved 1200 wide, as sharp as on
// the screen.
QSize TFrmGraph::ShownSize() const {
  const qreal dpr = view_->devicePixelRatioF();
  return PictureRect().size() * dpr;
}

// At the native size and resolution the bitmap itself; else the operations
// drawn again as vectors, scaled to target.
void TFrmGraph::PaintPicture(QPainter& painter, const QRect& target) {
  const qreal dpr = painter.device()->devicePixelRatioF();
  // Both conditions are needed: on a screen with another pixel ratio the bitmap would be stretched
  // even at its native size.
  if (target.size() == QSize(QtCanvas::Width, QtCanvas::Height) && dpr == 1.0) {
    painter.drawImage(target.topLeft(), PlotBitmap().Image());
    return;
  }
  // Pruning goes through the whole of ops_, so its result is kept and made anew only after
  // Received has added something. Resizing the window reuses it.
  if (visibleDirty_) {
    visible_ = PruneHiddenOps(ops_);
    visibleDirty_ = false;
  }
  painter.save();
  painter.setClipRect(target);
  painter.fillRect(target, Qt::white);
  // After the shift and the scaling the operations keep their native coordinates; a target twice
  // as wide as the canvas gives a factor of 2.
  painter.translate(target.topLeft());
  painter.scale(static_cast<qreal>(target.width()) / QtCanvas::Width,
                static_cast<qreal>(target.height()) / QtCanvas::Height);
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setRenderHint(QPainter::TextAntialiasing, true);
  PainterCanvas canvas(painter);
  ReplayCanvasOps(visible_, canvas);
  painter.restore();
}

// At native size the caller gets a copy of its own, which later drawing on the bitmap does not
// change. At other sizes the image is drawn by PaintPicture from the vectors.
QImage TFrmGraph::RenderPicture(QSize size) {
  if (size == QSize(QtCanvas::Width, QtCanvas::Height)) return PlotBitmap().Image().copy();
  QImage image(size, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  PaintPicture(painter, QRect(QPoint(0, 0), size));
  return image;
}

// Writes the file in the chosen kind; on false error holds a reason, the general one when the
// writer gave none.
bool TFrmGraph::SavePicture(const std::filesystem::path& file, PictureFile kind, std::string& error) {
  const QString name = QString::fromStdString(file.string());
  bool ok = false;
  if (kind == PictureFile::Svg) {
#if defined(VEXA_HAVE_QTSVG)
    // Built without VEXA_HAVE_QTSVG this branch does nothing, ok stays false and the error below
    // is reported.
    QSvgGenerator svg;
    svg.setFileName(name);
    svg.setSize(QSize(QtCanvas::Width, QtCanvas::Height));
    svg.setViewBox(QRect(0, 0, QtCanvas::Width, QtCanvas::Height));
    svg.setTitle(windowTitle().trimmed());
    QPainter painter;
    if (painter.begin(&svg)) {
      if (visibleDirty_ || visible_.empty()) {
        visible_ = PruneHiddenOps(ops_);
        visibleDirty_ = false;
      }
      painter.fillRect(QRect(0, 0, QtCanvas::Width, QtCanvas::Height), Qt::white);
      PainterCanvas canvas(painter);
      ReplayCanvasOps(visible_, canvas);
      // The generator completes its document when painting ends, so success is known only from
      // end().
      ok = painter.end();
    }
#endif
  } else if (kind == PictureFile::PngNative) {
    ok = PlotBitmap().SavePng(file, error);
  } else {
    ok = RenderPicture(ShownSize()).save(name, "PNG");
  }
  if (!ok && error.empty()) error = "Cannot save the picture to " + file.string();
  return ok;
}

void TFrmGraph::btnSavePictureClick() {
  const QSize shown = ShownSize();
  const QString shownFilter = QString("PNG at the size shown, %1 x %2 (*.png)").arg(shown.width()).arg(shown.height());
  const QString nativeFilter = "PNG at 792 x 573 (*.png)";
  const QString svgFilter = "SVG (*.svg)";
  QString filter;
  const QString name = QFileDialog::getSaveFileName(
      this, "Save picture", QString::fromStdString((s_.WorkDir / (s_.TaskName + ".png")).string()),
      shownFilter + ";;" + nativeFilter + ";;" + svgFilter, &filter);
  if (name.isEmpty()) return;
  // The ending .svg wins over the filter: "a.svg" typed under a PNG filter is still written as
  // SVG. Otherwise the filter tells the native size from the size shown.
  const PictureFile kind = filter == svgFilter || name.endsWith(".svg", Qt::CaseInsensitive) ? PictureFile::Svg
                           : filter == nativeFilter                                          ? PictureFile::PngNative
                                                                                             : PictureFile::PngShown;
  std::string error;
  if (!SavePicture(std::filesystem::path(name.toStdU16String()), kind, error) && dialogs_) dialogs_->Error(error);
}

void TFrmGraph::btnCopyPictureClick() { QGuiApplication::clipboard()->setImage(RenderPicture(ShownSize())); }

// ------------------------------------------------------------------- keys --

// FormKeyDown: Esc stops a run going on, else closes the window, as Ctrl+W
// does; Ctrl+S saves the picture, Ctrl+C copies it; every other key is
// ignored.
void TFrmGraph::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) {
    // Asked of the run and not of the button, so a second Esc while the run is still stopping asks
    // again instead of closing the window.
    if (RunInProgress())
      btnStopClick();
    else
      close();
    return;
  }
  // Ctrl+W is tested by itself because the platform's standard key for closing may be another one.
  if (e->matches(QKeySequence::Close) || (e->key() == Qt::Key_W && (e->modifiers() & Qt::ControlModifier))) {
    close();
    return;
  }
  if (e->key() == Qt::Key_S && e->modifiers() == Qt::ControlModifier) {
    btnSavePictureClick();
    return;
  }
  if (e->matches(QKeySequence::Copy)) {
    btnCopyPictureClick();
    return;
  }
  // Accepted without calling the base, so QDialog does not get to act on keys such as Enter, which
  // could press one of the buttons.
  e->accept();
}

// The close box during a run asks whether to stop it; the window then
// closes when the run has ended.
void TFrmGraph::closeEvent(QCloseEvent* e) {
  if (!RunInProgress()) {
    e->accept();
    return;
  }
  // The event is refused whatever the answer; after a Yes it is Ended that closes the window.
  e->ignore();
  if (!closeAfterRun_) AskToStopForClose();
}

// Returns whether closing may go ahead, which is not to say that the run has ended: after a Yes it
// may still be stopping. quitting changes only the wording of the question. Without dialogs to ask
// with, the answer is no.
bool TFrmGraph::AskToStopForClose(bool quitting) {
  if (!RunInProgress()) return true;
  if (closeAfterRun_) return true;  // asked already: the run is stopping
  if (!dialogs_) return false;
  raise();
  if (dialogs_->Confirm("A run of " + s_.TaskName + " is going on. Stop it and " +
                        (quitting ? "end the program?" : "close the window?")) != Answer::Yes)
    return false;
  // Set before the stop is asked for, so that Ended finds it however soon it comes.
  closeAfterRun_ = true;
  btnStopClick();
  return true;
}
