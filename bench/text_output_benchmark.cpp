// TextOutput/<writer>/<N5>: one Step_.rsl record and one Graf_.rsl snapshot
// of an accepted point of NDIM = 2 with N5 nodes (two profiles), the way a
// run writes them at every step: "Vexa" through WriteStepRecord and
// WriteProfileSnapshot, "Plain" through a writer of the same bytes that puts
// std::to_chars output straight into one buffer (the bound of the formatting
// and code-page conversion). Step_.rsl goes to the null device, Graf_.rsl to
// a file in the temporary folder that is rewritten from its start each time.
// The benchmark checks once that both write the same bytes.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "BenchModel.h"
#include "report/Tables.h"

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
const char* const kNull = "NUL";
#else
const char* const kNull = "/dev/null";
#endif

fs::path Scratch(const char* name) { return fs::temp_directory_path() / name; }

void FillPoint(ProblemState& s, RunContext& rc, int n5) {
  bench::SetUp(s, rc, 2, n5 - 1);
  for (int j = 1; j <= s.N5; ++j) {
    s.V[j][1] = 3.7 * std::sin(9.1 * s.D[j]) + 0.01;
    s.V[j][2] = -41.3 * std::cos(2.3 * s.D[j]) * std::exp(-s.D[j]);
  }
  s.QMOD = 1.234567;
  s.ImyaQ = "lam";
  s.oboz[1] = "u";
  s.oboz[2] = "du";
  s.ISTEP = 17;
  s.MGr1 = 2;
  s.Ncr1[1] = 1;
  s.Ncr1[2] = 2;
}

// -------------------------------------------------- the plain writer ----

// " 1.23457E+00" / "-1.23457E-03": the table cell for exponents below 100.
char* Cell(char* out, double x) {
  *out++ = x >= 0 ? ' ' : '-';
  char* end = std::to_chars(out, out + 32, std::fabs(x), std::chars_format::scientific, 5).ptr;
  out[7] = 'E';  // d.ddddde+XX
  return end;
}

// " 1.00000000000000E+0000": the 23-character real.
char* Real(char* out, double x) {
  *out++ = x < 0 ? '-' : ' ';
  char buffer[32];
  char* end = std::to_chars(buffer, buffer + 32, std::fabs(x), std::chars_format::scientific, 14).ptr;
  std::memcpy(out, buffer, 16);
  out += 16;
  *out++ = 'E';
  *out++ = buffer[17];
  for (auto n = end - (buffer + 18); n < 4; ++n) *out++ = '0';
  std::memcpy(out, buffer + 18, static_cast<std::size_t>(end - (buffer + 18)));
  return out + (end - (buffer + 18));
}

char* Text(char* out, const char* text) {
  const std::size_t n = std::strlen(text);
  std::memcpy(out, text, n);
  return out + n;
}

char* Int(char* out, int n) { return std::to_chars(out, out + 16, n).ptr; }

char* Label(char* out, int n) {
  if (n < 100) *out++ = '0';
  if (n < 10) *out++ = '0';
  return Int(out, n);
}

char* Eol(char* out) {
  *out++ = '\r';
  *out++ = '\n';
  return out;
}

struct PlainFiles {
  std::FILE* step;
  std::FILE* graf;
  std::string buffer;
};

