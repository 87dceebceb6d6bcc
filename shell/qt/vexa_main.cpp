// vexa: the windows of VEXA. The working folder is the current folder; the
// program reads no options of its own.
#include <QApplication>
#include <QEventLoop>
#include <clocale>
#include <filesystem>
#include <memory>

#include "platform/qt/QtDialogs.h"
#include "shell/qt/FrmGraph.h"
#include "shell/qt/Pictures.h"
#include "shell/qt/SplashForm.h"
#include "shell/qt/VexaForm.h"
#include "state/ProblemState.h"

int main(int argc, char** argv) {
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
