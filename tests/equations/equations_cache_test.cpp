// The cache of compiled equations: a model read from the cache computes the
// bits of a freshly compiled one; an entry that is damaged, cut short, of
// another version or of another key is never trusted but compiled and
// written again; a folder that cannot be written leaves the model without
// cache; and a whole run from a warm cache loads no equations module and
// writes the result files of a run without cache.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <sys/wait.h>
#endif

#include "equations/LussTask.h"
#include "platform/Bytes.h"
#include "model/equations/CompiledEquations.h"
#include "model/equations/EquationsCache.h"
#include "model/equations/EquationsCompiler.h"
#include "model/equations/EquationsModel.h"
#include "model/equations/EquationsModule.h"
#include "support/TestSupport.h"

namespace {

// Every kind of statement, so that every part of the compiled form is used.
const char* const kModel =
    "unknowns u, du\nparameter lam\nconstant k = SPar[0]\n"
    "let E = exp(u)\nu' = du\ndu' = -lam*E + k*t*ifpos(u, u, 0)\n"
    "bc left(u) = 0\nbc right(u) - k*lam = 0\n"
    "aux rate = lam*E\n"
    "diagram1 = maxval(u)\ndiagram2 = integral(du^2) + at(u, 0.3) + node(du, 0.5) + right(du)\n"
    "mesh = t^2 + t\nstart u = 0.1*sin(pi*t)\ncontinuation = du[2]\ntolerance = 1e-5\n";

// The task of LUSS with one additional function, rate.
ModelTask Task() {
  ModelTask task = LussTask();
  task.NDop = 1;
  task.obozd = {"rate"};
  return task;
}

void Append(std::vector<std::uint64_t>& bits, const double* x, int n) {
  for (int i = 0; i < n; ++i) {
    std::uint64_t b;
    std::memcpy(&b, &x[i], sizeof b);
    bits.push_back(b);
  }
}

// The bits of every value the model gives: the start, the boundary rows and
// conditions, the right-hand side with its derivatives, the second
// derivatives, the additional and diagram functions, the constants and the
// tolerance.
std::vector<std::uint64_t> Outputs(EquationsModel& m) {
  const int n = 2, N2 = 4;
  int32_t Ndel = 6, N5 = 7, N6 = 14, I9 = 1, J9 = 1;
  TD SPar{0.4}, D(N5 + 1);
  TV V, Sdop, rows, jacobian;
  V.Resize(N5 + 1, n + 1);
  Sdop.Resize(N5 + 1, 2);
  rows.Resize(n + 1, N2 + 3);
  jacobian.Resize(n + 1, n + 2);
  m.InpNst(0, n, Ndel, N5, N6, I9, J9, SPar, D, V);
  std::vector<std::uint64_t> bits = {static_cast<std::uint64_t>(I9), static_cast<std::uint64_t>(J9)};
  for (int i = 1; i <= N5; ++i) V[i][2] = 0.2 * i - 0.5;  // du has no start
  Append(bits, D.data() + 1, N5);
  for (int i = 1; i <= N5; ++i) Append(bits, V[i].data() + 1, n);
  for (const double Q : {0.5, 1.5}) {
    m.Bond(n, N2, N5, V, Q, SPar, rows);
    for (int r = 1; r <= n; ++r) Append(bits, rows[r].data() + 1, N2 + 2);
    TD X{0, 0.1, -0.2, 0.3, 0.4, Q}, Y{0, 0.3, -0.7, Q}, a{0, 1, -2, 0.5, 3, 0.25}, b{0, -1, 0.5, 2, 1, 4};
    TD F(n + 1), Fq(n + 1), second(n + 1);
    for (int r = 1; r <= n; ++r) {
      const double g = m.BoList(r, X, SPar);
      Append(bits, &g, 1);
    }
    m.BondSecondDerivative(n, X, SPar, a, b, second);
    Append(bits, second.data() + 1, n);
    for (const double t : {-0.3, 0.6}) {  // both branches of ifpos
      Y[1] = t;
      m.Jacob(n, Y, SPar, t, 0, 1, Q, F, Fq, jacobian);
      Append(bits, F.data() + 1, n);
      Append(bits, Fq.data() + 1, n);
      for (int k = 1; k <= n; ++k) Append(bits, jacobian[k].data() + 1, n + 1);
      const double f1 = m.JaList(1, Y, SPar, t, 0, 1), f2 = m.JaList(2, Y, SPar, t, 0, 1);
      Append(bits, &f1, 1);
      Append(bits, &f2, 1);
      m.RhsSecondDerivative(n, Y, SPar, t, Q, a, b, second);
      Append(bits, second.data() + 1, n);
    }
    m.VYCHVD(N5, V, SPar, Q, Sdop);
    for (int i = 1; i <= N5; ++i) Append(bits, &Sdop[i][1], 1);
    TD BifQ(3), BifY1(3), BifY2(3);
    m.VychBi(Ndel, 1, D, Q, V, SPar, BifQ, BifY1, BifY2);
    Append(bits, &BifY1[2], 1);
    Append(bits, &BifY2[2], 1);
  }
  const double tolerance = m.Tolerance();
  Append(bits, &tolerance, 1);
  bits.push_back(static_cast<std::uint64_t>(m.ConstantCount() * 100 + m.ConstantIndex(0)));
  EXPECT_STREQ(m.ConstantName(0), "k");
  return bits;
}

struct Entry {
  std::string key;
  fs::path file;
  explicit Entry(const fs::path& folder)
      : key(EquationsCacheKey(kModel, Task(), EquationsCompilerIdentity())),
        file(EquationsCacheFile(folder, key)) {}
};

// A model of kModel with the cache in folder, prepared.
std::unique_ptr<EquationsModel> Prepared(const fs::path& folder) {
  auto m = std::make_unique<EquationsModel>("Model.eqn", kModel, folder);
  m->Prepare(Task());
  return m;
}

std::vector<std::uint64_t> Reference() {
  EquationsModel fresh("Model.eqn", kModel);  // no cache
  fresh.Prepare(Task());
  return Outputs(fresh);
}

}  // namespace

