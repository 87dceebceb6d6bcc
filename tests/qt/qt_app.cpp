// The one QApplication of the Qt tests, created before the first test on the
// offscreen platform (no display needed) and kept for the whole run.
#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class QtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "vexa-qt-tests";
    static char* argv[] = {name, nullptr};
    app_ = new QApplication(argc, argv);
    // The windows' settings go to a folder of this run, never the user's.
    settings_ = new QTemporaryDir;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings_->path());
  }
  void TearDown() override {
    delete app_;
    app_ = nullptr;
    delete settings_;
    settings_ = nullptr;
  }

 private:
  QApplication* app_ = nullptr;
  QTemporaryDir* settings_ = nullptr;
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace
