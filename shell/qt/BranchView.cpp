/*
 * Shows a run's branch in a window with two charts and two tables, and asks by a signal for new
 * runs that start from a picked event or point. Load fills branch_ and then the diagram and the
 * tables; selecting a table row drives the profile chart and decides which start buttons are
 * enabled. ShowTable puts the same window into a second mode, marked by table_ being set, in which
 * profiles, events and starts are hidden and their handlers hold back. Load resets table_ to
 * return to branch mode. The export and the mouse readout look at table_ too, so it has to match
 * what is on screen.
 */
#include "shell/qt/BranchView.h"

#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPushButton>
#include <QScatterSeries>
#include <QSplitter>
#include <QTableWidget>
#include <QValueAxis>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>

#include "shell/qt/QtPath.h"

namespace {

// The view takes ownership of the chart, and the parent that of the view. The strong focus policy
// lets a click or Tab give the view the keyboard, which the key handling in eventFilter depends
// on.
QChartView* NewChartView(QWidget* parent, const char* name) {
  auto* chart = new QChart;
  chart->legend()->setAlignment(Qt::AlignBottom);
  auto* view = new QChartView(chart, parent);
  view->setObjectName(name);
  view->setRenderHint(QPainter::Antialiasing);
  view->setRubberBand(QChartView::RectangleRubberBand);
  view->setFocusPolicy(Qt::StrongFocus);
  view->setMinimumSize(360, 260);
  return view;
}

// Value axes titled x and y spanning the chart's series, with a margin.
void SetAxes(QChart* chart, const QString& x, const QString& y) {
  // removeAxis hands ownership back to the caller, so the axis has to be deleted here; otherwise
  // each refill would leak the old pair.
  for (QAbstractAxis* axis : chart->axes()) {
    chart->removeAxis(axis);
    delete axis;
  }
  auto* ax = new QValueAxis;
  auto* ay = new QValueAxis;
  ax->setTitleText(x);
  ay->setTitleText(y);
  chart->addAxis(ax, Qt::AlignBottom);
  chart->addAxis(ay, Qt::AlignLeft);
  double x0 = 0, x1 = 1, y0 = 0, y1 = 1;
  bool any = false;
  // A series can be attached to an axis only once it is in the chart, so callers add their series
  // before calling SetAxes. The cast holds because the callers add line and scatter series, both
  // of which derive from QXYSeries.
  for (QAbstractSeries* series : chart->series()) {
    series->attachAxis(ax);
    series->attachAxis(ay);
    for (const QPointF& p : static_cast<QXYSeries*>(series)->points()) {
      // The first point replaces the 0..1 default, which would otherwise pull the range towards
      // the origin; the default stays when no series has a point.
      if (!any) x0 = x1 = p.x(), y0 = y1 = p.y();
      x0 = std::min(x0, p.x()), x1 = std::max(x1, p.x()), y0 = std::min(y0, p.y()), y1 = std::max(y1, p.y());
      any = true;
    }
  }
  // A span of zero gets a margin of 1, so the axis never has zero length: x values all equal to 5
  // give 4 to 6, while 0 to 10 gives -0.3 to 10.3. applyNiceNumbers may then adjust these limits
  // to round ticks.
  const double dx = (x1 - x0) > 0 ? (x1 - x0) * 0.03 : 1, dy = (y1 - y0) > 0 ? (y1 - y0) * 0.05 : 1;
  ax->setRange(x0 - dx, x1 + dx);
  ay->setRange(y0 - dy, y1 + dy);
  ax->applyNiceNumbers();
  ay->applyNiceNumbers();
}

// Ten significant digits for the tables, the profile title and the readout; the CSV of a branch is
// written from the numbers themselves and does not pass through here.
QString Value(double x) { return QString::number(x, 'g', 10); }

QTableWidget* NewTable(QWidget* parent, const char* name) {
  auto* table = new QTableWidget(parent);
  table->setObjectName(name);
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  table->setSelectionMode(QAbstractItemView::SingleSelection);
  table->verticalHeader()->hide();
  return table;
}

}  // namespace

