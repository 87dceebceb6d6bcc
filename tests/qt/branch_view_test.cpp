// The branch view on the record of a real run of LUSS (u'' + lam e^u = 0,
// u(0) = u(1) = 0): its turning point against the closed form of the
// problem, the crossings at Qsolv, the charts and tables, the CSV export
// read back, zoom and the readout, and the Results command after a run.
#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QLabel>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPushButton>
#include <QScatterSeries>
#include <QTableWidget>
#include <QTest>
#include <QValueAxis>

#include <cmath>
#include <numbers>
#include <cstdlib>
#include <sstream>

#include <gtest/gtest.h>

#include "shell/qt/BranchData.h"
#include "support/TestSupport.h"
#if defined(VEXA_HAVE_QTCHARTS)
#include "shell/qt/BranchView.h"
#endif

namespace {

// The critical parameter of u'' + lam e^u = 0 on (0, 1) with zero ends:
// lam* = 8 z^2 / cosh^2(z) at its maximum over z, where z tanh z = 1.
double BratuTurningPoint() {
  double z = 1.2;
  for (int i = 0; i < 60; ++i) z -= (z * std::tanh(z) - 1) / (std::tanh(z) + z / std::pow(std::cosh(z), 2));
  return 8 * z * z / std::pow(std::cosh(z), 2);
}

class BranchRecord : public ::testing::Test {
 protected:
  void SetUp() override {
    CopyExampleTask("LUSS", dir.path());
    const std::string command = std::string("\"") + VEXA_BIN_DIR + "/vexa-batch\" -C \"" + dir.path().string() +
                                "\" --no-png --quiet --json Run_.json LUSS > \"" + (dir / "out.txt").string() +
                                "\" 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << ReadBytes(dir / "out.txt");
  }
  TempDir dir;
};

// The record reads into the branch: names, every accepted point of
// Step_.rsl, the turning point where the closed form puts it, the two
// crossings at Qsolv = 1 on either side of it; a file that is no record is
// refused with its name.
TEST_F(BranchRecord, ReadsTheRunsBranchAndEvents) {
  Branch branch;
  QString error;
  ASSERT_TRUE(ReadBranch(dir / "Run_.json", branch, error)) << error.toStdString();
  EXPECT_EQ(branch.task, "LUSS");
  EXPECT_EQ(branch.parameter, "lam");
  EXPECT_EQ(branch.components, QStringList({"u", "du"}));
  EXPECT_EQ(branch.diagramNames, QStringList({"max u"}));
  EXPECT_EQ(branch.ISTOP, 7);
  ASSERT_GT(branch.points.size(), 20u);
  for (std::size_t i = 0; i < branch.points.size(); ++i) {
    const BranchPoint& p = branch.points[i];
    EXPECT_EQ(p.ISTEP, int(i));
    ASSERT_EQ(p.mesh.size(), p.solution.size());
    // max u is the largest first component of the solution
    double top = 0;
    for (const auto& node : p.solution) top = std::max(top, node[0]);
    EXPECT_NEAR(p.diagram[0], top, 1e-12 + 1e-9 * top);
  }
  std::vector<const BranchEvent*> turning, crossings;
  for (const BranchEvent& e : branch.events) (e.kind == "turning point" ? turning : crossings).push_back(&e);
  ASSERT_EQ(turning.size(), 1u);
  EXPECT_NEAR(turning[0]->q, BratuTurningPoint(), 1e-3);  // the run's own mesh of ten intervals
  ASSERT_EQ(crossings.size(), 2u);
  for (const BranchEvent* e : crossings) EXPECT_DOUBLE_EQ(e->q, 1.0);
  EXPECT_LT(crossings[0]->diagram[0], turning[0]->diagram[0]);
  EXPECT_GT(crossings[1]->diagram[0], turning[0]->diagram[0]);

  EXPECT_FALSE(ReadBranch(dir / "Check.rsl", branch, error));
  EXPECT_TRUE(error.contains("Check.rsl")) << error.toStdString();
  EXPECT_FALSE(ReadBranch(dir / "missing.json", branch, error));
  EXPECT_TRUE(error.contains("missing.json")) << error.toStdString();
}

// The CSV holds a heading and one line per point, whose numbers read back
// to exactly the record's values.
TEST_F(BranchRecord, TheCsvReadsBackExactly) {
  Branch branch;
  QString error;
  ASSERT_TRUE(ReadBranch(dir / "Run_.json", branch, error));
  std::istringstream csv(BranchCsv(branch).toStdString());
  std::string line;
  std::getline(csv, line);
  EXPECT_EQ(line, "ISTEP,lam,max u,iterations");
  std::size_t rows = 0;
  while (std::getline(csv, line)) {
    ASSERT_LT(rows, branch.points.size());
    const BranchPoint& p = branch.points[rows++];
    int step = 0, iterations = 0;
    double q = 0, y = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "%d,%lf,%lf,%d", &step, &q, &y, &iterations), 4) << line;
    EXPECT_EQ(step, p.ISTEP);
    EXPECT_EQ(q, p.q);
    EXPECT_EQ(y, p.diagram[0]);
    EXPECT_EQ(iterations, p.iterations);
  }
  EXPECT_EQ(rows, branch.points.size());
}