TEST(EquationsCache, AModelFromTheCacheComputesTheBitsOfAFreshOne) {
  TempDir dir;
  const auto reference = Reference();
  const auto first = Prepared(dir.path());
  EXPECT_FALSE(first->FromCache());
  const auto second = Prepared(dir.path());
  EXPECT_TRUE(second->FromCache());
  EXPECT_EQ(Outputs(*first), reference);
  EXPECT_EQ(Outputs(*second), reference);

  // Reading the compiler's bytes loses nothing: written again they are the
  // same bytes (those of the compiler's own structure, and the entry's).
  const Entry entry(dir.path());
  std::string_view payload;
  const std::string bytes = ReadBytes(entry.file);
  ASSERT_TRUE(ParseEquationsCache(bytes, entry.key, payload));
  for (const std::string& compiled :
       {std::string(payload), WriteCompiledEquations(CompileEquations("Model.eqn", kModel, Task()))}) {
    CompiledEquations read;
    ASSERT_TRUE(ReadCompiledEquations(compiled, Task(), read));
    EXPECT_EQ(WriteCompiledEquations(read), compiled);
  }
}

TEST(EquationsCache, AnEntryThatIsNotExactlyTheOneAskedForIsCompiledAgain) {
  TempDir dir;
  const auto reference = Reference();
  Prepared(dir.path());
  const Entry entry(dir.path());
  const std::string good = ReadBytes(entry.file);
  std::string_view view;
  ASSERT_TRUE(ParseEquationsCache(good, entry.key, view));
  const std::string payload(view);
  // The entry with its version field set to v, checksum made anew.
  auto version = [&](std::uint32_t v) {
    std::string b = good.substr(0, good.size() - 8);
    for (int i = 0; i < 4; ++i) b[8 + i] = static_cast<char>(v >> (8 * i));
    ByteWriter(b).Put(Fnv1a64(b), 8);
    return b;
  };
  std::string otherDimensions = payload;
  otherDimensions[0] = 3;  // n = 3
  std::string badRegister = payload;
  // The first tape's first load (after n, ndop, aggregates, the register
  // count and the registers): its register index out of range.
  {
    ByteReader r(payload);
    std::uint64_t n = 0, ndop = 0, aggregates = 0, registers = 0;
    ASSERT_TRUE(r.Get(n, 4) && r.Get(ndop, 4) && r.Get(aggregates, 4) && r.Get(registers, 4));
    // The fixed loads' count, the first one's slot, then its register.
    const std::size_t at = 12 + 4 + 8 * registers + 4 + 4;
    ASSERT_LT(at + 4, payload.size());
    badRegister[at] = static_cast<char>(0xff);
    badRegister[at + 3] = 0x7f;
  }
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"another magic", "VEXATAPF" + good.substr(8)},
      {"another version", version(kEquationsCacheVersion + 1)},
      {"cut short", good.substr(0, good.size() / 2)},
      {"without its checksum", good.substr(0, good.size() - 8)},
      {"a byte more", good + "x"},
      {"a byte of the payload changed", [&] {
         std::string b = good;
         b[b.size() - 30] ^= 0x10;
         return b;
       }()},
      {"of another key", EquationsCacheBytes(entry.key + " ", payload)},
      {"its payload cut short", EquationsCacheBytes(entry.key, payload.substr(0, payload.size() - 1))},
      {"its payload of other dimensions", EquationsCacheBytes(entry.key, otherDimensions)},
      {"a register index out of range", EquationsCacheBytes(entry.key, badRegister)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(entry.file, c.bytes);
    const auto model = Prepared(dir.path());
    EXPECT_FALSE(model->FromCache());
    EXPECT_EQ(Outputs(*model), reference);
    // Written again: an entry for the key that the next model reads.
    const std::string again = ReadBytes(entry.file);
    std::string_view p;
    CompiledEquations read;
    EXPECT_TRUE(ParseEquationsCache(again, entry.key, p) && ReadCompiledEquations(p, Task(), read));
    EXPECT_TRUE(Prepared(dir.path())->FromCache());
  }
}