// Qt::Window makes this a window of its own even when it has a parent. The child widgets are
// created first, then laid out, then connected, and EnableStarts sets the start buttons last.
TBranchView::TBranchView(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName("BranchView");
  setWindowTitle("Branch view");
  resize(1100, 760);
  DiagramView = NewChartView(this, "DiagramView");
  ProfileView = NewChartView(this, "ProfileView");
  PointsTable = NewTable(this, "PointsTable");
  EventsTable = NewTable(this, "EventsTable");
  Readout = new QLabel(this);
  Readout->setObjectName("Readout");
  StatusLine = new QLabel(this);
  StatusLine->setObjectName("BranchStatus");
  btnWhole = new QPushButton("Whole branch", this);
  btnWhole->setToolTip("Both charts back to the whole branch (0)");
  btnExport = new QPushButton("Export CSV...", this);
  btnExport->setToolTip("The branch table as a CSV file");
  btnSwitch = new QPushButton("Switch branch", this);
  btnSwitch->setObjectName("btnSwitch");
  btnSwitch->setToolTip("Run onto the other branch through the selected branch point");
  btnContinue = new QPushButton("Continue from here", this);
  btnContinue->setObjectName("btnContinue");
  btnContinue->setToolTip("Run from the selected turning point, crossing or point");
  chkReverse = new QCheckBox("Reverse", this);
  chkReverse->setObjectName("chkReverse");
  chkReverse->setToolTip("Switch branch: the other side of the branch; Continue: the direction reversed");
  // file_ is read when the dialog opens, not when this is set, so the suggested folder follows the
  // latest Load.
  ChooseCsvFile = [this] {
    return QFileDialog::getSaveFileName(this, "Export the branch", QPath(file_.parent_path() / "branch.csv"),
                                        "CSV (*.csv)");
  };

  auto* charts = new QSplitter(Qt::Vertical, this);
  charts->addWidget(DiagramView);
  charts->addWidget(ProfileView);
  auto* tables = new QSplitter(Qt::Vertical, this);
  tables->addWidget(PointsTable);
  tables->addWidget(EventsTable);
  auto* split = new QSplitter(Qt::Horizontal, this);
  split->addWidget(charts);
  split->addWidget(tables);
  split->setStretchFactor(0, 3);
  split->setStretchFactor(1, 2);
  // The sizes share the 1100 pixels of the initial width in the 3 to 2 ratio of the stretch
  // factors: 660 and 440.
  split->setSizes({660, 440});
  auto* bar = new QHBoxLayout;
  bar->addWidget(StatusLine, 1);
  bar->addWidget(Readout, 1);
  bar->addWidget(btnSwitch);
  bar->addWidget(btnContinue);
  bar->addWidget(chkReverse);
  bar->addWidget(btnWhole);
  bar->addWidget(btnExport);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(split, 1);
  layout->addLayout(bar);

  // Both the view and its viewport are filtered because Qt delivers mouse and wheel events to the
  // viewport and key events to the view. Mouse tracking makes move events arrive with no button
  // pressed, as the readout needs.
  for (QChartView* view : {DiagramView, ProfileView}) {
    view->viewport()->setMouseTracking(true);
    view->viewport()->installEventFilter(this);
    view->installEventFilter(this);
  }
  connect(btnWhole, &QPushButton::clicked, this, [this] {
    DiagramView->chart()->zoomReset();
    ProfileView->chart()->zoomReset();
  });
  connect(btnExport, &QPushButton::clicked, this, &TBranchView::ExportClick);
  // currentCellChanged also fires for keyboard moves and for changes made by code, and passes row
  // -1 when there is no current cell, so both handlers must accept -1.
  connect(PointsTable, &QTableWidget::currentCellChanged, this, [this](int row) {
    ShowProfile(row);
    PointPicked(row);
  });
  connect(EventsTable, &QTableWidget::currentCellChanged, this, [this](int row) { EventPicked(row); });
  connect(btnSwitch, &QPushButton::clicked, this, [this] {
    if (switchRow_ >= 0) emit runRequested(StartOptionsOfEvent(branch_.events[switchRow_], chkReverse->isChecked()));
  });
  connect(btnContinue, &QPushButton::clicked, this, [this] {
    const bool reverse = chkReverse->isChecked();
    // EventPicked and PointPicked clear each other's choice, so at most one of the two starts is
    // set here. An event carries its own record number, while a point has to be looked up in the
    // step file first.
    if (continueEvent_) emit runRequested(StartOptionsOfEvent(*continueEvent_, reverse));
    else if (continueRow_ >= 0) ContinueFromPoint(branch_.points[continueRow_].ISTEP, reverse);
  });
  EnableStarts();
}

