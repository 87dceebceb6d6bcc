#include "platform/NumberText.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// 10^0 .. 10^22: every one a double (10^22 = 2^22 5^22, 5^22 < 2^53).
constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                             1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                             1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int kMaxPow10 = 22;

constexpr std::uint64_t kPow10Int[] = {1ull,
                                       10ull,
                                       100ull,
                                       1000ull,
                                       10000ull,
                                       100000ull,
                                       1000000ull,
                                       10000000ull,
                                       100000000ull,
                                       1000000000ull,
                                       10000000000ull,
                                       100000000000ull,
                                       1000000000000ull,
                                       10000000000000ull,
                                       100000000000000ull,
                                       1000000000000000ull,
                                       10000000000000000ull};
constexpr int kMaxDigits = 15;  // significant digits of the fast path
constexpr int kFastRoom = 24;   // characters the fast path may use

// "00" "01" ... "99": two digits at a time.
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// x 10^k in one correctly rounded operation, |k| <= 22.
double Scale(double x, int k) { return k >= 0 ? x * kPow10[k] : x / kPow10[-k]; }

// The P significant digits N (10^(P-1) <= N < 10^P) and the decimal exponent
// e of a positive normal x rounded to P digits, ties to even; false when the
// fast path of ToCharsScientific cannot decide (see there).
bool RoundedDigits(double x, int P, std::uint64_t& N, int& e) {
  std::uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  const int biased = static_cast<int>(bits >> 52);  // x > 0: no sign bit
  if (biased == 0) return false;                    // subnormal
  e = ((biased - 1023) * 78913) >> 18;              // floor(e2 log10 2), |e2| <= 1650
  int k = P - 1 - e;
  if (k > kMaxPow10 || k - 1 < -kMaxPow10) return false;
  double s = Scale(x, k);
  if (s >= kPow10[P]) {
    ++e;
    s = Scale(x, --k);
  }
  const double whole = static_cast<double>(static_cast<std::uint64_t>(s));  // s < 2^50
  const double f = s - whole;  // exact: a multiple of ulp(s) below 1
  if (f == 0.5) return false;  // the exact value would decide
  N = static_cast<std::uint64_t>(whole) + (f > 0.5 ? 1 : 0);
  if (N == kPow10Int[P]) {
    N = kPow10Int[P - 1];
    ++e;
  }
  return true;
}

// v < 10^8 as eight digits, leading zeros included, at out[0..7].
void WriteEight(char* out, std::uint32_t v) {
  const std::uint32_t high = v / 10000, low = v - 10000 * high;
  const std::uint32_t a = high / 100, b = low / 100;
  std::memcpy(out, kDigitPairs + 2 * a, 2);
  std::memcpy(out + 2, kDigitPairs + 2 * (high - 100 * a), 2);
  std::memcpy(out + 4, kDigitPairs + 2 * b, 2);
  std::memcpy(out + 6, kDigitPairs + 2 * (low - 100 * b), 2);
}

// N's P digits as d.ddd (d without a point for P = 1), then e, the sign and
// at least two exponent digits; N < 10^P. Uses out[0..16] whatever P is.
char* WriteScientific(char* out, std::uint64_t N, int P, int e) {
  // N 10^(8-P) as eight digits, or N 10^(16-P) as sixteen (32-bit
  // arithmetic for each half), at out[1..]: N's digits first, then zeros;
  // the first digit then moves before the point, and the exponent goes
  // after the P-th.
  if (P <= 8) {
    WriteEight(out + 1, static_cast<std::uint32_t>(N * kPow10Int[8 - P]));
  } else {
    const std::uint64_t wide = N * kPow10Int[16 - P];
    const std::uint64_t high = wide / 100000000;
    WriteEight(out + 1, static_cast<std::uint32_t>(high));
    WriteEight(out + 9, static_cast<std::uint32_t>(wide - 100000000 * high));
  }
  out[0] = out[1];
  out[1] = '.';
  out += P > 1 ? P + 1 : 1;
  *out++ = 'e';
  *out++ = e < 0 ? '-' : '+';
  unsigned a = static_cast<unsigned>(e < 0 ? -e : e);
  if (a >= 100) {
    *out++ = static_cast<char>('0' + a / 100);
    a %= 100;
  }
  std::memcpy(out, kDigitPairs + 2 * a, 2);
  return out + 2;
}

