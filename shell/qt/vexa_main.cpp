// vexa: the windows of VEXA. The working folder is the current folder; the
// program reads no options of its own beyond --help and --version, which it
// answers before it opens a window (so that they need no display).
#include <QApplication>
#include <QEventLoop>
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
    R"(Usage: vexa [Qt options]

Opens the main window of VEXA on the working folder, the folder it is
started in. The task list holds the folders below it that hold a task (the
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

  TVexaForm form(state, dialogs, std::filesystem::current_path());  // 4
  form.show();
  auto* plot = new TFrmGraph(state, &form);  // hidden; destroyed with the main window
  form.SetPlotWindow(plot);
  QtDialogs runDialogs(plot);  // a run's questions come up over the plot window
  plot->SetRunDialogs(&runDialogs);

  splash->hide();  // 5
  splash.reset();
  return app.exec();  // 6
}
