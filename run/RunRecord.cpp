// The machine-readable record of a run: JSON builder, point and event
// objects, the document. See RunRecord.h for the layout.
#include "run/RunRecord.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "continuation/Reporting.h"
#include "platform/Error.h"
#include "platform/FileIo.h"
#include "plugin/Calls.h"
#include "report/FinalReport.h"
#include "report/Func.h"

std::string JsonNumber(double x) {
  // JSON has no notation for infinities or NaN.
  if (!std::isfinite(x)) return "null";
  // The shortest form of a double needs at most 24 characters, as in -2.2250738585072014e-308, so
  // the conversion cannot run out of room. It also ignores the locale: the decimal sign is a
  // point.
  std::array<char, 32> buf{};
  const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), x);
  return std::string(buf.data(), r.ptr);
}

std::string JsonString(std::string_view utf8) {
  std::string out = "\"";
  for (const char c : utf8) {
    // Where char is signed, UTF-8 bytes from 0x80 up are negative and would pass the test for
    // control characters below.
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      // Six characters and the terminating zero; a tab becomes a backslash followed by u0009.
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\u%04x", u);
      out += esc;
    } else {
      out += c;  // UTF-8 passes through as it is
    }
  }
  return out + "\"";
}

void JsonObject::Key(std::string_view key) {
  // The body starts as an opening brace alone, so a length above 1 means a field is already there
  // and a comma is due. Keys are not compared: adding one twice writes it twice.
  if (body_.size() > 1) body_ += ',';
  body_ += JsonString(key);
  body_ += ':';
}

JsonObject& JsonObject::Add(std::string_view key, double value) {
  Key(key);
  body_ += JsonNumber(value);
  return *this;
}

JsonObject& JsonObject::Add(std::string_view key, int value) {
  Key(key);
  body_ += std::to_string(value);
  return *this;
}

JsonObject& JsonObject::Add(std::string_view key, std::string_view text) {
  Key(key);
  body_ += JsonString(text);
  return *this;
}

JsonObject& JsonObject::Add(std::string_view key, const std::vector<double>& values) {
  std::string array = "[";
  for (std::size_t k = 0; k < values.size(); ++k) array += (k ? "," : "") + JsonNumber(values[k]);
  return AddRaw(key, array + "]");
}

JsonObject& JsonObject::Add(std::string_view key, const std::vector<std::string>& texts) {
  std::string array = "[";
  for (std::size_t k = 0; k < texts.size(); ++k) array += (k ? "," : "") + JsonString(texts[k]);
  return AddRaw(key, array + "]");
}

// The text goes in unescaped and unchecked, so the caller must pass one complete JSON value or the
// whole document becomes unreadable.
JsonObject& JsonObject::AddRaw(std::string_view key, std::string_view json) {
  Key(key);
  body_ += json;
  return *this;
}

std::string JsonRows(const ProblemState& s, const TV& rows) {
  std::string out = "[";
  // Node arrays count from 1, so row 0 and column 0 are left out; N5 = 3 and NDIM = 2 give three
  // rows of two numbers.
  for (int i = 1; i <= s.N5; ++i) {
    out += i > 1 ? ",[" : "[";
    for (int j = 1; j <= s.NDIM; ++j) out += (j > 1 ? "," : "") + JsonNumber(rows[i][j]);
    out += ']';
  }
  return out + "]";
}

