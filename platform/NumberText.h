// Decimal text of doubles for the result files, and its reading back: fast
// paths that give exactly the bytes and values of the standard library
// (std::to_chars with a precision, std::from_chars), which they fall back to
// whenever the fast path cannot decide.
//
//   ToCharsScientific   x -> "d.ddde+XX", as std::to_chars(scientific, precision)
//   ParseDecimalFast    "[-]ddd.ddd[e[+-]dd]" -> x, or "not decided here"
#pragma once

#include <charconv>
#include <string_view>

// Writes x into [first, last) exactly as
//   std::to_chars(first, last, x, std::chars_format::scientific, precision)
// does (a minus sign for a negative x, negative zero included; one digit, the
// point and `precision` digits, none of them and no point for precision 0;
// 'e', the exponent's sign and at least two exponent digits), and returns
// what it returns. x is the exact value of the double rounded to P =
// precision + 1 significant digits, ties to even.
//
// The fast path, for finite x, 0 <= precision <= 14 and room for 24
// characters (which it may use as scratch beyond the end it returns): with
// the decimal exponent estimated from the binary one,
//   e = floor(e2 log10 2),  2^e2 <= |x| < 2^(e2+1),  so  10^e <= |x| < 10^(e+2),
// the scaled value t = |x| 10^k, k = P-1-e, |k| <= 22, is formed in one
// operation s = fl(|x| * 10^k) or fl(|x| / 10^-k): 10^|k| <= 10^22 = 2^22 5^22
// with 5^22 < 2^53 is a double, so s is t correctly rounded. Rounding is
// monotonic and leaves every double as it is, so for a double h
//   t < h  =>  s <= h,     t > h  =>  s >= h.                          (*)
// With h = 10^P: s >= 10^P when t >= 10^P, and also when t < 10^P rounds up
// to it, t > 10^P - 1/2; then e is raised by one and s formed again. In the
// first case 10^(P-1) <= t < 10^P now; in the second t lies within 1/20
// below 10^(P-1) and rounds up to it, which gives the digits and exponent
// of t > 10^P - 1/2 at the old exponent, whose rounding carries.
// Now s <= 10^P < 2^50 (P <= 15), so ulp(s) <= 1/8 and every half-integer
// below 2^50 is a double. With f the fraction of s and h = floor(s) + 1/2,
// (*) puts t on the side of h (and of h - 1, h + 1) on which s lies, so
// rounding t to the nearest integer, ties to even, gives
//   N = floor(s) + (f > 1/2)     when f != 1/2,
// with no tie possible; N = 10^P (a carry, 9.9999996 -> 1.00000e+01) becomes
// 10^(P-1) with the exponent raised by one. Otherwise (f = 1/2 exactly,
// where t may be a tie or lie on either side, |k| > 22, subnormals,
// infinities and NaN, P > 15, where half-integers stop being doubles) the
// standard library writes the number. The digits go out in blocks of
// eight, two at a time from a table.
std::to_chars_result ToCharsScientific(char* first, char* last, double x, int precision);

// Reads a whole decimal text [-]digits[.digits][(e|E)[+|-]digits] with at
// least one mantissa digit, returning true and the correctly rounded value
// (what std::from_chars gives) when it can decide, and false when it cannot
// (another form, or one outside the fast path), where the caller must take
// the general conversion.
//
// With the mantissa's digits (at most 19, leading zeros counted) as the
// integer M and the total decimal exponent q (the exponent less the number
// of digits after the point), so that the text means M 10^q: when M <= 2^53
// and |q| <= 22 both M and 10^|q| are doubles, and the one operation
//   x = fl(M * 10^q)  or  x = fl(M / 10^-q)
// is the correctly rounded value of M 10^q (Clinger's fast path); M = 0 is
// a zero with the text's sign.
bool ParseDecimalFast(std::string_view text, double& value);
