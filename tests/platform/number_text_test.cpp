// The fast number texts against the standard library, their reference: the
// scientific formatter against std::to_chars with the same precision, byte
// for byte, and ParseReal (with its fast path) against the reading rules
// applied with std::from_chars, bit for bit.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "platform/NumberText.h"
#include "platform/TextFile.h"

namespace {

// The precisions the result files use (FormatExp's p-1, FormatReal's 14),
// and some beyond the fast path.
constexpr int kPrecisions[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 20, 40};

std::string Standard(double x, int precision) {
  char text[400];
  const auto r = std::to_chars(text, text + sizeof text, x, std::chars_format::scientific, precision);
  EXPECT_EQ(r.ec, std::errc());
  return std::string(text, r.ptr);
}

std::string Fast(double x, int precision) {
  char text[400];
  const auto r = ToCharsScientific(text, text + sizeof text, x, precision);
  EXPECT_EQ(r.ec, std::errc());
  return std::string(text, r.ptr);
}

// Counts the values on which the formatter differs from to_chars, and shows
// the first few.
struct Mismatches {
  int count = 0;
  void Check(double x, int precision) {
    const std::string fast = Fast(x, precision);
    const std::string standard = Standard(x, precision);
    if (fast == standard) return;
    if (++count <= 5)
      ADD_FAILURE() << std::hexfloat << x << " precision " << precision << ": " << fast
                    << " instead of " << standard;
  }
  void CheckAllPrecisions(double x) {
    for (int precision : kPrecisions) Check(x, precision);
  }
};

double FromBits(std::uint64_t bits) {
  double x;
  std::memcpy(&x, &bits, sizeof x);
  return x;
}

double Nearest(const std::string& decimal) {
  double x = 0;
  std::from_chars(decimal.data(), decimal.data() + decimal.size(), x);
  return x;
}

TEST(ToCharsScientific, HardCasesAsToChars) {
  Mismatches m;
  const double cases[] = {
      0.0, -0.0, 1.0, -1.0, 0.5, 2.5, 0.125, 9.5, 0.95, 0.15, 0.25, 0.35, 1.5, 1e22, 1e23,
      9.9999995e-5, 9.999996, 9.9999999999999995, 99999999999999.95, 0.99999999999999994,
      999999.5, 9999995.0, 1.0 / 3.0, 2.0 / 3.0, 123456.789, 4.35612e-139, 1e-300, 1e300,
      std::numeric_limits<double>::max(), std::numeric_limits<double>::min(),
      std::numeric_limits<double>::denorm_min(), -std::numeric_limits<double>::max(),
      std::nextafter(std::numeric_limits<double>::min(), 0.0), 9007199254740992.0,
      9007199254740993.0, 4503599627370495.5, 0x1p-1074, 0x1p1023, 5e-324, 2.2250738585072014e-308};
  for (double x : cases) m.CheckAllPrecisions(x);
  // Powers of ten and their neighbours, over the whole range.
  for (int e = -323; e <= 308; ++e) {
    const double p = Nearest("1e" + std::to_string(e));
    for (double x : {p, std::nextafter(p, 0.0), std::nextafter(p, INFINITY)}) m.CheckAllPrecisions(x);
  }
  // Values just below 10^e, whose rounding carries into a new exponent.
  for (int e = -30; e <= 30; ++e)
    for (int digits = 1; digits <= 17; ++digits)
      m.CheckAllPrecisions(Nearest(std::string(digits, '9') + "5e" + std::to_string(e - digits)));
  EXPECT_EQ(m.count, 0);
}

// Significant digits of n.
int DigitCount(std::uint64_t n) {
  int digits = 0;
  for (; n != 0; n /= 10) ++digits;
  return digits;
}

// Exact ties, where only ties-to-even decides: odd 2^-j = odd 5^j 10^-j and
// odd 5^j 2^(j-1) = odd 5 10^(j-1) have D significant digits, the last a 5,
// and are ties at D-1 digits; then decimal midpoints N5 10^q taken to their
// nearest doubles, and two ulps either side of them.
TEST(ToCharsScientific, TiesAndNearTiesAsToChars) {
  Mismatches m;
  std::mt19937_64 random(7);
  for (int i = 0; i < 20000; ++i) {
    const int j = 1 + static_cast<int>(random() % 25);
    const std::uint64_t odd = (random() >> (44 + random() % 20)) | 1;
    std::uint64_t n = odd;  // odd 5^j while it stays below 2^53
    int k = 0;
    for (; k < j && n < (std::uint64_t{1} << 53) / 5; ++k) n *= 5;
    if (k < j) continue;
    m.Check(std::ldexp(static_cast<double>(odd), -j), DigitCount(n) - 2);
    m.Check(std::ldexp(static_cast<double>(n), j - 1), DigitCount(odd * 5) - 2);
  }
  for (int i = 0; i < 50000; ++i) {
    const int digits = 1 + static_cast<int>(random() % 15);
    std::string mantissa = std::to_string(1 + random() % 9);
    while (static_cast<int>(mantissa.size()) < digits) mantissa += static_cast<char>('0' + random() % 10);
    const int q = static_cast<int>(random() % 61) - 30;
    const double x = Nearest(mantissa + "5e" + std::to_string(q));
    double below = x, above = x;
    for (int step = 0; step < 3; ++step) {
      m.Check(below, digits - 1);
      m.Check(above, digits - 1);
      below = std::nextafter(below, 0.0);
      above = std::nextafter(above, INFINITY);
    }
  }
  EXPECT_EQ(m.count, 0);
}

TEST(ToCharsScientific, RandomDoublesAsToChars) {
  Mismatches m;
  std::mt19937_64 random(13);
  std::uniform_real_distribution<double> mantissa(1.0, 10.0);
  for (int i = 0; i < 1000000; ++i) {
    const int precision = kPrecisions[random() % std::size(kPrecisions)];
    // Any finite bit pattern, negative ones included.
    double x = FromBits(random());
    if (std::isfinite(x)) m.Check(x, precision);
    // The magnitudes of the tables: m 10^e with e in -12..12, and k 10^-d
    // with few digits, as values on a mesh are.
    x = mantissa(random) * std::pow(10.0, static_cast<int>(random() % 25) - 12);
    m.Check(x, precision);
    m.Check(static_cast<double>(random() % 100000) / std::pow(10.0, static_cast<int>(random() % 8)),
            precision);
  }
  EXPECT_EQ(m.count, 0);
}

TEST(ToCharsScientific, ShortBufferAsToChars) {
  char fast[32], standard[32];
  for (int size : {0, 3, 7, 8, 11, 12, 23, 24, 32}) {
    const auto a = ToCharsScientific(fast, fast + size, 1.25, 5);
    const auto b = std::to_chars(standard, standard + size, 1.25, std::chars_format::scientific, 5);
    EXPECT_EQ(a.ec, b.ec) << size;
    EXPECT_EQ(a.ptr - fast, b.ptr - standard) << size;
  }
}

// The reading rules with std::from_chars: one leading '+' (no sign after it),
// only digits, the point, signs and exponents, the whole token, finite.
bool Reference(std::string_view token, double& value) {
  if (!token.empty() && token.front() == '+') {
    token.remove_prefix(1);
    if (!token.empty() && (token.front() == '+' || token.front() == '-')) return false;
  }
  if (token.empty() || token.find_first_not_of("0123456789.eE+-") != std::string_view::npos)
    return false;
  const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
  return ec == std::errc() && end == token.data() + token.size() && std::isfinite(value);
}

// Counts the tokens on which ParseReal differs from the reference in
// acceptance or in any bit of the value.
struct ParseMismatches {
  int count = 0;
  void Check(const std::string& token) {
    double fast = 1.5, reference = 1.5;
    const bool fastOk = ParseReal(token, fast);
    const bool referenceOk = Reference(token, reference);
    if (fastOk == referenceOk && (!fastOk || std::memcmp(&fast, &reference, sizeof fast) == 0))
      return;
    if (++count <= 5)
      ADD_FAILURE() << "'" << token << "': " << (fastOk ? "accepted as " : "rejected ")
                    << std::hexfloat << fast << ", from_chars " << (referenceOk ? "" : "rejects ")
                    << reference;
  }
};

TEST(ParseReal, EdgesAsFromChars) {
  ParseMismatches m;
  const char* cases[] = {
      "0", "-0", "+0", "-0.0e5", "0e999999999", "-0e-999999", ".5", "5.", "-.5", "+.5", "5.e3",
      ".e3", ".", "-", "+", "", "e5", "1e", "1e+", "1e-", "1E+0001", "1.2.3", "1e5e5", "1-5",
      "1+5", "--5", "+-5", "++5", "-+5", "inf", "-inf", "nan", "0x1p3", "1,5", " 1", "1 ",
      "1e400", "-1e400", "1e-400", "2.4703282292062328e-324", "1.7976931348623157e308",
      "1.7976931348623159e308",
      // The fast path's limits: M = 2^53 - 1, 2^53, 2^53 + 1 and |q| = 22, 23.
      "9007199254740991", "9007199254740992", "9007199254740993", "9007199254740993e22",
      "9007199254740992e22", "9007199254740992e-22", "9007199254740992e23", "9007199254740992e-23",
      "1e22", "1e23", "1e-22", "1e-23", "0.0000000000000000000001", "123.456e-24",
      // 19 and 20 significant digits, leading and trailing zeros.
      "1234567890123456789", "12345678901234567891", "0.000000000000000000001234567890123456789",
      "1234567890123456789000000", "00000000000000000000000000001.5", "1.5000000000000000000000000",
      "8.98846567431158e307", " 1.00000000000000E+0000", "1.00000000000000E+0000",
      "-2.50000000000000E-0002", "9.99999999999999E+0036", "1.00000000000000E-0009"};
  for (const char* token : cases) m.Check(token);
  // Every byte among eight digits, in each place, where the fast path reads
  // eight characters at once.
  for (int b = 1; b < 256; ++b)
    for (int place = 0; place < 9; ++place) {
      std::string token = "0.123456789";
      token[2 + place] = static_cast<char>(b);
      m.Check(token);
    }
  EXPECT_EQ(m.count, 0);
  double x = 0;
  for (const char* rejected : {"+-5", "+", "", "inf", "nan", "0x1p3", "1e400", "1,5", "1e", "."})
    EXPECT_FALSE(ParseReal(rejected, x)) << rejected;
}

// The form the result files hold reals in (FormatReal's, its leading blank
// left out as the reader's tokens leave it), which has a path of its own:
// random values, then every byte in each of its 22 places.
TEST(ParseReal, TheResultFilesFormAsFromChars) {
  ParseMismatches m;
  std::mt19937_64 random(31);
  auto token = [](double x) {
    std::string text = FormatReal(x);
    return text.front() == ' ' ? text.substr(1) : text;
  };
  for (int i = 0; i < 100000; ++i) {
    m.Check(token(FromBits(random())));
    m.Check(token((static_cast<double>(random() % 2000000) - 1e6) *
                  std::pow(10.0, static_cast<int>(random() % 61) - 30)));
  }
  for (const double x : {0.0, -0.0, 1.0, 9.99999999999999e22, 1e-22, 5e-324, 1.7976931348623157e308})
    m.Check(token(x));
  for (int b = 1; b < 256; ++b)
    for (int place = 0; place < 22; ++place) {
      std::string text = "1.23456789012345E-0012";
      text[place] = static_cast<char>(b);
      m.Check(text);
      m.Check("-" + text);
    }
  EXPECT_EQ(m.count, 0);
}

TEST(ParseReal, RandomTokensAsFromChars) {
  ParseMismatches m;
  std::mt19937_64 random(29);
  const std::string alphabet = "0123456789.eE+-";
  auto digits = [&](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>('0' + random() % 10);
    return s;
  };
  for (int i = 0; i < 300000; ++i) {
    // Well-formed decimals: sign, 1..25 digits with or without a point, an
    // exponent of 1..4 digits.
    std::string token = random() % 4 == 0 ? "+" : random() % 3 == 0 ? "-" : "";
    const int n = 1 + static_cast<int>(random() % 25);
    std::string mantissa = digits(n);
    if (random() % 4 != 0) mantissa.insert(random() % (n + 1), ".");
    token += mantissa;
    if (random() % 3 != 0) {
      token += random() % 2 ? "e" : "E";
      token += random() % 3 == 0 ? "-" : random() % 2 ? "+" : "";
      token += digits(1 + static_cast<int>(random() % 4));
    }
    m.Check(token);
    // What FormatReal writes, read back.
    m.Check(FormatReal(FromBits(random())));
    m.Check(FormatReal((static_cast<double>(random() % 2000000) - 1e6) *
                       std::pow(10.0, static_cast<int>(random() % 41) - 20)));
    // Any short string of the number characters.
    std::string junk;
    for (int k = 1 + static_cast<int>(random() % 8); k > 0; --k)
      junk += alphabet[random() % alphabet.size()];
    m.Check(junk);
  }
  EXPECT_EQ(m.count, 0);
}

}  // namespace
