/*
 * Flattens a CompiledEquations into one byte string and rebuilds it from such a string. The writer
 * and the reader walk the same fields in the same order, with no tags between them, so a change to
 * one needs the matching change in the other. Both loop over kTapes for the fixed tapes. The
 * reader first compares the dimensions with the task, then derives from them the frame and the
 * output counts that each tape must fit. It gives up at the first mismatch.
 */
#include "model/equations/CompiledEquations.h"

#include <cmath>
#include <limits>

#include "platform/Bytes.h"

namespace {

constexpr std::int32_t kMostInt = std::numeric_limits<std::int32_t>::max();

// The tapes in the order of the bytes, each with its number of outputs (of
// n and ndop, as CompiledEquations.h lists them); the per-unknown and
// aggregate tapes follow them, of one output each.
struct TapeField {
  // A pointer to member lets the same table serve the const object being written and the one being
  // filled.
  Tape CompiledEquations::*tape;
  int (*outputs)(int n, int ndop);
};
// The order here is part of the byte format. With n = 2, jacob has 2 + 4 + 4 = 10 outputs and bond
// 2 * 6 = 12, five derivatives and a value for each g_r.
constexpr TapeField kTapes[] = {
    {&CompiledEquations::jacob, [](int n, int) { return n + n * n + 2 * n; }},
    {&CompiledEquations::rhsValues, [](int n, int) { return n; }},
    {&CompiledEquations::bond, [](int n, int) { return n * (2 * n + 2); }},
    {&CompiledEquations::aux, [](int, int ndop) { return ndop; }},
    {&CompiledEquations::diagram, [](int, int) { return 2; }},
    {&CompiledEquations::mesh, [](int, int) { return 1; }},
    {&CompiledEquations::rhs2, [](int n, int) { return n; }},
    {&CompiledEquations::bond2, [](int n, int) { return n; }},
};

void PutInts(ByteWriter& w, const std::vector<int>& v) {
  for (int x : v) w.PutInt(x);
}

bool GetInts(ByteReader& r, std::vector<int>& v, std::size_t count, std::int64_t lo) {
  v.resize(count);
  for (int& x : v)
    if (!r.GetInt(x, lo, kMostInt)) return false;
  return true;
}

// A tape of exactly outputs outputs.
bool GetTape(ByteReader& r, Tape& t, const EquationsFrame& frame, int fixed, int outputs) {
  // The output count is only asked of a tape that was read successfully.
  return t.Read(r, frame.size, fixed) && t.Outputs() == outputs;
}

}  // namespace

// u32 n, ndop, aggregates; the tapes of kTapes, then rhs[n], bc[n],
// start[n], per aggregate u8 kind, inner, where; n bytes hasStart, a byte
// hasMesh; i32 continuationComponent, continuationNode, continuationLine,
// continuationColumn, meshLine; the tolerance; text stepControl; i32 startLine[n],
// rhsLine[n], bcLine[n], auxLine[ndop]; texts names[n], parameter; u32
// constants, each text name and i32 index.
std::string WriteCompiledEquations(const CompiledEquations& c) {
  std::string out;
  ByteWriter w(out);
  w.Put(static_cast<std::uint32_t>(c.n), 4);
  w.Put(static_cast<std::uint32_t>(c.ndop), 4);
  // The aggregate count precedes the tapes because the reader needs it for the frame size before
  // it can read the first one.
  w.Put(c.aggregates.size(), 4);
  for (const TapeField& f : kTapes) (c.*f.tape).Write(out);
  for (const auto* set : {&c.rhs, &c.bc, &c.start})
    for (const Tape& t : *set) t.Write(out);
  for (const auto& a : c.aggregates) {
    w.Put(static_cast<std::uint8_t>(a.kind), 1);
    a.inner.Write(out);
    a.where.Write(out);
  }
  for (bool b : c.hasStart) w.Put(b, 1);
  w.Put(c.hasMesh, 1);
  for (int x : {c.continuationComponent, c.continuationNode, c.continuationLine, c.continuationColumn,
                c.meshLine})
    w.PutInt(x);
  w.PutDouble(c.tolerance);
  w.PutText(c.stepControl);
  // No lengths are written: the reader takes n, n, n and ndop from the header, so the vectors must
  // have exactly these sizes.
  for (const auto* lines : {&c.startLine, &c.rhsLine, &c.bcLine, &c.auxLine}) PutInts(w, *lines);
  for (const std::string& name : c.names) w.PutText(name);
  w.PutText(c.parameter);
  w.Put(c.constantNames.size(), 4);
  // The two constant vectors run in parallel, so constantIndex needs an entry for each name.
  for (std::size_t i = 0; i < c.constantNames.size(); ++i) {
    w.PutText(c.constantNames[i]);
    w.PutInt(c.constantIndex[i]);
  }
  return out;
}

