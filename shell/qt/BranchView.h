// The branch view: a window beside the plot window that shows the last
// run's branch from its record Run_.json, in the task's own units.
//
//  - the diagram: each diagram function against the parameter, the turning
//    points (triangles) and the crossings of Qsolv (circles) marked;
//  - the profile: the solution's components against x at the point chosen
//    in the table (the last point at first);
//  - the branch as a table (step, parameter, diagram functions, iterations),
//    exported as CSV; the events listed with their values.
// It shows as well a table of results that is no branch (a fold curve, a
// sweep: ShowTable): its curve and marked points in the diagram, its rows in
// the table, exported as CSV in its own columns.
// Both charts zoom (drag a rectangle, the wheel, + and -), pan (the arrow
// keys), go back to the whole branch (0 or "Whole branch"), and read out the
// values under the mouse.
#pragma once

#include <QPointF>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "shell/qt/BranchData.h"

// A table shown in place of a branch: rows of text cells under columns (the
// numbers at full precision), drawn as a curve of points with marks (named
// marksName) in the axes xName, yName.
struct ResultTable {
  QString title, status, xName, yName, curveName, marksName;
  QStringList columns;
  std::vector<QStringList> rows;
  std::vector<QPointF> curve, marks;
};

// The table as CSV: the heading line, then one line per row, cells holding a
// comma or a quote quoted ("a ""b"""), lines ending in LF.
QString ResultCsv(const ResultTable& table);

// The start options of a run from event e of the branch: a branch point K
// "--switch Branch_.rsl:K", a turning point K "--start-from Bif1_.rsl:K", a
// crossing K "--start-from Solv_.rsl:K" (the event's index is its record in
// the file); reverse adds "--reverse" (the other side of the branch, the
// direction reversed). Empty for an event of another kind.
QStringList StartOptionsOfEvent(const BranchEvent& e, bool reverse);
// The same from record K of Step_.rsl: "--start-from Step_.rsl:K".
QStringList StartOptionsOfStepRecord(int k, bool reverse);

class QChart;
class QChartView;
class QCheckBox;
class QLabel;
class QPushButton;
class QTableWidget;

class TBranchView : public QWidget {
  Q_OBJECT
 public:
  explicit TBranchView(QWidget* parent = nullptr);

  // Shows the branch of the record file; false (the reason in the status
  // line) when it does not read.
  bool Load(const std::filesystem::path& file);
  const Branch& Shown() const { return branch_; }
  // Shows table instead of a branch (until the next Load).
  void ShowTable(const ResultTable& table);
  const ResultTable* ShownTable() const { return table_ ? &*table_ : nullptr; }
  // Shows the profile of point row of the branch table.
  void ShowProfile(int row);
  bool ExportCsv(const std::filesystem::path& file, QString& error) const;

  QChartView *DiagramView, *ProfileView;
  QTableWidget *PointsTable, *EventsTable;
  QLabel *Readout, *StatusLine;
  QPushButton *btnWhole, *btnExport;
  // Switch branch: a run through the selected branch point onto the other
  // branch; Continue from here: a run from the selected turning point,
  // crossing or accepted point (of the table clicked last); Reverse: the
  // other side, the direction reversed.
  QPushButton *btnSwitch, *btnContinue;
  QCheckBox* chkReverse;
  // Asks for the CSV file; empty on Cancel. Tests replace it.
  std::function<QString()> ChooseCsvFile;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 signals:
  // A run of the task with these start options is asked for.
  void runRequested(const QStringList& startOptions);

 private:
  void FillDiagram();
  void FillTables();
  void ExportClick();
  void EventPicked(int row);
  void PointPicked(int row);
  void EnableStarts();
  void ContinueFromPoint(int ISTEP, bool reverse);

  Branch branch_;
  std::optional<ResultTable> table_;
  std::filesystem::path file_;
  int switchRow_ = -1;                   // the branch point's row of the events table
  std::optional<BranchEvent> continueEvent_;  // or a point's row:
  int continueRow_ = -1;
};
