/*
 * Runs a batch program as child processes and turns the files they leave into a ResultTable of
 * curve, marks and rows. TBatchRuns keeps the queue and reports through signals; TBatchDialog owns
 * one and adds the choice of constant, the buttons and the two ways out, Fail and Succeed. A
 * derived dialog checks its input in RunClick, hands its jobs to TBatchRuns::Start and builds its
 * table once they have ended: the fold dialog from one run's Fold_.rsl, the sweep from a Run_.json
 * per value. Stopping is asynchronous: the signals of the ending runs, not StopClick, give the Run
 * button back.
 */
#include "shell/qt/FoldSweep.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QThread>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "platform/Error.h"
#include "platform/TextFile.h"
#include "shell/Sweep.h"
#include "shell/qt/QtPath.h"
#include "shell/qt/RunProcess.h"

namespace fs = std::filesystem;

namespace {

// The shortest text that reads back as x (or digits significant ones).
QString Number(double x, int digits = QLocale::FloatingPointShortest) { return QString::number(x, 'g', digits); }

// The test for finiteness keeps an infinity or a NaN out of the ranges and the command line,
// whatever ParseReal accepts. On false x may already have been written, so callers return before
// using it.
bool ReadNumber(const QLineEdit* edit, double& x) {
  return ParseReal(edit->text().trimmed().toStdString(), x) && std::isfinite(x);
}

// The last non-empty lines of a run's error output, without the programs'
// names.
QString LastLines(const QString& text, int count = 3) {
  QStringList lines = text.split('\n', Qt::SkipEmptyParts);
  // With five lines and count 3, mid(2) keeps the third to the fifth; a shorter text stays whole.
  if (lines.size() > count) lines = lines.mid(lines.size() - count);
  return WithoutProgramNames(lines.join('\n'));
}

}  // namespace

// --------------------------------------------------------------- runs --

TBatchRuns::TBatchRuns(QObject* parent) : QObject(parent) {
  // The timer fires once per Stop and kills what is still in running_. The killed processes leave
  // the map through their finished signal, as the others do.
  grace_.setSingleShot(true);
  connect(&grace_, &QTimer::timeout, this, [this] {
    for (auto& [job, process] : running_) process->kill();
  });
}

// The connections are cut first: waitForFinished would otherwise deliver finished to end(), which
// erases from running_ while this loop walks it and starts the next job of the queue. The wait is
// bounded at three seconds per process.
TBatchRuns::~TBatchRuns() {
  for (auto& [job, process] : running_) {
    process->disconnect(this);
    process->kill();
    process->waitForFinished(3000);
  }
}

// Replaces the queue and its counters, so it must not be called while runs are going on; both
// RunClick methods test Running() first. A limit below 1 is raised to 1, or Next would start
// nothing and no end would ever be reported.
void TBatchRuns::Start(const fs::path& program, std::vector<Job> jobs, int atOnce) {
  program_ = program;
  jobs_ = std::move(jobs);
  next_ = 0;
  atOnce_ = std::max(1, atOnce);
  stopped_ = false;
  Next();
  if (jobs_.empty()) emit allEnded();  // else the last run's end says so
}

