// The equations model is built as the loadable module "vexa-equations"
// beside the programs: it brings GiNaC, CLN and GMP with it, so that a run of
// a compiled plug-in never loads them. The module makes an EquationsModel
// (model/equations/EquationsModel.h) from an equations file's text.
#pragma once

#include <cstddef>
#include <filesystem>

class Model;

// Version of the module's interface; the module refuses another.
constexpr int kEquationsModuleVersion = 1;
// The entry point: path (UTF-8) and text (size bytes) of the equations file;
// a new model, owned by the caller, or nullptr for another version.
extern "C" using VexaEquationsFactoryFn = Model* (*)(int version, const char* path,
                                                     const char* text, std::size_t size);
constexpr const char* kEquationsFactory = "VexaCreateEquationsModel";

// The module's file, looked for in the folder of the running program, then in
// ../lib/vexa (installed) and ../bin (the tests of a build tree) from there;
// the first candidate when none exists.
std::filesystem::path EquationsModulePath(const std::filesystem::path& programs);
