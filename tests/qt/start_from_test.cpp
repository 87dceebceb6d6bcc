// Runs of the window from a saved point: Switch branch in the branch view
// onto ELASTICA's buckled branch, Continue from here from LUSS's turning
// point and from an accepted point, and Task > Continue from...; the start
// files are the last run's own, which the new run writes anew.
#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "platform/ScriptedDialogs.h"
#include "run/StartFile.h"
#include "shell/qt/BranchData.h"
#include "shell/qt/FrmGraph.h"
#include "shell/qt/VexaForm.h"
#include "support/TestSupport.h"
#if defined(VEXA_HAVE_QTCHARTS)
#include "shell/qt/BranchView.h"
#endif

namespace {

// The number of records of a result file (its counter lines "NAME = n").
int RecordCount(const fs::path& file, const std::string& counter) {
  const std::string text = ReadBytes(file);
  int n = 0;
  for (std::size_t at = 0; (at = text.find("\n" + counter + " = ", at)) != std::string::npos; ++at) ++n;
  return n;
}

// The critical parameter of u'' + lam e^u = 0 on (0, 1) with zero ends:
// lam* = 8 z^2 / cosh^2(z) at its maximum over z, where z tanh z = 1.
double BratuTurningPoint() {
  double z = 1.2;
  for (int i = 0; i < 60; ++i) z -= (z * std::tanh(z) - 1) / (std::tanh(z) + z / std::pow(std::cosh(z), 2));
  return 8 * z * z / std::pow(std::cosh(z), 2);
}

// max u = u(1/2) on the upper branch of the same problem at lam:
// 2 ln cosh(t/4), t the larger root of t = sqrt(2 lam) cosh(t/4).
double BratuUpperMaximum(double lam) {
  double t = 12;
  for (int i = 0; i < 60; ++i) {
    const double c = std::sqrt(2 * lam);
    t -= (t - c * std::cosh(t / 4)) / (1 - c * std::sinh(t / 4) / 4);
  }
  return 2 * std::log(std::cosh(t / 4));
}

// The main window on one example task, its plot window on vexa-worker.
class StartFrom : public ::testing::Test {
 protected:
  void Open(const std::string& task) {
    CopyExampleTask(task, dir.path());
    form = std::make_unique<TVexaForm>(s, dialogs, dir.path());
    graph = new TFrmGraph(s, form.get());
    graph->SetWorkerProgram(VEXA_BIN_DIR "/vexa-worker");
    form->SetPlotWindow(graph);
    form->show();
    ASSERT_EQ(s.TaskName, task);
  }
  // Starts a run with start and waits for its end.
  void Run(const std::function<void()>& start) {
    QSignalSpy ended(graph, &TFrmGraph::runFinished);
    start();
    ASSERT_TRUE(ended.wait(60000)) << "the run did not end";
    ASSERT_EQ(graph->LastRun().outcome, RunOutcome::Finished) << graph->LastRun().error;
  }
#if defined(VEXA_HAVE_QTCHARTS)
  TBranchView* OpenBranchView() {
    form->BranchViewClick();
    return form->findChild<TBranchView*>();
  }
  // Makes the row of the events table whose event reads name current.
  static bool PickEvent(TBranchView* view, const QString& name) {
    for (int r = 0; r < view->EventsTable->rowCount(); ++r)
      if (view->EventsTable->item(r, 0)->text() == name) {
        view->EventsTable->setCurrentCell(r, 0);
        return true;
      }
    return false;
  }
#endif
  // The start options of the last run (what stands between --frames 0,1
  // and "--").
  std::string StartOptions() const {
    const QStringList args = graph->LastRunArguments();
    const int from = args.indexOf("0,1") + 1, to = args.lastIndexOf("--");
    return from > 0 && to >= from ? args.mid(from, to - from).join(' ').toStdString() : "<no arguments>";
  }
  SavedPoint StepRecord(int k, int NDIM) const { return ReadSavedPoint(dir / "Step_.rsl", k, NDIM, 1000); }

  TempDir dir;
  ProblemState s;
  ScriptedDialogs dialogs;
  std::unique_ptr<TVexaForm> form;
  TFrmGraph* graph = nullptr;
};

// The straight column th = 0 (lam = 1..100) has its branch points at
// (k pi)^2; Switch branch at the first runs onto mode 1, which buckles: th(0)
// far from 0 at the run's end, of the other sign with Reverse (the other
// side of the pitchfork). The Run before it had no start options.
TEST_F(StartFrom, SwitchBranchRunsOntoTheBuckledBranch) {
#if !defined(VEXA_WITH_EQUATIONS) || !defined(VEXA_HAVE_QTCHARTS)
  GTEST_SKIP() << "ELASTICA is an equations task, shown in the branch view of Qt Charts";
#else
  Open("ELASTICA");
  double side[2] = {0, 0};  // th(0) at the end, without and with Reverse
  for (const bool reverse : {false, true}) {
    SCOPED_TRACE(reverse ? "other side" : "one side");
    Run([&] { form->btnRunClick(); });
    EXPECT_EQ(StartOptions(), "");
    EXPECT_LT(std::abs(StepRecord(RecordCount(dir / "Step_.rsl", "ISTEP"), 2).Y[1][1]), 1e-8);
    TBranchView* view = OpenBranchView();
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->btnSwitch->isEnabled());  // no branch point picked yet
    ASSERT_TRUE(PickEvent(view, "branch point 1"));
    ASSERT_TRUE(view->btnSwitch->isEnabled());
    view->chkReverse->setChecked(reverse);
    Run([&] { view->btnSwitch->click(); });
    EXPECT_EQ(StartOptions(), reverse ? "--switch Branch_.rsl:1 --reverse" : "--switch Branch_.rsl:1");
    const SavedPoint last = StepRecord(RecordCount(dir / "Step_.rsl", "ISTEP"), 2);
    side[reverse] = last.Y[1][1];
    EXPECT_GT(std::abs(last.Y[1][1]), 1.0) << "lam = " << last.QMOD;
    EXPECT_GT(last.QMOD, M_PI * M_PI);
    view->chkReverse->setChecked(false);
  }
  EXPECT_LT(side[0] * side[1], 0) << side[0] << " " << side[1];
#endif
}