// Fills the free places. It is called by Start and again from each run's end: with five jobs and
// atOnce 2, jobs 0 and 1 start here, and job 2 starts when either of them ends. After Stop the
// loop starts nothing more.
void TBatchRuns::Next() {
  while (!stopped_ && static_cast<int>(running_.size()) < atOnce_ && next_ < jobs_.size()) {
    const int job = static_cast<int>(next_++);
    auto* process = new QProcess(this);
    // Entered before start(), because end() ignores a job that is not in the map and a failed
    // start must find its entry.
    running_[job] = process;
    process->setWorkingDirectory(QPath(jobs_[job].workDir));
    // Only whole lines are taken; a piece without its newline stays buffered until the rest comes
    // or the run ends.
    connect(process, &QProcess::readyReadStandardOutput, this, [this, job, process] {
      while (process->canReadLine())
        emit printed(job, QString::fromUtf8(process->readLine()).trimmed());
    });
    // The common end of a run, whether it finished, crashed or did not start; -1 stands for the
    // last two. The order matters: the job leaves running_ before jobEnded is emitted, so a
    // receiver that asks Running() after the last job gets false.
    auto end = [this, job, process](int exitCode) {
      if (!running_.count(job)) return;
      running_.erase(job);
      // A last line without a newline never came through canReadLine. It is reported here, ahead
      // of jobEnded, so that receivers have the complete output by then.
      for (const QByteArray& line : process->readAllStandardOutput().split('\n'))
        if (!line.trimmed().isEmpty()) emit printed(job, QString::fromUtf8(line).trimmed());
      QString errors = QString::fromUtf8(process->readAllStandardError());
      if (exitCode < 0 && errors.trimmed().isEmpty())
        errors = "Cannot start " + QPath(program_) + ": " + process->errorString();
      // The process is the sender of the signal being handled, so it is deleted later from the
      // event loop and not on the spot.
      process->deleteLater();
      emit jobEnded(job, exitCode, errors);
      Next();
      // Stopped with jobs still queued counts as the end too; those jobs get no jobEnded.
      if (running_.empty() && (stopped_ || next_ >= jobs_.size())) {
        grace_.stop();
        emit allEnded();
      }
    };
    connect(process, &QProcess::finished, this, [end](int code, QProcess::ExitStatus status) {
      end(status == QProcess::NormalExit ? code : -1);
    });
    // QProcess sends no finished after a failed start, so that error must end the job itself. A
    // crash is left out here because finished follows it.
    connect(process, &QProcess::errorOccurred, this, [end](QProcess::ProcessError error) {
      if (error == QProcess::FailedToStart) end(-1);
    });
    process->start(QPath(program_), jobs_[job].args);
  }
}

// A second call returns early, so it does not restart the grace period. stopped_ stays true until
// the next Start, which lets the dialogs tell a stopped batch from a completed one when they build
// their results.
void TBatchRuns::Stop() {
  if (running_.empty() || stopped_) return;
  stopped_ = true;
  for (auto& [job, process] : running_) process->terminate();
  grace_.start(kStopGraceMs);
}

// ------------------------------------------------------ shared dialog --

TBatchDialog::TBatchDialog(const fs::path& workDir, const std::string& task, const fs::path& batchProgram,
                           QWidget* parent)
    : QDialog(parent), workDir_(workDir), batch_(batchProgram), task_(task), runs_(new TBatchRuns(this)) {
  setModal(false);
  ConstantBox = new QComboBox(this);
  ConstantBox->setObjectName("ConstantBox");
  ConstantBox->setMinimumWidth(200);
  ConstantValue = new QLabel(this);
  ConstantValue->setObjectName("ConstantValue");
  StatusLine = new QLabel(this);
  StatusLine->setObjectName("StatusLine");
  StatusLine->setWordWrap(true);
  StatusLine->setTextInteractionFlags(Qt::TextSelectableByMouse);
  Progress = new QProgressBar(this);
  Progress->setObjectName("Progress");
  btnRun = new QPushButton("&Run", this);
  btnRun->setObjectName("btnRun");
  btnRun->setDefault(true);
  btnStop = new QPushButton("&Stop", this);
  btnStop->setObjectName("btnStop");
  btnClose = new QPushButton("&Close", this);
  btnClose->setObjectName("btnClose");
  // RunClick is virtual, so the click reaches the derived dialog's own version.
  connect(btnRun, &QPushButton::clicked, this, &TBatchDialog::RunClick);
  connect(btnStop, &QPushButton::clicked, this, &TBatchDialog::StopClick);
  connect(btnClose, &QPushButton::clicked, this, &QDialog::close);
  // The lookup is by the text shown, so it also serves a typed name: one that is not in constants_
  // just clears the label.
  connect(ConstantBox, &QComboBox::currentTextChanged, this, [this](const QString& name) {
    const auto it = constants_.find(name);
    ConstantValue->setText(it == constants_.end() ? QString()
                                                  : QString("SPar[%1] = %2").arg(it->second.index).arg(Number(it->second.value, 12)));
  });
  SetRunning(false);
}

