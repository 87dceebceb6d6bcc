// The plot window with its run in a worker process: the status line and
// Stop, a second Run refused, the close box during a run, faults of the
// plug-in and a hung one, the picture scaled with the window and saved.
#include <QApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

#include "platform/Cp1251.h"
#include "platform/Library.h"
#include "platform/qt/QtDialogs.h"
#include "platform/ScriptedDialogs.h"
#include "plot/qt/QtCanvas.h"
#include "shell/qt/FrmGraph.h"
#include "shell/qt/VexaForm.h"
#include "support/TestSupport.h"

namespace {

const std::string kPlugin = std::string("Special") + LibrarySuffix();

// Scripted dialogs that also call OnError as an error box comes up (to look
// at the windows while it is up).
class WatchedDialogs : public ScriptedDialogs {
 public:
  void Error(const std::string& text) override {
    if (OnError) OnError();
    ScriptedDialogs::Error(text);
  }
  std::function<void()> OnError;
};

// The main window on LUSS with the fault plug-in (fault >= 0) or its own.
class PlotWindow : public ::testing::Test {
 protected:
  void Open(int fault) {
    CopyExampleTask("LUSS", dir.path());
    if (fault >= 0) {
      fs::copy_file(TestPluginDir("worker_faults") / kPlugin, dir / "LUSS" / kPlugin,
                    fs::copy_options::overwrite_existing);
      SetFault(fault);
    }
    form = std::make_unique<TVexaForm>(s, dialogs, dir.path());
    graph = new TFrmGraph(s, form.get());
    graph->SetWorkerProgram(VEXA_BIN_DIR "/vexa-worker");
    form->SetPlotWindow(graph);
    form->show();
  }
  // The fault of the plug-in, in the task's data and in the working folder.
  void SetFault(int fault) {
    const std::string model = "Model constants\r\n---------------\r\n" + std::to_string(fault) + "   SPar[0]\r\n";
    WriteBytes(dir / "LUSS" / "Model.dat", model);
    WriteBytes(dir / "Model.dat", model);
  }
  // Waits for the end of the run started.
  void WaitForEnd(QSignalSpy& ended) { ASSERT_TRUE(ended.wait(30000)) << "the run did not end"; }
  // Waits until the status line shows this text (up to 30 s: a worker under
  // the sanitizers on a busy machine is slow to start).
  bool WaitForStatus(const QString& text) {
    for (int i = 0; i < 3000 && !graph->StatusText().contains(text); ++i) QTest::qWait(10);
    return graph->StatusText().contains(text);
  }
  bool Said(const std::string& start) const {
    for (const std::string& line : dialogs.Transcript())
      if (line.rfind(start, 0) == 0) return true;
    return false;
  }

