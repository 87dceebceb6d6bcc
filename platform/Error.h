// VexaError: the one error type of the platform layer (files, conversions,
// the plug-in). It carries the file, the line and the offending text so that
// a message can say exactly where a data file went wrong. The computation
// itself never throws: numerical failure is a stop code in ISTOP.
#pragma once

#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>

// True when text holds a control character (code below 32, or 127).
inline bool HasControlCharacter(std::string_view text) {
  for (const char c : text)
    if (static_cast<unsigned char>(c) < 32 || c == 127) return true;
  return false;
}

// text with its control characters written out, so that a message shows
// them instead of being cut by a NUL or broken by a line break: "\0",
// "\t", "\n", "\r", any other as "\xNN". With keepLines, line breaks
// and tabs stay as they are (a message of several lines).
inline std::string Escaped(std::string_view text, bool keepLines = false) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if ((u >= 32 && u != 127) || (keepLines && (c == '\n' || c == '\t'))) {
      out += c;
    } else if (c == '\0') {
      out += "\\0";
    } else if (c == '\n' || c == '\r' || c == '\t') {
      out += c == '\n' ? "\\n" : c == '\r' ? "\\r" : "\\t";
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", u);
      out += hex;
    }
  }
  return out;
}

struct VexaError : std::runtime_error {
  // message: the complete text shown to the user, control characters other
  // than line breaks and tabs escaped (a NUL would end the text where it is
  // shown); file, line, text: where (empty / 0 when not about a file
  // position) and the offending token.
  explicit VexaError(const std::string& message, std::string file = {}, int line = 0,
                     std::string text = {})
      : std::runtime_error(HasControlCharacter(message) ? Escaped(message, true) : message),
        file(std::move(file)),
        line(line),
        text(std::move(text)) {}

  std::string file;  // bare name of the file concerned, or empty
  int line;          // 1-based line number, or 0
  std::string text;  // the offending token or value, or empty
};

// A plug-in entry point that ended with an exception of its own: the run ends
// as an error, but with its final report written, as after a stop code.
struct PluginFault : VexaError {
  PluginFault(const std::string& message, std::string entry)
      : VexaError(message), entry(std::move(entry)) {}
  std::string entry;  // the entry point's name ("Bond", "InpNst", ...)
};

// A NaN or an infinity returned by the plug-in. While the run iterates it is
// a Newton pass that failed (the step processing halves the step); in the
// outputs of an accepted point it stops the run with its message.
struct NonFiniteValue : VexaError {
  using VexaError::VexaError;
};
