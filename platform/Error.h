// VexaError: the one error type of the platform layer (files, conversions,
// the plug-in). It carries the file, the line and the offending text so that
// a message can say exactly where a data file went wrong. The computation
// itself never throws: numerical failure is a stop code in ISTOP.
#pragma once

#include <stdexcept>
#include <string>

struct VexaError : std::runtime_error {
  // message: the complete text shown to the user; file, line, text: where
  // (empty / 0 when not about a file position) and the offending token.
  explicit VexaError(const std::string& message, std::string file = {}, int line = 0,
                     std::string text = {})
      : std::runtime_error(message), file(std::move(file)), line(line), text(std::move(text)) {}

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