void PlainWrite(const ProblemState& s, PlainFiles& f) {
  f.buffer.resize(static_cast<std::size_t>(s.N5) * 120 + 1000);
  char* const start = f.buffer.data();
  char* p = Eol(Int(Text(start, "ISTEP = "), s.ISTEP));
  // "Решение при lam = " in code page 1251.
  p = Text(p, "\xD0\xE5\xF8\xE5\xED\xE8\xE5 \xEF\xF0\xE8 lam = ");
  p = Cell(p, s.QMOD);
  p = Eol(Text(Int(Text(Int(Text(p, "    ("), s.I9), ","), s.J9), ")"));
  p = Eol(Text(p, "_I_   _____X_____   ____u__   ____du__"));
  for (int i = 1; i <= s.N5; ++i) {
    p = Cell(Text(Label(p, i), "  "), s.D[i]);
    for (int k = 1; k <= 2; ++k) p = Cell(Text(p, "  "), s.V[i][k]);
    p = Eol(p);
  }
  std::fwrite(start, 1, static_cast<std::size_t>(p - start), f.step);
  std::fflush(f.step);

  p = Eol(Text(start, "MST"));
  p = Eol(Text(Eol(Int(p, s.N5)), "XS"));
  for (int i = 1; i <= s.N5; ++i) p = Eol(Real(p, s.D[i]));
  for (int k = 1; k <= 2; ++k) {
    p = Eol(Int(Text(p, "YS,  NCR ="), k));
    for (int i = 1; i <= s.N5; ++i) p = Eol(Real(p, s.V[i][k]));
  }
  std::rewind(f.graf);
  std::fwrite(start, 1, static_cast<std::size_t>(p - start), f.graf);
  std::fflush(f.graf);
}

// ---------------------------------------------------------- the check ---

std::string Bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Both writers once into files; true when they wrote the same bytes.
bool SameBytes(ProblemState& s) {
  s.StepFile.Open(Scratch("vexa-bench-step-a.rsl"), "Step_.rsl");
  s.GrafFile.Open(Scratch("vexa-bench-graf-a.rsl"), "Graf_.rsl");
  WriteStepRecord(s);
  WriteProfileSnapshot(s);
  s.StepFile.Close();
  s.GrafFile.Close();
  PlainFiles f{std::fopen(Scratch("vexa-bench-step-b.rsl").string().c_str(), "wb"),
               std::fopen(Scratch("vexa-bench-graf-b.rsl").string().c_str(), "wb"), {}};
  PlainWrite(s, f);
  std::fclose(f.step);
  std::fclose(f.graf);
  bool same = true;
  for (const char* name : {"step", "graf"}) {
    const std::string a = "vexa-bench-" + std::string(name) + "-a.rsl";
    const std::string b = "vexa-bench-" + std::string(name) + "-b.rsl";
    same = same && Bytes(Scratch(a.c_str())) == Bytes(Scratch(b.c_str()));
    fs::remove(Scratch(a.c_str()));
    fs::remove(Scratch(b.c_str()));
  }
  return same;
}

void SetPerNode(benchmark::State& state, int n5) {
  state.counters["per_node"] = benchmark::Counter(
      n5, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void TextOutputVexa(benchmark::State& state) {
  ProblemState s;
  RunContext rc;
  const int n5 = static_cast<int>(state.range(0));
  FillPoint(s, rc, n5);
  if (!SameBytes(s)) return state.SkipWithError("the plain writer writes other bytes");
  s.StepFile.Open(kNull, "Step_.rsl");
  s.GrafFile.Open(Scratch("vexa-bench-graf.rsl"), "Graf_.rsl");
  for (auto _ : state) {
    WriteStepRecord(s);
    WriteProfileSnapshot(s);
  }
  s.GrafFile.Close();
  fs::remove(Scratch("vexa-bench-graf.rsl"));
  SetPerNode(state, n5);
}

void TextOutputPlain(benchmark::State& state) {
  ProblemState s;
  RunContext rc;
  const int n5 = static_cast<int>(state.range(0));
  FillPoint(s, rc, n5);
  PlainFiles f{std::fopen(kNull, "wb"),
               std::fopen(Scratch("vexa-bench-graf.rsl").string().c_str(), "wb"), {}};
  for (auto _ : state) PlainWrite(s, f);
  std::fclose(f.step);
  std::fclose(f.graf);
  fs::remove(Scratch("vexa-bench-graf.rsl"));
  SetPerNode(state, n5);
}

BENCHMARK(TextOutputVexa)->Name("TextOutput/Vexa")->Arg(81)->Arg(5001)->Unit(benchmark::kMicrosecond);
BENCHMARK(TextOutputPlain)->Name("TextOutput/Plain")->Arg(81)->Arg(5001)->Unit(benchmark::kMicrosecond);

}  // namespace