// Asks the batch program for a JSON object of name to index and value, and blocks the window for
// up to 30 seconds. On failure the object is empty, so the dialog falls back to a typed name and
// shows the reason in the status line.
void TBatchDialog::LoadConstants() {
  constants_.clear();
  ConstantBox->clear();
  QProcess process;
  process.start(QPath(batch_), {"-C", QPath(workDir_), "--keep-data", "--constants", "--", QString::fromStdString(task_)});
  const bool done = process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit &&
                    process.exitCode() == 0;
  const QJsonObject json = QJsonDocument::fromJson(process.readAllStandardOutput()).object();
  std::vector<std::pair<int, QString>> order;
  for (auto it = json.begin(); it != json.end(); ++it) {
    const QJsonObject c = it.value().toObject();
    constants_[it.key()] = {c.value("index").toInt(), c.value("value").toDouble()};
    order.emplace_back(c.value("index").toInt(), it.key());
  }
  // JSON objects come sorted by key; the pairs are sorted by index instead, so that the list
  // follows the order of SPar.
  std::sort(order.begin(), order.end());
  for (const auto& [index, name] : order) ConstantBox->addItem(name);
  // Without named constants (a plug-in task) the name is typed: a name of
  // Model.dat or SPar[i].
  ConstantBox->setEditable(constants_.empty());
  // The box has a line edit only while it is editable, so the placeholder can be set only after
  // setEditable(true).
  if (constants_.empty()) {
    ConstantBox->setToolTip("The constant: SPar[i], or its name in Model.dat");
    ConstantBox->lineEdit()->setPlaceholderText("SPar[1]");
  }
  if (!done) StatusLine->setText("The task's constants could not be read: " + LastLines(process.readAllStandardError()));
}

QString TBatchDialog::ConstantName() const { return ConstantBox->currentText().trimmed(); }

// A listed name gives the index read by LoadConstants; other text is left to ConstantIndex, and a
// negative result makes the sweep refuse to run.
int TBatchDialog::ConstantSlot() const {
  const auto it = constants_.find(ConstantName());
  return it != constants_.end() ? it->second.index : ConstantIndex(ConstantName().toStdString());
}

// To be called once, from the derived constructor after it has made its fields, as it installs the
// dialog's layout.
void TBatchDialog::Arrange(const std::vector<std::pair<QString, QWidget*>>& fields) {
  auto* form = new QFormLayout;
  form->addRow("Task:", new QLabel(QString::fromStdString(task_), this));
  form->addRow("&Constant:", ConstantBox);
  form->addRow("", ConstantValue);
  for (const auto& [label, widget] : fields) form->addRow(label, widget);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnRun);
  buttons->addWidget(btnStop);
  buttons->addWidget(btnClose);
  // The keyboard goes down the fields, then to the buttons.
  QWidget* previous = ConstantBox;
  for (const auto& field : fields) QWidget::setTabOrder(previous, field.second), previous = field.second;
  for (QWidget* button : {btnRun, btnStop, btnClose}) QWidget::setTabOrder(previous, button), previous = button;
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(Progress);
  layout->addWidget(StatusLine);
  layout->addLayout(buttons);
}

void TBatchDialog::SetRunning(bool running) {
  btnRun->setEnabled(!running);
  btnStop->setEnabled(running);
  ConstantBox->setEnabled(!running);
}

// Only asks for the end. The buttons change when the runs have ended and Fail or Succeed calls
// SetRunning(false).
void TBatchDialog::StopClick() {
  if (!runs_->Running()) return;
  StatusLine->setText("Stopping...");
  runs_->Stop();
}

// Also used for input that is refused before a run. result_ is left alone, so after such a refusal
// the table of the last run is still there.
void TBatchDialog::Fail(const QString& message) {
  StatusLine->setText(message);
  SetRunning(false);
  emit finished(false);
}

// The status is read before the table is moved away, and result_ is set before the signals, so
// that a receiver calling Result() sees the new table. finished comes last because a pending close
// hangs on it.
void TBatchDialog::Succeed(ResultTable table) {
  StatusLine->setText(table.status);
  SetRunning(false);
  result_ = std::move(table);
  emit resultReady(*result_);
  emit finished(true);
}

// Closing the dialog stops its runs first; it closes once they have ended.
void TBatchDialog::closeEvent(QCloseEvent* e) {
  // The runs have left running_ by the time finished is emitted, so the second close() passes this
  // test. Trying to close again while they are ending does no harm to the grace period, as Stop
  // then returns at once.
  if (runs_->Running()) {
    runs_->Stop();
    connect(this, &TBatchDialog::finished, this, &QDialog::close, Qt::SingleShotConnection);
    e->ignore();
    return;
  }
  QDialog::closeEvent(e);
}

void TBatchDialog::reject() {
  // Esc comes here and not to closeEvent, so it is sent through close() to stop the runs as well.
  // Without runs the base must be called directly: QDialog's own closeEvent calls reject, which
  // would lead back here.
  if (runs_->Running()) close();
  else QDialog::reject();
}

// --------------------------------------------------------- fold curve --