// The characters p[0..7] in one 64-bit word, p[0] in its lowest byte; when
// fewer than eight are left before end, the eight before end moved down so
// that p[0] is lowest, zeros above (the text holds those eight).
std::uint64_t Load(const char* p, const char* end) {
  std::uint64_t w;
  if (end - p >= 8) {
    std::memcpy(&w, p, sizeof w);
    return w;
  }
  std::memcpy(&w, end - 8, sizeof w);
  return w >> (8 * (8 - (end - p)));
}

// The number n of digits that w (lowest byte first) starts with, and their
// value, in a few word operations (the SWAR method of Lemire's fast_float).
// A byte b is a digit when neither b - '0' borrows nor b + 0x46 reaches 0x80;
// the lowest byte that is not a digit sets its top bit in one of the two (no
// carry or borrow reaches it from the digits below), so it is the n-th. Less
// '0', shifted up by 8 - n bytes (the bytes after the digits go out, zeros
// come in as leading digits), w*10 + (w >> 8) holds the two-digit pairs in
// bytes 0, 2, 4, 6, and two multiplications gather them with the weights
// 10^6, 10^4, 10^2, 1 in the upper half.
int DigitRun(std::uint64_t w, std::uint32_t& value) {
  const std::uint64_t other = ((w + 0x4646464646464646) | (w - 0x3030303030303030)) & 0x8080808080808080;
  const int n = other != 0 ? std::countr_zero(other) / 8 : 8;
  if (n == 0) return 0;
  w = (w - 0x3030303030303030) << (8 * (8 - n));
  w = w * 10 + (w >> 8);
  constexpr std::uint64_t kMask = 0x000000FF000000FF;
  w = ((w & kMask) * (100 + (1000000ull << 32)) + ((w >> 16) & kMask) * (1 + (10000ull << 32))) >> 32;
  value = static_cast<std::uint32_t>(w);
  return n;
}

// The digits from p on in the text [begin, end) taken into M (M = 10 M + d,
// wrapping beyond 19 digits), eight at a time when the text has eight
// characters; returns where they end.
inline const char* ReadDigits(const char* p, const char* begin, const char* end, std::uint64_t& M) {
  if (std::endian::native == std::endian::little && end - begin >= 8) {
    for (int n = 8; n == 8 && p < end; p += n) {
      std::uint32_t value = 0;
      n = DigitRun(Load(p, end), value);
      M = kPow10Int[n] * M + value;
    }
    return p;
  }
  for (; p < end; ++p) {
    const unsigned d = static_cast<unsigned>(*p - '0');
    if (d > 9) break;
    M = 10 * M + d;
  }
  return p;
}

// M 10^q with the text's sign, as Clinger's fast path gives it (see
// ParseDecimalFast); false when M > 2^53 or |q| > 22.
inline bool ScaledValue(std::uint64_t M, int q, bool negative, double& value) {
  if (M == 0) {
    value = negative ? -0.0 : 0.0;
    return true;
  }
  if (M > (std::uint64_t{1} << 53) || q < -kMaxPow10 || q > kMaxPow10) return false;
  const double m = static_cast<double>(M);
  value = q >= 0 ? m * kPow10[q] : m / kPow10[-q];
  if (negative) value = -value;
  return true;
}

