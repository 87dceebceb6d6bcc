// Loading a task's model plug-in for a run (the first two steps of the Run
// command): the library TaskName/Special<suffix> of the working folder, its
// eight entry points resolved in order, and its interface version.
#pragma once

#include "platform/Dialogs.h"
#include "platform/Library.h"
#include "state/ProblemState.h"

// The plug-in's file: WorkDir / TaskName / ("Special" + LibrarySuffix()).
// Raises VexaError for a task name that is empty or leaves the working folder.
std::filesystem::path PluginPath(const ProblemState& s);

// Loads the task's model into LoadedModel: the equations file when
// model/ModelChoice.h's rule says so (LoadEquations), else the plug-in, its
// eight entry points resolved, as a PluginModel that owns the library (and
// unloads it through loader with the last holder of the model). On any
// failure it shows the message in an information box ("Не загружается DLL"
// with the loader's reason on a second line, "Не найдена <entry>", a task name
// refused, an interface version refused), unloads what it loaded, leaves
// LoadedModel empty and returns false. loader must outlive the model (a
// loader declared before the state that holds it).
bool LoadPlugin(ProblemState& s, LibraryLoader& loader, Dialogs& dialogs);

// Lets the model of s go (LoadedModel empty): a plug-in's library is unloaded
// unless another holder of the model keeps it. loader is the one that loaded
// it, which the model itself unloads through.
void UnloadPlugin(ProblemState& s, LibraryLoader& loader);
