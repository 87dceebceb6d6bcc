// vexa [FOLDER]: the windows of VEXA. The working folder is FOLDER, else the
// current folder; --help and --version are answered before a window opens
// (so that they need no display).
#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <cstdio>
#include <clocale>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>

#include "platform/Version.h"
#include "platform/qt/QtDialogs.h"
#include "shell/qt/FrmGraph.h"
#include "shell/qt/Pictures.h"
#include "shell/qt/SplashForm.h"
#include "shell/qt/VexaForm.h"
#include "state/ProblemState.h"

namespace {

const char* const kUsage =
    R"(Usage: vexa [Qt options] [FOLDER]

Opens the main window of VEXA on the working folder: FOLDER, else the
folder it is started in. The task list holds the folders below it that hold a task (the
six data files with Special.so, Model.eqn or a plug-in project); the plot
window runs the chosen task, draws its bifurcation diagram and profiles, and
writes the result files (*.rsl) into the working folder.

Options:
  --help     show this text
  --version  show the version of VEXA

Qt's own options (for example -platform offscreen, -style NAME) are passed
to Qt. Runs without a window: vexa-batch --help.
)";

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::cout << kUsage;
      return 0;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::cout << "vexa (VEXA) " VEXA_VERSION "\n";
      return 0;
    }
  }
  QApplication app(argc, argv);  // 1
  // Qt takes the user's locale for the C library too; numbers in files and
  // messages always use the point (the axis bounds alone follow the user's
  // separator, through SystemLocale).
  std::setlocale(LC_NUMERIC, "C");
  app.setApplicationName("VEXA");
  app.setDesktopFileName("vexa");  // the installed vexa.desktop and its icon
  app.setWindowIcon(ProgramIcon());

  static ProblemState state;  // the process-wide problem state
  QtDialogs dialogs;

  auto splash = std::make_unique<TSplashForm>();  // 2
  splash->show();
  splash->repaint();
  while (splash->Timer1->isActive()) app.processEvents(QEventLoop::WaitForMoreEvents);  // 3

  // vexa [FOLDER]: FOLDER is the working folder (default: the current one).
  std::filesystem::path workDir = std::filesystem::current_path();
  if (const QStringList args = app.arguments(); args.size() > 1 && !args[1].startsWith('-')) {
    workDir = std::filesystem::absolute(std::filesystem::path(args[1].toStdU16String())).lexically_normal();
    std::error_code ec;
    if (!std::filesystem::is_directory(workDir, ec)) {
      std::fprintf(stderr, "vexa: %s is not a folder\n", workDir.string().c_str());
      return 2;
    }
  }

  TVexaForm form(state, dialogs, workDir);  // 4
  form.show();
  auto* plot = new TFrmGraph(state, &form);  // hidden; destroyed with the main window
  form.SetPlotWindow(plot);
  QtDialogs runDialogs(plot);  // a run's questions come up over the plot window
  plot->SetRunDialogs(&runDialogs);

  splash->hide();  // 5
  splash.reset();
  // A first start in a folder without tasks: the examples, if the user likes.
  QTimer::singleShot(0, &form, [&form] { form.OfferExamples(); });
  return app.exec();  // 6
}