// Whether the eight characters of w (lowest byte first) are all digits, and
// their value: the test and the gathering of DigitRun for a run of eight.
inline bool EightDigits(std::uint64_t w, std::uint32_t& value) {
  if (((w + 0x4646464646464646) | (w - 0x3030303030303030)) & 0x8080808080808080) return false;
  w -= 0x3030303030303030;
  w = w * 10 + (w >> 8);
  constexpr std::uint64_t kMask = 0x000000FF000000FF;
  w = ((w & kMask) * (100 + (1000000ull << 32)) + ((w >> 16) & kMask) * (1 + (10000ull << 32))) >> 32;
  value = static_cast<std::uint32_t>(w);
  return true;
}

// The form in which the result files hold reals (AppendFormatReal), at p:
// d.ddddddddddddddE+dddd, 22 characters (the sign before them taken). The
// 15 digits as M = d 10^14 + [8 digits] 10^6 + [the 6 after them], read as
// two overlapping words of eight, the exponent's four as one word; false for
// any other text.
constexpr int kCanonicalLength = 22;
inline bool ParseCanonical(const char* p, bool negative, double& value) {
  const unsigned first = static_cast<unsigned>(p[0] - '0');
  if (first > 9 || p[1] != '.' || (p[16] != 'E' && p[16] != 'e') || (p[17] != '+' && p[17] != '-'))
    return false;
  std::uint64_t w1, w2;
  std::memcpy(&w1, p + 2, sizeof w1);
  std::memcpy(&w2, p + 8, sizeof w2);
  std::uint32_t high, low, w;
  std::memcpy(&w, p + 18, sizeof w);
  if (!EightDigits(w1, high) || !EightDigits(w2, low) ||
      (((w + 0x46464646u) | (w - 0x30303030u)) & 0x80808080u))
    return false;
  w -= 0x30303030u;
  int exponent = static_cast<int>((w & 0xFF) * 1000 + ((w >> 8) & 0xFF) * 100 + ((w >> 16) & 0xFF) * 10 + (w >> 24));
  if (p[17] == '-') exponent = -exponent;
  const std::uint64_t M = first * kPow10Int[14] + high * kPow10Int[6] + low % 1000000;
  return ScaledValue(M, exponent - 14, negative, value);
}

}  // namespace

std::to_chars_result ToCharsScientific(char* first, char* last, double x, int precision) {
  const int P = precision + 1;
  if (precision >= 0 && P <= kMaxDigits && last - first >= kFastRoom && std::isfinite(x)) {
    const double a = std::fabs(x);
    std::uint64_t N = 0;
    int e = 0;
    if (a == 0 || RoundedDigits(a, P, N, e)) {
      if (std::signbit(x)) *first++ = '-';
      return {WriteScientific(first, N, P, e), std::errc()};
    }
  }
  return std::to_chars(first, last, x, std::chars_format::scientific, precision);
}

bool ParseDecimalFast(std::string_view text, double& value) {
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  const char* p = begin;
  const bool negative = p < end && *p == '-';
  if (negative) ++p;
  if (std::endian::native == std::endian::little && end - p == kCanonicalLength)
    if (ParseCanonical(p, negative, value)) return true;
  std::uint64_t M = 0;
  const char* const first = p;
  p = ReadDigits(p, begin, end, M);
  std::ptrdiff_t digits = p - first, after = 0;  // digits in M, those after the point
  if (p < end && *p == '.') {
    const char* const point = ++p;
    p = ReadDigits(p, begin, end, M);
    after = p - point;
    digits += after;
  }
  if (digits == 0 || digits > 19) return false;  // beyond 19 digits M may have wrapped
  int exponent = 0;
  if (p < end && (*p == 'e' || *p == 'E')) {
    ++p;
    const bool down = p < end && *p == '-';
    if (p < end && (*p == '-' || *p == '+')) ++p;
    const char* const start = p;
    std::uint64_t E = 0;
    p = ReadDigits(p, begin, end, E);
    if (p == start || p - start > 6) return false;
    exponent = down ? -static_cast<int>(E) : static_cast<int>(E);
  }
  if (p != end) return false;
  return ScaledValue(M, exponent - static_cast<int>(after), negative, value);
}
