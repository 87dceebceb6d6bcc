// One run of the plot window in its worker process (vexa-worker), driven by
// a QProcess: the worker's frames are read as they arrive and handed to a
// WorkerSession, which answers the run's questions with the window's
// dialogs; drawing, progress and the end are passed on as signals. The
// frames travel on the worker's standard input and output ("--frames 0,1";
// the worker moves what the plug-in prints to its standard error, which
// goes on to the program's). Each run writes its record Run_.json into the
// working folder.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QTimer>
#include <memory>
#include <string>

#include "worker/Frames.h"
#include "worker/WorkerSession.h"

class RunProcess : public QObject {
  Q_OBJECT
 public:
  RunProcess(Dialogs& dialogs, QObject* parent = nullptr);
  ~RunProcess() override;

  // Starts the worker on task of workDir with the data files already there;
  // startOptions go before the task (the run's start: "--switch FILE:K",
  // "--start-from FILE:K", "--reverse"), none for the task's own start.
  bool Start(const std::filesystem::path& worker, const std::filesystem::path& workDir,
             const std::string& task, std::string& error, const QStringList& startOptions = {});
  // The worker's arguments of the last Start.
  const QStringList& Arguments() const { return arguments_; }
  // Asks the worker to end at its next accepted point; kills it when it has
  // not ended kStopGrace later.
  void Stop();
  bool Running() const { return process_.state() != QProcess::NotRunning; }
  bool Stopping() const { return stopping_; }
  qint64 ElapsedMs() const { return clock_.isValid() ? clock_.elapsed() : 0; }
  const std::optional<WorkerProgress>& LastProgress() const { return session_->LastProgress(); }

  static constexpr int kStopGraceMs = 2000;
  // The run record written into the working folder.
  static inline const char* const RunRecordFile = "Run_.json";

 signals:
  void drawn(const QByteArray& ops);              // canvas operations, in order
  void progress(const WorkerProgress& p);         // every accepted point
  // The run is over: finished (the worker's exit status 0 or 3), or with the
  // message of what ended it (shown already in the dialogs' error box).
  void ended(bool finished, const QString& message);

 private:
  void ReadFrames();
  void Finished(int exitCode, QProcess::ExitStatus status);

  Dialogs& dialogs_;
  QProcess process_;
  std::unique_ptr<WorkerSession> session_;
  std::filesystem::path workDir_;
  QStringList arguments_;
  FrameDecoder decoder_;
  QTimer grace_;
  QElapsedTimer clock_;
  std::string errors_;  // the worker's error output (stream 2)
  bool handling_ = false, stopping_ = false, killed_ = false, broken_ = false;
};

// message without the programs' own names that start its lines
// ("vexa-batch: ", "vexa-worker: "): the window says whose message it is.
QString WithoutProgramNames(const QString& message);