TEST(EquationsCache, TheKeyChangesWithEverythingTheTapesDependOn) {
  const std::string compiler = EquationsCompilerIdentity();
  const std::string key = EquationsCacheKey(kModel, Task(), compiler);
  auto with = [&](auto change) {
    ModelTask task = Task();
    std::string text = kModel, identity = compiler;
    change(task, text, identity);
    return EquationsCacheKey(text, task, identity);
  };
  const struct {
    const char* what;
    std::string key;
  } cases[] = {
      {"a byte of the file", with([](ModelTask&, std::string& t, std::string&) { t[t.size() - 2] = '6'; })},
      {"NDIM", with([](ModelTask& k, std::string&, std::string&) { k.NDIM = 3; })},
      {"NDop", with([](ModelTask& k, std::string&, std::string&) { k.NDop = 2; })},
      {"NPAR", with([](ModelTask& k, std::string&, std::string&) { k.NPAR = 2; })},
      {"a name of an unknown", with([](ModelTask& k, std::string&, std::string&) { k.oboz[1] = "v"; })},
      {"names split otherwise", with([](ModelTask& k, std::string&, std::string&) {
         k.oboz = {"u\n2 du", ""};
       })},
      {"an additional function's name", with([](ModelTask& k, std::string&, std::string&) { k.obozd = {}; })},
      {"the parameter's name", with([](ModelTask& k, std::string&, std::string&) { k.ImyaQ = "mu"; })},
      {"the compiler's file", with([](ModelTask&, std::string&, std::string& c) { c += "1"; })},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_NE(c.key, key);
    EXPECT_NE(EquationsCacheFile("/c", c.key), EquationsCacheFile("/c", key));
  }
}

