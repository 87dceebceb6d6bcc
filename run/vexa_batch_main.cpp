// vexa-batch: the command-line runner of VEXA tasks. Built with Qt, it draws
// the plot picture on a QtCanvas (on the offscreen platform unless
// QT_QPA_PLATFORM says otherwise) and can save it as PNG; without Qt it runs
// with no picture.
#include <clocale>
#include <iostream>
#include <string>
#include <vector>

#include "run/Batch.h"

#if defined(VEXA_HAVE_QT)
#include <QGuiApplication>
#include <QtGlobal>

#include "plot/qt/QtCanvas.h"

namespace {

// The batch picture backed by the Qt canvas.
class QtBatchPicture : public BatchPicture {
 public:
  Canvas& canvas() override { return canvas_; }
  bool SavePng(const std::filesystem::path& file, std::string& error) override {
    return canvas_.SavePng(file, error);
  }

 private:
  QtCanvas canvas_;
};

// Qt's messages go to stderr, except its note that XDG_RUNTIME_DIR is unset,
// which concerns nothing a batch run does (it only draws off screen).
void QtMessage(QtMsgType, const QMessageLogContext&, const QString& text) {
  if (text.startsWith(QStringLiteral("QStandardPaths: XDG_RUNTIME_DIR not set"))) return;
  std::cerr << text.toStdString() << '\n';
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qInstallMessageHandler(QtMessage);
  // Qt sees only the program name, so that no option of vexa-batch is taken
  // for one of Qt's.
  static int qtArgc = 1;
  static char* qtArgv[] = {argv[0], nullptr};
  QGuiApplication app(qtArgc, qtArgv);
  // Qt takes the user's locale for the C library too; numbers in files and
  // messages always use the point.
  std::setlocale(LC_NUMERIC, "C");
  QtBatchPicture picture;
  return RunBatch(args, std::cout, std::cerr, &picture);
}

#else

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return RunBatch(args, std::cout, std::cerr, nullptr);
}

#endif
