/*
 * Turns the arguments of vexa-batch into one run of a task and an exit status. ParseBatchOptions
 * fills a BatchOptions and throws BatchUsageError on a bad command line; ParseForRun turns that
 * into a message and a status. RunBatch then prints the model constants, hands the run to
 * SuperviseBatch, or stays in this process. RunBatchTask does the work around a run: it locks the
 * folder, loads data and model, hangs observers and hooks on a RunServices, calls ExecuteRun and
 * prints the summary. BatchLines is the state shared between the two halves: it gathers events,
 * estimates and warnings during the run, and the summary reads them afterwards.
 */
#include "batch/Batch.h"

#include <cmath>
#include <cstdio>
#include <optional>

#include "continuation/Reporting.h"
#include "estimate/Estimate.h"
#include "batch/FoldBatch.h"
#include "platform/Error.h"
#include "platform/FileIo.h"
#include "platform/FolderLock.h"
#include "platform/Library.h"
#include "platform/Locale.h"
#include "platform/Paths.h"
#include "platform/ScriptedDialogs.h"
#include "platform/Version.h"
#include "model/ModelChoice.h"
#include "plugin/PluginLoader.h"
#include "report/FinalReport.h"
#include "report/Func.h"
#include "batch/BatchPictures.h"
#include "run/RunDriver.h"
#include "batch/BatchSupervisor.h"
#include "run/RunRecord.h"
#include "run/StartFile.h"
#include "batch/TaskConstants.h"
#include "shell/Workspace.h"

