// USplFrm: the splash window TSplashForm, shown for about two seconds at
// start-up. Its timer starts when the window is created; Timer1Timer only
// switches it off, and the main routine waits for that.
#pragma once

#include <QLabel>
#include <QTimer>
#include <QWidget>

class TSplashForm : public QWidget {
  Q_OBJECT
 public:
  static constexpr int IntervalMs = 2000;

  explicit TSplashForm(QWidget* parent = nullptr);

  QLabel* Image1;  // the logo, filling the client area 255 x 192
  QTimer* Timer1;  // 2000 ms, running from creation

 public slots:
  void Timer1Timer();
};
