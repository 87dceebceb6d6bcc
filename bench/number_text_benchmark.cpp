// NumberText/<operation>/<kind>: the number texts of the result files, per
// value, over 4096 values of a profile (m 10^e, e in -6..6) written and read
// back: "Fast" through ToCharsScientific and ParseReal, "Std" through
// std::to_chars and std::from_chars with the reading rules' character check,
// the way they were done before the fast paths. Format5 is a table cell's
// precision (FormatExp with 6 digits), Format14 FormatReal's, Parse reads
// FormatReal's texts.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "platform/NumberText.h"
#include "platform/TextFile.h"

namespace {

std::vector<double> Values() {
  std::mt19937_64 random(3);
  std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
  std::vector<double> x(4096);
  for (double& v : x) v = mantissa(random) * std::pow(10.0, static_cast<int>(random() % 13) - 6);
  return x;
}

void SetPerValue(benchmark::State& state, std::size_t n) {
  state.counters["per_value"] = benchmark::Counter(
      static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

template <bool fast>
void Format(benchmark::State& state) {
  const std::vector<double> x = Values();
  const int precision = static_cast<int>(state.range(0));
  char text[64];
  for (auto _ : state)
    for (double v : x) {
      const auto r = fast ? ToCharsScientific(text, text + sizeof text, std::fabs(v), precision)
                          : std::to_chars(text, text + sizeof text, std::fabs(v),
                                          std::chars_format::scientific, precision);
      benchmark::DoNotOptimize(r.ptr);
      benchmark::ClobberMemory();
    }
  SetPerValue(state, x.size());
}

// The reading rules' check, then from_chars (ParseReal before its fast path).
bool StdParse(std::string_view token, double& value) {
  if (!token.empty() && token.front() == '+') token.remove_prefix(1);
  for (char c : token)
    if (!((c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-'))
      return false;
  const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
  return ec == std::errc() && end == token.data() + token.size() && std::isfinite(value);
}

template <bool fast>
void Parse(benchmark::State& state) {
  std::vector<std::string> texts;
  for (double v : Values()) {
    std::string t = FormatReal(v);
    texts.push_back(t[0] == ' ' ? t.substr(1) : t);  // the token the reader takes
  }
  for (auto _ : state)
    for (const std::string& t : texts) {
      double value = 0;
      const bool ok = fast ? ParseReal(t, value) : StdParse(t, value);
      benchmark::DoNotOptimize(ok);
      benchmark::DoNotOptimize(value);
    }
  SetPerValue(state, texts.size());
}

BENCHMARK(Format<true>)->Name("NumberText/Format/Fast")->Arg(5)->Arg(14);
BENCHMARK(Format<false>)->Name("NumberText/Format/Std")->Arg(5)->Arg(14);
BENCHMARK(Parse<true>)->Name("NumberText/Parse/Fast");
BENCHMARK(Parse<false>)->Name("NumberText/Parse/Std");

}  // namespace