namespace {

// A raw string, printed as it stands for --help, so a closing parenthesis directly followed by a
// double quote would end it early. The parser also accepts -h and three worker options that are
// not listed here; ParseForRun refuses those three for vexa-batch.
const char* const kUsage =
    R"(Usage: vexa-batch [options] TASK

Runs the task TASK of the working folder as the plot window of VEXA would,
answering its questions from the options below, and writes the result files
(*.rsl) and a picture of the plot into the working folder.

The working folder holds Global.dat and one folder per task (TASK/*.dat,
TASK/Special.so or TASK/Model.eqn). Unless --keep-data is given, the six
data files of TASK are first copied from TASK/ into the working folder, as
selecting the task in the main window does.

Options:
  -C DIR             use DIR as the working folder (default: the current folder)
  --keep-data        run on the data files already in the working folder
  --model=auto|plugin|equations
                     the model to run: the compiled plug-in Special.so or the
                     equations file Model.eqn of TASK (default auto: the
                     plug-in when TASK has one, else Model.eqn)
  --start=yes|no     answer to "Start the program?" (default yes)
  --continue=yes|no  answer to "Continue calculations?" (default yes)
  --add-steps N      answer to "Add number of steps" (default 0: end the run)
  --png FILE         save the picture to FILE at the end (default plot.png in
                     the working folder)
  --no-png           save no picture
  --png-each DIR     also save one picture per accepted point into the folder
                     DIR (relative paths are taken in the working folder)
  --svg FILE         also save the picture as SVG to FILE at the end
  --timeout SECONDS  stop the run at its next accepted point once SECONDS
                     have passed, as a No to "Continue calculations?" does
                     (final report and Cont_.rsl written; exit status 4)
  --in-process       run the task in this process, without a worker process
                     (to debug a plug-in, e.g. under gdb)
  --json FILE        write a machine-readable record of the run to FILE (JSON:
                     every accepted point and event at full precision, the
                     stop code, the result files; relative paths are taken in
                     the working folder)
  --fold NAME=LOW..HIGH
                     after the branch, follow its first turning point as the
                     constant NAME (its name in Model.dat or Model.eqn, or
                     SPar[i]) varies between LOW and HIGH: the fold curve and
                     its cusps, written to Fold_.rsl (picture Fold.png
                     beside the --png picture)
  --fold-at VALUE    also report the turning points at NAME = VALUE
  --fold-from FILE[:K]
                     start the fold curve from turning point K (default 1) of
                     FILE, an earlier run's Bif1_.rsl (relative paths in the
                     working folder; read after the run)
  --switch FILE[:K]  start on the other branch through branch point K
                     (default 1) of FILE, an earlier run's Branch_.rsl
                     (relative paths in the working folder): the branch
                     point solved again, the other branch's direction taken
                     from the branching equation (the second derivatives
                     along the two null vectors; at a transcritical point
                     it moves the parameter too), the run's first point
                     moved off it by the standard step of the node value
                     (or the parameter) that the direction moves most, that
                     value held
  --start-from FILE[:K]
                     start from record K (default 1) of FILE, a result file
                     of solution tables (Step_.rsl, Solv_.rsl, Bif1_.rsl,
                     Branch_.rsl) or Cont_.rsl instead of InpNst's start: its mesh, values,
                     parameter and continuation unknown; with a Methd.dat
                     Ndel other than the record's, the solution is carried to
                     Ndel intervals by the scheme's cubic interpolation.
                     FILE may be a run record (--json): FILE:K and
                     FILE:points:K its accepted point K, FILE:events:K its
                     event K, counted from 1 (Python's result.points[K-1])
  --at V1,V2,...     also report the solutions at NAME = V1, V2, ... as the
                     crossings of Qsolv are reported (Solv_.rsl records,
                     corrected, estimated), without asking
  --reverse          with --switch: the other side of the branch; with
                     --start-from: the direction reversed (H8 = -H8)
  --quiet            print no progress lines
  --no-estimates     skip the error estimates of the turning points and the
                     crossings (Estim_.rsl keeps only its header line)
  --tol X            the accuracy the run follows: between accepted points
                     the mesh grows (within Nmax) where the discretization
                     indicator of a component, on the scale Ys, exceeds X; an
                     event whose error estimate exceeds X (relative to
                     max(1, |value|)) is warned about. Without it the mesh
                     is the task's and the warnings use 1e-3
  --step-control=standard|newton
                     the step after an accepted point: standard (the default,
                     E2 times the last step) or newton (2 times the last step
                     after at most N8/2 iterations, falling to 1/2 at N8
                     iterations, at most E2 times it where the continuation
                     unknown changes); either within E1..E3 times the
                     standard step
  --constants        run nothing: print the model constants that TASK's
                     Model.eqn names, as one line of JSON:
                     {"NAME": {"slot": "SPar", "index": I, "value": X}, ...}
                     (I: the index of "constant NAME = SPar[I]", X: SPar[I]
                     of Model.dat; {} without Model.eqn or with
                     --model=plugin); nothing is copied or written
  --help             show this text
  --version          show the version of VEXA
  --                 end of the options: what follows is the task (a task
                     whose name starts with '-')

Every question and message of the run is printed with its answer.

FILE may be '-' for standard output (for one of --png, --svg and --json);
the run's own lines then go to the error output. A FILE that is a pipe or a
device is written as it is; a symbolic link is followed and the file it
names replaced; any other FILE is replaced whole once it is written.

The run goes on in a process of its own (vexa-worker, or on Linux a copy of
this process running the same code), so that a plug-in that
crashes, calls exit() or hangs ends the run with a message saying so and
leaves the results written up to then, closed by the final report of a run
that ended early (Check.rsl's stop code 11, Bif2_.rsl's table of the
completed steps), as after an exception of the plug-in. SIGINT (Ctrl+C) and
SIGTERM stop the run as --timeout does.

Exit status: 0 the run ended normally: at the step budget (stop code 0), at
the edge of the region (7), or by the answer No (8, --continue=no, a Stop);
3 the run ended with another stop code (said on stderr too); 1 an error (a
data file, the plug-in, a result file, a plug-in that ended the run); 2 a
usage error (also -C to a missing folder); 4 the time of --timeout ran
out; 130 or 143 the run was stopped by SIGINT or SIGTERM.
)";

// The match is exact: "Yes", "y" or the empty value of "--start=" throws. The option name is
// passed in only for the message.
Answer YesNo(const std::string& option, const std::string& value) {
  if (value == "yes") return Answer::Yes;
  if (value == "no") return Answer::No;
  throw BatchUsageError(option + " takes yes or no, not '" + value + "'");
}

// "-" (standard output) is for one output at most, and not for --png-each,
// which names a folder.
void CheckOutputs(const BatchOptions& o) {
  // Runs while the paths are still as the user typed them, before ParseBatchOptions puts relative
  // ones under the working folder.
  if (o.pngEach && IsStandardOutput(*o.pngEach))
    throw BatchUsageError("--png-each takes a folder, not '-' (standard output)");
  int taken = 0;
  // Adds 0 or 1 per output; the && keeps an option that was not given from being dereferenced.
  // With "--png - --json -" the sum is 2 and the command line is refused.
  for (const auto* file : {&o.png, &o.svg, &o.json}) taken += *file && IsStandardOutput(**file);
  if (taken > 1) throw BatchUsageError("only one of --png, --svg and --json can be '-' (standard output)");
}

}  // namespace

// VEXA_VERSION has to be a string literal, since the compiler joins it with the literals on either
// side.
std::string VersionLine(const std::string& program) {
  return program + " (VEXA) " VEXA_VERSION "\n";
}

// The answers are filed under the wording of the questions, the same wording kUsage quotes, so a
// reworded question needs its string changed here as well. The number of steps is handed over as
// text, as a user would type it; ParseBatchOptions has already checked that it is an integer.
BatchDialogs::BatchDialogs(const BatchOptions& o, std::ostream& out) : ScriptedDialogs(&out) {
  SetAnswer("Start the program?", o.start);
  SetAnswer("Continue calculations?", o.cont);
  AddInput("Add number of steps", o.addSteps);
}

namespace {

// x with up to 12 significant digits, as a user writes it.
std::string ShortReal(double x) {
  // The longest result, such as -1.23456789012e-308, has 19 characters, so 32 leave room for the
  // final null. Rounding to 12 digits hides binary noise: 0.1 + 0.2 is shown as 0.3.
  char b[32];
  std::snprintf(b, sizeof b, "%.12g", x);
  return b;
}

}  // namespace

// One pass from left to right, in which a repeated option replaces its earlier value, except --at,
// which adds to the list. Checks that involve two options wait until after the loop, so the order
// on the command line does not matter to them. Throws BatchUsageError at the first problem.
BatchOptions ParseBatchOptions(const std::vector<std::string>& args) {
  BatchOptions o;
  bool optionsEnded = false;  // after "--" every argument is a task name
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the following argument whatever it looks like, so "-C --quiet" makes "--quiet" the
    // folder. It advances i: afterwards args[i] is the value, while the reference a still names
    // the option.
    auto next = [&]() -> const std::string& {
      if (i + 1 >= args.size()) throw BatchUsageError(a + " needs a value");
      return args[++i];
    };
    // The test for an empty argument comes before a[0] is read. An empty argument counts as a task
    // name but leaves o.task empty, so on its own it ends in "no task given".
    if (optionsEnded || a.empty() || a[0] != '-') {
      if (!o.task.empty())
        throw BatchUsageError("only one task can be run, not '" + Escaped(o.task) + "' and '" + Escaped(a) + "'");
      o.task = a;
    } else if (a == "--") {
      optionsEnded = true;
    } else if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--version") {
      o.version = true;
    } else if (a == "-C") {
      o.workDir = PathOf(next());
    } else if (a == "--keep-data") {
      o.keepData = true;
    } else if (a == "--fold") {
      FoldRequest r;
      std::string why;
      // Parsed here only to refuse a bad value early. The text itself is what is kept, and it is
      // parsed again wherever the range or the constant is needed.
      if (!ParseFoldOption(next(), r, why)) throw BatchUsageError(why);
      // next() has moved i on, so this is the value and not "--fold".
      o.fold = args[i];
    } else if (a == "--fold-from") {
      std::filesystem::path file;
      std::string why;
      if (!ParseFoldFrom(next(), file, o.foldFromIndex, why)) throw BatchUsageError(why);
      o.foldFrom = file;
    } else if (a == "--switch" || a == "--start-from") {
      std::filesystem::path file;
      std::string why;
      int k = 1;
      // Both options write the same startList. They cannot get in each other's way, because giving
      // both is refused after the loop.
      if (!ParseStartOption(next(), file, k, o.startList, why)) throw BatchUsageError(a + ": " + why);
      (a == "--switch" ? o.switchFrom : o.startFrom) = file;
      (a == "--switch" ? o.switchIndex : o.startIndex) = k;
    } else if (a == "--at") {
      const std::string& v = next();
      std::size_t from = 0;
      // The bound is <= so that the piece after a last comma is looked at too, even an empty one.
      // For "0.5,2" (size 5) the comma at 3 gives "0.5" and from = 4; then no comma is found, min
      // turns npos into 5, the piece is "2", and from = 6 ends the loop.
      while (from <= v.size()) {
        const std::size_t comma = std::min(v.find(',', from), v.size());
        double x = 0;
        if (!ParseReal(v.substr(from, comma - from), x) || !std::isfinite(x))
          throw BatchUsageError("--at takes numbers separated by commas, not '" + v + "'");
        o.at.push_back(x);
        from = comma + 1;
      }
    } else if (a == "--reverse") {
      o.reverse = true;
    } else if (a == "--fold-at") {
      const std::string& v = next();
      double x = 0;
      if (!ParseReal(v, x)) throw BatchUsageError("--fold-at takes a number, not '" + v + "'");
      // rfind with position 0 can match only at the start, which makes it a prefix test. The
      // number given to substr is the length of that prefix, 8 for "--model=", and has to change
      // with the name; the other options with '=' work the same way.
      o.foldAt = x;
    } else if (a.rfind("--model=", 0) == 0) {
      const std::string v = a.substr(8);
      if (v == "auto") o.model = ModelSource::Auto;
      else if (v == "plugin") o.model = ModelSource::Plugin;
      else if (v == "equations") o.model = ModelSource::Equations;
      else throw BatchUsageError("--model takes auto, plugin or equations, not '" + v + "'");
    } else if (a.rfind("--start=", 0) == 0) {
      o.start = YesNo("--start", a.substr(8));
    } else if (a.rfind("--continue=", 0) == 0) {
      o.cont = YesNo("--continue", a.substr(11));
    } else if (a == "--add-steps") {
      const std::string& v = next();
      int32_t n = 0;
      // The number n is thrown away: the parse is only a check, and the text goes on to
      // BatchDialogs as the typed answer.
      if (!ParseInteger(v, n)) throw BatchUsageError("--add-steps takes an integer, not '" + v + "'");
      o.addSteps = v;
    } else if (a == "--png") {
      o.png = PathOf(next());
    } else if (a == "--no-png") {
      o.png.reset();
    } else if (a == "--png-each") {
      o.pngEach = PathOf(next());
    } else if (a == "--svg") {
      o.svg = PathOf(next());
    } else if (a == "--timeout") {
      const std::string& v = next();
      char* end = nullptr;
      o.timeout = std::strtod(v.c_str(), &end);
      // Text left after the number, as in "10s", is refused through *end. The form !(x > 0) also
      // catches NaN, which a plain x <= 0 would let through, and the upper limit keeps out
      // infinity.
      if (v.empty() || *end != '\0' || !(o.timeout > 0) || o.timeout > 1e7)
        throw BatchUsageError("--timeout takes a number of seconds greater than 0, not '" + v + "'");
    } else if (a == "--in-process") {
      o.inProcess = true;
    } else if (a == "--frames") {
      // This option and the next two are accepted by the parser without complaint; it is
      // ParseForRun that turns them away when vexa-batch is given them.
      o.frames = next();
    } else if (a == kPictureAtEndOption) {
      o.pictureAtEnd = true;
    } else if (a == kAnswersInWorkerOption) {
      o.answersInWorker = true;
    } else if (a == "--json") {
      o.json = PathOf(next());
    } else if (a == "--quiet") {
      o.quiet = true;
    } else if (a == "--no-estimates") {
      o.estimates = false;
    } else if (a == "--tol") {
      const std::string& v = next();
      // NaN fails the comparison with 0, and infinity passes it, hence the separate test for a
      // finite value.
      if (!ParseReal(v, o.tolerance) || !(o.tolerance > 0) || !std::isfinite(o.tolerance))
        throw BatchUsageError("--tol takes a number greater than 0, not '" + v + "'");
    } else if (a.rfind("--step-control=", 0) == 0) {
      StepRule rule = StepRule::Standard;
      if (!StepRuleFromName(a.substr(15), rule))
        throw BatchUsageError("--step-control takes standard or newton, not '" + a.substr(15) + "'");
      o.stepControl = rule;
    } else if (a == "--constants") {
      o.constants = true;
    } else {
      throw BatchUsageError("unknown option " + Escaped(a));
    }
  }
  // Returns before the checks below, so --help and --version need neither a task nor an existing
  // working folder. A bad argument anywhere on the line has already thrown by then.
  if (o.help || o.version) return o;
  if (o.task.empty()) throw BatchUsageError("no task given");
  // The name is the first line of every result file: a line break or another
  // control character in it would break that line.
  if (HasControlCharacter(o.task))
    throw BatchUsageError("the task name '" + Escaped(o.task) +
                          "' holds a control character (a line break, a tab, ...); rename the task's folder");
  CheckOutputs(o);
  if (o.switchFrom && o.startFrom)
    throw BatchUsageError("--switch and --start-from cannot be given together");
  if (o.reverse && !o.switchFrom && !o.startFrom)
    throw BatchUsageError("--reverse needs --switch or --start-from");
  if ((o.foldAt || o.foldFrom) && !o.fold)
    throw BatchUsageError(std::string(o.foldAt ? "--fold-at" : "--fold-from") + " needs --fold");
  if (o.fold && o.foldAt) {
    // The text passed this same parser in the loop, so the result is not tested again. The range
    // check has to wait until here because --fold-at may stand before --fold.
    FoldRequest r;
    std::string why;
    ParseFoldOption(*o.fold, r, why);
    // Both ends of the range are allowed. Written as a negated "inside" test, it also refuses NaN,
    // which fails both comparisons.
    if (!(*o.foldAt >= r.low && *o.foldAt <= r.high))
      throw BatchUsageError("--fold-at " + ShortReal(*o.foldAt) + " lies outside the range of --fold " +
                            *o.fold);
  }
  // A working folder that is missing, not a folder, or cannot even be looked
  // at (a loop of symbolic links, a path too long) is a usage error.
  std::error_code ec;
  const auto status = std::filesystem::status(o.workDir, ec);
  // A missing folder is let through here, because the next test has its own message for it, "does
  // not exist" as against "is not a folder". Other failures are reported in the system's words.
  if (ec && ec != std::errc::no_such_file_or_directory)
    throw BatchUsageError("-C " + o.workDir.string() + ": " + ec.message());
  if (!std::filesystem::is_directory(status))
    throw BatchUsageError("-C " + o.workDir.string() + ": the working folder " +
                          (std::filesystem::exists(status) ? "is not a folder" : "does not exist"));
  // Relative output paths are in the working folder, like the result files;
  // "-" is standard output.
  for (std::optional<std::filesystem::path>* file : {&o.png, &o.pngEach, &o.svg, &o.json})
    if (*file && (*file)->is_relative() && !IsStandardOutput(**file)) **file = o.workDir / **file;
  if (o.pngEach) {
    std::error_code ignored;
    const auto folder = std::filesystem::status(*o.pngEach, ignored);
    // A folder that does not exist yet passes; only something that exists and is not a folder is
    // refused. An unknown status counts as not existing, so the ignored error does not stop the
    // run here.
    if (std::filesystem::exists(folder) && !std::filesystem::is_directory(folder))
      throw BatchUsageError("--png-each takes a folder; " + o.pngEach->string() + " is a file");
  }
  return o;
}

// Keeps progress lines out of a picture or record that is being written to standard output, where
// they would corrupt it.
std::ostream& TextStream(const BatchOptions& o, std::ostream& out, std::ostream& err) {
  return StandardOutputTaken(o) ? err : out;
}

namespace {

std::string Fixed(double x) { return FormatExp(x, 6, 2); }

// Fold.png goes beside the --png picture when that is a file (a link's
// target's folder), else (standard output, a FIFO, a device) into the
// working folder.
std::filesystem::path FoldPictureFolder(const BatchOptions& o) {
  // Dereferences o.png, so the caller must have checked that a picture is wanted; RunBatchTask
  // does.
  if (IsStandardOutput(*o.png)) return o.workDir;
  std::error_code ec;
  const auto status = std::filesystem::status(*o.png, ec);
  // A picture that does not exist yet is not caught here and goes on to the parent folder below,
  // as an existing regular file does: /out/a.png gives /out.
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) return o.workDir;
  try {
    return FinalLinkTarget(*o.png, o.png->string()).parent_path();
  } catch (const VexaError&) {
    return o.png->parent_path();  // a loop of links: the picture's save says so
  }
}

}  // namespace

namespace {

// Options as vexa-batch reads them; false with the exit status for --help
// and usage errors.
bool ParseForRun(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                 BatchOptions& o, int& status) {
  // status is set only on the paths that return false. On true the caller goes on with o and
  // leaves status alone.
  try {
    o = ParseBatchOptions(args);
  } catch (const BatchUsageError& e) {
    err << "vexa-batch: " << e.what() << "\nTry 'vexa-batch --help'.\n";
    status = ExitUsage;
    return false;
  }
  if (o.help || o.version) {
    out << (o.help ? kUsage : VersionLine("vexa-batch"));
    status = ExitNormal;
    return false;
  }
  if (!o.frames.empty() || o.pictureAtEnd || o.answersInWorker) {
    err << "vexa-batch: "
        << (o.pictureAtEnd ? kPictureAtEndOption : o.answersInWorker ? kAnswersInWorkerOption : "--frames")
        << " is an option of vexa-worker\nTry 'vexa-batch --help'.\n";
    status = ExitUsage;
    return false;
  }
  return true;
}

}  // namespace

// The ending pointer is only passed through to SuperviseBatch; with --constants or --in-process it
// is not touched.
int RunBatch(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
             const std::filesystem::path& worker, ChildProcess* ending) {
  BatchOptions o;
  int status = 0;
  if (!ParseForRun(args, out, err, o, status)) return status;
  if (o.constants) return PrintTaskConstants(o, out, err);
  std::ostream& text = TextStream(o, out, err);
  // The worker and the picture module are found beside the program.
  const WorkerStart start = WorkerStartFromEnvironment();
  if (!o.inProcess) return SuperviseBatch(o, args, text, err, worker, start, ending);
  // WorkerPath() is asked only when the caller named no worker. No worker is started on this path;
  // its folder alone is used.
  return RunBatchInProcess(o, text, err, (worker.empty() ? WorkerPath() : worker).parent_path(), start);
}

// Chosen by passing a literal nullptr in place of the worker's path. The task then runs in this
// process whether or not --in-process was given.
int RunBatch(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, std::nullptr_t) {
  BatchOptions o;
  int status = 0;
  if (!ParseForRun(args, out, err, o, status)) return status;
  if (o.constants) return PrintTaskConstants(o, out, err);
  return RunBatchInProcess(o, TextStream(o, out, err), err, {});  // no folder, no picture module
}

namespace {

// vexa-batch's own listener of a run: a progress line per completed point
// (unless --quiet), each warning on err as it comes, and what the summary
// lists after the run: the events with their estimates' lines, the estimates
// and the warnings; the fold job hears the events.
struct BatchLines : RunObserver {
  // The events as the summary lists them: the line, then the estimate's line.
  struct SummaryEvent {
    std::string kind;
    int number = 0;
    double q = 0;
    // Stays empty until Estimate finds this event again; the summary prints the line only when
    // there is one.
    std::string estimate;
  };
  // Keeps references, so the options, both streams and the problem state must outlive this object.
  BatchLines(const BatchOptions& o, std::ostream& out, std::ostream& err, ProblemState& s)
      : o(o), out(out), err(err), s(s) {}

  void AcceptedPoint(const ProblemState& st, const RunContext& rc) override {
    if (o.quiet) return;
    out << "step " << st.ISTEP << ": " << st.ImyaQ.str() << " =" << Fixed(st.QMOD) << "  ("
        << rc.RecordI9 << "," << rc.RecordJ9 << ")  iterations " << st.I0;
    // The values of the current step are at ISTEP + 1, the entry VychBi writes, since these arrays
    // are used from 1. MGrB decides how many are shown: none at 0, the first at 1, both from 2 up.
    if (st.MGrB >= 1) out << "  " << st.NameB[1].str() << " =" << Fixed(st.BifY1[st.ISTEP + 1]);
    if (st.MGrB >= 2) out << "  " << st.NameB[2].str() << " =" << Fixed(st.BifY2[st.ISTEP + 1]);
    out << '\n';
  }
  void Event(const ProblemState&, const RunContext&, const EventCorrection& c) override {
    // The number is taken now, while this event is the latest of its kind. Estimate needs kind and
    // number together to find the entry again.
    events.push_back({c.kind, EventNumber(s, c.kind), c.q, {}});
    if (fold) fold->OnEvent(s, c.kind.c_str());
  }
  void Estimate(const ProblemState&, const RunContext&, const EventEstimate& e) override {
    estimates.push_back(EstimateSummary(e));
    // Searches from the newest event back and stops at the first match. An estimate that matches
    // no event is still in the estimates list above, so the summary does not lose it.
    for (auto it = events.rbegin(); it != events.rend(); ++it)
      if (it->kind == e.kind && it->number == e.number) {
        it->estimate = EstimateBrief(e);
        break;
      }
  }
  // Each warning on stderr as it comes, and again in the summary.
  void Warning(const std::string& text) override {
    warnings.push_back(text);
    err << "warning: " << text << '\n';
  }

  const BatchOptions& o;
  std::ostream& out;
  std::ostream& err;
  ProblemState& s;
  std::vector<SummaryEvent> events;
  std::vector<std::string> estimates;
  std::vector<std::string> warnings;
  // Set only with --fold. It lives here so that Event can feed it during the run, and must
  // therefore be filled before ExecuteRun.
  std::optional<FoldJob> fold;
};

}  // namespace

// Returns ExitNormal, ExitError or ExitStopCode; the statuses kUsage lists for --timeout and
// signals are not produced here. The checks of name, folder, lock, data, model and start files
// come before ExecuteRun, so that a bad request costs no computing time.
int RunBatchTask(const BatchOptions& o, std::ostream& out, std::ostream& err, BatchHost& host) {
  ProblemState s;
  s.WorkDir = o.workDir;
  s.TaskName = o.task;
  s.ModelFrom = o.model;
  Dialogs& dialogs = host.dialogs;
  SystemLocale locale;
  LibraryLoader& loader = host.loader;

  IgnoreBrokenPipe();  // a closed output stops the progress lines, not the run
  std::optional<FolderLock> lock;  // the working folder is this run's from the copy to the end
  try {
    // The order matters: the name is checked before paths are built from it, and the folder is
    // known to exist before it is locked. The lock comes before LoadTaskData, because that call
    // already overwrites data files in the folder.
    CheckTaskName(s.TaskName);
    std::error_code ec;
    if (!std::filesystem::is_directory(s.WorkDir, ec))
      throw VexaError("The working folder " + s.WorkDir.string() + " does not exist");
    lock.emplace(s.WorkDir);
    if (!o.keepData) LoadTaskData(s);
  } catch (const VexaError& e) {
    err << "vexa-batch: " << e.what() << '\n';
    return ExitError;
  }
  if (!LoadPlugin(s, loader, dialogs)) {
    // Names the file that belongs to the model source in use, so the user sees which of the two
    // was tried.
    err << "vexa-batch: the model of task " << s.TaskName << " could not be loaded ("
        << (UsesEquations(s) ? EquationsPath(s) : PluginPath(s)).string() << ")\n";
    return ExitError;
  }

  BatchLines lines(o, out, err, s);
  RunServices services{dialogs, host.canvas, locale, loader};
  services.onInputRead = host.onInputRead;
  // This function already holds the folder's lock, so the run is told not to take it a second
  // time.
  services.lockFolder = false;
  if (o.fold) {
    FoldRequest request;
    std::string why;
    ParseFoldOption(*o.fold, request, why);  // checked when the options were read
    request.at = o.foldAt;
    lines.fold = FoldJob{request, {}, {}, o.foldFrom, o.foldFromIndex};
    try {
      // A bad --fold-from file is reported now and not after a long run, although its turning
      // point is used only once the run is over.
      lines.fold->CheckStartFile(s);
    } catch (const VexaError& e) {
      err << "vexa-batch: " << e.what() << '\n';
      return ExitError;
    }
    // Captures lines and locale by reference, which holds because both live until this function
    // returns and ExecuteRun is called within it.
    services.afterRun = [&](ProblemState& st) { lines.fold->AfterRun(st, locale); };
  }
  std::optional<FoldJob>& fold = lines.fold;
  services.estimates = o.estimates;
  services.tolerance = o.tolerance;
  services.stepControl = o.stepControl;
  services.requestedValues = o.at;
  // A start file is read before the run, which opens the result files anew.
  std::string startText;
  // An absolute file stays as given, since joining a folder with an absolute path yields the
  // absolute path. With neither option the path is empty and is not used.
  const std::filesystem::path startFile =
      o.switchFrom ? s.WorkDir / *o.switchFrom : o.startFrom ? s.WorkDir / *o.startFrom : "";
  if (o.switchFrom || o.startFrom) {
    try {
      startText = ReadStartFile(startFile);
    } catch (const VexaError& e) {
      err << "vexa-batch: " << e.what() << '\n';
      return ExitError;
    }
    // The text was read beforehand, but parsing waits for this hook because it needs NDIM and Nmax
    // of the run's own state. The reversal takes two forms: a sign of -1 for the branch direction
    // with --switch, a flag with --start-from.
    services.onStart = [&](ProblemState& st) {
      const int k = o.switchFrom ? o.switchIndex : o.startIndex;
      const SavedPoint p = ParseSavedPoint(startText, startFile, k, st.NDIM, st.Nmax, o.startList);
      UseSavedStart(st, o.switchFrom ? BranchSwitchStart(st, p, o.reverse ? -1.0 : 1.0)
                                     : SavedStartOnMesh(st, p, o.reverse));
    };
  }
  // This assignment replaces the whole list, so it has to come before the host's observer is added
  // and before the record is attached. The host's observer may be null.
  services.observers = {&lines};
  if (host.observer) services.observers.push_back(host.observer);

  RunRecord record;
  if (o.json) record.Attach(s, services);

  const RunResult result = ExecuteRun(s, services);
  // Written before the outcome is looked at, so that a failed run leaves its record too.
  if (o.json) {
    try {
      record.Write(s, result, *o.json);
    } catch (const VexaError& e) {
      err << "vexa-batch: " << e.what() << '\n';
      return ExitError;
    }
  }
  if (result.outcome == RunOutcome::Failed) {
    err << "vexa-batch: " << result.error << '\n';
    return ExitError;
  }

  out << "Run of " << s.TaskName << " finished: ISTOP = " << s.ISTOP;
  const std::string message = StopMessage(s.ISTOP);
  if (!message.empty()) out << " (" << message << ")";
  out << "\nAccepted steps: " << s.ISTEP << "\n";
  if (s.ISTOP != StopNone && s.ISTOP != StopUser) {
    out << "stop reason: " << StopReason(s) << '\n';
    // Repeated on the error stream so that a script that keeps only the errors learns the reason
    // as well.
    err << "vexa-batch: stop: " << StopReason(s) << '\n';
  }
  for (const BatchLines::SummaryEvent& e : lines.events) {
    out << e.kind << " at " << s.ImyaQ.str() << " =" << FormatExp(e.q, 12, 2) << '\n';
    if (!e.estimate.empty()) out << "  " << e.estimate << '\n';
  }
  for (const std::string& line : lines.estimates) out << "estimate of the " << line << '\n';
  for (const std::string& text : lines.warnings) out << "warning: " << text << '\n';
  // lexically_normal works on the text alone: it removes "." and ".." parts but follows no
  // symbolic links.
  out << "Results in " << std::filesystem::absolute(s.WorkDir).lexically_normal().string() << '\n';
  // Two conditions, because the job exists whenever --fold was given, while the curve may still be
  // absent.
  if (fold && fold->curve) {
    PrintFoldSummary(out, s, *fold->curve);
    // --no-png therefore drops Fold.png as well, and the test is what allows FoldPictureFolder to
    // dereference o.png.
    if (o.png) SaveFoldPicture(s, *fold->curve, FoldPictureFolder(o) / "Fold.png", out, err);
  }
  if (NormalEnd(s.ISTOP)) return ExitNormal;
  // The reason of exit status 3 also where a script reads its errors.
  err << "vexa-batch: the run of " << s.TaskName << " ended with ISTOP = " << s.ISTOP;
  if (!message.empty()) err << " (" << message << ")";
  err << '\n';
  return ExitStopCode;
}