TFoldDialog::TFoldDialog(const fs::path& workDir, const std::string& task, const fs::path& batchProgram,
                         QWidget* parent)
    : TBatchDialog(workDir, task, batchProgram, parent) {
  setObjectName("FoldDialog");
  setWindowTitle("Fold curve");
  LowEdit = new QLineEdit(this);
  LowEdit->setObjectName("LowEdit");
  HighEdit = new QLineEdit(this);
  HighEdit->setObjectName("HighEdit");
  AtEdit = new QLineEdit(this);
  AtEdit->setObjectName("AtEdit");
  AtEdit->setPlaceholderText("optional");
  AtEdit->setToolTip("Also report the turning points at this value of the constant");
  Arrange({{"&From:", LowEdit}, {"&To:", HighEdit}, {"Turning points &at:", AtEdit}});
  // The job number is dropped because a fold curve is a single job. The output is kept whole, as
  // Ended looks in it for the summary line.
  connect(runs_, &TBatchRuns::printed, this, [this](int, const QString& line) {
    output_ += line + '\n';
    if (!line.isEmpty()) StatusLine->setText(line);
  });
  connect(runs_, &TBatchRuns::jobEnded, this, [this](int, int code, const QString& errors) { Ended(code, errors); });
}

// Checks everything before touching any state, so refused input leaves the last result in place.
// The negated comparisons demand low < high and low <= at <= high. The numbers go out in their
// shortest exact form, so the program reads the same values as the dialog did.
void TFoldDialog::RunClick() {
  if (runs_->Running()) return;
  double low = 0, high = 0, at = 0;
  const QString name = ConstantName();
  if (name.isEmpty()) return Fail("Choose the constant whose fold curve to follow");
  if (!ReadNumber(LowEdit, low) || !ReadNumber(HighEdit, high)) return Fail("The range's ends are not numbers");
  if (!(low < high)) return Fail("The range's start must be below its end");
  const bool withAt = !AtEdit->text().trimmed().isEmpty();
  if (withAt && !ReadNumber(AtEdit, at)) return Fail("The value for the turning points is not a number");
  if (withAt && !(at >= low && at <= high)) return Fail("The value for the turning points lies outside the range");
  // The run record beside the result files, as the window's runs write it:
  // the branch view reads the branch the fold curve started from.
  QStringList args = {"-C", QPath(workDir_), "--keep-data", "--no-png", "--json", RunProcess::RunRecordFile,
                      "--fold", QString("%1=%2..%3").arg(name, Number(low), Number(high))};
  if (withAt) args << "--fold-at" << Number(at);
  args << "--" << QString::fromStdString(task_);
  output_.clear();
  result_.reset();
  Progress->setRange(0, 0);  // busy
  StatusLine->setText("Running...");
  SetRunning(true);
  runs_->Start(batch_, {{args, workDir_}}, 1);
}

// Stopped is tested first, as a run ended by Stop may carry any exit status. The summary line is
// required because Fold_.rsl lies in the working folder and nothing here removes an older one,
// which would otherwise be shown as the new result.
void TFoldDialog::Ended(int exitCode, const QString& errors) {
  Progress->setRange(0, 1);
  Progress->setValue(runs_->Stopped() ? 0 : 1);
  if (runs_->Stopped()) return Fail("Stopped");
  // 0 and 3: the branch ran (3: it ended at another stop code); the fold
  // curve follows only when the summary says so.
  if ((exitCode != 0 && exitCode != 3) || !output_.contains("Fold curve in "))
    return Fail(errors.trimmed().isEmpty() ? QString("vexa-batch ended with exit status %1").arg(exitCode)
                                           : LastLines(errors));
  FoldTable fold;
  std::string error;
  if (!ReadFoldTable(workDir_ / "Fold_.rsl", fold, error)) return Fail(QString::fromStdString(error));
  ResultTable t;
  // Column 0 is the varied constant and column 1 the task's parameter. The diagram puts the
  // parameter on x, hence the swapped indices [1], [0] in the points below.
  const QString constant = QString::fromStdString(fold.columns[0]), parameter = QString::fromStdString(fold.columns[1]);
  t.title = QString("Fold curve of %1 in %2").arg(QString::fromStdString(task_), constant);
  t.xName = parameter;
  t.yName = constant;
  t.curveName = "fold curve";
  t.marksName = fold.crossings.empty() ? "cusps" : "cusps and the turning points at " + AtEdit->text().trimmed();
  t.columns << "point";
  for (const std::string& c : fold.columns) t.columns << QString::fromStdString(c);
  auto add = [&](const QString& label, const std::vector<double>& row) {
    QStringList cells = {label};
    for (double x : row) cells << Number(x, 12);
    t.rows.push_back(cells);
  };
  // Points, cusps and crossings share one table, told apart by the first cell: "1", "2", then
  // "cusp 1". Only the points form the curve; the other two become marks.
  for (std::size_t k = 0; k < fold.points.size(); ++k) {
    add(QString::number(k + 1), fold.points[k]);
    t.curve.emplace_back(fold.points[k][1], fold.points[k][0]);
  }
  for (std::size_t k = 0; k < fold.cusps.size(); ++k) {
    add(QString("cusp %1").arg(k + 1), fold.cusps[k]);
    t.marks.emplace_back(fold.cusps[k][1], fold.cusps[k][0]);
  }
  for (std::size_t k = 0; k < fold.crossings.size(); ++k) {
    add(QString("at %1: %2").arg(AtEdit->text().trimmed()).arg(k + 1), fold.crossings[k]);
    t.marks.emplace_back(fold.crossings[k][1], fold.crossings[k][0]);
  }
  t.status = QString("%1 points, %2 cusps; stop codes %3 and %4 (Fold_.rsl)")
                 .arg(fold.points.size()).arg(fold.cusps.size()).arg(fold.ISTOP[0]).arg(fold.ISTOP[1]);
  Succeed(std::move(t));
}

