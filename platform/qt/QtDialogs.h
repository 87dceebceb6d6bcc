// The modal boxes of the windows: Qt message boxes and the input box. A box
// is centred on the active window (the plot window during a run).
#pragma once

#include <QString>

#include "platform/Dialogs.h"

class QWidget;

class QtDialogs : public Dialogs {
 public:
  // parent: the window that owns the boxes; none: the active window.
  explicit QtDialogs(QWidget* parent = nullptr) : parent_(parent) {}

  Answer Confirm(const std::string& text) override;
  Answer ConfirmDefaultNo(const std::string& text) override;
  void Message(const std::string& text) override;
  void Error(const std::string& text) override;
  std::string Input(const std::string& caption, const std::string& prompt,
                    const std::string& defaultText) override;

  // Caption of the information and error boxes.
  static inline const char* const Title = "VEXA";

 private:
  QWidget* Owner() const;

  QWidget* parent_;
};