bool ReadCompiledEquations(std::string_view bytes, const ModelTask& task, CompiledEquations& c) {
  // Nothing of c's earlier contents survives, and after a false return c may be partly filled, so
  // it must not be used.
  c = CompiledEquations();
  ByteReader r(bytes);
  std::uint64_t n, ndop;
  std::size_t aggregates;
  if (!r.Get(n, 4) || !r.Get(ndop, 4) || n != static_cast<std::uint64_t>(task.NDIM) || n == 0 ||
      ndop != static_cast<std::uint64_t>(task.NDop) || !r.GetCount(aggregates, 1))
    return false;
  c.n = static_cast<int>(n);
  c.ndop = static_cast<int>(ndop);
  const std::size_t un = static_cast<std::size_t>(n);
  // For n = 2 and one aggregate, a starts at 9, b at 14, and the size is 19.
  const EquationsFrame frame = FrameOf(c.n, static_cast<int>(aggregates));
  const int fixed = task.NPAR;
  for (const TapeField& f : kTapes)
    if (!GetTape(r, c.*f.tape, frame, fixed, f.outputs(c.n, c.ndop))) return false;
  for (auto* set : {&c.rhs, &c.bc, &c.start}) {
    set->resize(un);
    for (Tape& t : *set)
      if (!GetTape(r, t, frame, fixed, 1)) return false;
  }
  c.aggregates.resize(aggregates);
  for (auto& a : c.aggregates) {
    std::uint64_t kind;
    // The kind is checked as a plain number before the cast. Integral must stay the last
    // enumerator for this bound to hold.
    if (!r.Get(kind, 1) || kind > static_cast<std::uint64_t>(AggregateKind::Integral)) return false;
    a.kind = static_cast<AggregateKind>(kind);
    if (!GetTape(r, a.inner, frame, fixed, 1) || !GetTape(r, a.where, frame, fixed, 1)) return false;
  }
  std::uint64_t flag;
  c.hasStart.resize(un);
  for (std::size_t j = 0; j < un; ++j) {
    if (!r.Get(flag, 1) || flag > 1) return false;
    c.hasStart[j] = flag == 1;
  }
  if (!r.Get(flag, 1) || flag > 1) return false;
  c.hasMesh = flag == 1;
  // The component is read first because the node's lower bound depends on it: component 2 needs a
  // node of at least 1, while 0 and -1 also accept node 0.
  if (!r.GetInt(c.continuationComponent, -1, c.n) ||
      !r.GetInt(c.continuationNode, c.continuationComponent > 0 ? 1 : 0, kMostInt) ||
      !r.GetInt(c.continuationLine, 0, kMostInt) || !r.GetInt(c.continuationColumn, 0, kMostInt) ||
      !r.GetInt(c.meshLine, 0, kMostInt) || !r.GetDouble(c.tolerance) ||
      !(std::isfinite(c.tolerance) && c.tolerance >= 0) || !r.GetText(c.stepControl) ||
      !(c.stepControl.empty() || c.stepControl == "standard" || c.stepControl == "newton"))
    return false;
  if (!GetInts(r, c.startLine, un, 0) || !GetInts(r, c.rhsLine, un, 0) || !GetInts(r, c.bcLine, un, 0) ||
      !GetInts(r, c.auxLine, static_cast<std::size_t>(ndop), 0))
    return false;
  c.names.resize(un);
  for (std::string& name : c.names)
    if (!r.GetText(name)) return false;
  std::size_t constants;
  if (!r.GetText(c.parameter) || !r.GetCount(constants, 8)) return false;
  c.constantNames.resize(constants);
  c.constantIndex.resize(constants);
  for (std::size_t i = 0; i < constants; ++i)
    if (!r.GetText(c.constantNames[i]) || !r.GetInt(c.constantIndex[i], 0, task.NPAR - 1)) return false;
  // Leftover bytes mean that the input is not exactly one record.
  return r.Left() == 0;
}