// -------------------------------------------------------------- sweep --

TSweepDialog::TSweepDialog(const fs::path& workDir, const std::string& task, const fs::path& batchProgram,
                           QWidget* parent)
    : TBatchDialog(workDir, task, batchProgram, parent) {
  setObjectName("SweepDialog");
  setWindowTitle("Sweep");
  ValuesEdit = new QLineEdit(this);
  ValuesEdit->setObjectName("ValuesEdit");
  ValuesEdit->setPlaceholderText("0.2, 0.3, 0.4   or   0.2..0.6:5");
  AtOnceSpin = new QSpinBox(this);
  AtOnceSpin->setObjectName("AtOnceSpin");
  // idealThreadCount may be less than 1 when it cannot be found, and the box needs a valid range.
  AtOnceSpin->setRange(1, std::max(1, QThread::idealThreadCount()));
  AtOnceSpin->setValue(AtOnceSpin->maximum());
  Arrange({{"&Values:", ValuesEdit}, {"Runs at &once:", AtOnceSpin}});
  connect(runs_, &TBatchRuns::jobEnded, this, &TSweepDialog::Ended);
  connect(runs_, &TBatchRuns::allEnded, this, &TSweepDialog::AllEnded);
}

// As a child object runs_ would be deleted only by the base destructor, after scratch_ had removed
// the folders its processes work in. Deleting it here ends them first.
TSweepDialog::~TSweepDialog() {
  delete runs_;
  runs_ = nullptr;
}

// Prepares a folder per value before anything starts, so an error in one copy calls the whole
// sweep off. cells_, turns_ and the jobs share the index of values_, which is how Ended files a
// result whatever the order in which runs finish.
void TSweepDialog::RunClick() {
  if (runs_->Running()) return;
  name_ = ConstantName();
  const int slot = ConstantSlot();
  if (name_.isEmpty()) return Fail("Choose the constant to sweep");
  if (slot < 0) return Fail("'" + name_ + "' is no constant of the task: name it as SPar[i]");
  std::string why;
  if (!ParseSweepValues(ValuesEdit->text().toStdString(), values_, why)) return Fail(QString::fromStdString(why));
  scratch_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/vexa-sweep-XXXXXX");
  if (!scratch_->isValid()) return Fail("Cannot make a temporary folder: " + scratch_->errorString());
  std::vector<TBatchRuns::Job> jobs;
  try {
    for (std::size_t k = 0; k < values_.size(); ++k) {
      const fs::path folder = PathOfQ(scratch_->path()) / ("run-" + std::to_string(k + 1));
      // Copy first, then write the constant: it goes into the copy's Model.dat, and the user's own
      // file keeps its value.
      CopyTaskForRun(workDir_, task_, folder);
      SetModelConstant(folder / "Model.dat", slot, values_[k]);
      jobs.push_back({{"-C", QPath(folder), "--keep-data", "--no-png", "--quiet", "--json", "Run_.json", "--",
                       QString::fromStdString(task_)},
                      folder});
    }
  } catch (const VexaError& e) {
    scratch_.reset();
    return Fail(QString::fromStdString(e.what()));
  }
  // Jobs that Stop keeps from starting never reach Ended, so their rows keep this text.
  cells_.assign(values_.size(), QStringList{"not run"});
  turns_.assign(values_.size(), {});
  parameter_.clear();
  result_.reset();
  Progress->setRange(0, static_cast<int>(values_.size()));
  Progress->setValue(0);
  StatusLine->setText(QString("Running %1 values...").arg(values_.size()));
  SetRunning(true);
  runs_->Start(batch_, std::move(jobs), AtOnceSpin->value());
}

