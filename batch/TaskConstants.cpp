/*
 * Copies the task's data files into a temporary folder, lets the ordinary input reader fill a
 * ProblemState from them, and only then loads the equations file against that state to learn which
 * SPar slot each constant name stands for. The reader has to run first because the printed values
 * come from the SPar array it fills. Failures travel as VexaError to a single handler, which turns
 * them into one line on err and an error status.
 */
#include "batch/TaskConstants.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "model/ModelChoice.h"
#include "platform/Error.h"
#include "platform/Paths.h"
#include "platform/ScriptedDialogs.h"
#include "plugin/Calls.h"
#include "run/RunDriver.h"
#include "run/RunRecord.h"
#include "state/InputReader.h"

namespace fs = std::filesystem;

namespace {

// A scratch working folder for the reading, removed with the object.
struct ScratchFolder {
  fs::path path;
  ScratchFolder() {
    std::random_device rd;
    std::error_code ec;
    path = fs::temp_directory_path(ec) / ("vexa-constants-" + std::to_string(rd()) + "-" + std::to_string(rd()));
    // The first test of ec covers temp_directory_path, before create_directories resets it.
    // create_directories returns false for a folder that already exists, so a name collision is
    // refused rather than shared and later deleted.
    if (ec || !fs::create_directories(path, ec) || ec)
      throw VexaError("no scratch folder to read the task's constants in (" + path.string() + ")");
  }
  ~ScratchFolder() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    fs::remove_all(path, ec);
  }
};

void Copy(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
  if (ec) throw VexaError("The file " + from.string() + " cannot be read: " + ec.message(), from.filename().string());
}

// The palette of a working folder without Global.dat (the colours do not
// matter here; the reader wants the file).
const char* const kDefaultGlobal =
    "Colours of the plot (palette indices 1..20)\r\n"
    "-------------------------------------------\r\n"
    "15        background\r\n17        panel fill\r\n20        frame and grid\r\n";

}  // namespace

int PrintTaskConstants(const BatchOptions& o, std::ostream& out, std::ostream& err) {
  try {
    CheckTaskName(o.task);
    const fs::path task = o.workDir / o.task;
    std::error_code ec;
    if (!fs::is_directory(task, ec)) throw VexaError("The task folder " + task.string() + " does not exist");
    // Declared before s, hence destroyed after it: the folder goes last, on the error path too.
    ScratchFolder scratch;
    // Only the six data files follow keepData; Model.eqn is taken from the task folder either way.
    const fs::path data = o.keepData ? o.workDir : task;
    for (const char* name : {"Comp.dat", "Dimns.dat", "Graph.dat", "Methd.dat", "Model.dat", "Stand.dat"})
      Copy(data / name, scratch.path / name);
    if (fs::exists(o.workDir / "Global.dat", ec)) {
      Copy(o.workDir / "Global.dat", scratch.path / "Global.dat");
    } else {
      // The temporary stream closes at the end of this statement, so the file is complete before
      // ReadInput.
      std::ofstream(scratch.path / "Global.dat", std::ios::binary) << kDefaultGlobal;
    }
    ProblemState s;
    s.WorkDir = scratch.path;
    s.TaskName = o.task;
    s.ModelFrom = ModelSource::Equations;
    for (const auto& slot : ResultFileSlots) {
      TextWriter& f = s.*slot.file;
      f.Open(WorkFile(s, slot.name), slot.name);
    }
    ReadInput(s);
    for (const auto& slot : ResultFileSlots) (s.*slot.file).CloseQuietly();

    JsonObject constants;
    const fs::path eqn = task / "Model.eqn";
    // When this is skipped, constants stays empty and an empty object is still printed with normal
    // status.
    if (o.model != ModelSource::Plugin && fs::exists(eqn, ec)) {
      fs::create_directories(scratch.path / o.task, ec);
      Copy(eqn, EquationsPath(s));
      ScriptedDialogs dialogs;
      if (!LoadEquations(s, dialogs)) {
        const std::string box = dialogs.Transcript().empty() ? "" : dialogs.Transcript().back();
        // Drops the box's prefix up to the first ": ": "Error: bad name" has it at 5, so the text
        // from 7, "bad name", remains. Without a separator the whole text is kept.
        throw VexaError(box.substr(box.find(": ") == std::string::npos ? 0 : box.find(": ") + 2));
      }
      CallRenam(s);  // the equations model reads its file against the task here
      const Model& m = *s.LoadedModel;
      for (int k = 0; k < m.ConstantCount(); ++k) {
        // k counts the model's constants, while i is the SPar slot, and the two may differ.
        const int i = m.ConstantIndex(k);
        constants.AddRaw(m.ConstantName(k), JsonObject()
                                                .Add("slot", "SPar")
                                                .Add("index", i)
                                                .Add("value", s.SPar[static_cast<std::size_t>(i)])
                                                .str());
      }
    }
    // Reached only once everything has succeeded, so a failure leaves no partial JSON on out.
    out << constants.str() << '\n';
    return ExitNormal;
  } catch (const VexaError& e) {
    err << "vexa-batch: " << e.what() << '\n';
    return ExitError;
  }
}
