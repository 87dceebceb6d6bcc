// Fuzz target: the reader of compiled equations, the bytes the equations
// module gives and a cache entry holds (model/equations/CompiledEquations.h).
// The input's first three bytes give the task (EquationsTask.h), the rest
// is the compiled form. Bytes that ReadCompiledEquations takes must make a
// model whose every entry point runs without reading or writing beyond its
// arrays (its values may be anything); any other bytes are refused. Needs
// no GiNaC: the reader and the tapes are the program's own.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "EquationsTask.h"
#include "model/equations/EquationsModel.h"
#include "platform/Error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const ModelTask task = FuzzedTask(data);
  EquationsModel model("Model.eqn", "");
  if (!model.PrepareFrom(std::string_view(reinterpret_cast<const char*>(data) + 3, size - 3), task)) return 0;
  try {
    EvaluateEveryEntry(model, task);
  } catch (const VexaError&) {
    // InpNst refuses a mesh, a start or a node of the file
  }
  return 0;
}
