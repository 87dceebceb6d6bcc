/*
 * Shows the logo in a frameless window of fixed size, centred on the primary screen if there is
 * one, and runs a timer from construction.
 */
#include "shell/qt/SplashForm.h"

#include <QGuiApplication>
#include <QScreen>

#include "shell/qt/Pictures.h"

TSplashForm::TSplashForm(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint) {
  setObjectName("SplashForm");
  setFixedSize(255, 192);
  Image1 = new QLabel(this);
  Image1->setObjectName("Image1");
  Image1->setGeometry(0, 0, 255, 192);
  Image1->setPixmap(LogoPixmap(255, 192));
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->geometry().center() - rect().center());

  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  Timer1->setInterval(IntervalMs);
  connect(Timer1, &QTimer::timeout, this, &TSplashForm::Timer1Timer);
  Timer1->start();
}

// QTimer repeats by default, so this stop makes it fire once.
void TSplashForm::Timer1Timer() { Timer1->stop(); }
