/*
 * Turns a text into a real: blanks are trimmed, the locale's separator becomes a point and
 * ParseReal reads the rest. SystemLocale asks the system for that separator once, when it is
 * constructed.
 */
#include "platform/Locale.h"

#include "platform/Error.h"
#include "platform/TextFile.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <langinfo.h>
#include <locale.h>
#endif

double LocaleConverter::TextToReal(const std::string& text) const {
  const auto first = text.find_first_not_of(" \t");
  const auto last = text.find_last_not_of(" \t");
  std::string token = first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
  // The point is always a decimal separator (the data files are written with
  // it, whoever wrote them), the locale's own separator as well.
  const char sep = DecimalSeparator();
  bool valid = !token.empty();
  // With ',' as separator, " 2,5 " is trimmed to "2,5" and parsed as "2.5".
  if (sep != '.')
    for (char& c : token)
      if (c == sep) c = '.';
  double value = 0;
  if (!valid || !ParseReal(token, value))
    throw VexaError("'" + text + "' is not a valid floating point value", {}, 0, text);
  return value;
}

double LocaleConverter::TextToReal(const std::string& text, const std::string& where) const {
  try {
    return TextToReal(text);
  } catch (const VexaError& e) {
    throw VexaError(where + ": " + e.what(), e.file, e.line, e.text);
  }
}

SystemLocale::SystemLocale() : separator_('.') {
#if defined(_WIN32)
  char buffer[8] = {};
  if (GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, buffer, sizeof buffer) > 0 && buffer[0])
    separator_ = buffer[0];
#else
  // The empty name takes the locale from the environment; a separate locale object leaves the
  // process's own locale unchanged.
  if (locale_t loc = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(0))) {
    const char* radix = nl_langinfo_l(RADIXCHAR, loc);
    // A separator of several bytes does not fit a char, so the point stays.
    if (radix && radix[0] && !radix[1]) separator_ = radix[0];
    freelocale(loc);
  }
#endif
}
