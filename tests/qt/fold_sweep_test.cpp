// Run > Fold curve... and Run > Sweep... driven through the window on real
// runs of ZERNO_P: the fold curve in the branch view against the Fold_.rsl
// that vexa-batch writes for the same options and against the branch's own
// turning points, the sweep table against separate vexa-batch runs, Stop,
// the temporary copies gone, the CSV export, and the refused inputs.
#include <QApplication>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>

#include <cstdlib>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/ScriptedDialogs.h"
#include "shell/Workspace.h"
#include "shell/qt/VexaForm.h"
#include "support/TestSupport.h"
#if defined(VEXA_HAVE_QTCHARTS)
#include "shell/qt/BranchView.h"
#include "shell/qt/FoldSweep.h"

namespace {

// vexa-batch with args in the working folder dir (its output in out.txt).
int Batch(const fs::path& dir, const std::string& args) {
  const std::string command = "\"" + BinProgram("vexa-batch").string() + "\" -C \"" + dir.string() + "\" " + args +
                              " > \"" + (dir / "out.txt").string() + "\" 2>&1";
  return std::system(command.c_str());
}

// The rows of the section of Fold_.rsl whose title starts with title: the
// numbers after each row's label.
std::vector<std::vector<double>> FoldSection(const fs::path& file, const std::string& title) {
  std::istringstream in(Utf8FromCp1251File(file));
  std::vector<std::vector<double>> rows;
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(title, 0) == 0) {
      inside = true;
      std::getline(in, line);  // the heading
      continue;
    }
    if (!inside) continue;
    std::istringstream cells(line);
    std::string label;
    cells >> label;
    if (label.size() != 3 || !std::isdigit(static_cast<unsigned char>(label[0]))) break;
    std::vector<double> row;
    for (double x; cells >> x;) row.push_back(x);
    rows.push_back(row);
  }
  return rows;
}

// The turning points' parameter values in a run record.
std::vector<double> TurningPoints(const fs::path& record) {
  const QJsonObject json = QJsonDocument::fromJson(QByteArray::fromStdString(ReadBytes(record))).object();
  std::vector<double> q;
  for (const QJsonValue& e : json.value("events").toArray())
    if (e.toObject().value("kind").toString() == "turning point") q.push_back(e.toObject().value("q").toDouble());
  return q;
}

// ZERNO_P's working Model.dat in dir with beta (SPar[1], 0.4) written as
// text.
void SetBeta(const fs::path& dir, const std::string& text) {
  std::string bytes = ReadBytes(dir / "Model.dat");
  const auto at = bytes.find("0.4       SPar[1]");
  ASSERT_NE(at, std::string::npos);
  bytes.replace(at, 3, text);
  WriteBytes(dir / "Model.dat", bytes);
}

int VexaSweepFolders(const fs::path& tmp) {
  int n = 0;
  for (const auto& entry : fs::directory_iterator(tmp))
    if (entry.path().filename().string().rfind("vexa-sweep-", 0) == 0) ++n;
  return n;
}

class FoldSweepWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    QSettings(QSettings::IniFormat, QSettings::UserScope, "VEXA", "vexa").clear();
    CopyExampleTask("ZERNO_P", dir.path());
    CopyExampleTask("LUSS", dir.path());
    // The sweep's temporary copies go here, where the test can see them.
    hadTmp_ = qEnvironmentVariableIsSet("TMPDIR");
    oldTmp_ = qgetenv("TMPDIR");
    fs::create_directories(dir / "tmp");
    qputenv("TMPDIR", QByteArray::fromStdString((dir / "tmp").string()));
    form = std::make_unique<TVexaForm>(s, dialogs, dir.path());
    form->SetBatchProgram(BinProgram("vexa-batch"));
    Select("ZERNO_P");
  }
  // Chooses task in the task list, as its popup does.
  void Select(const QString& task) {
    const int index = form->ComboBox1->findText(task);
    ASSERT_GE(index, 0);
    form->ComboBox1->setCurrentIndex(index);
    emit form->ComboBox1->activated(index);
    ASSERT_EQ(s.TaskName, task.toStdString());
  }
  void TearDown() override {
    form.reset();
    if (hadTmp_) qputenv("TMPDIR", oldTmp_);
    else qunsetenv("TMPDIR");
  }
  template <class Dialog>
  Dialog* Open(QAction* action) {
    action->trigger();
    return qobject_cast<Dialog*>(action == form->actFoldCurve ? form->FoldWindow() : form->SweepWindow());
  }
  // Clicks Run and waits for the runs to end; true when they gave a table.
  bool RunAndWait(TBatchDialog* dialog, int seconds = 120) {
    QSignalSpy done(dialog, &TBatchDialog::finished);
    QTest::mouseClick(dialog->btnRun, Qt::LeftButton);
    if (done.isEmpty() && !done.wait(seconds * 1000)) return false;
    return done.takeFirst().at(0).toBool();
  }
  const ResultTable* Shown() const {
    auto* view = static_cast<TBranchView*>(form->BranchWindow());
    return view ? view->ShownTable() : nullptr;
  }

  TempDir dir;
  ProblemState s;
  ScriptedDialogs dialogs;
  std::unique_ptr<TVexaForm> form;
  QByteArray oldTmp_;
  bool hadTmp_ = false;
};

