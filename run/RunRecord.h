// The machine-readable record of a run (vexa-batch --json FILE): one JSON
// document with every accepted point and every located event at full
// precision, the stop code and its message, and the paths of the result
// files. It is what the Python package reads; the text tables stay as they
// are.
//
// Use in the run path:
//   RunRecord record;
//   record.Attach(s, services);   // a listener of the run, before the others
//   RunResult r = ExecuteRun(s, services);
//   record.Write(s, r, file);
//
// Document (numbers in the shortest form that reads back to the same double;
// a value that is not finite is null):
//   { "format": "vexa-run", "version": 1, "task", "parameter",
//     "components": [oboz], "diagram_names": [NameB 1..MGrB], "SPar": [...],
//     "points": [ {"ISTEP", "q", "diagram", "I9", "J9", "iterations",
//                  "mesh": [D 1..N5], "solution": [[V[i][1..NDIM]] i = 1..N5]} ],
//     "events": [ EventObject, with "q_located", "corrected" (AddCorrection)
//                 and "estimate" (AddEstimate) when made ],
//     "outcome": "finished" | "failed", "error", "ISTOP", "message", "detail",
//     "ISTEP", "stop_reason" (StopReason), "warnings": [texts without the
//     "warning: " of the summary], "files": {"Check.rsl": path, ...} }
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "estimate/EventEstimate.h"
#include "run/RunDriver.h"
#include "state/ProblemState.h"
#include "state/RunObserver.h"

// A JSON object built field by field, in the order the fields are added.
class JsonObject {
 public:
  JsonObject& Add(std::string_view key, double value);
  JsonObject& Add(std::string_view key, int value);
  JsonObject& Add(std::string_view key, std::string_view text);
  JsonObject& Add(std::string_view key, const char* text) { return Add(key, std::string_view(text)); }
  JsonObject& Add(std::string_view key, const std::vector<double>& values);
  JsonObject& Add(std::string_view key, const std::vector<std::string>& texts);
  JsonObject& AddBool(std::string_view key, bool value) { return AddRaw(key, value ? "true" : "false"); }
  // value: JSON text already formed (an object, an array of objects ...).
  JsonObject& AddRaw(std::string_view key, std::string_view json);
  std::string str() const { return body_ + "}"; }

 private:
  void Key(std::string_view key);
  std::string body_ = "{";
};

// JSON text of a number (shortest round-trip form; null when not finite) and
// of a string (quoted, with the escapes JSON requires).
std::string JsonNumber(double x);
std::string JsonString(std::string_view utf8);

// The rows 1..N5, columns 1..NDIM of a node array (V, or the event slot of Y)
// as a JSON array of rows.
std::string JsonRows(const ProblemState& s, const TV& rows);

// The object of an event located between two accepted points: kind
// ("crossing", "turning point"), its number (ISOLV or IBIF), ISTEP, q = QOld,
// the diagram values VychBi gives there, the continuation unknown of the
// step, and the event slot (D, Y rows 1..N5). Further facts of an event join
// here.
JsonObject EventObject(ProblemState& s, const char* kind, double q);

// Adds how the event was corrected: "q_located" (the parameter on the
// interpolant; "q" is the one reported), "corrected" (true/false) and, when
// false, "correction_failure".
void AddCorrection(JsonObject& event, const EventCorrection& c);

// Adds the event's error estimate as "estimate": {"available", "failure",
// "values": [{"name", "value", "fine", "estimate", "improved", "order"}],
// "solution_estimate"}.
void AddEstimate(JsonObject& event, const EventEstimate& e);

class RunRecord : public RunObserver {
 public:
  // Makes the record a listener of the run, before those already in
  // services.observers; s is the state the run works on.
  void Attach(ProblemState& s, RunServices& services);
  // Writes the document to file (through a temporary file in its folder that
  // is then renamed); raises VexaError when it cannot be written.
  void Write(const ProblemState& s, const RunResult& result, const std::filesystem::path& file) const;

  // Every completed point; every event with its correction, then its
  // estimate; every warning.
  void AcceptedPoint(const ProblemState& s, const RunContext& rc) override;
  void Event(const ProblemState& s, const RunContext& rc, const EventCorrection& c) override;
  void Estimate(const ProblemState& s, const RunContext& rc, const EventEstimate& e) override;
  void Warning(const std::string& text) override;

 private:
  ProblemState* s_ = nullptr;  // the run's state (Attach)
  std::vector<std::string> points_;  // JSON objects of the accepted points
  struct OpenEvent {
    std::string kind;
    int number;
    JsonObject object;
  };
  std::vector<OpenEvent> events_;  // the events, open for the facts that follow them
  // The latest event of that kind and number; null when there is none.
  JsonObject* Find(const std::string& kind, int number);
  std::vector<std::string> warnings_;  // the run's warnings, without "warning: "
};