// Continue from a turning point, a crossing, an accepted point of the table
// and from Task > Continue from...: the run starts from the record asked for
// (at the closed form's lam*; on the closed form's upper branch at Qsolv; on the adapted mesh of step 5, which Step_.rsl
// holds as its second record of that step) and goes on from there.
TEST_F(StartFrom, ContinueStartsFromTheChosenRecordAndGoesOn) {
#if !defined(VEXA_HAVE_QTCHARTS)
  GTEST_SKIP() << "the branch view needs Qt Charts";
#else
  Open("LUSS");
  struct Case {
    const char* how;
    std::string options;
  };
  for (const Case& c : {Case{"turning point", "--start-from Bif1_.rsl:1"}, Case{"point", "--start-from Step_.rsl:7"},
                        Case{"crossing", "--start-from Solv_.rsl:2"}, Case{"menu", "--start-from Bif1_.rsl:1 --reverse"}}) {
    SCOPED_TRACE(c.how);
    Run([&] { form->btnRunClick(); });
    TBranchView* view = OpenBranchView();
    ASSERT_NE(view, nullptr);
    const std::string how = c.how;
    TD mesh;  // of step 5 as the run went on from it
    if (how == "turning point" || how == "crossing") {
      ASSERT_TRUE(PickEvent(view, how == "crossing" ? "crossing 2" : "turning point 1"));
      ASSERT_TRUE(view->btnContinue->isEnabled());
      Run([&] { view->btnContinue->click(); });
    } else if (how == "point") {
      const auto& points = view->Shown().points;
      const auto five = std::find_if(points.begin(), points.end(), [](const BranchPoint& p) { return p.ISTEP == 5; });
      ASSERT_NE(five, points.end());
      mesh = five->mesh;
      view->PointsTable->setCurrentCell(static_cast<int>(five - points.begin()), 0);
      Run([&] { view->btnContinue->click(); });
    } else {
      form->AskContinueFrom = [] { return std::optional<QStringList>({"--start-from", "Bif1_.rsl:1", "--reverse"}); };
      Run([&] { form->actContinueFrom->trigger(); });
    }
    EXPECT_EQ(StartOptions(), c.options);
    const SavedPoint first = StepRecord(1, 2);
    if (how == "point") {
      ASSERT_GT(first.D.size(), mesh.size());
      for (std::size_t i = 0; i < mesh.size(); ++i) EXPECT_NEAR(first.D[i + 1], mesh[i], 1e-5) << i;
    } else if (how == "crossing") {  // on the upper branch at Qsolv = 1
      EXPECT_NEAR(first.QMOD, 1.0, 1e-5);
      const auto middle = std::find_if(first.D.begin() + 1, first.D.end(), [](double x) { return std::abs(x - 0.5) < 1e-9; });
      ASSERT_NE(middle, first.D.end());
      EXPECT_NEAR(first.Y[middle - first.D.begin()][1], BratuUpperMaximum(1.0), 2e-3 * BratuUpperMaximum(1.0));
    } else {
      EXPECT_NEAR(first.QMOD, BratuTurningPoint(), 2e-4 * BratuTurningPoint());
    }
    EXPECT_GT(RecordCount(dir / "Step_.rsl", "ISTEP"), 5);
  }
#endif
}

}  // namespace

// A point of the run that the mesh adaptation moved is in Step_.rsl twice;
// the run went on from the second, and a step without a record has none.
TEST(StepRecord, TheLastRecordOfTheStepCounts) {
  TempDir dir;
  const fs::path file = dir / "Step_.rsl";
  WriteBytes(file, " --- T --- \r\nISTEP = 0\r\nrow\r\nISTEP = 1\r\nISTEP = 1\r\nISTEP = 12\r\n");
  for (const auto& [step, record] : {std::pair{0, 1}, {1, 3}, {12, 4}, {2, 0}})
    EXPECT_EQ(StepRecordOf(file, step), record) << step;
  EXPECT_EQ(StepRecordOf(dir / "none.rsl", 0), 0);
}
