/*
 * Replaces the model held in a problem state, either with one read from an equations file or with
 * one backed by a shared library. LoadPlugin drops the old model first, then picks the source,
 * resolves the entry points and hands the library handle to the new model. Until that handover the
 * handle belongs to LoadPlugin, so a refusal has to unload it.
 */
#include "plugin/PluginLoader.h"

#include "model/ModelChoice.h"
#include "model/PluginModel.h"
#include "platform/Error.h"
#include "platform/Paths.h"

std::filesystem::path PluginPath(const ProblemState& s) {
  return TaskFile(s.WorkDir, s.TaskName, std::string("Special") + LibrarySuffix());
}

namespace {

// Resolves name into slot; false when the library does not export it.
template <typename Fn>
bool ResolveInto(LibraryLoader& loader, void* handle, const char* name, Fn& slot) {
  // The slot's declared type alone decides how the entry is later called, so it must match the
  // signature the library exports.
  slot = reinterpret_cast<Fn>(loader.Resolve(handle, name));
  return slot != nullptr;
}

}  // namespace

void UnloadPlugin(ProblemState& s, LibraryLoader& /*loader*/) { s.LoadedModel.reset(); }

bool LoadPlugin(ProblemState& s, LibraryLoader& loader, Dialogs& dialogs) {
  UnloadPlugin(s, loader);
  std::filesystem::path path;
  try {
    // Computed before the choice of model, so a refused task name stops an equations task as well.
    path = PluginPath(s);
    if (UsesEquations(s)) return LoadEquations(s, dialogs);
  } catch (const VexaError& e) {
    dialogs.Message(e.what());
    return false;
  }
  std::string reason;
  void* h = loader.Load(path, reason);
  if (!h) {
    dialogs.Message("Не загружается DLL\n" + reason);
    return false;
  }
  // For failures after Load has succeeded: the library goes first, so entries already stored in e
  // must not be called afterwards.
  auto refuse = [&](const std::string& message) {
    loader.Unload(h);
    dialogs.Message(message);
    return false;
  };
  PluginEntries e;
  if (!ResolveInto(loader, h, "Renam", e.Renam)) return refuse("Не найдена Renam");
  if (!ResolveInto(loader, h, "Bond", e.Bond)) return refuse("Не найдена Bond");
  if (!ResolveInto(loader, h, "BoList", e.BoList)) return refuse("Не найдена BoList");
  if (!ResolveInto(loader, h, "Jacob", e.Jacob)) return refuse("Не найдена Jacob");
  if (!ResolveInto(loader, h, "JaList", e.JaList)) return refuse("Не найдена JaList");
  if (!ResolveInto(loader, h, "VYCHVD", e.VYCHVD)) return refuse("Не найдена VYCHVD");
  if (!ResolveInto(loader, h, "VychBi", e.VychBi)) return refuse("Не найдена VychBi");
  if (!ResolveInto(loader, h, "InpNst", e.InpNst)) return refuse("Не найдена InpNst");
  VexaPluginAbiFn abi = nullptr;
  // A library without this entry skips the version check and is accepted; one that has it must
  // report exactly VEXA_PLUGIN_ABI.
  if (ResolveInto(loader, h, "VexaPluginAbi", abi)) {
    const int32_t version = abi();
    if (version != VEXA_PLUGIN_ABI)
      return refuse("The plug-in " + path.filename().string() + " of task " + s.TaskName +
                    " was built for plug-in interface version " + std::to_string(version) +
                    "; this VEXA needs version " + std::to_string(VEXA_PLUGIN_ABI) +
                    ". Rebuild the plug-in with the current vexa_plugin.h.");
  }
  ResolveInto(loader, h, "VexaSecondDerivatives", e.SecondDerivatives);  // optional
  s.LoadedModel = std::make_shared<PluginModel>(e, path.filename().string(), loader, h);
  return true;
}