// Maps the event's kind to the result file that holds its record, with the event's index as the
// record number: crossing 2 reversed gives --start-from Solv_.rsl:2 --reverse. An unknown kind
// gives an empty list, even with reverse set, and EventPicked uses that to tell which events can
// start a run.
QStringList StartOptionsOfEvent(const BranchEvent& e, bool reverse) {
  const QString k = QString::number(e.index);
  QStringList options = e.kind == "branch point"    ? QStringList{"--switch", "Branch_.rsl:" + k}
                        : e.kind == "turning point" ? QStringList{"--start-from", "Bif1_.rsl:" + k}
                        : e.kind == "crossing"      ? QStringList{"--start-from", "Solv_.rsl:" + k}
                                                    : QStringList{};
  if (reverse && !options.isEmpty()) options << "--reverse";
  return options;
}

QStringList StartOptionsOfStepRecord(int k, bool reverse) {
  QStringList options = {"--start-from", "Step_.rsl:" + QString::number(k)};
  if (reverse) options << "--reverse";
  return options;
}

// The run option needs the record's position in Step_.rsl, which differs from ISTEP once a step
// has been written twice: with counters 1, 2, 2, 3, step 3 is record 4. Position 0 means not
// found, and then a status text replaces the signal.
void TBranchView::ContinueFromPoint(int ISTEP, bool reverse) {
  const std::filesystem::path step = file_.parent_path() / "Step_.rsl";
  if (const int k = StepRecordOf(step, ISTEP)) {
    emit runRequested(StartOptionsOfStepRecord(k, reverse));
    return;
  }
  StatusLine->setText(QString("%1 holds no record of step %2").arg(QPath(step)).arg(ISTEP));
}

// A branch point is what Switch branch starts from; a turning point or a
// crossing, like a point of the branch table, what Continue starts from.
void TBranchView::EventPicked(int row) {
  // A new event row always drops the previous branch point. The start for Continue is kept when
  // the row is a branch point, so the two buttons can hold different starts at the same time.
  switchRow_ = -1;
  if (row >= 0 && row < static_cast<int>(branch_.events.size()) && !table_) {
    const BranchEvent& e = branch_.events[row];
    if (e.kind == "branch point") {
      switchRow_ = row;
    } else if (!StartOptionsOfEvent(e, false).isEmpty()) {
      continueEvent_ = e;
      continueRow_ = -1;
    }
  }
  EnableStarts();
}

// Picking a point replaces an event as the start for Continue but leaves switchRow_ alone. A row
// outside the points, such as -1, leaves Continue with no start.
void TBranchView::PointPicked(int row) {
  if (table_) return;
  continueEvent_.reset();
  continueRow_ = row >= 0 && row < static_cast<int>(branch_.points.size()) ? row : -1;
  EnableStarts();
}

// Has to run after every change of the picks or of table_, as it derives the button states and the
// tooltip from them. continueRow_ must be -1 or a valid row of branch_.points, because the tooltip
// reads that point.
void TBranchView::EnableStarts() {
  btnSwitch->setEnabled(!table_ && switchRow_ >= 0);
  btnContinue->setEnabled(!table_ && (continueEvent_ || continueRow_ >= 0));
  btnContinue->setToolTip(continueEvent_ ? "Run from " + continueEvent_->kind + " " + QString::number(continueEvent_->index)
                          : continueRow_ >= 0 ? QString("Run from step %1").arg(branch_.points[continueRow_].ISTEP)
                                              : QString("Run from the selected turning point, crossing or point"));
}

