// Dialogs answered from a script: every question gets the answer configured
// for its text (or the default), and every box is written to a log stream,
// one line each, so that a batch run shows what it was asked.
#pragma once

#include <deque>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "platform/Dialogs.h"

class ScriptedDialogs : public Dialogs {
 public:
  explicit ScriptedDialogs(std::ostream* log = nullptr) : log_(log) {}

  // The answer to the confirmation box with this text, or with this first
  // line (Yes when not set; No for ConfirmDefaultNo).
  void SetAnswer(const std::string& text, Answer answer) { answers_[text] = answer; }
  // Answers for input boxes with this prompt, used in order; the last one
  // repeats. Without any, the box's default text is returned.
  void AddInput(const std::string& prompt, const std::string& answer) {
    inputs_[prompt].push_back(answer);
  }

  Answer Confirm(const std::string& text) override;
  Answer ConfirmDefaultNo(const std::string& text) override;
  void Message(const std::string& text) override;
  void Error(const std::string& text) override;
  std::string Input(const std::string& caption, const std::string& prompt,
                    const std::string& defaultText) override;

  // Every box shown, in order, as "kind: text" (and " -> answer").
  const std::vector<std::string>& Transcript() const { return transcript_; }

 private:
  void Record(const std::string& line);
  Answer Answered(const std::string& text, Answer preset);

  std::ostream* log_;
  std::map<std::string, Answer> answers_;
  std::map<std::string, std::deque<std::string>> inputs_;
  std::vector<std::string> transcript_;
};
