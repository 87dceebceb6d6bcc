// A text of at most N characters: an assignment keeps the first N characters.
// Held in UTF-8; written to files in code page 1251, where a character is one
// byte, so N characters are N bytes there.
#pragma once

#include <string>
#include <string_view>

#include "platform/Cp1251.h"

template <int N>
class FixedText {
 public:
  static constexpr int Capacity = N;
  FixedText() = default;
  // Implicit on purpose: a text is assigned like a string and cut to N characters.
  FixedText(std::string_view text) : text_(Utf8Prefix(text, N)) {}      // NOLINT
  FixedText(const char* text) : FixedText(std::string_view(text)) {}     // NOLINT
  FixedText(const std::string& text) : FixedText(std::string_view(text)) {}  // NOLINT
  const std::string& str() const { return text_; }
  operator const std::string&() const { return text_; }  // NOLINT
  bool empty() const { return text_.empty(); }
  friend bool operator==(const FixedText& a, const FixedText& b) = default;

 private:
  std::string text_;
};