QString ResultCsv(const ResultTable& table) {
  auto line = [](const QStringList& cells) {
    QStringList quoted;
    // The cell is taken by value because replace changes it in place. A quote inside is doubled
    // and the whole cell quoted, so 5" pipe becomes "5"" pipe".
    for (QString cell : cells) {
      if (cell.contains(',') || cell.contains('"') || cell.contains('\n'))
        cell = '"' + cell.replace("\"", "\"\"") + '"';
      quoted << cell;
    }
    return quoted.join(',') + '\n';
  };
  QString csv = line(table.columns);
  for (const QStringList& row : table.rows) csv += line(row);
  return csv;
}

void TBranchView::ShowTable(const ResultTable& table) {
  // Set before the widgets are rebuilt: clearing the points table can fire its row signal, and
  // ShowProfile and PointPicked return early only when table_ is set.
  table_ = table;
  setWindowTitle("Branch view   ---   " + table.title + "   ---");
  StatusLine->setText(table.status);
  QChart* chart = DiagramView->chart();
  // removeAllSeries deletes the series as well, since the chart owns whatever addSeries was given;
  // no pointer to a series may be kept across a refill.
  chart->removeAllSeries();
  chart->setTitle(table.title);
  auto* line = new QLineSeries;
  line->setName(table.curveName);
  for (const QPointF& p : table.curve) line->append(p);
  chart->addSeries(line);
  auto* marks = new QScatterSeries;
  marks->setName(table.marksName);
  marks->setMarkerShape(QScatterSeries::MarkerShapeTriangle);
  marks->setMarkerSize(11);
  for (const QPointF& p : table.marks) marks->append(p);
  chart->addSeries(marks);
  SetAxes(chart, table.xName, table.yName);
  PointsTable->clear();
  PointsTable->setColumnCount(table.columns.size());
  PointsTable->setHorizontalHeaderLabels(table.columns);
  PointsTable->setRowCount(static_cast<int>(table.rows.size()));
  // A row shorter than the heading leaves its last cells without an item, and cells beyond the
  // heading are dropped.
  for (int r = 0; r < PointsTable->rowCount(); ++r)
    for (int c = 0; c < table.rows[r].size() && c < table.columns.size(); ++c)
      PointsTable->setItem(r, c, new QTableWidgetItem(table.rows[r][c]));
  PointsTable->resizeColumnsToContents();
  EventsTable->clear();
  EventsTable->setRowCount(0);
  EventsTable->setColumnCount(0);
  ProfileView->chart()->removeAllSeries();
  ProfileView->chart()->setTitle(QString());
  // A table has no profiles and no events of its own, nor a start.
  ProfileView->hide();
  EventsTable->hide();
  for (QWidget* w : std::initializer_list<QWidget*>{btnSwitch, btnContinue, chkReverse}) w->hide();
}

bool TBranchView::Load(const std::filesystem::path& file) {
  // Leaving table mode comes first, because the row handlers that FillTables triggers later do
  // nothing while table_ is set.
  table_.reset();
  // The picks are row numbers into branch_, so they are dropped before it is replaced; an old row
  // could lie beyond the end of a shorter branch.
  switchRow_ = continueRow_ = -1;
  continueEvent_.reset();
  EnableStarts();
  // Undoes the hiding done by ShowTable, which may have been the last thing shown.
  ProfileView->show();
  EventsTable->show();
  for (QWidget* w : std::initializer_list<QWidget*>{btnSwitch, btnContinue, chkReverse}) w->show();
  Branch branch;
  QString error;
  file_ = file;
  // The record is read into a local Branch and moved into branch_ only on success, so branch_
  // never holds a half-read record.
  if (!ReadBranch(file, branch, error)) {
    StatusLine->setText(error);
    return false;
  }
  branch_ = std::move(branch);
  setWindowTitle("Branch view   ---   " + branch_.task + "   ---");
  StatusLine->setText(QString("%1 points, %2 events; ISTOP = %3 %4")
                          .arg(branch_.points.size())
                          .arg(branch_.events.size())
                          .arg(branch_.ISTOP)
                          .arg(branch_.message));
  FillDiagram();
  FillTables();
  return true;
}

