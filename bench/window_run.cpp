// vexa-window-bench: a run of a task in the plot window (offscreen, its
// worker process, every picture the window paints) against the same run of
// vexa-batch (a process of its own, with its PNG), alternately; prints the
// median of the ratios of their wall times.
//
//   vexa-window-bench WORKDIR TASK [ROUNDS]
// WORKDIR holds Global.dat and TASK/ (e.g. build/examples); it is copied.
#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "platform/Process.h"
#include "platform/ScriptedDialogs.h"
#include "shell/Workspace.h"
#include "shell/qt/FrmGraph.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: vexa-window-bench WORKDIR TASK [ROUNDS]\n");
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});  // offscreen notes
  QApplication app(argc, argv);
  const fs::path work = fs::temp_directory_path() / ("vexa-window-bench-" + std::to_string(QCoreApplication::applicationPid()));
  fs::copy(argv[1], work, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  const int rounds = argc > 3 ? std::atoi(argv[3]) : 21;
  const fs::path bin = ProgramPath().parent_path();

  ProblemState s;
  s.WorkDir = work;
  s.TaskName = argv[2];
  LoadTaskData(s);
  ScriptedDialogs dialogs;
  TFrmGraph window(s);
  auto windowRun = [&] {
    QSignalSpy ended(&window, &TFrmGraph::runFinished);
    QElapsedTimer t;
    t.start();
    window.StartRun(dialogs);
    ended.wait(120000);
    return t.nsecsElapsed() / 1e6;
  };
  auto batchRun = [&] {
    QElapsedTimer t;
    t.start();
    QProcess batch;
    batch.setStandardOutputFile(QProcess::nullDevice());
    batch.setStandardErrorFile(QProcess::nullDevice());
    batch.start(QString::fromStdString((bin / "vexa-batch").string()),
                {"-C", QString::fromStdString(work.string()), "--keep-data", "--quiet", "--png",
                 QString::fromStdString((work / "batch.png").string()), argv[2]});
    batch.waitForFinished(120000);
    return t.nsecsElapsed() / 1e6;
  };
  std::vector<double> ratios, tw, tb;
  for (int r = 0; r < rounds + 2; ++r) {
    double w, b;
    if (r % 2) {
      w = windowRun();
      b = batchRun();
    } else {
      b = batchRun();
      w = windowRun();
    }
    if (r < 2) continue;
    ratios.push_back(w / b);
    tw.push_back(w);
    tb.push_back(b);
  }
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  std::printf("%s: window / vexa-batch %.3f   (%.1f ms vs %.1f ms, median of %d)\n", argv[2], median(ratios),
              median(tw), median(tb), rounds);
  fs::remove_all(work);
  return 0;
}