// The fold curve of ZERNO_P in beta: the cusp the view marks is the
// one vexa-batch writes for the same options, the curve's smallest beta
// (a cusp of the curve in beta is where beta turns), the turning points at
// beta = 0.3 are those of a branch run at beta = 0.3, and the table exports.
TEST_F(FoldSweepWindow, FoldCurveShowsTheCuspsOfVexaBatchAndTheBranchesTurningPoints) {
  auto* dialog = Open<TFoldDialog>(form->actFoldCurve);
  ASSERT_NE(dialog, nullptr);
  EXPECT_FALSE(dialog->ConstantBox->isEditable());
  ASSERT_GE(dialog->ConstantBox->findText("beta"), 0);
  dialog->ConstantBox->setCurrentText("beta");
  EXPECT_EQ(dialog->ConstantValue->text(), "SPar[1] = 0.4");
  QTest::keyClicks(dialog->LowEdit, "0.2");
  QTest::keyClicks(dialog->HighEdit, "0.6");
  QTest::keyClicks(dialog->AtEdit, "0.3");
  ASSERT_TRUE(RunAndWait(dialog)) << dialog->StatusLine->text().toStdString();
  const ResultTable* t = Shown();
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(form->BranchWindow()->isVisible());
  EXPECT_EQ(t->xName, "phi");
  EXPECT_EQ(t->yName, "beta");

  // The same options in a folder of their own.
  TempDir ref;
  CopyExampleTask("ZERNO_P", ref.path());
  ASSERT_EQ(Batch(ref.path(), "--quiet --no-png --fold beta=0.2..0.6 --fold-at 0.3 ZERNO_P"), 0)
      << ReadBytes(ref / "out.txt");
  const auto cusps = FoldSection(ref / "Fold_.rsl", "Точки сборки");
  const auto at = FoldSection(ref / "Fold_.rsl", "Точки поворота при");
  ASSERT_EQ(cusps.size(), 1u);
  ASSERT_EQ(at.size(), 2u);
  ASSERT_EQ(t->marks.size(), cusps.size() + at.size());
  EXPECT_NEAR(t->marks[0].y(), cusps[0][0], 1e-11);
  EXPECT_NEAR(t->marks[0].x(), cusps[0][1], 1e-11);
  double lowest = 1;
  for (const QPointF& p : t->curve) lowest = std::min(lowest, p.y());
  EXPECT_GE(lowest, cusps[0][0] - 1e-9);
  EXPECT_LT(lowest, cusps[0][0] + 1e-3);

  // Along the fold curve at beta = 0.3 the task's parameter is that of the
  // branch's turning points at beta = 0.3.
  TempDir branch;
  CopyExampleTask("ZERNO_P", branch.path());
  SetBeta(branch.path(), "0.3");
  ASSERT_EQ(Batch(branch.path(), "--keep-data --quiet --no-png --json Run_.json ZERNO_P"), 0);
  std::vector<double> turns = TurningPoints(branch / "Run_.json"), onCurve;
  for (std::size_t k = 1; k < t->marks.size(); ++k) onCurve.push_back(t->marks[k].x());
  std::sort(turns.begin(), turns.end());
  std::sort(onCurve.begin(), onCurve.end());
  ASSERT_EQ(turns.size(), onCurve.size());
  for (std::size_t k = 0; k < turns.size(); ++k) EXPECT_NEAR(onCurve[k], turns[k], 1e-5);

  // Rows: the curve's points, the cusp, the two at 0.3; the CSV holds them.
  auto* view = static_cast<TBranchView*>(form->BranchWindow());
  EXPECT_EQ(view->PointsTable->rowCount(), static_cast<int>(t->curve.size() + 3));
  EXPECT_EQ(view->PointsTable->item(static_cast<int>(t->curve.size()), 0)->text(), "cusp 1");
  QString error;
  ASSERT_TRUE(view->ExportCsv(dir / "fold.csv", error)) << error.toStdString();
  std::istringstream csv(ReadBytes(dir / "fold.csv"));
  std::string heading;
  std::getline(csv, heading);
  EXPECT_EQ(heading, "point,beta,phi,c(0),eta");
  int lines = 0;
  for (std::string line; std::getline(csv, line);) ++lines;
  EXPECT_EQ(lines, view->PointsTable->rowCount());
}

