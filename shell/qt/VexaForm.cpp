#include "shell/qt/VexaForm.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDate>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMenuBar>
#include <QScreen>
#include <QSettings>
#include <QStatusTipEvent>
#include <QTime>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/Error.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "plugin/PluginLoader.h"
#include "shell/RunSize.h"
#include "shell/Workspace.h"
#include "shell/qt/FrmGraph.h"
#include "shell/qt/RunProcess.h"
#if defined(VEXA_HAVE_QTCHARTS)
#include "shell/qt/BranchView.h"
#include "shell/qt/FoldSweep.h"
#endif
#include "shell/qt/HelpForm.h"
#include "shell/qt/Pictures.h"
#include "shell/qt/QtPath.h"
#include "shell/qt/ViewerText.h"

namespace {

constexpr int kToolBarHeight = 46;
constexpr int kStatusBarHeight = 19;
constexpr int kClientWidth = 792;
constexpr int kViewerHeight = 508;
constexpr const char* kGeometryKey = "mainWindowGeometry";
// Result files beyond this size (MB; the setting largeRunMB) are asked
// about before a run starts.
constexpr const char* kLargeRunKey = "largeRunMB";
constexpr double kLargeRunMB = 200;


// The fonts of the form, with their nearest equivalents where the Windows
// fonts are not installed.
void InstallFontSubstitutes() {
  // Qt tries the substitutes in the given order when the family is missing. The table belongs to
  // the whole application, so fonts made elsewhere use it too.
  QFont::insertSubstitutions("MS Sans Serif", {"Liberation Sans", "Arial", "DejaVu Sans"});
  QFont::insertSubstitutions("Fixedsys", {"Liberation Mono", "DejaVu Sans Mono", "Courier New"});
}

QFont ViewerFont() {
  QFont font("Fixedsys", 10);
  font.setStyleHint(QFont::TypeWriter);
  font.setFixedPitch(true);
  if (!QFontInfo(font).fixedPitch()) font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  return font;
}

QWidget* Separator(QWidget* parent) {
  auto* w = new QWidget(parent);
  w->setFixedSize(8, 8);
  return w;
}

// The label is sized for the font it has now; a caller that sets another font must call adjustSize
// again.
QLabel* Text(QWidget* parent, const char* text, int x, int y) {
  auto* label = new QLabel(QString::fromUtf8(text), parent);
  label->adjustSize();
  label->move(x, y);
  return label;
}

// The form's dialogs, with what to do added below the message of a plug-in
// that does not load.
class AdvisingDialogs : public Dialogs {
 public:
  AdvisingDialogs(Dialogs& inner, std::string advice) : inner_(inner), advice_(std::move(advice)) {}
  Answer Confirm(const std::string& text) override { return inner_.Confirm(text); }
  Answer ConfirmDefaultNo(const std::string& text) override { return inner_.ConfirmDefaultNo(text); }
  void Message(const std::string& text) override {
    const bool notLoaded = text.rfind("Не загружается DLL", 0) == 0;
    inner_.Message(notLoaded && !advice_.empty() ? text + "\n\n" + advice_ : text);
  }
  void Error(const std::string& text) override { inner_.Error(text); }
  std::string Input(const std::string& caption, const std::string& prompt,
                    const std::string& defaultText) override {
    return inner_.Input(caption, prompt, defaultText);
  }

 private:
  Dialogs& inner_;
  std::string advice_;
};

}  // namespace

