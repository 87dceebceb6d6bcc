/*
 * Decides from s.ModelFrom which model a run uses; only the Auto setting looks at the disk.
 */
#include "model/ModelChoice.h"

#include "platform/Library.h"
#include "platform/Paths.h"

std::filesystem::path EquationsPath(const ProblemState& s) {
  return TaskFile(s.WorkDir, s.TaskName, "Model.eqn");
}

bool UsesEquations(const ProblemState& s) {
  switch (s.ModelFrom) {
    case ModelSource::Plugin: return false;
    case ModelSource::Equations: return true;
    case ModelSource::Auto: break;
  }
  // With ec passed, exists reports a file-system error as false instead of throwing.
  std::error_code ec;
  const auto plugin = TaskFile(s.WorkDir, s.TaskName, std::string("Special") + LibrarySuffix());
  if (std::filesystem::exists(plugin, ec)) return false;
  return std::filesystem::exists(EquationsPath(s), ec);
}
