// The modal boxes a run and the main window put to the user. The Qt windows
// implement them with message boxes; ScriptedDialogs answers them from a
// script for batch runs and tests.
#pragma once

#include <string>

enum class Answer { Yes, No, Other };

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // A confirmation box with the buttons Yes and No.
  virtual Answer Confirm(const std::string& text) = 0;
  // The same box for a question whose Yes loses data: No is the button that
  // Enter presses.
  virtual Answer ConfirmDefaultNo(const std::string& text) { return Confirm(text); }
  // An information box with one OK button.
  virtual void Message(const std::string& text) = 0;
  // The platform's error box (file and conversion errors).
  virtual void Error(const std::string& text) = 0;
  // An input box; Cancel returns defaultText.
  virtual std::string Input(const std::string& caption, const std::string& prompt,
                            const std::string& defaultText) = 0;
};
