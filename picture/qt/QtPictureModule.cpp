// The picture module vexa-picture: the functions of its C interface
// (picture/vexa_picture_module.h) on Qt's GUI classes, loaded by vexa-batch
// only when a picture is saved. The PNG is QtCanvas's 792 x 573 bitmap (the
// pixels of the plot window's picture); the SVG is the same operations drawn
// as vectors (PainterCanvas on a QSvgGenerator). What is thrown inside is
// caught at each function, and only C data leaves it.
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

class QtPicture {
 public:
  // Operations that do not read leave the picture as it was drawn up to them;
  // the next save says why.
  void Draw(std::string_view ops) {
    try {
      ReplayCanvasOps(ops, canvas_);
      ops_.append(ops);
    } catch (const std::exception& e) {
      if (drawError_.empty()) drawError_ = std::string("the picture's drawing does not read: ") + e.what();
    }
  }

  bool SavePng(const std::filesystem::path& file, std::string& error) {
    if (!DrawnWhole(error)) return false;
    return canvas_.SavePng(file, error);
  }

  bool SaveSvg(const std::filesystem::path& file, std::string& error) {
    if (!DrawnWhole(error)) return false;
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
  bool DrawnWhole(std::string& error) const {
    error = drawError_;
    return drawError_.empty();
  }

  ModuleApplication app_;  // made before the canvas, ended after it
  QtCanvas canvas_;
  std::string ops_;  // everything drawn, for the SVG
  std::string drawError_;
};

// Runs body (returning 0 or -1 with a reason) with every exception caught:
// its text is the reason.
template <typename Body>
int Guarded(const VexaPictureError* error, Body body) {
  std::string why;
  int result = -1;
  try {
    result = body(why) ? 0 : -1;
  } catch (const std::exception& e) {
    why = e.what();
  } catch (...) {
    why = "the picture module failed";
  }
  if (result != 0) SetPictureModuleError(error, why);
  return result;
}

VexaPicture* Create(const VexaPictureError* error) {
  QtPicture* picture = nullptr;
  Guarded(error, [&](std::string&) {
    picture = new QtPicture();
    return true;
  });
  return reinterpret_cast<VexaPicture*>(picture);
}

void Destroy(VexaPicture* picture) { delete reinterpret_cast<QtPicture*>(picture); }

void Draw(VexaPicture* picture, const char* ops, std::size_t len) {
  reinterpret_cast<QtPicture*>(picture)->Draw(std::string_view(ops, len));
}

int SavePng(VexaPicture* picture, const char* file, std::size_t len, const VexaPictureError* error) {
  return Guarded(error, [&](std::string& why) {
    return reinterpret_cast<QtPicture*>(picture)->SavePng(PathFromPictureModuleText(file, len), why);
  });
}

int SaveSvg(VexaPicture* picture, const char* file, std::size_t len, const VexaPictureError* error) {
  return Guarded(error, [&](std::string& why) {
    return reinterpret_cast<QtPicture*>(picture)->SaveSvg(PathFromPictureModuleText(file, len), why);
  });
}

int WriteGlyphCache(const char* file, std::size_t len, const VexaPictureError* error) {
  return Guarded(error, [&](std::string& why) {
    const ModuleApplication app;
    const std::filesystem::path path = PathFromPictureModuleText(file, len);
    try {
      WriteFileReplacing(path, SerializeGlyphCache(RenderGlyphCache(PictureFonts(), CachedCharacters())), path.string());
    } catch (const VexaError& e) {
      why = e.what();
      return false;
    }
    return true;
  });
}

constexpr VexaPictureApi kApi = {VEXA_PICTURE_ABI, Create, Destroy, Draw, SavePng, SaveSvg, WriteGlyphCache};

}  // namespace

VEXA_PICTURE_EXPORT const VexaPictureApi* VexaPictureModule(int version) {
  return version == VEXA_PICTURE_ABI ? &kApi : nullptr;
}
