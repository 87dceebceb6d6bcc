// The Qt message boxes behind Dialogs, answered by clicking their buttons,
// and the splash window.
#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <functional>

#include <gtest/gtest.h>

#include "platform/qt/QtDialogs.h"
#include "shell/qt/SplashForm.h"

namespace {

// Runs act on the modal box as soon as it is up (from inside its loop).
void WhenModal(std::function<void(QWidget*)> act) {
  // Arm this before the call that opens the box: that call blocks, and the ticks are delivered by
  // the box's own event loop. A tick that finds no modal widget does nothing, and the next one
  // looks again 10 ms later.
  auto* timer = new QTimer;
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, act] {
    if (QWidget* box = QApplication::activeModalWidget()) {
      // Stopping first makes act run once per WhenModal call, even if act lets further events
      // through. The deletion is deferred because this lambda, which holds act, belongs to the
      // timer's connection and is still running.
      timer->stop();
      timer->deleteLater();
      act(box);
    }
  });
  timer->start();
}

// A failed ASSERT leaves only Click, not the test that called it.
void Click(QWidget* box, QMessageBox::StandardButton which) {
  auto* message = qobject_cast<QMessageBox*>(box);
  ASSERT_NE(message, nullptr);
  ASSERT_NE(message->button(which), nullptr);
  message->button(which)->click();
}

TEST(QtDialogsTest, ConfirmReturnsTheButtonClicked) {
  QtDialogs dialogs;
  QString text;
  WhenModal([&](QWidget* box) {
    text = qobject_cast<QMessageBox*>(box)->text();
    EXPECT_NE(qobject_cast<QMessageBox*>(box)->button(QMessageBox::No), nullptr);
    Click(box, QMessageBox::Yes);
  });
  EXPECT_EQ(dialogs.Confirm("Start the program?"), Answer::Yes);
  EXPECT_EQ(text, "Start the program?");
  // The first timer ended with its box, so each further dialog needs its own WhenModal.
  WhenModal([](QWidget* box) { Click(box, QMessageBox::No); });
  EXPECT_EQ(dialogs.Confirm("Continue calculations?"), Answer::No);
}

TEST(QtDialogsTest, MessageAndErrorShowTheirTextWithOk) {
  QtDialogs dialogs;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  // Both variables are overwritten at each box, so the checks after Error see its values and not
  // those left by Message.
  auto take = [&](QWidget* box) {
    text = qobject_cast<QMessageBox*>(box)->text();
    icon = qobject_cast<QMessageBox*>(box)->icon();
    Click(box, QMessageBox::Ok);
  };
  WhenModal(take);
  dialogs.Message("Не найдена BoList");
  EXPECT_EQ(text, QString::fromUtf8("Не найдена BoList"));
  EXPECT_EQ(icon, QMessageBox::Information);
  WhenModal(take);
  dialogs.Error("File not found: Comp.dat");
  EXPECT_EQ(text, "File not found: Comp.dat");
  EXPECT_EQ(icon, QMessageBox::Critical);
}

TEST(QtDialogsTest, InputReturnsTheTypedTextOrTheDefaultOnCancel) {
  QtDialogs dialogs;
  QString caption, prompt;
  WhenModal([&](QWidget* box) {
    auto* input = qobject_cast<QInputDialog*>(box);
    ASSERT_NE(input, nullptr);
    caption = input->windowTitle();
    prompt = input->labelText();
    EXPECT_EQ(input->textValue(), "0");
    input->setTextValue("25");
    input->accept();
  });
  EXPECT_EQ(dialogs.Input("Input Box", "Add number of steps", "0"), "25");
  EXPECT_EQ(caption, "Input Box");
  EXPECT_EQ(prompt, "Add number of steps");
  WhenModal([](QWidget* box) {
    // The field is changed to 99 before the cancel, so a result of "0" can only be the default,
    // not the text left in the field.
    qobject_cast<QInputDialog*>(box)->setTextValue("99");
    qobject_cast<QInputDialog*>(box)->reject();
  });
  EXPECT_EQ(dialogs.Input("Input Box", "Add number of steps", "0"), "0");
}

TEST(SplashFormTest, ShowsTheLogoUntilItsTimerFires) {
  TSplashForm splash;
  EXPECT_EQ(splash.size(), QSize(255, 192));
  EXPECT_TRUE(splash.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(splash.Image1->geometry(), QRect(0, 0, 255, 192));
  EXPECT_FALSE(splash.Image1->pixmap().isNull());
  EXPECT_TRUE(splash.Timer1->isActive());
  EXPECT_EQ(splash.Timer1->interval(), 2000);
  // Calling the timeout handler directly spares the 2000 ms wait; the timer must be inactive
  // afterwards.
  splash.Timer1Timer();
  EXPECT_FALSE(splash.Timer1->isActive());
}

}  // namespace