  TempDir dir;
  ProblemState s;
  WatchedDialogs dialogs;
  std::unique_ptr<TVexaForm> form;
  TFrmGraph* graph = nullptr;
};

TEST_F(PlotWindow, StopEndsTheRunWithItsFinalReportAndASecondRunIsRefused) {
  Open(6);  // 20 ms per accepted point
  QSignalSpy ended(graph, &TFrmGraph::runFinished);
  form->btnRun->click();
  EXPECT_TRUE(graph->isVisible());
  EXPECT_FALSE(graph->isModal());
  ASSERT_TRUE(WaitForStatus("step 3 ")) << graph->StatusText().toStdString();
  // step, parameter, iterations, continuation unknown, time
  EXPECT_TRUE(QRegularExpression("step 3   lam = [0-9.E+-]+   iterations [0-9]+   unknown lam   [0-9.]+ s")
                  .match(graph->StatusText())
                  .hasMatch())
      << graph->StatusText().toStdString();
  form->btnRun->click();  // refused while the run goes on
  EXPECT_TRUE(Said("message: A run of LUSS is going on")) << dialogs.Transcript().back();
  EXPECT_EQ(graph->RunsStarted(), 1);
  QTest::keyClick(graph, Qt::Key_Escape);  // Stop
  WaitForEnd(ended);
  EXPECT_EQ(graph->LastRun().outcome, RunOutcome::Finished) << graph->LastRun().error;
  EXPECT_TRUE(graph->isVisible());
  EXPECT_NE(Utf8FromCp1251File(dir / "Check.rsl").find("ISTOP = 8"), std::string::npos);
  EXPECT_NE(ReadBytes(dir / "Cont_.rsl").find(" QSOLV = "), std::string::npos);
  EXPECT_TRUE(graph->StatusText().contains("stopped")) << graph->StatusText().toStdString();
  EXPECT_FALSE(graph->StatusText().contains("finished"));
}

TEST_F(PlotWindow, TheCloseBoxDuringARunAsksWhetherToStop) {
  Open(6);
  QSignalSpy ended(graph, &TFrmGraph::runFinished);
  dialogs.SetAnswer("A run of LUSS is going on. Stop it and close the window?", Answer::No);
  form->btnRun->click();
  ASSERT_TRUE(WaitForStatus("step 1 "));
  graph->close();
  EXPECT_TRUE(Said("question: A run of LUSS is going on. Stop it and close the window? -> No"));
  EXPECT_TRUE(graph->isVisible());
  EXPECT_TRUE(graph->RunInProgress());
  dialogs.SetAnswer("A run of LUSS is going on. Stop it and close the window?", Answer::Yes);
  graph->close();
  WaitForEnd(ended);
  QTest::qWait(1);
  EXPECT_FALSE(graph->isVisible());
  EXPECT_NE(Utf8FromCp1251File(dir / "Check.rsl").find("ISTOP = 8"), std::string::npos);
}

// Ending the program during a run asks one question, whichever window is
// closed and however often: No keeps both windows and the run, Yes stops
// the run and closes every window once it has stopped.
TEST_F(PlotWindow, QuittingDuringARunAsksOnceAndYesStopsTheRun) {
  Open(6);
  const std::string question = "A run of LUSS is going on. Stop it and end the program?";
  auto asked = [&] {
    return std::count(dialogs.Transcript().begin(), dialogs.Transcript().end(), "question: " + question + " -> No") +
           std::count(dialogs.Transcript().begin(), dialogs.Transcript().end(), "question: " + question + " -> Yes");
  };
  QSignalSpy ended(graph, &TFrmGraph::runFinished);
  form->btnRun->click();
  ASSERT_TRUE(WaitForStatus("step "));
  dialogs.SetAnswer(question, Answer::No);
  for (int i = 1; i <= 2; ++i) {
    form->actExit->trigger();  // Ctrl+Q
    QTest::qWait(50);
    EXPECT_EQ(asked(), i);
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(graph->isVisible());
    EXPECT_TRUE(graph->RunInProgress());
  }
  dialogs.SetAnswer(question, Answer::Yes);
  form->close();
  WaitForEnd(ended);
  QTest::qWait(50);
  EXPECT_EQ(asked(), 3);
  EXPECT_FALSE(graph->RunInProgress());
  EXPECT_FALSE(graph->isVisible());
  EXPECT_FALSE(form->isVisible());
  EXPECT_NE(Utf8FromCp1251File(dir / "Check.rsl").find("ISTOP = 8"), std::string::npos);
}

// A run that its data refuse ends with the reader's message, in the box and
// in the status line, without the batch program's name before it.
TEST_F(PlotWindow, ARefusedRunSaysWhyWithoutTheProgramsName) {
  Open(-1);
  std::string methd = ReadBytes(dir / "Methd.dat");
  methd.replace(methd.find("1E-8      E0"), 12, "0         E0");
  WriteBytes(dir / "Methd.dat", methd);
  WriteBytes(dir / "LUSS" / "Methd.dat", methd);  // the task's own: nothing asks about the working copy
  QSignalSpy ended(graph, &TFrmGraph::runFinished);
  form->btnRun->click();
  WaitForEnd(ended);
  EXPECT_EQ(graph->LastRun().outcome, RunOutcome::Failed);
  ASSERT_FALSE(dialogs.Transcript().empty());
  const std::string box = dialogs.Transcript().back();
  EXPECT_EQ(box.rfind("error: ", 0), 0u) << box;
  EXPECT_NE(box.find("E0"), std::string::npos) << box;
  EXPECT_EQ(box.find("vexa-batch"), std::string::npos) << box;
  EXPECT_TRUE(graph->StatusText().contains("E0")) << graph->StatusText().toStdString();
  EXPECT_FALSE(graph->StatusText().contains("vexa-batch")) << graph->StatusText().toStdString();
}

// The run's questions come up over the plot window (their owner while it
// is shown), and the plot window is raised for them.
TEST_F(PlotWindow, TheRunsQuestionsBelongToThePlotWindow) {
  Open(-1);
  QtDialogs runDialogs(graph);
  graph->SetRunDialogs(&runDialogs);
  QSignalSpy ended(graph, &TFrmGraph::runFinished);
  QWidget* owner = nullptr;
  QString text;
  QTimer answer;
  answer.setInterval(20);
  QObject::connect(&answer, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    owner = box->parentWidget();
    text = box->text();
    box->button(QMessageBox::No)->click();
    answer.stop();
  });
  answer.start();
  form->btnRun->click();
  WaitForEnd(ended);
  EXPECT_EQ(text, "Start the program?");
  EXPECT_EQ(owner, graph);
  EXPECT_TRUE(dialogs.Transcript().empty());  // none went to the main window's dialogs
}

TEST_F(PlotWindow, AFaultOfThePluginEndsTheRunButNotTheProgram) {
  struct Case {
    int fault;
    bool stop;  // a hung plug-in: Stop, then killed after the grace time
    const char* message;
  } cases[] = {
      {1, false, "error: The model plug-in ended the run (signal 11, segmentation fault) in Jacob during step 4; "
                 "the results up to step 3 are in the working folder"},
      {2, false, "error: The model plug-in ended the run (exit status 0) in Jacob during step 4;"},
      {4, true, "error: The model plug-in did not stop within 2 seconds and was ended in Jacob during step 4;"},
  };
  Open(0);
  QString statusAtBox;
  dialogs.OnError = [&] { statusAtBox = graph->StatusText(); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    SetFault(c.fault);
    statusAtBox.clear();
    QSignalSpy ended(graph, &TFrmGraph::runFinished);
    QElapsedTimer clock;
    clock.start();
    form->btnRun->click();
    if (c.stop) {
      ASSERT_TRUE(WaitForStatus("step 3 "));
      QTimer::singleShot(100, graph, [this] { graph->btnStopClick(); });
    }
    WaitForEnd(ended);
    if (c.stop) {
      EXPECT_GE(clock.elapsed(), 2000);
    }
    EXPECT_EQ(graph->LastRun().outcome, RunOutcome::Failed);
    EXPECT_TRUE(Said(c.message)) << dialogs.Transcript().back();
    EXPECT_TRUE(graph->StatusText().contains("in Jacob during step 4")) << graph->StatusText().toStdString();
    // While the box is up the status line tells the end already.
    EXPECT_TRUE(statusAtBox.contains("in Jacob during step 4")) << statusAtBox.toStdString();
    EXPECT_FALSE(statusAtBox.contains("finished"));
    EXPECT_TRUE(form->isVisible());  // the main window lives on
    EXPECT_NE(ReadBytes(dir / "Step_.rsl").find("ISTEP = 3\r\n"), std::string::npos);
    // The folder reads as a run that ended early: the final report added.
    const std::string check = ReadBytes(dir / "Check.rsl"), table = ReadBytes(dir / "Bif2_.rsl");
    EXPECT_EQ(check.substr(check.size() - 23), " Infost:   ISTOP = 11\r\n");
    EXPECT_NE(table.find("\r\n      003       2.37500E-01 "), std::string::npos) << table;
  }
  EXPECT_EQ(graph->RunsStarted(), 3);
}

// The plot window goes beside the main window where the screen has room
// (moving the main window aside where only that makes room), on the side
// with more room where the screen is too narrow, and never leaves it.
TEST(PlotWindowPlace, BesideTheMainWindowWhereTheScreenAllows) {
  const QSize plot(800, 640);
  struct Case {
    QRect screen, main;
    QPoint plotAt, mainAt;
  } cases[] = {
      {{0, 0, 1920, 1080}, {100, 50, 800, 600}, {900, 50}, {100, 50}},     // right of it
      {{0, 0, 1920, 1080}, {1000, 50, 800, 600}, {200, 50}, {1000, 50}},   // no room on the right: left
      {{0, 0, 1920, 1080}, {100, 450, 800, 600}, {900, 440}, {100, 450}},  // moved up to stay on the screen
      {{0, 0, 1920, 1080}, {560, 240, 800, 600}, {1120, 240}, {320, 240}},  // centred: the main window moves left
      {{0, 0, 1280, 1024}, {240, 212, 800, 600}, {480, 212}, {240, 212}},  // too narrow: the right edge
      {{0, 0, 1280, 1024}, {300, 212, 800, 600}, {0, 212}, {300, 212}},    // more room on the left
  };
  for (const Case& c : cases) {
    const Placement p = PlaceBeside(c.main, plot, c.screen);
    EXPECT_EQ(p.topLeft, c.plotAt) << c.main.x() << "," << c.main.y();
    EXPECT_EQ(p.mainTopLeft, c.mainAt) << c.main.x() << "," << c.main.y();
    EXPECT_TRUE(c.screen.contains(QRect(p.topLeft, plot)));
    const QRect mainAfter(p.mainTopLeft, QSize(800, 600));
    EXPECT_TRUE(c.screen.contains(mainAfter));
    if (c.screen.width() >= 1600) {
      EXPECT_FALSE(mainAfter.intersects(QRect(p.topLeft, plot)));
    }
  }
}