TVexaForm::TVexaForm(ProblemState& s, Dialogs& dialogs, const std::filesystem::path& workDir,
                     QWidget* parent)
    : QMainWindow(parent), s_(s), dialogs_(&dialogs) {
  setObjectName("VexaForm");
  InstallFontSubstitutes();
  setWindowTitle(Caption);
  setWindowIcon(ProgramIcon());
  QFont font("MS Sans Serif", 8);
  font.setStyleHint(QFont::SansSerif);
  setFont(font);

  programDir_ = QCoreApplication::applicationDirPath().toStdU16String();
  settings_ = new QSettings(QSettings::IniFormat, QSettings::UserScope, "VEXA", "vexa", this);
  InstallDefaultHooks();

  CreateToolBar();

  auto* client = new QWidget(this);
  client_ = client;
  client->setObjectName("Client");
  client->installEventFilter(this);  // keeps the about panel centred
  auto* layout = new QVBoxLayout(client);
  layout->setContentsMargins(0, 0, 0, 0);
  RichEdit1 = new QPlainTextEdit(client);
  RichEdit1->setObjectName("RichEdit1");
  RichEdit1->setFont(ViewerFont());
  QPalette palette = RichEdit1->palette();
  palette.setColor(QPalette::Base, QColor(255, 251, 240));  // cream
  palette.setColor(QPalette::Text, Qt::black);
  // What Find found stays marked while the find bar has the focus.
  for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
    palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
  RichEdit1->setPalette(palette);
  RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  RichEdit1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  RichEdit1->hide();
  connect(RichEdit1->document(), &QTextDocument::modificationChanged, this,
          &TVexaForm::UpdateTitle);
  connect(RichEdit1, &QPlainTextEdit::cursorPositionChanged, this, &TVexaForm::ShowCursorPlace);
  layout->addWidget(RichEdit1);
  CreateFindBar(client);
  layout->addWidget(FindBar);
  CreateAboutPanel(client);
  setCentralWidget(client);

  CreateStatusBar();
  CreateMenuBar();  // F1 (help context 1 of the window) is the Help menu's

  resize(kClientWidth,
         menuBar()->sizeHint().height() + kToolBarHeight + kViewerHeight + kStatusBarHeight);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect frame(QPoint(0, 0), QSize(800, 600));
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
  }
  // The size and place the window had when it was last closed.
  restoreGeometry(settings_->value(kGeometryKey).toByteArray());

  FormCreate(workDir);
}

TVexaForm::~TVexaForm() = default;

// Puts a gap and then a button on the tool bar. The hint serves both as tool tip and as status
// tip, which event() shows in the first status panel. The icon is a ToolIcon value passed as int
// and is cast back without a range check.
QToolButton* TVexaForm::AddButton(const char* name, const char* caption, const char* hint,
                                  int icon, QMenu* menu, void (TVexaForm::*handler)()) {
  ToolBar2->addWidget(Separator(ToolBar2));
  auto* button = new QToolButton(ToolBar2);
  button->setObjectName(name);
  button->setText(caption);
  button->setToolTip(hint);
  button->setStatusTip(hint);
  button->setIcon(ToolBarIcon(static_cast<ToolIcon>(icon)));
  button->setIconSize(QSize(32, 32));
  button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  button->setMinimumSize(75, 38);
  button->setMaximumHeight(38);
  button->setAutoRaise(true);
  // A null menu leaves a plain button without an arrow.
  if (menu) {
    // The face runs the command; the arrow and a right click open the menu.
    button->setMenu(menu);
    button->setPopupMode(QToolButton::MenuButtonPopup);
    button->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(button, &QWidget::customContextMenuRequested, button, &QToolButton::showMenu);
  }
  connect(button, &QToolButton::clicked, this, handler);
  ToolBar2->addWidget(button);
  return button;
}

