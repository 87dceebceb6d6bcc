// Run > Fold curve... and Run > Sweep...: two dialogs over vexa-batch, run
// as QProcesses beside the window, whose results the branch view shows.
//
//  - TBatchRuns: a queue of vexa-batch runs, up to a number at once, each in
//    its own working folder; Stop ends them (SIGTERM, as Ctrl+C does; killed
//    when they have not ended kStopGraceMs later).
//  - TFoldDialog: the fold curve through the branch's first turning point
//    as a named constant varies (vexa-batch --fold NAME=LOW..HIGH
//    [--fold-at VALUE] on the working data files, in the working folder),
//    read back from Fold_.rsl: the constant against the task's parameter,
//    the cusps marked, and its rows.
//  - TSweepDialog: one run of the task per value of a named constant, each
//    in a temporary copy of the task (CopyTaskForRun) removed once its
//    record Run_.json is read; one row per value with the turning points
//    and crossings found and their error estimates.
// Both offer the constants that the task's Model.eqn names (vexa-batch
// --constants); a task without any takes the name as typed.
#pragma once

#include <QDialog>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "shell/qt/BranchView.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;

class TBatchRuns : public QObject {
  Q_OBJECT
 public:
  struct Job {
    QStringList args;
    std::filesystem::path workDir;
  };
  explicit TBatchRuns(QObject* parent = nullptr);
  ~TBatchRuns() override;

  // Starts jobs with program, at most atOnce at a time.
  void Start(const std::filesystem::path& program, std::vector<Job> jobs, int atOnce);
  void Stop();
  bool Running() const { return !running_.empty(); }
  bool Stopped() const { return stopped_; }

  static constexpr int kStopGraceMs = 2000;

 signals:
  // Every line a run prints on its standard output.
  void printed(int job, const QString& line);
  // A run is over: its exit status (-1 when it crashed or did not start),
  // its error output.
  void jobEnded(int job, int exitCode, const QString& errors);
  void allEnded();

 private:
  void Next();

  std::filesystem::path program_;
  std::vector<Job> jobs_;
  std::size_t next_ = 0;
  int atOnce_ = 1;
  std::map<int, QProcess*> running_;
  QTimer grace_;
  bool stopped_ = false;
};

// What the two dialogs share: the task, the constant's choice, the runs, the
// progress, Run, Stop and Close.
class TBatchDialog : public QDialog {
  Q_OBJECT
 public:
  TBatchDialog(const std::filesystem::path& workDir, const std::string& task,
               const std::filesystem::path& batchProgram, QWidget* parent);

  // Fills the constants' list from vexa-batch --constants (an editable field
  // when there are none).
  void LoadConstants();
  // The constant chosen: its name, and its SPar index (-1 when the name is
  // typed and is no "SPar[i]").
  QString ConstantName() const;
  int ConstantSlot() const;
  const ResultTable* Result() const { return result_ ? &*result_ : nullptr; }
  bool Running() const { return runs_->Running(); }

  QComboBox* ConstantBox;
  QLabel *ConstantValue, *StatusLine;
  QProgressBar* Progress;
  QPushButton *btnRun, *btnStop, *btnClose;

 signals:
  // The runs are over: with a table to show, or (ok false) the reason in
  // the status line.
  void finished(bool ok);
  void resultReady(const ResultTable& table);

 public slots:
  virtual void RunClick() = 0;
  void StopClick();

 protected:
  void closeEvent(QCloseEvent* e) override;
  void reject() override;
  // Lays out the dialog's own fields (rows of label, widget) above the
  // progress and the buttons.
  void Arrange(const std::vector<std::pair<QString, QWidget*>>& fields);
  void SetRunning(bool running);
  void Fail(const QString& message);
  void Succeed(ResultTable table);

  std::filesystem::path workDir_, batch_;
  std::string task_;
  struct Constant {
    int index = 0;
    double value = 0;
  };
  std::map<QString, Constant> constants_;
  TBatchRuns* runs_;
  std::optional<ResultTable> result_;
};

class TFoldDialog : public TBatchDialog {
  Q_OBJECT
 public:
  TFoldDialog(const std::filesystem::path& workDir, const std::string& task,
              const std::filesystem::path& batchProgram, QWidget* parent = nullptr);

  QLineEdit *LowEdit, *HighEdit, *AtEdit;

 public slots:
  void RunClick() override;

 private:
  void Ended(int exitCode, const QString& errors);
  QString output_;
};

class TSweepDialog : public TBatchDialog {
  Q_OBJECT
 public:
  TSweepDialog(const std::filesystem::path& workDir, const std::string& task,
               const std::filesystem::path& batchProgram, QWidget* parent = nullptr);
  // Ends the runs before their folders go.
  ~TSweepDialog() override;

  QLineEdit* ValuesEdit;
  QSpinBox* AtOnceSpin;  // runs at the same time (default: the cores)

 public slots:
  void RunClick() override;

 private:
  void Ended(int job, int exitCode, const QString& errors);
  void AllEnded();

  std::vector<double> values_;
  std::unique_ptr<QTemporaryDir> scratch_;
  // Per value: the cells after the value (status, then per event its kind,
  // q, estimate, improved) and the turning points' parameter values.
  std::vector<QStringList> cells_;
  std::vector<std::vector<double>> turns_;
  QString name_, parameter_;
};
