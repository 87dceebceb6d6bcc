// The equations compiler is built as the loadable module "vexa-equations"
// beside the programs: it brings GiNaC, CLN and GMP with it, so that a run of
// a compiled plug-in, and a run of an equations file whose compiled form is
// in the cache (model/equations/EquationsCache.h), never loads them. The
// module turns an equations file's text into the bytes of CompiledEquations
// (model/equations/CompiledEquations.h); the program evaluates them.
//
// The module's interface carries C data only (pointers with sizes, plain
// structs, a function table), so that the module, which links the shared
// C++ library, and vexa-batch and vexa-worker, which carry their own copy of
// it, share no C++ object; no exception crosses it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "model/Model.h"

extern "C" {

// The task's data files as the equations are checked against them (the
// fields of ModelTask): every text UTF-8 and NUL-terminated, the arrays of
// names as long as their counts say (NDIM and NDop, or fewer where the data
// files give none). The module reads them during the call only.
struct VexaEquationsTask {
  int32_t NDIM, NDop, NPAR;
  int32_t obozCount;
  const char* const* oboz;   // [0..obozCount-1]: the unknowns' short names (Comp.dat)
  int32_t obozdCount;
  const char* const* obozd;  // [0..obozdCount-1]: the additional functions' short names
  const char* ImyaQ;         // the parameter's name (Graph.dat)
};

// Where the module puts its result: exactly one of the two functions is
// called, once, during the call; the pointers are valid for that call only
// (the host copies what it keeps).
struct VexaEquationsSink {
  void* host;
  // The bytes of the compiled equations (size bytes).
  void (*compiled)(void* host, const char* bytes, size_t size);
  // The error: the message as shown to the user, the file concerned ("" for
  // none), its line (0 for none) and the offending text ("" for none).
  void (*failed)(void* host, const char* message, const char* file, int32_t line, const char* text);
};

// The entry point: compiles the equations file called name (nameSize
// bytes, for messages) with contents text (size bytes) for task. Returns 0
// when it called sink->compiled, 1 when sink->failed, -1 (calling neither)
// for another version of this interface.
using VexaCompileEquationsFn = int32_t (*)(int32_t version, const char* name, size_t nameSize,
                                           const char* text, size_t size, const VexaEquationsTask* task,
                                           const VexaEquationsSink* sink);
}

// Version of the module's interface; the module refuses another.
constexpr int32_t kEquationsModuleVersion = 2;
constexpr const char* kEquationsCompiler = "VexaCompileEquations";

// The module's file, looked for in the folder of the running program, then in
// ../lib/vexa (installed) and ../bin (the tests of a build tree) from there;
// the first candidate when none exists.
std::filesystem::path EquationsModulePath(const std::filesystem::path& programs);

// The file that holds the compiler this process would use, as text for the
// cache's key (path, size, modification time), found without loading it: the
// program itself when it exports the entry point (the tests of equations),
// else the module.
std::string EquationsCompilerIdentity();

// The bytes of the compiled equations file called name with contents text
// for task, from the compiler: the program's own entry point, else the
// module's, loaded on the first call of a process (it stays loaded). Raises
// VexaError with the compiler's message, or when the module cannot be
// loaded or is of another version.
std::string CompileEquationsWithModule(const std::string& name, const std::string& text,
                                       const ModelTask& task);
