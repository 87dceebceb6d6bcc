/*
 * Looks up the help file and shows it in a browser window of its own. The constructor builds the
 * window and wires its actions once; each ShowContext call then loads an anchor of the file into
 * the same browser, so its history spans the calls as well as the links followed. The browser's
 * signals decide when Back and Forward are enabled.
 */
#include "shell/qt/HelpForm.h"

#include <QKeySequence>
#include <QShortcut>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

#include "shell/TaskFolders.h"
#include "shell/qt/Pictures.h"

std::filesystem::path FindHelpFile(const std::filesystem::path& programDir,
                                   const std::filesystem::path& workDir) {
  // The working folder goes last, so a help file found with the program wins over one lying there.
  std::vector<std::filesystem::path> dirs = DataDirsOf(programDir);
  dirs.push_back(workDir);
  return FindDataFile(dirs, THelpForm::FileName);
}

THelpForm::THelpForm(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName("HelpForm");
  setWindowTitle("VEXA Help");
  setWindowIcon(ProgramIcon());
  resize(720, 560);
  HelpBrowser = new QTextBrowser(this);
  HelpBrowser->setObjectName("HelpBrowser");
  HelpBrowser->setOpenExternalLinks(true);
  // The help file sets its own colours for a light page (navy headings):
  // the page stays light in a dark theme, where they would not read.
  QPalette page = HelpBrowser->palette();
  // A palette keeps separate colours per group; with Active alone set, the page could change
  // colours when the window loses the focus.
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    page.setColor(group, QPalette::Base, Qt::white);
    page.setColor(group, QPalette::Text, Qt::black);
    page.setColor(group, QPalette::Link, QColor(0, 0, 238));
    page.setColor(group, QPalette::LinkVisited, QColor(85, 26, 139));
  }
  HelpBrowser->setPalette(page);

  HelpToolBar = new QToolBar(this);
  HelpToolBar->setObjectName("HelpToolBar");
  actBack = HelpToolBar->addAction(style()->standardIcon(QStyle::SP_ArrowBack), "&Back");
  actBack->setObjectName("actBack");
  actBack->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Left));
  actBack->setToolTip("Back (Alt+Left)");
  // Disabled while there is no history; backwardAvailable and forwardAvailable, connected below,
  // switch both actions from then on.
  actBack->setEnabled(false);
  actForward = HelpToolBar->addAction(style()->standardIcon(QStyle::SP_ArrowForward), "&Forward");
  actForward->setObjectName("actForward");
  actForward->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Right));
  actForward->setToolTip("Forward (Alt+Right)");
  actForward->setEnabled(false);
  connect(actBack, &QAction::triggered, HelpBrowser, &QTextBrowser::backward);
  connect(actForward, &QAction::triggered, HelpBrowser, &QTextBrowser::forward);
  connect(HelpBrowser, &QTextBrowser::backwardAvailable, actBack, &QAction::setEnabled);
  connect(HelpBrowser, &QTextBrowser::forwardAvailable, actForward, &QAction::setEnabled);

  for (const QKeySequence& key : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)})
    connect(new QShortcut(key, this), &QShortcut::activated, this, &QWidget::close);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(HelpToolBar);
  layout->addWidget(HelpBrowser);
}

void THelpForm::ShowContext(const std::filesystem::path& file, int context) {
  QUrl url = QUrl::fromLocalFile(QString::fromStdU16String(file.u16string()));
  // Context 3 gives the fragment "context3", to which the browser scrolls.
  url.setFragment(QString("context%1").arg(context));
  HelpBrowser->setSource(url);
  show();
  // show() does nothing for a window already open, so it is also brought to the front and given
  // the focus.
  raise();
  activateWindow();
}