// One run per value: the sweep's turning points are those of separate
// vexa-batch runs with the value written into Model.dat by hand; every
// temporary copy is gone afterwards, and the working files are untouched.
TEST_F(FoldSweepWindow, SweepMatchesSeparateRunsAndLeavesNothingBehind) {
  const std::string model = ReadBytes(dir / "Model.dat");
  auto* dialog = Open<TSweepDialog>(form->actSweep);
  ASSERT_NE(dialog, nullptr);
  dialog->ConstantBox->setCurrentText("beta");
  QTest::keyClicks(dialog->ValuesEdit, "0.3, 0.35, 0.4, 0.45");
  dialog->AtOnceSpin->setValue(2);
  ASSERT_TRUE(RunAndWait(dialog)) << dialog->StatusLine->text().toStdString();
  const ResultTable* t = Shown();
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->rows.size(), 4u);
  EXPECT_EQ(VexaSweepFolders(dir / "tmp"), 0);
  EXPECT_EQ(ReadBytes(dir / "Model.dat"), model);
  EXPECT_EQ(t->columns.mid(0, 6), QStringList({"beta", "run", "event 1", "phi 1", "estimate 1", "improved 1"}));

  const char* texts[] = {"0.3", "0.35", "0.4", "0.45"};
  for (std::size_t k = 0; k < 4; ++k) {
    SCOPED_TRACE(texts[k]);
    TempDir one;
    CopyExampleTask("ZERNO_P", one.path());
    SetBeta(one.path(), texts[k]);
    ASSERT_EQ(Batch(one.path(), "--keep-data --quiet --no-png --json Run_.json ZERNO_P"), 0);
    const QJsonObject json = QJsonDocument::fromJson(QByteArray::fromStdString(ReadBytes(one / "Run_.json"))).object();
    const QStringList& row = t->rows[k];
    EXPECT_EQ(row[0].toDouble(), std::stod(texts[k]));
    const QJsonArray events = json.value("events").toArray();
    ASSERT_EQ(row.size(), 2 + 4 * events.size());
    for (int e = 0; e < events.size(); ++e) {
      const QJsonObject ev = events[e].toObject();
      EXPECT_TRUE(row[2 + 4 * e].startsWith(ev.value("kind").toString()));
      EXPECT_EQ(row[3 + 4 * e].toDouble(), ev.value("q").toDouble());
      const QJsonObject first = ev.value("estimate").toObject().value("values").toArray()[0].toObject();
      EXPECT_EQ(row[4 + 4 * e].toDouble(), first.value("estimate").toDouble());
      EXPECT_EQ(row[5 + 4 * e].toDouble(), first.value("improved").toDouble());
    }
  }
}

// Stop during a sweep: the runs end at once, the values not run say so, and
// the temporary copies are gone.
TEST_F(FoldSweepWindow, StopEndsTheSweepAndRemovesItsCopies) {
  auto* dialog = Open<TSweepDialog>(form->actSweep);
  dialog->ConstantBox->setCurrentText("beta");
  QTest::keyClicks(dialog->ValuesEdit, "0.3..0.45:40");
  dialog->AtOnceSpin->setValue(1);
  QSignalSpy done(dialog, &TBatchDialog::finished);
  QTest::mouseClick(dialog->btnRun, Qt::LeftButton);
  EXPECT_TRUE(dialog->btnStop->isEnabled());
  EXPECT_FALSE(dialog->btnRun->isEnabled());
  QTest::mouseClick(dialog->btnStop, Qt::LeftButton);
  ASSERT_TRUE(done.wait(30000));
  EXPECT_TRUE(dialog->btnRun->isEnabled());
  const ResultTable* t = Shown();
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->rows.size(), 40u);
  EXPECT_EQ(t->rows.back()[1], "not run");
  EXPECT_TRUE(t->status.contains("stopped"));
  EXPECT_EQ(VexaSweepFolders(dir / "tmp"), 0);

  // Closing the dialog during the runs stops them first, then closes it;
  // the window closed during a sweep leaves no copy either.
  QTest::mouseClick(dialog->btnRun, Qt::LeftButton);
  ASSERT_TRUE(dialog->Running());
  dialog->close();
  EXPECT_TRUE(dialog->isVisible());
  ASSERT_TRUE(done.wait(30000));
  EXPECT_FALSE(dialog->isVisible());
  QTest::mouseClick(dialog->btnRun, Qt::LeftButton);
  ASSERT_TRUE(dialog->Running());
  EXPECT_EQ(VexaSweepFolders(dir / "tmp"), 1);
  form.reset();
  EXPECT_EQ(VexaSweepFolders(dir / "tmp"), 0);
}