// The share of sample points where two pictures agree.
double Agreement(const QImage& a, const QImage& b) {
  int same = 0, all = 0;
  for (int y = 2; y < QtCanvas::Height; y += 7)
    for (int x = 2; x < QtCanvas::Width; x += 7, ++all) same += a.pixel(x, y) == b.pixel(x, y);
  return static_cast<double>(same) / all;
}

TEST_F(PlotWindow, ThePictureScalesWithTheWindowAndIsKeptAndSaved) {
  Open(-1);
  QSignalSpy ended(graph, &TFrmGraph::runFinished);
  form->btnRun->click();
  WaitForEnd(ended);
  const QImage native = graph->PlotBitmap().Image().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(graph->ShownSize(), QSize(792, 573));

  // Twice the size: the picture drawn again at that size, not enlarged.
  graph->resize(2 * 792, 2 * 573 + (graph->height() - 573));
  QTest::qWait(1);
  EXPECT_EQ(graph->ShownSize(), QSize(2 * 792, 2 * 573));
  const QImage big = graph->grab().toImage().copy(0, 0, 2 * 792, 2 * 573).convertToFormat(QImage::Format_RGB32);
  const QImage back = big.scaled(792, 573, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  EXPECT_GT(Agreement(back, native), 0.9);
  // A wide window keeps the aspect ratio: the picture is centred in it.
  graph->resize(2000, 573 + (graph->height() - 2 * 573));
  QTest::qWait(1);
  EXPECT_EQ(graph->ShownSize(), QSize(792, 573));

  const QImage wide = graph->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const int left = (2000 - 792) / 2;
  EXPECT_GT(Agreement(wide.copy(left, 0, 792, 573), native), 0.95);
  EXPECT_EQ(native.pixel(10, 240), qRgb(0, 0, 0));      // the frame's line
  EXPECT_NE(wide.pixel(10, 240), qRgb(0, 0, 0));        // beside the picture
  std::string error;
  ASSERT_TRUE(graph->SavePicture(dir / "native.png", TFrmGraph::PictureFile::PngNative, error)) << error;
  QImage saved(QString::fromStdString((dir / "native.png").string()));
  EXPECT_EQ(saved.convertToFormat(QImage::Format_RGB32), native);
  graph->resize(2 * 792, 2 * 573 + (graph->height() - 573));
  QTest::qWait(1);
  ASSERT_TRUE(graph->SavePicture(dir / "shown.png", TFrmGraph::PictureFile::PngShown, error)) << error;
  EXPECT_EQ(QImage(QString::fromStdString((dir / "shown.png").string())).size(), QSize(2 * 792, 2 * 573));
  ASSERT_TRUE(graph->SavePicture(dir / "plot.svg", TFrmGraph::PictureFile::Svg, error)) << error;
  EXPECT_NE(ReadBytes(dir / "plot.svg").find("<svg"), std::string::npos);

  // The picture stays after the window closes, until the next run starts.
  graph->close();
  EXPECT_EQ(graph->PlotBitmap().Image().convertToFormat(QImage::Format_RGB32), native);
}

}  // namespace

// A finished run's status line names the bound it stopped at and the results
// it cannot vouch for, from its run record; the tool tip lists every warning.
TEST_F(PlotWindow, TheStatusOfAFinishedRunNamesItsBoundAndItsWarnings) {
  Open(-1);
  QSignalSpy ended(graph, &TFrmGraph::runFinished);
  form->btnRun->click();
  WaitForEnd(ended);
  ASSERT_EQ(graph->LastRun().outcome, RunOutcome::Finished);
  const QString status = graph->StatusText();
  EXPECT_TRUE(status.contains("finished   u at node 6 (x = 0.5) = ")) << status.toStdString();
  EXPECT_TRUE(status.contains("is above its upper bound 5")) << status.toStdString();
  EXPECT_TRUE(status.contains("3 warnings: crossing 1: the observed order")) << status.toStdString();
}
