// Reading Model.eqn and making its model through the module vexa-equations,
// loaded on the first equations task of a process (it stays loaded: the
// models it made live on in the problem state). A program that has the
// equations code linked in and exports the module's entry point (the tests
// of equations) uses its own: GiNaC keeps one table of functions per
// process, which a second copy of the code would register again.
#include <fstream>
#include <sstream>

#include "model/ModelChoice.h"
#include "model/Model.h"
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

namespace {

// The module's factory, loaded once per process; nullptr with the reason.
VexaEquationsFactoryFn EquationsFactory(std::string& reason) {
  static NativeLibraryLoader loader;
  static VexaEquationsFactoryFn factory = nullptr;
  static std::string loadError;
  if (!factory && loadError.empty())
    factory = reinterpret_cast<VexaEquationsFactoryFn>(ResolveInProgram(kEquationsFactory));
  if (!factory && loadError.empty()) {
    const auto path = EquationsModulePath(ProgramPath().parent_path());
    if (void* handle = loader.Load(path, loadError)) {
      factory = reinterpret_cast<VexaEquationsFactoryFn>(loader.Resolve(handle, kEquationsFactory));
      if (!factory) loadError = std::string("it has no ") + kEquationsFactory;
    }
    if (!factory) loadError = "the equations module " + path.string() + " cannot be loaded: " + loadError;
  }
  reason = loadError;
  return factory;
}

}  // namespace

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
  std::string reason;
  const VexaEquationsFactoryFn factory = EquationsFactory(reason);
  if (!factory) {
    dialogs.Message("Task " + s.TaskName + ": " + reason);
    return false;
  }
  const std::string body = text.str();
  const std::u8string utf8 = path.u8string();
  Model* model = factory(kEquationsModuleVersion, reinterpret_cast<const char*>(utf8.c_str()),
                         body.data(), body.size());
  if (!model) {
    dialogs.Message("Task " + s.TaskName + ": the equations module is of another version");
    return false;
  }
  s.LoadedModel.reset(model);
  return true;
}
