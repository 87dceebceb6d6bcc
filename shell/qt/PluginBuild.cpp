/*
 * Finds the package, composes the CMake command lines and runs them in turn in a log window. Start
 * resets the state and calls Next, which launches one command and returns; the process's finished
 * signal calls Next again or ends the sequence. Success, failure and a program that cannot start
 * all end in Done, which emits finished.
 */
#include "shell/qt/PluginBuild.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "shell/qt/QtPath.h"

std::filesystem::path VexaPackageDir(const std::filesystem::path& programDir) {
  // With the error code, a folder that cannot be read counts as not holding the file instead of
  // throwing.
  std::error_code ec;
  for (const std::filesystem::path& dir : {programDir.parent_path(), programDir.parent_path() / "lib" / "cmake" / "Vexa"})
    if (std::filesystem::is_regular_file(dir / "VexaConfig.cmake", ec)) return dir;
  return {};
}

std::vector<QStringList> PluginBuildCommands(const QString& cmake, const std::filesystem::path& taskDir,
                                             const std::filesystem::path& packageDir) {
  // Each path is one list element handed over without a shell, so spaces in it need no quotes.
  const QString source = QPath(taskDir), build = QPath(taskDir / "build");
  QStringList configure = {cmake, "-S", source, "-B", build};
  if (!packageDir.empty()) configure << "-DVexa_DIR=" + QPath(packageDir);
  return {configure, {cmake, "--build", build}};
}

TPluginBuild::TPluginBuild(QWidget* parent) : QDialog(parent) {
  setObjectName("PluginBuild");
  resize(720, 420);
  Log = new QPlainTextEdit(this);
  Log->setObjectName("BuildLog");
  Log->setReadOnly(true);
  Log->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  StatusLine = new QLabel(this);
  StatusLine->setObjectName("BuildStatus");
  StatusLine->setWordWrap(true);
  btnClose = new QPushButton("Close", this);
  connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
  auto* row = new QHBoxLayout;
  row->addWidget(StatusLine, 1);
  row->addWidget(btnClose);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Log, 1);
  layout->addLayout(row);

  process_.setProcessChannelMode(QProcess::MergedChannels);
  connect(&process_, &QProcess::readyReadStandardOutput, this,
          [this] { Append(QString::fromLocal8Bit(process_.readAllStandardOutput())); });
  connect(&process_, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
    // Takes what is still buffered, so that the log is complete before the status line refers to
    // it.
    Append(QString::fromLocal8Bit(process_.readAllStandardOutput()));
    if (status != QProcess::NormalExit || code != 0) {
      Done(false, QString("Failed: %1 ended with exit status %2 (the output above says why)")
                      .arg(commands_[next_ - 1].first())
                      .arg(status == QProcess::NormalExit ? code : -1));
      return;
    }
    Next();
  });
  connect(&process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
    // Only this error comes without a finished signal; handling a crash here too would call Done
    // twice.
    if (error == QProcess::FailedToStart)
      Done(false, "Cannot start " + commands_[next_ - 1].first() + ": " + process_.errorString());
  });
}

// Call it only while Running() is false, since QProcess does not start a second program while one
// runs.
void TPluginBuild::Start(const std::vector<QStringList>& commands, const QString& title) {
  setWindowTitle(title);
  Log->clear();
  commands_ = commands;
  next_ = 0;
  btnClose->setEnabled(false);
  show();
  raise();
  Next();
}

void TPluginBuild::Next() {
  // With two commands, the calls find next_ at 0, 1 and 2; the third reports success. An empty
  // list succeeds at once.
  if (next_ == commands_.size()) {
    Done(true, "Built.");
    return;
  }
  const QStringList& command = commands_[next_++];
  Append("$ " + command.join(' ') + "\n");
  StatusLine->setText("Running " + command.first() + "...");
  process_.start(command.first(), command.mid(1));
}

void TPluginBuild::Append(const QString& text) {
  if (text.isEmpty()) return;
  // Text goes in at the cursor and would replace a selection, so the cursor first leaves wherever
  // the user put it; the second move keeps the newest output in view.
  Log->moveCursor(QTextCursor::End);
  Log->insertPlainText(text);
  Log->moveCursor(QTextCursor::End);
}

void TPluginBuild::Done(bool ok, const QString& status) {
  StatusLine->setText(status);
  btnClose->setEnabled(true);
  emit finished(ok);
}

QString TPluginBuild::Output() const { return Log->toPlainText(); }
QString TPluginBuild::Status() const { return StatusLine->text(); }