TEST(EquationsCache, AFolderThatCannotBeMadeLeavesTheModelWithoutCache) {
  TempDir dir;
  const auto reference = Reference();
  WriteBytes(dir / "file", "not a folder");
  for (const fs::path& folder : {dir / "file", dir / "file" / "vexa"}) {
    SCOPED_TRACE(folder.string());
    for (int run = 0; run < 2; ++run) {
      const auto model = Prepared(folder);
      EXPECT_FALSE(model->FromCache());
      EXPECT_EQ(Outputs(*model), reference);
    }
  }
  // A folder that is not there yet is made.
  const auto model = Prepared(dir / "new" / "vexa");
  EXPECT_TRUE(fs::is_regular_file(Entry(dir / "new" / "vexa").file));
}

TEST(EquationsCache, TheFolderFollowsTheEnvironment) {
  const char* names[] = {"XDG_CACHE_HOME", "HOME", "VEXA_NO_EQUATIONS_CACHE"};
  std::vector<std::pair<std::string, bool>> saved;
  for (const char* n : names) saved.emplace_back(std::getenv(n) ? std::getenv(n) : "", std::getenv(n) != nullptr);
  const struct {
    const char *xdg, *home, *off;  // nullptr: unset
    const char* folder;
  } cases[] = {
      {"/x", "/h", nullptr, "/x/vexa"},      {"", "/h", nullptr, "/h/.cache/vexa"},
      {nullptr, "/h", nullptr, "/h/.cache/vexa"}, {nullptr, nullptr, nullptr, ""},
      {"/x", "/h", "1", ""},                  {"/x", "/h", "0", "/x/vexa"},
      {"/x", "/h", "", "/x/vexa"},
  };
  for (const auto& c : cases) {
    const char* values[] = {c.xdg, c.home, c.off};
    for (int i = 0; i < 3; ++i) values[i] ? setenv(names[i], values[i], 1) : unsetenv(names[i]);
    EXPECT_EQ(EquationsCacheFolder(), fs::path(c.folder))
        << (c.xdg ? c.xdg : "-") << " " << (c.home ? c.home : "-") << " " << (c.off ? c.off : "-");
  }
  for (int i = 0; i < 3; ++i) saved[i].second ? setenv(names[i], saved[i].first.c_str(), 1) : unsetenv(names[i]);
}

