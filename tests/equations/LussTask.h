// The task an equations file of LUSS's shape is prepared for: two unknowns
// u, du, one model constant, the parameter lam.
#pragma once

#include "model/Model.h"

inline ModelTask LussTask() {
  ModelTask task;
  task.NDIM = 2;
  task.NPAR = 1;
  task.oboz = {"u", "du"};
  task.ImyaQ = "lam";
  return task;
}
