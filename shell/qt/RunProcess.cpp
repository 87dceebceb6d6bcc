#include "shell/qt/RunProcess.h"

#include <cstring>

#include "platform/Cbor.h"

RunProcess::RunProcess(Dialogs& dialogs, QObject* parent) : QObject(parent), dialogs_(dialogs) {
  process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  connect(&process_, &QProcess::readyReadStandardOutput, this, &RunProcess::ReadFrames);
  connect(&process_, &QProcess::finished, this, &RunProcess::Finished);
  grace_.setSingleShot(true);
  connect(&grace_, &QTimer::timeout, this, [this] {
    // With this check killed_ is set only when the timeout itself kills a live worker.
    if (!Running()) return;
    killed_ = true;
    process_.kill();
  });
}

RunProcess::~RunProcess() {
  // Done while the members still exist, because the wait can itself deliver the finished signal to
  // Finished.
  if (Running()) {
    process_.kill();
    process_.waitForFinished(3000);
  }
}

bool RunProcess::Start(const std::filesystem::path& worker, const std::filesystem::path& workDir,
                       const std::string& task, std::string& error, const QStringList& startOptions) {
  session_ = std::make_unique<WorkerSession>(WorkerSession::Hooks{
      dialogs_,
      [this](int stream, std::string_view text) {
        if (stream == 2) errors_.append(text);
      },
      [this](std::string_view ops) { emit drawn(QByteArray(ops.data(), static_cast<qsizetype>(ops.size()))); },
      [this](const WorkerProgress& p) { emit progress(p); }});
  decoder_ = FrameDecoder();
  errors_.clear();
  stopping_ = killed_ = broken_ = false;
  workDir_ = workDir;
  // The run record Run_.json beside the result files, as vexa-batch --json
  // writes it (what vexa.read takes at full precision); "--": a task's name
  // may start with '-'. The worker reads a start file before the run opens
  // its result files anew, so a start from Step_.rsl or Bif1_.rsl of the
  // last run needs no copy of it.
  arguments_ = QStringList{"-C", QString::fromStdString(workDir.string()), "--keep-data", "--quiet",
                           "--json", RunRecordFile, "--frames", "0,1"};
  arguments_ << startOptions << "--" << QString::fromStdString(task);
  process_.start(QString::fromStdString(worker.string()), arguments_);
  if (!process_.waitForStarted(10000)) {
    error = "Cannot start the run's worker " + worker.string() + ": " + process_.errorString().toStdString();
    return false;
  }
  clock_.start();
  return true;
}

void RunProcess::Stop() {
  // A repeated Stop neither sends a second frame nor restarts the grace period.
  if (!Running() || stopping_) return;
  stopping_ = true;
  const std::string stop = WorkerSession::StopFrame();
  process_.write(stop.data(), static_cast<qint64>(stop.size()));
  grace_.start(kStopGraceMs);
}

// Frames are handled one at a time: a question opens a modal box, whose
// event loop may bring more bytes, which then wait in the decoder.
void RunProcess::ReadFrames() {
  const QByteArray bytes = process_.readAllStandardOutput();
  decoder_.Feed(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  // The bytes are already fed, so in a nested call the outer loop's Next() finds them.
  if (handling_ || broken_) return;
  handling_ = true;
  try {
    while (auto f = decoder_.Next()) {
      const std::string reply = session_->Handle(*f);
      if (!reply.empty()) process_.write(reply.data(), static_cast<qint64>(reply.size()));
    }
  } catch (const CborError& e) {
    // Set before the kill, so that Finished reports the unreadable messages and not a crash.
    broken_ = true;
    errors_ += std::string("the worker's messages do not read (") + e.what() + ")";
    process_.kill();
  }
  handling_ = false;
}

void RunProcess::Finished(int exitCode, QProcess::ExitStatus status) {
  ReadFrames();
  grace_.stop();
  QString message;
  bool finished = false;
  std::string why;  // the folder made to read as a run that ended early
  if (!broken_ && (killed_ || !session_->Done())) session_->WriteFinalReportAfterEnd(workDir_, why);
  if (broken_) {
    message = QString::fromStdString(errors_);
  } else if (killed_) {
    message = QString::fromStdString(session_->KilledAfterStop(kStopGraceMs / 1000));
  } else if (!session_->Done()) {
    // Qt gives no signal number for a crash; the worker's last frame does.
    const ExitStatus how = status == QProcess::CrashExit ? ExitStatus{true, session_->FaultSignal()}
                                                         : ExitStatus{false, exitCode};
    message = QString::fromStdString(session_->UnexpectedEnd(how));
  } else {
    finished = session_->ExitCode() == 0 || session_->ExitCode() == 3;
    if (!finished) message = QString::fromStdString(errors_).trimmed();
  }
  if (!why.empty()) message += QString::fromStdString("\n" + why);
  message = WithoutProgramNames(message);
  // The window shows the end first, so that nothing reads "running" or
  // "finished" while the box about the end is up.
  emit ended(finished, message);
  if (broken_ || killed_ || !session_->Done()) dialogs_.Error(message.toStdString());
}

QString WithoutProgramNames(const QString& message) {
  QStringList lines = message.split('\n');
  for (QString& line : lines)
    for (const char* name : {"vexa-batch: ", "vexa-worker: "})
      if (line.startsWith(QLatin1String(name))) line.remove(0, static_cast<int>(std::strlen(name)));
  return lines.join('\n');
}
