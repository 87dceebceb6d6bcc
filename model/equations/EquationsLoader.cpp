// Reading Model.eqn into an EquationsModel, and the equations compiler: the
// program's own entry point when it has the equations code linked in and
// exports it (the tests of equations: GiNaC keeps one table of functions per
// process, which a second copy of the code would register again), else the
// module vexa-equations, loaded on the first compilation of a process (it
// stays loaded) and only then: a run whose compiled equations are in the
// cache never loads it.
#include <fstream>
#include <sstream>
#include <system_error>

#include "model/ModelChoice.h"
#include "model/equations/EquationsCache.h"
#include "model/equations/EquationsModel.h"
#include "model/equations/EquationsModule.h"
#include "platform/Error.h"
#include "platform/Library.h"
#include "platform/Process.h"

bool EquationsSupported() { return true; }

std::filesystem::path EquationsModulePath(const std::filesystem::path& programs) {
  const std::string name = std::string("vexa-equations") + LibrarySuffix();
  const std::filesystem::path candidates[] = {
      programs / name, programs.parent_path() / "lib" / "vexa" / name,
      programs.parent_path() / "bin" / name};
  std::error_code ec;
  for (const auto& c : candidates)
    if (std::filesystem::exists(c, ec)) return c;
  return candidates[0];
}

std::string EquationsCompilerIdentity() {
  const std::filesystem::path program = ProgramPath();
  const std::filesystem::path file =
      ResolveInProgram(kEquationsCompiler) ? program : EquationsModulePath(program.parent_path());
  std::error_code ec;
  const auto size = std::filesystem::file_size(file, ec);
  const auto time = ec ? std::filesystem::file_time_type{} : std::filesystem::last_write_time(file, ec);
  if (ec) return file.string() + " -";
  return file.string() + " " + std::to_string(size) + " " + std::to_string(time.time_since_epoch().count());
}

namespace {

// The compiler, found once per process; nullptr with the reason.
VexaCompileEquationsFn EquationsCompiler(std::string& reason) {
  static NativeLibraryLoader loader;
  static VexaCompileEquationsFn compiler = nullptr;
  static std::string loadError;
  if (!compiler && loadError.empty())
    compiler = reinterpret_cast<VexaCompileEquationsFn>(ResolveInProgram(kEquationsCompiler));
  if (!compiler && loadError.empty()) {
    const auto path = EquationsModulePath(ProgramPath().parent_path());
    if (void* handle = loader.Load(path, loadError)) {
      compiler = reinterpret_cast<VexaCompileEquationsFn>(loader.Resolve(handle, kEquationsCompiler));
      if (!compiler) loadError = std::string("it has no ") + kEquationsCompiler;
    }
    if (!compiler) loadError = "the equations module " + path.string() + " cannot be loaded: " + loadError;
  }
  reason = loadError;
  return compiler;
}

// What the module's sink receives.
struct Outcome {
  std::string bytes;
  bool failed = false;
  std::string message, file, text;
  int line = 0;
};

}  // namespace

std::string CompileEquationsWithModule(const std::string& name, const std::string& text,
                                       const ModelTask& task) {
  std::string reason;
  const VexaCompileEquationsFn compile = EquationsCompiler(reason);
  if (!compile) throw VexaError(name + ": " + reason, name);
  std::vector<const char*> oboz, obozd;
  for (const auto& n : task.oboz) oboz.push_back(n.c_str());
  for (const auto& n : task.obozd) obozd.push_back(n.c_str());
  const VexaEquationsTask t{task.NDIM,
                            task.NDop,
                            task.NPAR,
                            static_cast<int32_t>(oboz.size()),
                            oboz.data(),
                            static_cast<int32_t>(obozd.size()),
                            obozd.data(),
                            task.ImyaQ.c_str()};
  Outcome outcome;
  VexaEquationsSink sink;
  sink.host = &outcome;
  sink.compiled = [](void* host, const char* bytes, size_t size) {
    static_cast<Outcome*>(host)->bytes.assign(bytes, size);
  };
  sink.failed = [](void* host, const char* message, const char* file, int32_t line, const char* text) {
    auto& o = *static_cast<Outcome*>(host);
    o.failed = true;
    o.message = message;
    o.file = file;
    o.line = line;
    o.text = text;
  };
  const int32_t status = compile(kEquationsModuleVersion, name.data(), name.size(), text.data(),
                                 text.size(), &t, &sink);
  if (status < 0) throw VexaError(name + ": the equations module is of another version", name);
  if (outcome.failed) throw VexaError(outcome.message, outcome.file, outcome.line, outcome.text);
  return outcome.bytes;
}

bool LoadEquations(ProblemState& s, Dialogs& dialogs) {
  std::filesystem::path path;
  try {
    path = EquationsPath(s);
  } catch (const VexaError& e) {
    dialogs.Message(e.what());
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    dialogs.Message("The equations file " + path.string() + " cannot be read");
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  s.LoadedModel = std::make_shared<EquationsModel>(path, text.str(), EquationsCacheFolder());
  return true;
}