// What the dialogs refuse before running anything, in the status line; a
// task whose Model.eqn names no constant takes the name as typed.
TEST_F(FoldSweepWindow, RefusesBadInputAndTypesTheNameWithoutConstants) {
  auto* fold = Open<TFoldDialog>(form->actFoldCurve);
  struct Case {
    const char *low, *high, *at, *message;
  } cases[] = {
      {"0.2", "x", "", "The range's ends are not numbers"},
      {"0.6", "0.2", "", "The range's start must be below its end"},
      {"0.2", "0.6", "0.7", "The value for the turning points lies outside the range"},
  };
  fold->ConstantBox->setCurrentText("beta");
  for (const Case& c : cases) {
    fold->LowEdit->setText(c.low);
    fold->HighEdit->setText(c.high);
    fold->AtEdit->setText(c.at);
    EXPECT_FALSE(RunAndWait(fold, 1));
    EXPECT_EQ(fold->StatusLine->text(), c.message);
    EXPECT_FALSE(fold->Running());
  }
  auto* sweep = Open<TSweepDialog>(form->actSweep);
  sweep->ConstantBox->setCurrentText("beta");
  sweep->ValuesEdit->setText("0.3, , 0.4");
  EXPECT_FALSE(RunAndWait(sweep, 1));
  EXPECT_EQ(VexaSweepFolders(dir / "tmp"), 0);

  Select("LUSS");
  auto* luss = Open<TSweepDialog>(form->actSweep);
  ASSERT_NE(luss, nullptr);
  EXPECT_EQ(luss->property("task").toString(), "LUSS");
  EXPECT_TRUE(luss->ConstantBox->isEditable());
  luss->ConstantBox->setCurrentText("gamma");
  EXPECT_EQ(luss->ConstantSlot(), -1);
  luss->ValuesEdit->setText("1, 2");
  EXPECT_FALSE(RunAndWait(luss, 1));
  EXPECT_EQ(luss->StatusLine->text(), "'gamma' is no constant of the task: name it as SPar[i]");
  luss->ConstantBox->setCurrentText("SPar[0]");
  EXPECT_EQ(luss->ConstantSlot(), 0);
  // A constant beyond Model.dat's values: refused before any run.
  luss->ConstantBox->setCurrentText("SPar[4]");
  EXPECT_FALSE(RunAndWait(luss, 1));
  EXPECT_NE(luss->StatusLine->text().indexOf("SPar[4] cannot be set, the file holds only 1 values"), -1)
      << luss->StatusLine->text().toStdString();
  EXPECT_EQ(VexaSweepFolders(dir / "tmp"), 0);
}

// A vexa-batch that is not there: the dialog says so and runs nothing.
TEST_F(FoldSweepWindow, AMissingVexaBatchIsReported) {
  TFoldDialog fold(dir.path(), "ZERNO_P", dir / "no" / "vexa-batch");
  fold.LoadConstants();
  EXPECT_TRUE(fold.StatusLine->text().startsWith("The task's constants could not be read"));
  fold.ConstantBox->setCurrentText("beta");
  fold.LowEdit->setText("0.2");
  fold.HighEdit->setText("0.6");
  EXPECT_FALSE(RunAndWait(&fold, 10));
  EXPECT_TRUE(fold.StatusLine->text().startsWith("Cannot start " + QString::fromStdString((dir / "no" / "vexa-batch").string())))
      << fold.StatusLine->text().toStdString();
  EXPECT_FALSE(fold.Running());
}

}  // namespace
#endif