void TVexaForm::CreateToolBar() {
  ToolBar2 = new QToolBar(this);
  ToolBar2->setObjectName("ToolBar2");
  ToolBar2->setMovable(false);
  ToolBar2->setFloatable(false);
  ToolBar2->setFixedHeight(kToolBarHeight);
  ToolBar2->setIconSize(QSize(32, 32));
  ToolBar2->setContextMenuPolicy(Qt::PreventContextMenu);
  addToolBar(Qt::TopToolBarArea, ToolBar2);

  auto item = [this](QMenu* menu, const char* name, const char* caption, const char* hint,
                     void (TVexaForm::*handler)()) {
    auto* action = new QAction(caption, this);
    action->setObjectName(name);
    action->setStatusTip(hint);
    connect(action, &QAction::triggered, this, handler);
    menu->addAction(action);
    return action;
  };

  pumDataMenu = new QMenu(this);
  pumDataMenu->setObjectName("pumData");
  pumSave = item(pumDataMenu, "pumSave", "Save", "Saving of data files in the working directory",
                 &TVexaForm::pumSaveClick);
  pumWrite = item(pumDataMenu, "pumWrite", "Write", "Record of data files in archive ",
                  &TVexaForm::pumWriteClick);
  pumDelete = item(pumDataMenu, "pumDelete", "Delete",
                   "Deleting of data files from the working directory", &TVexaForm::pumDeleteClick);
  pumRsltsMenu = new QMenu(this);
  pumRsltsMenu->setObjectName("pumRslts");
  pumDelete1 = item(pumRsltsMenu, "pumDelete1", "Delete",
                    "Deleting of results files from the working directory",
                    &TVexaForm::pumDelete1Click);
  pumHelpMenu = new QMenu(this);
  pumHelpMenu->setObjectName("pumHelp");
  pumEquations1 = item(pumHelpMenu, "pumEquations1", "Equations",
                       "Mathematical model of the chosen task", &TVexaForm::pumEquations1Click);

  btnData = AddButton("btnData", "Data", "Data File Open", int(ToolIcon::Data), pumDataMenu,
                      &TVexaForm::btnDataClick);
  btnRun = AddButton("btnRun", "Run", "Start Program", int(ToolIcon::Run), nullptr,
                     &TVexaForm::btnRunClick);
  btnRslts = AddButton("btnRslts", "Rslts", "View of results files", int(ToolIcon::Rslts),
                       pumRsltsMenu, &TVexaForm::btnRsltsClick);
  btnClose = AddButton("btnClose", "Close", "Close Text Window", int(ToolIcon::Close), nullptr,
                       &TVexaForm::btnCloseClick);
  btnHelp = AddButton("btnHelp", "Help", "Help", int(ToolIcon::Help), pumHelpMenu,
                      &TVexaForm::btnHelpClick);
  btnExit = AddButton("btnExit", "Exit", "Exit Program", int(ToolIcon::Exit), nullptr,
                      &TVexaForm::btnExitClick);

  for (int i = 0; i < 3; ++i) ToolBar2->addWidget(Separator(ToolBar2));
  Panel1 = new QWidget(ToolBar2);
  Panel1->setObjectName("Panel1");
  auto* panelLayout = new QHBoxLayout(Panel1);
  panelLayout->setContentsMargins(2, 0, 2, 0);
  ComboBox1 = new QComboBox(Panel1);
  ComboBox1->setObjectName("ComboBox1");
  ComboBox1->setEditable(true);
  ComboBox1->setInsertPolicy(QComboBox::NoInsert);
  ComboBox1->setCompleter(nullptr);  // a typed name is taken as typed, on Enter
  ComboBox1->setFixedWidth(97);
  ComboBox1->setToolTip("Task List");
  ComboBox1->setStatusTip("Task List");
  // The items are the task folders of the working folder (FillTaskList).
  panelLayout->addWidget(ComboBox1);
  ToolBar2->addWidget(Panel1);
  // The name is taken when the user confirms it: choosing an item, or Enter
  // (caught before the list's own handling, so that it counts once). The
  // list would also "activate" the typed name whenever its text loses the
  // focus (to a question box, to the viewer): that is no user's choice, so
  // the line edit's end of editing is not passed on to the list.
  connect(ComboBox1, &QComboBox::activated, this, &TVexaForm::ComboBox1Change);
  QObject::disconnect(ComboBox1->lineEdit(), &QLineEdit::editingFinished, ComboBox1, nullptr);
  ComboBox1->installEventFilter(this);
  ComboBox1->lineEdit()->installEventFilter(this);
}

bool TVexaForm::eventFilter(QObject* watched, QEvent* e) {
  if (watched == client_ && e->type() == QEvent::Resize) PlaceAboutPanel();
  if (watched == FindEdit && e->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(e);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      FindInViewer(key->modifiers() & Qt::ShiftModifier);
      return true;
    }
    if (key->key() == Qt::Key_Escape) {
      FindBar->hide();
      RichEdit1->setFocus();
      return true;
    }
  }
  if ((watched == ComboBox1 || watched == ComboBox1->lineEdit()) && e->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(e)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      ComboBox1Change();
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, e);
}

