// Locale-dependent conversion of a text to a real, used for the axis bounds
// that Graph.dat holds as texts: the point is always taken, and the user's
// own decimal separator too, so that a task reads the same on every machine.
// The data files' numbers never go through it: they always use the point.
#pragma once

#include <string>

class LocaleConverter {
 public:
  virtual ~LocaleConverter() = default;
  // The decimal separator of the user's settings.
  virtual char DecimalSeparator() const = 0;

  // Converts text with the decimal point or that separator (one of them at
  // most once); leading and trailing blanks are allowed. Raises VexaError("'text' is not a valid floating point value").
  double TextToReal(const std::string& text) const;
  // The same, with where the text came from before the message
  // ("Graph.dat, YminB[1]: '' is not a valid floating point value").
  double TextToReal(const std::string& text, const std::string& where) const;
};

// The separator of the user's environment (LC_NUMERIC / LC_ALL / LANG on
// POSIX, the user's regional settings on Windows).
class SystemLocale : public LocaleConverter {
 public:
  SystemLocale();
  char DecimalSeparator() const override { return separator_; }

 private:
  char separator_;
};

// A fixed separator, for tests and scripted runs.
class FixedLocale : public LocaleConverter {
 public:
  explicit FixedLocale(char separator) : separator_(separator) {}
  char DecimalSeparator() const override { return separator_; }

 private:
  char separator_;
};
