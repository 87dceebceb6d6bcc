// The picture module vexa-picture: a PictureRenderer on Qt's GUI classes,
// loaded by vexa-batch only when a picture is saved. The PNG is QtCanvas's
// 792 x 573 bitmap (the pixels of the plot window's picture); the SVG is the
// same operations drawn as vectors (PainterCanvas on a QSvgGenerator).
#include <QBuffer>
#include <QGuiApplication>
#include <QPainter>
#include <QtGlobal>
#include <clocale>
#include <cstdio>
#include <iostream>
#include <memory>
#if defined(VEXA_HAVE_QTSVG)
#include <QSvgGenerator>
#endif

#include "picture/PictureModule.h"
#include "picture/qt/GlyphRender.h"
#include "platform/Error.h"
#include "platform/FileIo.h"
#include "plot/qt/PainterCanvas.h"
#include "plot/qt/QtCanvas.h"
#include "platform/Cbor.h"
#include "picture/CanvasOps.h"

#if defined(_WIN32)
#define VEXA_PICTURE_EXPORT extern "C" __declspec(dllexport)
#else
#define VEXA_PICTURE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

// Qt's messages go to stderr, except its note that XDG_RUNTIME_DIR is unset,
// which concerns nothing a batch picture does (it is drawn off screen).
void QtMessage(QtMsgType, const QMessageLogContext&, const QString& text) {
  if (text.startsWith(QStringLiteral("QStandardPaths: XDG_RUNTIME_DIR not set"))) return;
  std::cerr << text.toStdString() << '\n';
}

// The application of an entry point when the process has none yet: off
// screen unless QT_QPA_PLATFORM says otherwise; Qt sees only a program name,
// and the C library keeps the decimal point. It ends with its owner.
class ModuleApplication {
 public:
  ModuleApplication() {
    if (QGuiApplication::instance()) return;
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(QtMessage);
    app_ = std::make_unique<QGuiApplication>(argc_, argv_);
    std::setlocale(LC_NUMERIC, "C");
  }

 private:
  int argc_ = 1;
  char name_[12] = "vexa-batch";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QGuiApplication> app_;
};

class QtPictureRenderer : public PictureRenderer {
 public:

  void Draw(std::string_view ops) override {
    ReplayCanvasOps(ops, canvas_);
    ops_.append(ops);
  }

  bool SavePng(const std::filesystem::path& file, std::string& error) override {
    return canvas_.SavePng(file, error);
  }

  bool SaveSvg(const std::filesystem::path& file, std::string& error) override {
#if defined(VEXA_HAVE_QTSVG)
    // Drawn in memory and written through a temporary file, as the PNG.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(QSize(QtCanvas::Width, QtCanvas::Height));
    svg.setViewBox(QRect(0, 0, QtCanvas::Width, QtCanvas::Height));
    svg.setTitle(QStringLiteral("VEXA plot"));
    QPainter painter;
    if (!painter.begin(&svg)) {
      error = "Cannot save the picture to " + file.string();
      return false;
    }
    painter.fillRect(QRect(0, 0, QtCanvas::Width, QtCanvas::Height), Qt::white);
    PainterCanvas canvas(painter);
    ReplayCanvasOps(ops_, canvas);
    if (!painter.end()) {
      error = "Cannot save the picture to " + file.string();
      return false;
    }
    try {
      WriteNamedOutput(file, std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                       file.string(), Flush::ToDisk);
    } catch (const VexaError& e) {
      error = e.what();
      return false;
    }
    return true;
#else
    error = "this build saves no SVG (Qt's SVG module was not found): " + file.string();
    return false;
#endif
  }

 private:
  ModuleApplication app_;  // made before the canvas, ended after it
  QtCanvas canvas_;
  std::string ops_;  // everything drawn, for the SVG
};

}  // namespace

VEXA_PICTURE_EXPORT PictureRenderer* VexaCreatePictureRenderer(int version) {
  if (version != kPictureModuleVersion) return nullptr;
  return new QtPictureRenderer();
}

VEXA_PICTURE_EXPORT int VexaWriteGlyphCache(int version, const char* file, char* error, int size) {
  auto fail = [&](const std::string& why) {
    if (size > 0) std::snprintf(error, static_cast<std::size_t>(size), "%s", why.c_str());
    return -1;
  };
  if (version != kPictureModuleVersion) return fail("the picture module is of another version");
  const ModuleApplication app;
  try {
    WriteFileReplacing(file, SerializeGlyphCache(RenderGlyphCache(PictureFonts(), CachedCharacters())),
                       file);
  } catch (const VexaError& e) {
    return fail(e.what());
  }
  return 0;
}