// At (217, 125) of the form's client area, i.e. (217, 79) of the 792 x 508
// between the tool bar and the status bar, and as far from the centre when
// the window grows or shrinks.
void TVexaForm::PlaceAboutPanel() {
  // Half of the growth goes to each side. A client area of 992 x 608 gives left = 217 + 100 = 317
  // and top = 79 + 50 = 129; a smaller window makes the terms negative and moves the panel up and
  // left.
  const int left = 217 + (client_->width() - kClientWidth) / 2;
  const int top = 125 - kToolBarHeight + (client_->height() - kViewerHeight) / 2;
  Panel4->move(left, top);
  Panel3->move(left + 6, top + 6);
}

void TVexaForm::CreateAboutPanel(QWidget* client) {
  const int top = 125 - kToolBarHeight;  // (217, 125) of the form's client area
  // Panel3 is the shadow: it is made before Panel4 and so lies beneath it, and the offset of 6
  // pixels leaves a strip visible at the right and the bottom.
  Panel3 = new QFrame(client);
  Panel3->setObjectName("Panel3");
  Panel3->setGeometry(223, top + 6, 350, 350);
  Panel3->setAutoFillBackground(true);
  QPalette shadow = Panel3->palette();
  shadow.setColor(QPalette::Window, palette().color(QPalette::Disabled, QPalette::WindowText));
  Panel3->setPalette(shadow);

  Panel4 = new QFrame(client);
  Panel4->setObjectName("Panel4");
  Panel4->setGeometry(217, top, 350, 350);
  Panel4->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  Panel4->setLineWidth(1);
  Panel4->setAutoFillBackground(true);
  QPalette silver = Panel4->palette();
  silver.setColor(QPalette::Window, QColor(192, 192, 192));
  // The labels on the panel inherit this navy as their text colour.
  silver.setColor(QPalette::WindowText, QColor(0, 0, 128));
  Panel4->setPalette(silver);

  // The logo's shadow works the same way, made first and shifted by 4 pixels.
  auto* logoShadow = new QFrame(Panel4);
  logoShadow->setGeometry(118, 40, 128, 89);
  logoShadow->setAutoFillBackground(true);
  logoShadow->setPalette(shadow);
  auto* logo = new QLabel(Panel4);
  logo->setObjectName("Image2");
  logo->setGeometry(114, 36, 128, 89);
  logo->setFrameStyle(QFrame::Box | QFrame::Plain);
  logo->setLineWidth(1);
  QPalette grey = logo->palette();
  // A plain box frame is drawn in the WindowText colour, so this greys the border.
  grey.setColor(QPalette::WindowText, QColor(128, 128, 128));
  logo->setPalette(grey);
  logo->setAlignment(Qt::AlignCenter);
  // The label's 128 x 89 less its frame of one pixel on each side.
  logo->setPixmap(LogoPixmap(126, 87));

  auto* icon = new QLabel(Panel4);
  icon->setObjectName("Image1");
  icon->setGeometry(160, 200, 32, 32);
  icon->setPixmap(ProgramIconPixmap(32));

  QFont bold = font();
  bold.setBold(true);
  QLabel* title = Text(Panel4, "Software  package ", 128, 12);
  title->setFont(bold);
  // Bold text is wider than the text the label was first sized for.
  title->adjustSize();
  QLabel* line1 = Text(Panel4, "Nonlinear boundary value problems for system  of", 50, 142);
  // The label is made wider than its text needs to give the centring room; the height stays as
  // measured.
  line1->setGeometry(50, 142, 251, line1->height());
  line1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  Text(Panel4, "ordinary differential and finite equations with parameter.", 46, 158);
  QLabel* method = Text(Panel4, "Homotopy method ", 130, 174);
  method->setFont(bold);
  method->adjustSize();
  Text(Panel4, "Version  05.11.30", 132, 242);
}

