#include "shell/qt/VexaForm.h"

#include <QDate>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QLocale>
#include <QScreen>
#include <QShortcut>
#include <QStatusTipEvent>
#include <QTextBlock>
#include <QTime>
#include <QVBoxLayout>

#include "platform/Error.h"
#include "platform/Paths.h"
#include "plugin/PluginLoader.h"
#include "shell/Workspace.h"
#include "shell/qt/FrmGraph.h"
#include "shell/qt/HelpForm.h"
#include "shell/qt/Pictures.h"
#include "shell/qt/ViewerText.h"

namespace {

constexpr int kToolBarHeight = 46;
constexpr int kStatusBarHeight = 19;
constexpr int kClientWidth = 792;
constexpr int kViewerHeight = 508;

QString QPath(const std::filesystem::path& p) { return QString::fromStdU16String(p.u16string()); }
std::filesystem::path PathOf(const QString& s) { return std::filesystem::path(s.toStdU16String()); }

// The fonts of the form, with their nearest equivalents where the Windows
// fonts are not installed.
void InstallFontSubstitutes() {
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

QLabel* Text(QWidget* parent, const char* text, int x, int y) {
  auto* label = new QLabel(QString::fromUtf8(text), parent);
  label->adjustSize();
  label->move(x, y);
  return label;
}

}  // namespace

TVexaForm::TVexaForm(ProblemState& s, Dialogs& dialogs, const std::filesystem::path& workDir,
                     QWidget* parent)
    : QMainWindow(parent), s_(s), dialogs_(&dialogs) {
  setObjectName("VexaForm");
  InstallFontSubstitutes();
  setWindowTitle("   ---   Program VEXA   ---");
  setWindowIcon(ProgramIcon());
  QFont font("MS Sans Serif", 8);
  font.setStyleHint(QFont::SansSerif);
  setFont(font);

  ExecFileDialog = [](QFileDialog& dialog) {
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    return dialog.selectedFiles().first();
  };

  CreateToolBar();

  auto* client = new QWidget(this);
  client->setObjectName("Client");
  auto* layout = new QVBoxLayout(client);
  layout->setContentsMargins(0, 0, 0, 0);
  RichEdit1 = new QPlainTextEdit(client);
  RichEdit1->setObjectName("RichEdit1");
  RichEdit1->setFont(ViewerFont());
  QPalette palette = RichEdit1->palette();
  palette.setColor(QPalette::Base, QColor(255, 251, 240));  // cream
  palette.setColor(QPalette::Text, Qt::black);
  RichEdit1->setPalette(palette);
  RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  RichEdit1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  RichEdit1->hide();
  layout->addWidget(RichEdit1);
  CreateAboutPanel(client);
  setCentralWidget(client);

  CreateStatusBar();
  CreateFileDialogs();

  // Help context 1 of the window itself.
  auto* f1 = new QShortcut(QKeySequence::HelpContents, this);
  connect(f1, &QShortcut::activated, this, &TVexaForm::btnHelpClick);

  resize(kClientWidth, kToolBarHeight + kViewerHeight + kStatusBarHeight);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect frame(QPoint(0, 0), QSize(800, 600));
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
  }

  FormCreate(workDir);
}

TVexaForm::~TVexaForm() = default;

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
  for (const char* task : Tasks) ComboBox1->addItem(task);
  panelLayout->addWidget(ComboBox1);
  ToolBar2->addWidget(Panel1);
  // The name is taken when the user confirms it: choosing an item, or Enter
  // (caught before the list's own handling, so that it counts once).
  connect(ComboBox1, &QComboBox::activated, this, &TVexaForm::ComboBox1Change);
  ComboBox1->installEventFilter(this);
  ComboBox1->lineEdit()->installEventFilter(this);
}

bool TVexaForm::eventFilter(QObject* watched, QEvent* e) {
  if ((watched == ComboBox1 || watched == ComboBox1->lineEdit()) && e->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(e)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      ComboBox1Change();
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, e);
}

