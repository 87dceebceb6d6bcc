// Task folders of a working folder, and new tasks made from templates.
//
// Operations: IsTaskFolder / ListTasks (the task list of the main window),
// TemplateKinds / CreateTask ("New task..."), DataDirsOf / FindDataFile (the
// help file and the templates, found beside the program, in the installed
// share/vexa folder or in the build tree).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

// The equations file of a task, the alternative to a compiled plug-in.
inline constexpr const char* EquationsFile = "Model.eqn";

// A folder holds a task when it holds the six data files and a model: the
// plug-in library Special<suffix>, an equations file Model.eqn, or a plug-in
// project (CMakeLists.txt) whose library is yet to be built.
bool IsTaskFolder(const std::filesystem::path& folder);

// The names of the task folders directly below workDir, sorted without
// regard to case (ties by bytes). A folder that cannot be read is skipped.
std::vector<std::string> ListTasks(const std::filesystem::path& workDir);

// The two kinds of a new task: a compiled plug-in (source and CMakeLists.txt
// building it against the installed header) or an equations file.
enum class TaskKind { Plugin, Equations };

// The kinds the templates folder can make: Plugin always, Equations when it
// holds Model.eqn.
std::vector<TaskKind> TemplateKinds(const std::filesystem::path& templatesDir);

// Creates the task folder workDir/name from the templates: the six data
// files, Equat.txt and, for a Plugin, model_plugin.cpp and CMakeLists.txt;
// for Equations, Model.eqn. Global.dat is copied into workDir when it has
// none (an existing one is kept). Raises VexaError for an invalid name, an
// existing folder of that name, a missing template or a failed copy; a
// folder created half-way is removed again.
void CreateTask(const std::filesystem::path& templatesDir, const std::filesystem::path& workDir,
                const std::string& name, TaskKind kind);

// The folders where the program's data lie, in the order searched: beside
// the program, then programDir/../share/vexa (the installed layout, which the
// build tree repeats in <build>/share/vexa).
std::vector<std::filesystem::path> DataDirsOf(const std::filesystem::path& programDir);

// The first dirs[i]/name that is a regular file; empty when none is.
std::filesystem::path FindDataFile(const std::vector<std::filesystem::path>& dirs,
                                   const std::string& name);