#if defined(VEXA_HAVE_QTCHARTS)
// The view: the diagram's curve through every point, the events marked
// where they were located, the profile of the chosen point, the tables, the
// export, zoom and back, and the readout of the values under the mouse.
// A run that finds branch points (ELASTICA's straight column, lam = 1..100)
// has them marked in a series of their own, where (k pi)^2 puts them.
TEST(BranchPointsView, TheBranchPointsOfARunAreMarked) {
#ifndef VEXA_WITH_EQUATIONS
  GTEST_SKIP() << "ELASTICA is an equations task";
#endif
  TempDir dir;
  CopyExampleTask("ELASTICA", dir.path());
  const std::string command = std::string("\"") + VEXA_BIN_DIR + "/vexa-batch\" -C \"" + dir.path().string() +
                              "\" --no-png --quiet --no-estimates --json Run_.json ELASTICA > \"" +
                              (dir / "out.txt").string() + "\" 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << ReadBytes(dir / "out.txt");
  TBranchView view;
  ASSERT_TRUE(view.Load(dir / "Run_.json")) << view.StatusLine->text().toStdString();
  const auto series = view.DiagramView->chart()->series();
  ASSERT_FALSE(series.empty());
  auto* marks = qobject_cast<QScatterSeries*>(series.back());
  ASSERT_NE(marks, nullptr);
  EXPECT_EQ(marks->name(), "branch points");
  ASSERT_EQ(marks->count(), 3);
  for (int k = 1; k <= 3; ++k) {
    const double exact = std::pow(k * std::numbers::pi, 2);  // to the discretization's 1e-5
    EXPECT_NEAR(marks->at(k - 1).x(), exact, 2e-5 * exact);
  }
}

TEST_F(BranchRecord, TheViewShowsAndExportsTheBranch) {
  TBranchView view;
  view.resize(1100, 760);
  view.show();
  ASSERT_TRUE(view.Load(dir / "Run_.json")) << view.StatusLine->text().toStdString();
  const Branch& branch = view.Shown();
  QChart* diagram = view.DiagramView->chart();
  ASSERT_EQ(diagram->series().size(), 3);  // max u, turning points, crossings
  auto* curve = qobject_cast<QLineSeries*>(diagram->series()[0]);
  ASSERT_NE(curve, nullptr);
  EXPECT_EQ(curve->name(), "max u");
  EXPECT_EQ(curve->count(), int(branch.points.size()));
  auto* turning = qobject_cast<QScatterSeries*>(diagram->series()[1]);
  auto* crossings = qobject_cast<QScatterSeries*>(diagram->series()[2]);
  ASSERT_EQ(turning->count(), 1);
  EXPECT_NEAR(turning->at(0).x(), BratuTurningPoint(), 1e-3);
  EXPECT_EQ(crossings->count(), 2);
  const auto axes = diagram->axes(Qt::Horizontal);
  ASSERT_EQ(axes.size(), 1);
  EXPECT_EQ(axes[0]->titleText(), "lam");
  EXPECT_EQ(diagram->axes(Qt::Vertical)[0]->titleText(), "max u");

  // The last point's profile at first; another row shows its own.
  const auto profile = [&] { return qobject_cast<QLineSeries*>(view.ProfileView->chart()->series()[0]); };
  ASSERT_EQ(view.ProfileView->chart()->series().size(), 2);  // u, du
  EXPECT_EQ(profile()->count(), int(branch.points.back().mesh.size()));
  view.PointsTable->setCurrentCell(5, 0);
  EXPECT_EQ(profile()->at(3), QPointF(branch.points[5].mesh[3], branch.points[5].solution[3][0]));
  EXPECT_TRUE(view.ProfileView->chart()->title().contains("step 5"));

  EXPECT_EQ(view.PointsTable->rowCount(), int(branch.points.size()));
  ASSERT_EQ(view.EventsTable->rowCount(), 3);
  EXPECT_EQ(view.EventsTable->item(1, 0)->text(), "turning point 1");
  EXPECT_EQ(view.EventsTable->item(1, 2)->text().toDouble(), std::stod(QString::number(branch.events[1].q, 'g', 10).toStdString()));

  view.ChooseCsvFile = [&] { return QString::fromStdString((dir / "branch.csv").string()); };
  view.btnExport->click();
  EXPECT_EQ(ReadBytes(dir / "branch.csv"), BranchCsv(branch).toStdString());

  auto* x = static_cast<QValueAxis*>(axes[0]);
  const double span = x->max() - x->min();
  view.DiagramView->setFocus();
  QTest::keyClick(view.DiagramView, Qt::Key_Plus);
  EXPECT_LT(x->max() - x->min(), span * 0.9);
  QTest::keyClick(view.DiagramView, Qt::Key_0);
  EXPECT_NEAR(x->max() - x->min(), span, span * 1e-9);

  const QRectF area = diagram->plotArea();
  const QPoint centre = view.DiagramView->mapFromScene(diagram->mapToScene(area.center()));
  QMouseEvent move(QEvent::MouseMove, centre, view.DiagramView->viewport()->mapToGlobal(centre), Qt::NoButton,
                   Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(view.DiagramView->viewport(), &move);
  const QPointF value = diagram->mapToValue(area.center());
  EXPECT_TRUE(view.Readout->text().startsWith("lam = " + QString::number(value.x(), 'g', 10).left(5)))
      << view.Readout->text().toStdString();
}
#endif

}  // namespace