#if !defined(_WIN32)
// vexa-batch and vexa-worker with the module beside them, in a folder of
// their own: the first run from an empty cache compiles and fills it; then
// the module is made unloadable (same size and time, so the same key), and
// the run from the cache still succeeds and writes the same result files as
// a run that bypasses the cache. Runs that start together with an empty
// cache all succeed and leave one whole entry.
TEST(EquationsCache, AWholeRunFromTheCacheLoadsNoModuleAndWritesTheSameFiles) {
  TempDir dir;
  const fs::path bin = dir / "bin", cache = dir / "cache";
  fs::create_directories(bin);
  for (const char* p : {"vexa-batch", "vexa-worker"}) fs::copy_file(BinProgram(p), bin / p);
  const fs::path module = EquationsModulePath(BinProgram("vexa-batch").parent_path());
  fs::copy_file(module, bin / module.filename());
  const char* tables[] = {"Step_.rsl", "Graf_.rsl", "Bif1_.rsl", "Sdop_.rsl", "Estim_.rsl"};
  auto run = [&](const std::string& name, const std::string& env, bool ok = true) {
    const fs::path work = dir / name;
    fs::create_directories(work);
    fs::copy(BuildExamples(), work, fs::copy_options::recursive);
    const int status = RunShell(env + " XDG_CACHE_HOME='" + cache.string() + "' '" + (bin / "vexa-batch").string() +
                                "' -C '" + work.string() + "' --quiet --no-png --model=equations LUSS > '" +
                                (dir / (name + ".out")).string() + "' 2>&1");
    // Exit status 3: the run ended with a stop code (the end of the region).
    EXPECT_EQ(WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 3), ok)
        << name << ": " << ReadBytes(dir / (name + ".out"));
    std::vector<std::string> files;
    for (const char* t : tables) files.push_back(ReadBytes(work / t));
    return files;
  };
  const auto uncached = run("uncached", "VEXA_NO_EQUATIONS_CACHE=1");
  EXPECT_FALSE(fs::exists(cache));
  const auto cold = run("cold", "");
  std::size_t entries = 0;
  for (const auto& e : fs::directory_iterator(cache / "vexa")) entries += e.path().extension() == ".tape";
  EXPECT_EQ(entries, 1u);

  const fs::path copy = bin / module.filename();
  const auto time = fs::last_write_time(copy);
  WriteBytes(copy, std::string(fs::file_size(copy), '\0'));
  fs::last_write_time(copy, time);
  const auto warm = run("warm", "");
  for (std::size_t i = 0; i < std::size(tables); ++i) {
    SCOPED_TRACE(tables[i]);
    EXPECT_FALSE(uncached[i].empty());
    EXPECT_EQ(cold[i], uncached[i]);
    EXPECT_EQ(warm[i], uncached[i]);
  }
  // Without the cache the unloadable module is what the run reports.
  run("refused", "VEXA_NO_EQUATIONS_CACHE=1", false);
  EXPECT_NE(ReadBytes(dir / "refused.out").find("cannot be loaded"), std::string::npos);
}

TEST(EquationsCache, RunsAtTheSameTimeShareOneWholeEntry) {
  TempDir dir;
  const fs::path cache = dir / "cache";
  constexpr int kRuns = 6;
  std::string script;
  for (int i = 0; i < kRuns; ++i) {
    const fs::path work = dir / ("w" + std::to_string(i));
    fs::create_directories(work);
    fs::copy(BuildExamples(), work, fs::copy_options::recursive);
    script += "(XDG_CACHE_HOME='" + cache.string() + "' '" + BinProgram("vexa-batch").string() + "' -C '" +
              work.string() + "' --quiet --no-png --model=equations ZERNO_P >/dev/null 2>&1; echo $? > '" +
              (work / "status").string() + "') & ";
  }
  ASSERT_EQ(RunShell(script + "wait"), 0);
  const std::string first = ReadBytes(dir / "w0" / "Step_.rsl");
  EXPECT_FALSE(first.empty());
  for (int i = 0; i < kRuns; ++i) {
    const fs::path work = dir / ("w" + std::to_string(i));
    const std::string status = ReadBytes(work / "status");
    EXPECT_TRUE(status == "0\n" || status == "3\n") << i << ": " << status;
    EXPECT_EQ(ReadBytes(work / "Step_.rsl"), first) << i;
  }
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(cache / "vexa")) files.push_back(e.path());
  ASSERT_EQ(files.size(), 1u);  // no temporary file left beside it
  // The entry is whole: its own key (after the magic, the version and the
  // key's size) checks, and so do ZERNO_P's tapes.
  const std::string bytes = ReadBytes(files[0]);
  ASSERT_GT(bytes.size(), 20u);
  std::uint64_t keySize = 0;
  ByteReader(std::string_view(bytes).substr(12)).Get(keySize, 8);
  ASSERT_LE(keySize, bytes.size() - 20);
  std::string_view payload;
  ASSERT_TRUE(ParseEquationsCache(bytes, std::string_view(bytes).substr(20, keySize), payload));
  ModelTask task;
  task.NDIM = 2;
  task.NDop = 1;
  task.NPAR = 2;
  CompiledEquations read;
  EXPECT_TRUE(ReadCompiledEquations(payload, task, read));
}
#endif