void TVexaForm::CreateStatusBar() {
  StatusBar1 = new QStatusBar(this);
  StatusBar1->setObjectName("StatusBar1");
  StatusBar1->setFixedHeight(kStatusBarHeight);
  // Together 730 of the 792 pixels, which leaves some room for FormCreate to widen the last two.
  const int widths[4] = {480, 100, 100, 50};
  for (int i = 0; i < 4; ++i) {
    StatusPanel[i] = new QLabel(StatusBar1);
    // The object names count from 1, so StatusPanel[0] is named StatusPanel1.
    StatusPanel[i]->setObjectName(QString("StatusPanel%1").arg(i + 1));
    StatusPanel[i]->setFixedWidth(widths[i]);
    StatusPanel[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    StatusBar1->addWidget(StatusPanel[i]);
  }
  setStatusBar(StatusBar1);
}

// ------------------------------------------------------------- start-up --

void TVexaForm::FormCreate(const std::filesystem::path& workDir) {
  s_.WorkDir = workDir;
  SelectStartTask();
  if (ComboBox1->count() > 0) RememberWorkDir();
  UpdateTitle();
  WatchWorkDir();
  ShowClock();
  // The panels are as wide as the form gives them, or wider where the date
  // or the time would be cut.
  for (QLabel* panel : {StatusPanel[2], StatusPanel[3]}) {
    const int needed = panel->fontMetrics().horizontalAdvance(panel->text()) +
                       2 * panel->frameWidth() + 2 * panel->margin() + 4;
    panel->setFixedWidth(std::max(panel->width(), needed));
  }
  clock_ = new QTimer(this);
  clock_->setInterval(1000);
  connect(clock_, &QTimer::timeout, this, &TVexaForm::ShowClock);
  clock_->start();
  ShowHint({});
}

// Status panels 3 and 4: six blanks and the date in the system's short
// format, six blanks and the time in its long one.
void TVexaForm::ShowClock() {
  const QLocale locale = QLocale::system();
  StatusPanel[2]->setText("      " + locale.toString(QDate::currentDate(), QLocale::ShortFormat));
  // The long time format without the time zone that some systems add ("t").
  QString timeFormat = locale.timeFormat(QLocale::LongFormat);
  timeFormat.remove(QLatin1Char('t'));
  StatusPanel[3]->setText("      " + locale.toString(QTime::currentTime(), timeFormat.trimmed()));
}

// Status panel 1: three blanks and the hint; with no hint, the working
// folder.
void TVexaForm::ShowHint(const QString& hint) {
  StatusPanel[0]->setText("   " + (hint.isEmpty() ? "Working folder: " + QPath(s_.WorkDir) : hint));
  StatusPanel[0]->setToolTip(QPath(s_.WorkDir));
}

// Until the first show, event() swallows hints without displaying them.
void TVexaForm::FormShow() { hintHandlerInstalled_ = true; }

void TVexaForm::showEvent(QShowEvent* e) {
  QMainWindow::showEvent(e);
  // A spontaneous show comes from the window system, such as a restore from the minimised state,
  // and needs no set-up.
  if (!e->spontaneous()) FormShow();
}

// The hint handler: the hint of the control or menu item under the mouse
// goes to status panel 1 after three blanks.
bool TVexaForm::event(QEvent* e) {
  if (e->type() == QEvent::StatusTip) {
    if (hintHandlerInstalled_) ShowHint(static_cast<QStatusTipEvent*>(e)->tip());
    return true;
  }
  return QMainWindow::event(e);
}

// ----------------------------------------------------------- run, help --

// The plug-in is loaded here only to check it (its messages come at once);
// the run loads it again in its own process, shown by the plot window.
QWidget* TVexaForm::EnsureBranchView() {
#if defined(VEXA_HAVE_QTCHARTS)
  auto* view = static_cast<TBranchView*>(branchView_);
  if (!view) {
    branchView_ = view = new TBranchView(this);
    connect(view, &TBranchView::runRequested, this, &TVexaForm::StartRunFrom);
    // Over the plot window's place, inside the screen.
    const QRect area = screen()->availableGeometry();
    view->resize(std::min(view->width(), area.width() - 40), std::min(view->height(), area.height() - 80));
    const QRect near = FrmGraph && FrmGraph->isVisible() ? FrmGraph->frameGeometry() : frameGeometry();
    view->move(std::max(area.left(), std::min(near.left() + 40, area.right() - view->width() - 20)),
               std::max(area.top(), std::min(near.top() + 40, area.bottom() - view->height() - 40)));
  }
#endif
  return branchView_;
}

void TVexaForm::BranchViewClick() {
#if defined(VEXA_HAVE_QTCHARTS)
  auto* view = static_cast<TBranchView*>(EnsureBranchView());
  if (FrmGraph) connect(FrmGraph, &TFrmGraph::runFinished, this, &TVexaForm::ReloadBranchView, Qt::UniqueConnection);
  view->Load(s_.WorkDir / RunProcess::RunRecordFile);
  view->show();
  view->raise();
  view->activateWindow();
#endif
}

template <class Dialog>
void TVexaForm::OpenBatchDialog(QWidget*& slot) {
#if defined(VEXA_HAVE_QTCHARTS)
  if (s_.TaskName.empty()) {
    dialogs_->Error("No task is selected");
    return;
  }
  auto* dialog = static_cast<Dialog*>(slot);
  const QString title = QString::fromStdString(s_.TaskName);
  if (dialog && !dialog->Running() && dialog->property("task").toString() != title) {
    delete dialog;
    slot = dialog = nullptr;
  }
  if (!dialog) {
    const std::filesystem::path batch =
        batchProgram_.empty() ? ProgramPath().parent_path() / "vexa-batch" : batchProgram_;
    slot = dialog = new Dialog(s_.WorkDir, s_.TaskName, batch, this);
    dialog->setProperty("task", title);
    dialog->LoadConstants();
    connect(dialog, &TBatchDialog::resultReady, this, [this](const ResultTable& table) {
      auto* view = static_cast<TBranchView*>(EnsureBranchView());
      view->ShowTable(table);
      view->show();
      view->raise();
    });
  }
  dialog->show();
  dialog->raise();
  dialog->activateWindow();
#else
  (void)slot;
#endif
}

void TVexaForm::FoldCurveClick() {
#if defined(VEXA_HAVE_QTCHARTS)
  OpenBatchDialog<TFoldDialog>(foldDialog_);
#endif
}

void TVexaForm::SweepClick() {
#if defined(VEXA_HAVE_QTCHARTS)
  OpenBatchDialog<TSweepDialog>(sweepDialog_);
#endif
}

void TVexaForm::ReloadBranchView() {
#if defined(VEXA_HAVE_QTCHARTS)
  if (branchView_ && branchView_->isVisible())
    static_cast<TBranchView*>(branchView_)->Load(s_.WorkDir / RunProcess::RunRecordFile);
#endif
}

void TVexaForm::btnRunClick() { StartRunFrom({}); }

void TVexaForm::ContinueFromClick() {
  if (s_.TaskName.empty()) {
    dialogs_->Error("No task is selected");
    return;
  }
  if (const std::optional<QStringList> options = AskContinueFrom()) StartRunFrom(*options);
}

void TVexaForm::StartRunFrom(const QStringList& startOptions) {
  if (!FrmGraph) FrmGraph = new TFrmGraph(s_, this);
  if (FrmGraph->RunInProgress()) {
    FrmGraph->StartRun(*dialogs_, startOptions);  // refused, with its message
    return;
  }
  // The run reads the files on disk: edits still in the viewer are asked about.
  if (!MayDropEdits()) return;
  if (!MayWriteLargeResults()) return;
  AdvisingDialogs advising(*dialogs_, PluginAdvice());
  if (!LoadPlugin(s_, loader_, advising)) return;
  UnloadPlugin(s_, loader_);
  FrmGraph->StartRun(*dialogs_, startOptions);
}

std::string TVexaForm::PluginAdvice() const {
  const std::filesystem::path folder = s_.WorkDir / PathOf(s_.TaskName);
  const std::filesystem::path plugin = folder / (std::string("Special") + LibrarySuffix());
  std::error_code ec;
  const bool project = std::filesystem::is_regular_file(folder / "CMakeLists.txt", ec);
  if (!std::filesystem::exists(plugin, ec)) {
    if (project)
      return "The plug-in of the task " + s_.TaskName + " is not built yet: Task > Build plug-in builds " +
             plugin.filename().string() + " from " + (folder / "CMakeLists.txt").string() + ".";
    return "The task folder " + folder.string() + " holds neither a plug-in " + plugin.filename().string() +
           " nor an equations file " + EquationsFile +
           ". Write the model's equations into Model.eqn, or build a plug-in with vexa_add_task_plugin "
           "(Task > New task... makes either kind of task to start from).";
  }
  return "The file " + plugin.string() + " is there but does not load (the reason is above): rebuild it for this system" +
         (project ? std::string(" with Task > Build plug-in.") : std::string("."));
}

bool TVexaForm::MayWriteLargeResults() {
  const std::optional<RunSize> size = EstimateRunSize(s_.WorkDir);
  const double limitMB = settings_->value(kLargeRunKey, kLargeRunMB).toDouble();
  if (!size || size->bytes <= limitMB * 1e6) return true;
  const auto mb = [](double bytes) { return QString::number(bytes / 1e6, 'f', bytes < 1e7 ? 1 : 0); };
  const QString text =
      QString("The run may write up to about %1 MB of result files into %2 (Step_.rsl and Sdop_.rsl: "
              "Ndel = %3, NDIM = %4, NDop = %5, up to %6 steps of %7 MB each).\n\n"
              "Fewer steps (MSTEP of Methd.dat) or a coarser mesh (Ndel) write less. Start the run anyway?")
          .arg(mb(double(size->bytes)), QPath(s_.WorkDir))
          .arg(size->Ndel)
          .arg(size->NDIM)
          .arg(size->NDop)
          .arg(size->steps)
          .arg(mb(double(size->bytes) / std::max(1, size->steps)));
  return dialogs_->Confirm(text.toStdString()) == Answer::Yes;
}

void TVexaForm::btnHelpClick() {
  const std::filesystem::path file = FindHelpFile(programDir_, s_.WorkDir);
  if (file.empty()) {
    dialogs_->Error(std::string("Cannot find the help file ") + THelpForm::FileName +
                    " (looked in " + programDir_.string() + ", in its ../share/vexa and in the " +
                    "working folder " + s_.WorkDir.string() + ")");
    return;
  }
  // The help window is made once and kept, so it is centred over the main window the first time
  // and afterwards stays where the user put it.
  if (!HelpForm) {
    HelpForm = new THelpForm(this);
    QRect frame = HelpForm->frameGeometry();
    frame.moveCenter(frameGeometry().center());
    HelpForm->move(frame.topLeft());
  }
  HelpForm->ShowContext(file, 1);
}

// Goes through closeEvent, so the question about unsaved edits is asked here too.
void TVexaForm::btnExitClick() { close(); }

// Exit, Ctrl+Q and the window's close button: a run going on is asked about
// once (No keeps it and every window; Yes stops it, and the program ends
// when it has), unsaved edits are asked about, and Cancel keeps the program
// running. Otherwise every window closes and the program ends.
void TVexaForm::closeEvent(QCloseEvent* e) {
  if (FrmGraph && FrmGraph->RunInProgress()) {
    e->ignore();
    if (!closeAfterRun_ && FrmGraph->AskToStopForClose(true)) {
      closeAfterRun_ = true;
      connect(FrmGraph, &TFrmGraph::runFinished, this, &QWidget::close,
              Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    }
    return;
  }
  closeAfterRun_ = false;
  if (!MayDropEdits()) {
    e->ignore();
    return;
  }
  settings_->setValue(kGeometryKey, saveGeometry());
  QMainWindow::closeEvent(e);
  if (FrmGraph) FrmGraph->close();
  if (HelpForm) HelpForm->close();
  QCoreApplication::quit();  // no window of the program stays behind
}
