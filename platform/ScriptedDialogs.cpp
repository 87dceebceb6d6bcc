#include "platform/ScriptedDialogs.h"

void ScriptedDialogs::Record(const std::string& line) {
  transcript_.push_back(line);
  // Flushed at each line, so a run that dies later has already passed this one on.
  if (log_) *log_ << line << '\n' << std::flush;
}

Answer ScriptedDialogs::Confirm(const std::string& text) { return Answered(text, Answer::Yes); }

Answer ScriptedDialogs::ConfirmDefaultNo(const std::string& text) { return Answered(text, Answer::No); }

Answer ScriptedDialogs::Answered(const std::string& text, Answer preset) {
  auto it = answers_.find(text);
  if (it == answers_.end()) it = answers_.find(text.substr(0, text.find('\n')));
  const Answer answer = it == answers_.end() ? preset : it->second;
  Record("question: " + text + " -> " +
         (answer == Answer::Yes ? "Yes" : answer == Answer::No ? "No" : "Other"));
  return answer;
}

void ScriptedDialogs::Message(const std::string& text) { Record("message: " + text); }

void ScriptedDialogs::Error(const std::string& text) { Record("error: " + text); }

std::string ScriptedDialogs::Input(const std::string& caption, const std::string& prompt,
                                   const std::string& defaultText) {
  std::string answer = defaultText;
  if (auto it = inputs_.find(prompt); it != inputs_.end() && !it->second.empty()) {
    answer = it->second.front();
    // The last answer stays queued: with "a" and "b" added, three calls return a, b, b.
    if (it->second.size() > 1) it->second.pop_front();
  }
  Record("input: " + caption + ": " + prompt + " -> " + answer);
  return answer;
}