void TVexaForm::CreateAboutPanel(QWidget* client) {
  const int top = 125 - kToolBarHeight;  // (217, 125) of the form's client area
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
  silver.setColor(QPalette::WindowText, QColor(0, 0, 128));
  Panel4->setPalette(silver);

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
  grey.setColor(QPalette::WindowText, QColor(128, 128, 128));
  logo->setPalette(grey);
  logo->setAlignment(Qt::AlignCenter);
  logo->setPixmap(LogoPixmap(126, 87));

  auto* icon = new QLabel(Panel4);
  icon->setObjectName("Image1");
  icon->setGeometry(160, 200, 32, 32);
  icon->setPixmap(ProgramIconPixmap(32));

  QFont bold = font();
  bold.setBold(true);
  QLabel* title = Text(Panel4, "Software  package ", 128, 12);
  title->setFont(bold);
  title->adjustSize();
  QLabel* line1 = Text(Panel4, "Nonlinear boundary value problems for system  of", 50, 142);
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
  const int widths[4] = {480, 100, 100, 50};
  for (int i = 0; i < 4; ++i) {
    StatusPanel[i] = new QLabel(StatusBar1);
    StatusPanel[i]->setObjectName(QString("StatusPanel%1").arg(i + 1));
    StatusPanel[i]->setFixedWidth(widths[i]);
    StatusPanel[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    StatusBar1->addWidget(StatusPanel[i]);
  }
  setStatusBar(StatusBar1);
}

void TVexaForm::CreateFileDialogs() {
  auto make = [this](const char* name, const QStringList& filters) {
    auto* dialog = new QFileDialog(this);
    dialog->setObjectName(name);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setNameFilters(filters);
    dialog->setSizeGripEnabled(true);
    return dialog;
  };
  OpenDialog1 = make("OpenDialog1", {"Data Files (*.dat)", "All Files (*.*)"});
  OpenDialog2 = make("OpenDialog2", {"Results Files (*.rsl)", "All Files (*.*)"});
}

// ------------------------------------------------------------- start-up --

void TVexaForm::FormCreate(const std::filesystem::path& workDir) {
  s_.WorkDir = workDir;
  ComboBox1->setCurrentIndex(0);
  s_.TaskName = ComboBox1->currentText().toStdString();
  try {
    LoadTaskData(s_);
  } catch (const VexaError& e) {
    dialogs_->Error(e.what());
  }
  const QLocale locale = QLocale::system();
  StatusPanel[2]->setText("      " + locale.toString(QDate::currentDate(), QLocale::ShortFormat));
  // The long time format without the time zone that some systems add ("t").
  QString timeFormat = locale.timeFormat(QLocale::LongFormat);
  timeFormat.remove(QLatin1Char('t'));
  StatusPanel[3]->setText("      " + locale.toString(QTime::currentTime(), timeFormat.trimmed()));
}

void TVexaForm::FormShow() { hintHandlerInstalled_ = true; }

void TVexaForm::showEvent(QShowEvent* e) {
  QMainWindow::showEvent(e);
  if (!e->spontaneous()) FormShow();
}

// The hint handler: the hint of the control or menu item under the mouse
// goes to status panel 1 after three blanks.
bool TVexaForm::event(QEvent* e) {
  if (e->type() == QEvent::StatusTip) {
    if (hintHandlerInstalled_)
      StatusPanel[0]->setText("   " + static_cast<QStatusTipEvent*>(e)->tip());
    return true;
  }
  return QMainWindow::event(e);
}

// --------------------------------------------------------------- viewer --

int TVexaForm::ViewerLineCount() const {
  const QTextDocument* doc = RichEdit1->document();
  return doc->isEmpty() ? 0 : doc->blockCount();
}

void TVexaForm::ShowAboutPanel(bool visible) {
  Panel3->setVisible(visible);
  Panel4->setVisible(visible);
}

bool TVexaForm::LoadIntoViewer(const std::filesystem::path& file, bool focus) {
  QStringList lines;
  try {
    lines = LoadViewerLines(file);
  } catch (const VexaError& e) {
    dialogs_->Error(e.what());
    return false;
  }
  RichEdit1->show();
  CurFileName = file;
  RichEdit1->setPlainText(lines.join('\n'));
  if (focus) RichEdit1->setFocus();
  ShowAboutPanel(false);
  return true;
}

void TVexaForm::OpenIntoViewer(QFileDialog& dialog, bool focus) {
  dialog.setDirectory(QPath(s_.WorkDir));
  const QString chosen = ExecFileDialog(dialog);
  if (chosen.isEmpty()) return;
  LoadIntoViewer(PathOf(chosen), focus);
}

void TVexaForm::btnDataClick() { OpenIntoViewer(*OpenDialog1, true); }

void TVexaForm::btnRsltsClick() { OpenIntoViewer(*OpenDialog2, false); }

void TVexaForm::pumEquations1Click() {
  std::filesystem::path file;
  try {
    file = TaskFile(s_.WorkDir, s_.TaskName, "Equat.txt");
  } catch (const VexaError& e) {
    dialogs_->Error(e.what());
    return;
  }
  LoadIntoViewer(file, true);
}

void TVexaForm::btnCloseClick() {
  if (ViewerLineCount() < 1) return;
  RichEdit1->hide();
  ShowAboutPanel(true);
}

void TVexaForm::pumSaveClick() {
  if (ViewerLineCount() < 1 || CurFileName.empty()) return;
  QStringList lines;
  for (QTextBlock b = RichEdit1->document()->begin(); b.isValid(); b = b.next()) lines << b.text();
  try {
    SaveViewerLines(CurFileName, lines);
  } catch (const VexaError& e) {
    dialogs_->Error(e.what());
    return;
  }
  RichEdit1->hide();
  ShowAboutPanel(true);
}

// ------------------------------------------------------------ workspace --

void TVexaForm::ComboBox1Change() {
  const std::string name = ComboBox1->currentText().toStdString();
  try {
    CheckTaskName(name);
  } catch (const VexaError& e) {
    dialogs_->Message(e.what());
    ComboBox1->setEditText(QString::fromStdString(s_.TaskName));
    return;
  }
  s_.TaskName = name;
  try {
    LoadTaskData(s_);
  } catch (const VexaError& e) {
    dialogs_->Error(e.what());
  }
}

void TVexaForm::pumWriteClick() {
  try {
    ::pumWriteClick(s_, *dialogs_);
  } catch (const VexaError& e) {
    dialogs_->Error(e.what());
  }
}

void TVexaForm::pumDeleteClick() {
  try {
    ::pumDeleteClick(s_, *dialogs_);
  } catch (const VexaError& e) {
    dialogs_->Error(e.what());
  }
}

void TVexaForm::pumDelete1Click() {
  try {
    ::pumDelete1Click(s_, *dialogs_);
  } catch (const VexaError& e) {
    dialogs_->Error(e.what());
  }
}

// ----------------------------------------------------------- run, help --

// The plug-in is loaded here only to check it (its messages come at once);
// the run loads it again in its own process, shown by the plot window.
void TVexaForm::btnRunClick() {
  if (!FrmGraph) FrmGraph = new TFrmGraph(s_, this);
  if (FrmGraph->RunInProgress()) {
    FrmGraph->StartRun(*dialogs_);  // refused, with its message
    return;
  }
  if (!LoadPlugin(s_, loader_, *dialogs_)) return;
  UnloadPlugin(s_, loader_);
  FrmGraph->StartRun(*dialogs_);
}

void TVexaForm::btnHelpClick() {
  const std::filesystem::path file = FindHelpFile(s_.WorkDir);
  if (file.empty()) {
    dialogs_->Error(std::string("Cannot find the help file ") + THelpForm::FileName +
                    " (looked beside the program and in the working folder " + s_.WorkDir.string() +
                    ")");
    return;
  }
  if (!HelpForm) {
    HelpForm = new THelpForm(this);
    QRect frame = HelpForm->frameGeometry();
    frame.moveCenter(frameGeometry().center());
    HelpForm->move(frame.topLeft());
  }
  HelpForm->ShowContext(file, 1);
}

void TVexaForm::btnExitClick() { close(); }
