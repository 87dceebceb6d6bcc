#include "shell/qt/FrmGraph.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>

#include "shell/qt/Pictures.h"

TFrmGraph::TFrmGraph(ProblemState& s, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      s_(s) {
  setObjectName("FrmGraph");
  setWindowIcon(ProgramIcon());
  setAutoFillBackground(true);  // button-face background where the picture does not reach
  setFocusPolicy(Qt::StrongFocus);
  FormCreate();
}

TFrmGraph::~TFrmGraph() { FormDestroy(); }

// Left 0, top 0, the client area the size of the picture (outer size about
// 800 x 600 with the frame); the first showing centres the window.
void TFrmGraph::FormCreate() {
  move(0, 0);
  resize(QtCanvas::Width, QtCanvas::Height);
  plotBitmap_ = std::make_unique<QtCanvas>();
  plotBitmap_->SetPresenter([this] { repaint(); });
}

void TFrmGraph::FormDestroy() { plotBitmap_.reset(); }

void TFrmGraph::PrepareRun(Dialogs& dialogs, LibraryLoader& loader) {
  dialogs_ = &dialogs;
  loader_ = &loader;
  runPrepared_ = true;
}

void TFrmGraph::setVisible(bool visible) {
  if (visible && !shownBefore_) {
    shownBefore_ = true;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
      const QRect area = screen->availableGeometry();
      QRect frame = frameGeometry();
      frame.moveCenter(area.center());
      move(frame.topLeft());
    }
  }
  QDialog::setVisible(visible);
}

void TFrmGraph::FormShow() {
  setWindowTitle(QString::fromStdString("   ---   " + s_.TaskName + "   ---   "));
  runPending_ = runPrepared_;
  runPrepared_ = false;
}

// The run driver: one run per showing, inside this handler. Later
// activations (after a box of the run closes, after switching windows) only
// bring the window forward.
void TFrmGraph::FormActivate() {
  if (!runPending_ || !dialogs_ || !loader_ || !s_.LibHandle) return;
  runPending_ = false;
  ++runsStarted_;
  // The first box of the run (its event loop) paints the frame drawn so far.
  update();
  RunServices services{*dialogs_, *plotBitmap_, locale_, *loader_};
  lastRun_ = ExecuteRun(s_, services);
  repaint();
  emit runFinished();
}

void TFrmGraph::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  if (!e->spontaneous()) FormShow();
}

bool TFrmGraph::event(QEvent* e) {
  const bool handled = QDialog::event(e);
  if (e->type() == QEvent::WindowActivate) FormActivate();
  return handled;
}

// FormPaint: the picture onto the client area at (0, 0).
void TFrmGraph::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (plotBitmap_) painter.drawImage(0, 0, plotBitmap_->Image());
}

// FormKeyDown: Esc closes the window; every other key is ignored.
void TFrmGraph::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) {
    close();
    return;
  }
  e->accept();
}