void TBranchView::FillDiagram() {
  QChart* chart = DiagramView->chart();
  chart->removeAllSeries();
  chart->setTitle("Diagram of " + branch_.task);
  // One curve per diagram name over the parameter. A point with fewer diagram values than names is
  // left out of the curves it has no value for, and the line joins its neighbours.
  for (int k = 0; k < branch_.diagramNames.size(); ++k) {
    auto* line = new QLineSeries;
    line->setName(branch_.diagramNames[k]);
    for (const BranchPoint& p : branch_.points)
      if (static_cast<std::size_t>(k) < p.diagram.size()) line->append(p.q, p.diagram[k]);
    chart->addSeries(line);
  }
  // Turning points and crossings always have their series (empty or not);
  // branch points one when the run found any.
  const bool branchPoints =
      std::any_of(branch_.events.begin(), branch_.events.end(), [](const BranchEvent& e) { return e.kind == "branch point"; });
  for (const char* kind : {"turning point", "crossing", "branch point"}) {
    const QString name(kind);
    if (name == "branch point" && !branchPoints) continue;
    auto* marks = new QScatterSeries;
    marks->setName(name + "s");
    marks->setMarkerShape(name == "crossing"       ? QScatterSeries::MarkerShapeCircle
                          : name == "branch point" ? QScatterSeries::MarkerShapeRectangle
                                                   : QScatterSeries::MarkerShapeTriangle);
    marks->setMarkerSize(11);
    // Marks sit at the event's first diagram value, so they lie with the first curve whatever
    // other curves are drawn. An event without diagram values gets no mark but still has its row
    // in the events table.
    for (const BranchEvent& e : branch_.events)
      if (e.kind == name && !e.diagram.empty()) marks->append(e.q, e.diagram[0]);
    chart->addSeries(marks);
  }
  SetAxes(chart, branch_.parameter, branch_.diagramNames.join(", "));
}

void TBranchView::FillTables() {
  QStringList heading = {"ISTEP", branch_.parameter};
  heading << branch_.diagramNames << "iterations";
  PointsTable->clear();
  PointsTable->setColumnCount(heading.size());
  PointsTable->setHorizontalHeaderLabels(heading);
  PointsTable->setRowCount(static_cast<int>(branch_.points.size()));
  for (int r = 0; r < PointsTable->rowCount(); ++r) {
    const BranchPoint& p = branch_.points[r];
    QStringList cells = {QString::number(p.ISTEP), Value(p.q)};
    // Cells are built from the names and not from the values, so every row matches the heading and
    // iterations stays in the last column even when a point has too few values.
    for (int k = 0; k < branch_.diagramNames.size(); ++k)
      cells << (static_cast<std::size_t>(k) < p.diagram.size() ? Value(p.diagram[k]) : QString());
    cells << QString::number(p.iterations);
    for (int c = 0; c < cells.size(); ++c) PointsTable->setItem(r, c, new QTableWidgetItem(cells[c]));
  }
  QStringList events = {"event", "ISTEP", branch_.parameter};
  events << branch_.diagramNames;
  EventsTable->clear();
  EventsTable->setColumnCount(events.size());
  EventsTable->setHorizontalHeaderLabels(events);
  EventsTable->setRowCount(static_cast<int>(branch_.events.size()));
  for (int r = 0; r < EventsTable->rowCount(); ++r) {
    const BranchEvent& e = branch_.events[r];
    QStringList cells = {QString("%1 %2").arg(e.kind).arg(e.index), QString::number(e.ISTEP), Value(e.q)};
    for (double y : e.diagram) cells << Value(y);
    // These cells come from the event's own values, which may outnumber the names: two names make
    // five columns, and an event with three values makes six cells, of which the last is dropped.
    for (int c = 0; c < cells.size() && c < events.size(); ++c) EventsTable->setItem(r, c, new QTableWidgetItem(cells[c]));
  }
  PointsTable->resizeColumnsToContents();
  EventsTable->resizeColumnsToContents();
  // Selecting the last row fires the row signal, which draws its profile and makes the last
  // accepted point the start for Continue. With no points there is no row to select, so the
  // profile is emptied by a direct call.
  if (PointsTable->rowCount() > 0) PointsTable->setCurrentCell(PointsTable->rowCount() - 1, 0);
  else ShowProfile(-1);
}

