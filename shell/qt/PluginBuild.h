// Task > Build plug-in: the task's plug-in project (CMakeLists.txt and
// model_plugin.cpp in the task folder) configured and built with CMake in
// TASK/build, the output shown as it comes, in a window of its own.
//
//   cmake -S TASK -B TASK/build [-DVexa_DIR=<the package of this program>]
//   cmake --build TASK/build
//
// The package is that of the build tree the program was started from
// (<build>/VexaConfig.cmake) or of its installation (<prefix>/lib/cmake/Vexa).
#pragma once

#include <QDialog>
#include <QProcess>
#include <QStringList>
#include <filesystem>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// The folder holding VexaConfig.cmake for a program in programDir; empty
// when there is none (the system's package, if any, is then found by CMake).
std::filesystem::path VexaPackageDir(const std::filesystem::path& programDir);

// The command lines that build the plug-in of taskDir (program first).
std::vector<QStringList> PluginBuildCommands(const QString& cmake, const std::filesystem::path& taskDir,
                                             const std::filesystem::path& packageDir);

class TPluginBuild : public QDialog {
  Q_OBJECT
 public:
  TPluginBuild(QWidget* parent = nullptr);

  // Starts the commands one after the other; each must succeed for the
  // next to start.
  void Start(const std::vector<QStringList>& commands, const QString& title);
  bool Running() const { return process_.state() != QProcess::NotRunning; }
  QString Output() const;
  QString Status() const;

  QPlainTextEdit* Log;
  QLabel* StatusLine;
  QPushButton* btnClose;

 signals:
  // All commands ran (ok) or one failed or could not start.
  void finished(bool ok);

 private:
  void Next();
  void Append(const QString& text);
  void Done(bool ok, const QString& status);

  QProcess process_;
  std::vector<QStringList> commands_;
  std::size_t next_ = 0;
};