namespace {

std::vector<double> Mesh(const ProblemState& s) {
  // Skips D[0]: with N5 = 11 the copy holds D[1] to D[11].
  return std::vector<double>(s.D.begin() + 1, s.D.begin() + 1 + s.N5);
}

// Entry k of the diagram histories: BifY1[k] .. for the MGrB functions drawn.
std::vector<double> DiagramEntry(const ProblemState& s, int k) {
  std::vector<double> values;
  if (s.MGrB >= 1) values.push_back(s.BifY1[k]);
  if (s.MGrB >= 2) values.push_back(s.BifY2[k]);
  return values;
}

// The diagram values VychBi gives for the event slot (QOld, Y rows 1..N5).
// VychBi writes entry ISTEP+1 of the histories, which the completion of the
// point overwrites later; it is put back as it was all the same. A plug-in
// failing here leaves the values not finite (null) and the run unchanged.
std::vector<double> EventDiagram(ProblemState& s) {
  const int k = s.ISTEP + 1;
  // Saved before the call, because VychBi overwrites these three entries.
  const double q = s.BifQ[k], y1 = s.BifY1[k], y2 = s.BifY2[k];
  std::vector<double> values;
  try {
    CallVychBi(s, s.QOld, s.Y);
    values = DiagramEntry(s, k);
  } catch (const VexaError&) {
    // One NaN per diagram function keeps the list as long as "diagram_names".
    values.assign(static_cast<std::size_t>(s.MGrB), std::nan(""));
  }
  // Reached after success and after a caught failure alike, so the histories are restored either
  // way.
  s.BifQ[k] = q;
  s.BifY1[k] = y1;
  s.BifY2[k] = y2;
  return values;
}

// The object of the accepted point just completed: its diagram entry ISTEP+1,
// the continuation unknown chosen there (that of the next step), the Newton
// iterations it took, mesh and solution.
std::string PointObject(const ProblemState& s) {
  // The histories count from 1 and ISTEP from 0, so the point with ISTEP = 4 has its diagram
  // values in entry 5. The solution comes from V, whereas events take theirs from Y.
  return JsonObject()
      .Add("ISTEP", s.ISTEP)
      .Add("q", s.QMOD)
      .Add("diagram", DiagramEntry(s, s.ISTEP + 1))
      .Add("I9", s.I9)
      .Add("J9", s.J9)
      .Add("iterations", s.I0)
      .Add("mesh", Mesh(s))
      .AddRaw("solution", JsonRows(s, s.V))
      .str();
}

}  // namespace

// The state is not const because EventDiagram lets the plug-in write into the histories for a
// moment.
JsonObject EventObject(ProblemState& s, const char* kind, double q) {
  JsonObject event;
  event.Add("kind", kind)
      .Add("index", EventNumber(s, kind))
      .Add("ISTEP", s.ISTEP)
      .Add("q", q)
      .Add("diagram", EventDiagram(s))
      .Add("I9", s.I9)
      .Add("J9", s.J9)
      .Add("mesh", Mesh(s))
      .AddRaw("solution", JsonRows(s, s.Y));
  return event;
}

void AddEstimate(JsonObject& event, const EventEstimate& e) {
  std::string values = "[";
  // Bounded by the array as well as by count; a count of 0 leaves an empty list.
  for (int k = 0; k < e.count && k < static_cast<int>(e.values.size()); ++k) {
    const EstimatedValue& v = e.values[k];
    values += (k ? "," : "") + JsonObject()
                                   .Add("name", v.name)
                                   .Add("value", v.value)
                                   .Add("fine", v.fine)
                                   .Add("estimate", v.estimate)
                                   .Add("improved", v.improved)
                                   .Add("order", v.order)
                                   .str();
  }
  // Written whether or not the estimate is available, so a reader finds the same keys in both
  // cases.
  event.AddRaw("estimate", JsonObject()
                               .AddBool("available", e.available)
                               .Add("failure", e.failure)
                               .AddRaw("values", values + "]")
                               .Add("solution_estimate", e.solutionEstimate)
                               .str());
}

void AddCorrection(JsonObject& event, const EventCorrection& c) {
  event.Add("q_located", c.located).AddBool("corrected", c.corrected);
  if (!c.corrected) event.Add("correction_failure", c.failure);
}

void RunRecord::Attach(ProblemState& s, RunServices& services) {
  // The observer calls receive a const state, but building an event needs a writable one, hence
  // this pointer. Attach must therefore precede the first event, and both the state and this
  // record must outlive the run.
  s_ = &s;
  services.observers.insert(services.observers.begin(), this);
}

void RunRecord::AcceptedPoint(const ProblemState& s, const RunContext&) {
  // Turned into text at once, since the state moves on with the next step.
  points_.push_back(PointObject(s));
}