void TBranchView::ShowProfile(int row) {
  if (table_) return;
  QChart* chart = ProfileView->chart();
  chart->removeAllSeries();
  // Reached with -1 when no row is current; the old curves are already gone, and just the neutral
  // title is set.
  if (row < 0 || row >= static_cast<int>(branch_.points.size())) {
    chart->setTitle("Solution");
    return;
  }
  const BranchPoint& p = branch_.points[row];
  chart->setTitle(QString("Solution at %1 = %2 (step %3)").arg(branch_.parameter, Value(p.q)).arg(p.ISTEP));
  for (int c = 0; c < branch_.components.size(); ++c) {
    auto* line = new QLineSeries;
    line->setName(branch_.components[c]);
    // Stops at the shorter of mesh and solution, and skips a node whose row lacks this component,
    // so an incomplete record gives a shorter curve instead of an access out of range.
    for (std::size_t i = 0; i < p.mesh.size() && i < p.solution.size(); ++i)
      if (static_cast<std::size_t>(c) < p.solution[i].size()) line->append(p.mesh[i], p.solution[i][c]);
    chart->addSeries(line);
  }
  SetAxes(chart, "x", branch_.components.join(", "));
}

bool TBranchView::ExportCsv(const std::filesystem::path& file, QString& error) const {
  QFile out(QPath(file));
  // The write is tried only after a successful open. table_ decides whether the result table or
  // the branch is exported, so the file matches the mode on screen.
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write((table_ ? ResultCsv(*table_) : BranchCsv(branch_)).toUtf8()) < 0) {
    error = "Cannot write " + QPath(file) + ": " + out.errorString();
    return false;
  }
  return true;
}

void TBranchView::ExportClick() {
  const QString name = ChooseCsvFile();
  // An empty name means that the dialog was cancelled; the status line keeps its text.
  if (name.isEmpty()) return;
  QString error;
  // The condition is evaluated first, so error is already filled when it is chosen as the text.
  StatusLine->setText(ExportCsv(PathOfQ(name), error) ? "Exported to " + name : error);
}

// The readout under the mouse; the wheel, + and - zoom, the arrow keys pan,
// 0 shows the whole branch.
bool TBranchView::eventFilter(QObject* watched, QEvent* e) {
  for (QChartView* view : {DiagramView, ProfileView}) {
    if (watched == view->viewport() && e->type() == QEvent::MouseMove) {
      QChart* chart = view->chart();
      // Converts from viewport to scene, to chart, to axis values. mapToValue gets no series and
      // so goes by the chart's first one, which serves for all because SetAxes attaches them to
      // the same pair of axes.
      const QPointF at = chart->mapToValue(chart->mapFromScene(view->mapToScene(static_cast<QMouseEvent*>(e)->pos())));
      const QString x = view != DiagramView ? QString("x") : table_ ? table_->xName : branch_.parameter;
      Readout->setText(QString("%1 = %2   y = %3").arg(x, Value(at.x()), Value(at.y())));
    }
    if (watched == view->viewport() && e->type() == QEvent::Wheel) {
      // The factors are reciprocal, 1.25 x 0.8 = 1, so one step in and one step out give the old
      // scale. The event is consumed here, while a mouse move goes on to the view, whose rubber
      // band needs it.
      view->chart()->zoom(static_cast<QWheelEvent*>(e)->angleDelta().y() > 0 ? 1.25 : 0.8);
      return true;
    }
    if (watched == view && e->type() == QEvent::KeyPress) {
      QChart* chart = view->chart();
      // The scroll distance is in pixels, so a key press pans by the same amount on screen at any
      // zoom.
      const int step = 30;
      switch (static_cast<QKeyEvent*>(e)->key()) {
        case Qt::Key_Plus: case Qt::Key_Equal: chart->zoom(1.25); return true;
        case Qt::Key_Minus: chart->zoom(0.8); return true;
        case Qt::Key_0: chart->zoomReset(); return true;
        case Qt::Key_Left: chart->scroll(-step, 0); return true;
        case Qt::Key_Right: chart->scroll(step, 0); return true;
        case Qt::Key_Up: chart->scroll(0, step); return true;
        case Qt::Key_Down: chart->scroll(0, -step); return true;
        // Other keys leave the switch and go on to the base class, so that their normal handling
        // is kept.
        default: break;
      }
    }
  }
  return QWidget::eventFilter(watched, e);
}