// The run's record: per event its kind (with the quantity its estimate is
// of), q, and the first estimated value's estimate and improved value.
void TSweepDialog::Ended(int job, int exitCode, const QString& errors) {
  Progress->setValue(Progress->value() + 1);
  // Job 0 worked in run-1; the name must be built as in RunClick.
  const fs::path folder = PathOfQ(scratch_->path()) / ("run-" + std::to_string(job + 1));
  QFile file(QPath(folder / "Run_.json"));
  const QJsonObject record =
      file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
  // Closed before the folder is removed, since some systems do not delete an open file. An error
  // in removing is ignored, as AllEnded drops the whole scratch folder anyway.
  file.close();
  std::error_code ec;
  fs::remove_all(folder, ec);
  QStringList& cells = cells_[job];
  // Empty when the file is missing, unreadable or not a JSON object.
  if (record.isEmpty()) {
    cells = {runs_->Stopped() ? QString("stopped")
                              : "failed: " + (errors.trimmed().isEmpty() ? QString("exit status %1").arg(exitCode)
                                                                         : LastLines(errors, 1))};
    return;
  }
  if (parameter_.isEmpty()) parameter_ = record.value("parameter").toString();
  cells = {QString("ISTOP %1").arg(record.value("ISTOP").toInt())};
  if (runs_->Stopped() && exitCode != 0) cells[0] += " (stopped)";
  for (const QJsonValue& v : record.value("events").toArray()) {
    const QJsonObject e = v.toObject();
    const QJsonArray estimates = e.value("estimate").toObject().value("values").toArray();
    const QJsonObject first = estimates.isEmpty() ? QJsonObject() : estimates[0].toObject();
    const QString kind = e.value("kind").toString();
    const double q = e.value("q").toDouble();
    // Four cells per event, blank ones where there is no estimate. AllEnded relies on this: it
    // finds the number of events as (cells - 1) / 4, so 9 cells mean 2 events.
    cells << (first.isEmpty() ? kind : QString("%1 (%2)").arg(kind, first.value("name").toString())) << Number(q)
          << (first.isEmpty() ? QString() : Number(first.value("estimate").toDouble()))
          << (first.isEmpty() ? QString() : Number(first.value("improved").toDouble()));
    if (kind == "turning point") turns_[job].push_back(q);
  }
}

// Builds the table even after a stop or failed runs: their rows say what happened, and the batch
// ends through Succeed.
void TSweepDialog::AllEnded() {
  scratch_.reset();  // every run's folder with it
  ResultTable t;
  t.title = QString("Sweep of %1 over %2").arg(QString::fromStdString(task_), name_);
  const QString parameter = parameter_.isEmpty() ? QString("q") : parameter_;
  t.xName = parameter;
  t.yName = name_;
  t.curveName = "first turning point";
  t.marksName = "turning points";
  std::size_t events = 0;
  for (const QStringList& c : cells_) events = std::max<std::size_t>(events, (c.size() - 1) / 4);
  t.columns << name_ << "run";
  for (std::size_t k = 1; k <= events; ++k)
    t.columns << QString("event %1").arg(k) << QString("%1 %2").arg(parameter).arg(k) << QString("estimate %1").arg(k)
              << QString("improved %1").arg(k);
  // A row with fewer events than the widest is simply shorter than the columns. Values without a
  // turning point add nothing to the curve, which then joins its neighbours.
  for (std::size_t k = 0; k < values_.size(); ++k) {
    t.rows.push_back(QStringList{Number(values_[k])} + cells_[k]);
    if (!turns_[k].empty()) t.curve.emplace_back(turns_[k].front(), values_[k]);
    for (double q : turns_[k]) t.marks.emplace_back(q, values_[k]);
  }
  t.status = QString("%1 values%2").arg(values_.size()).arg(runs_->Stopped() ? QString(", stopped") : QString());
  Succeed(std::move(t));
}