// The event's object from the run's own state (its diagram values come from
// VychBi), then how it was corrected.
void RunRecord::Event(const ProblemState&, const RunContext&, const EventCorrection& c) {
  events_.push_back({c.kind, EventNumber(*s_, c.kind), EventObject(*s_, c.kind.c_str(), c.q)});
  if (JsonObject* event = Find(c.kind, c.number)) AddCorrection(*event, c);
}

void RunRecord::Estimate(const ProblemState&, const RunContext&, const EventEstimate& e) {
  // An estimate that matches no stored event is dropped without an error.
  if (JsonObject* event = Find(e.kind, e.number)) AddEstimate(*event, e);
}

void RunRecord::Warning(const std::string& text) { warnings_.push_back(text); }

JsonObject* RunRecord::Find(const std::string& kind, int number) {
  // Searched from the newest back, so a repeated kind and number yields the latest entry. The
  // pointer returned holds only until another event is appended, which may move the vector's
  // storage.
  for (auto it = events_.rbegin(); it != events_.rend(); ++it)
    if (it->kind == kind && it->number == number) return &it->object;
  return nullptr;
}

namespace {

std::string Array(const std::vector<std::string>& objects) {
  // Puts each object on a line of its own; an empty list gives just the two brackets.
  std::string out = "[";
  for (std::size_t k = 0; k < objects.size(); ++k) out += (k ? ",\n" : "\n") + objects[k];
  return out + "]";
}

// A template because the element type, OpenEvent, is private to RunRecord and cannot be named
// here; it is deduced from the argument.
template <class Event>
std::vector<std::string> Objects(const std::vector<Event>& events) {
  std::vector<std::string> objects;
  for (const Event& e : events) objects.push_back(e.object.str());
  return objects;
}

std::string Files(const ProblemState& s) {
  JsonObject files;
  // The paths are made absolute so that a reader working in another folder can still open the
  // files.
  for (const auto& slot : ResultFileSlots)
    files.Add(slot.name, std::filesystem::absolute(WorkFile(s, slot.name)).lexically_normal().string());
  return files.str();
}

}  // namespace

void RunRecord::Write(const ProblemState& s, const RunResult& result,
                      const std::filesystem::path& file) const {
  std::vector<std::string> components, diagramNames;
  // Names count from 1. The size limits here and below matter for a failed run, whose counts may
  // not match the name arrays.
  for (int j = 1; j <= s.NDIM && j < static_cast<int>(s.oboz.size()); ++j)
    components.push_back(Unpadded(s.oboz[j].str()));
  for (int i = 1; i <= s.MGrB && i < static_cast<int>(s.NameB.size()); ++i)
    diagramNames.push_back(Unpadded(s.NameB[i].str()));
  const bool failed = result.outcome == RunOutcome::Failed;
  // The whole document is formed in memory before the file is touched.
  const std::string document =
      JsonObject()
          .Add("format", "vexa-run")
          .Add("version", 1)
          .Add("task", s.TaskName)
          .Add("parameter", Unpadded(s.ImyaQ.str()))
          .Add("components", components)
          .Add("diagram_names", diagramNames)
          .Add("SPar", std::vector<double>(s.SPar.begin(), s.SPar.end()))
          .AddRaw("points", Array(points_))
          .AddRaw("events", Array(Objects(events_)))
          .Add("outcome", failed ? "failed" : "finished")
          .Add("error", result.error)
          .Add("ISTOP", s.ISTOP)
          .Add("message", StopMessage(s.ISTOP))
          .Add("detail", s.StopDetail)
          .Add("ISTEP", s.ISTEP)
          .Add("stop_reason", StopReason(s))
          .Add("warnings", warnings_)
          .AddRaw("files", Files(s))
          .str() +
      "\n";
  try {
    WriteNamedOutput(file, document, file.string());
  } catch (const VexaError& e) {
    // Adds what was being attempted and passes the file of the original error on.
    throw VexaError(std::string("The run record could not be written: ") + e.what(), e.file);
  }
}
