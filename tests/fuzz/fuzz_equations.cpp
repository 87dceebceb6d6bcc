// Fuzz target: the equations reader. The input's first three bytes give the
// task's dimensions (NDIM = 1 + b0 % 4, NDop = b1 % 3, NPAR = b2 % 5; the
// unknowns are called u, du, v, dv unless the file names them, the
// parameter lam), the rest is Model.eqn. The file is read and compiled
// (Prepare), then every entry point is evaluated once on a mesh of five
// nodes. Any input must end in a prepared model or a VexaError, never a
// crash, a hang or another exception; the values may be anything (the
// calls' checks on them are not the reader's).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "EquationsTask.h"
#include "model/equations/EquationsModel.h"
#include "platform/Error.h"


extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const ModelTask task = FuzzedTask(data);
  EquationsModel model("Model.eqn", std::string(reinterpret_cast<const char*>(data) + 3, size - 3));
  try {
    model.Prepare(task);
  } catch (const VexaError&) {
    return 0;
  }
  try {
    EvaluateEveryEntry(model, task);
  } catch (const VexaError&) {
    // InpNst refuses a mesh, a start or a node of the file
  }
  return 0;
}
