// The entry point of the module vexa-equations (model/equations/EquationsModule.h).
#include <exception>
#include <string>

#include "model/equations/CompiledEquations.h"
#include "model/equations/EquationsCompiler.h"
#include "model/equations/EquationsModule.h"
#include "platform/Error.h"

#if defined(_WIN32)
// extern "C" keeps the exported symbol unmangled, so that it equals the text of
// kEquationsCompiler.
#define VEXA_EQUATIONS_EXPORT extern "C" __declspec(dllexport)
#else
#define VEXA_EQUATIONS_EXPORT extern "C" __attribute__((visibility("default")))
#endif

VEXA_EQUATIONS_EXPORT int32_t VexaCompileEquations(int32_t version, const char* name, size_t nameSize,
                                                   const char* text, size_t size,
                                                   const VexaEquationsTask* task,
                                                   const VexaEquationsSink* sink) {
  // Tested before task or sink is touched, because another version of the interface may lay out
  // these structs differently.
  if (version != kEquationsModuleVersion) return -1;
  // No exception crosses the module's boundary: each becomes the sink's error.
  try {
    ModelTask t;
    t.NDIM = task->NDIM;
    t.NDop = task->NDop;
    t.NPAR = task->NPAR;
    for (int j = 0; j < task->obozCount; ++j) t.oboz.emplace_back(task->oboz[j]);
    for (int k = 0; k < task->obozdCount; ++k) t.obozd.emplace_back(task->obozd[k]);
    t.ImyaQ = task->ImyaQ;
    const std::string bytes =
        WriteCompiledEquations(CompileEquations(std::string(name, nameSize), std::string(text, size), t));
    // bytes dies at the end of this block, so the host must copy what it wants before its function
    // returns.
    sink->compiled(sink->host, bytes.data(), bytes.size());
    return 0;
  } catch (const VexaError& e) {
    // Only this handler has a file, a line and an offending text to pass on; the two below send ""
    // and 0 in their place.
    sink->failed(sink->host, e.what(), e.file.c_str(), e.line, e.text.c_str());
  } catch (const std::exception& e) {
    sink->failed(sink->host, e.what(), "", 0, "");
  } catch (...) {
    sink->failed(sink->host, "the equations compiler failed", "", 0, "");
  }
  // Reached from the handlers alone, after sink->failed was called.
  return 1;
}
