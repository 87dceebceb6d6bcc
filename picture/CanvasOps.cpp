/*
 * Turns canvas calls into CBOR items and back, and drops calls whose pixels later calls paint
 * over. A recorder without pruning encodes each call at once; with pruning it holds calls as
 * numbers, hides some as they come, compacts the list as it grows, and on Take runs the full
 * backward pass before encoding what is left. Decoded sequences go through the same backward pass
 * by way of PruneHiddenCalls. Both routes rest on a box per call, computed from the pen and font
 * state before that call, so the state has to be advanced after the box is taken.
 */
#include "picture/CanvasOps.h"

#include <algorithm>
#include <unordered_map>

// ------------------------------------------------------ calls as CBOR --

namespace {

// A call as one CBOR item from its parts (see CanvasCall).
void EncodeCall(CanvasOpCode code, int a, int b, int c, int d, std::string_view text, CborWriter& w) {
  // The op code is itself an element of the array, so a Rectangle with four arguments is written
  // as an array of five; DecodeCall checks for the same extra one.
  auto head = [&](uint64_t args) {
    w.Array(args + 1);
    w.UInt(static_cast<uint64_t>(code));
  };
  switch (code) {
    case CanvasOpCode::PenColor:
    case CanvasOpCode::BrushColor:
    case CanvasOpCode::FontColor:
    case CanvasOpCode::PenStyle:
      head(1);
      // Going through uint32_t keeps a negative int from being sign-extended: -1 is written as
      // 0xFFFFFFFF, not as a 64-bit value.
      w.UInt(static_cast<uint64_t>(static_cast<uint32_t>(a)));
      break;
    case CanvasOpCode::PenWidth:
      head(1);
      w.Int(a);
      break;
    case CanvasOpCode::SetFont:
      head(3);
      w.Text(text);
      w.Bool(a != 0);
      w.Int(b);
      break;
    case CanvasOpCode::MoveTo:
    case CanvasOpCode::LineTo:
      head(2);
      w.Int(a);
      w.Int(b);
      break;
    case CanvasOpCode::Rectangle:
      head(4);
      w.Int(a);
      w.Int(b);
      w.Int(c);
      w.Int(d);
      break;
    case CanvasOpCode::TextOut:
      head(3);
      w.Int(a);
      w.Int(b);
      w.Text(text);
      break;
    case CanvasOpCode::Present:
      head(0);
      break;
  }
}

}  // namespace

void EncodeCanvasCall(const CanvasCall& c, CborWriter& w) { EncodeCall(c.code, c.a, c.b, c.c, c.d, c.text, w); }

namespace {

// Also reads pen widths and font heights. The range is tested on the 64-bit value, before the cast
// could wrap it: 2147483648 raises CborError.
int Coord(CborReader& r) {
  const int64_t v = r.Int();
  if (v < INT32_MIN || v > INT32_MAX) throw CborError("CBOR: coordinate out of range");
  return static_cast<int>(v);
}

int ColorArg(CborReader& r) {
  const uint64_t v = r.UInt();
  if (v > 0xffffff) throw CborError("CBOR: colour out of range");
  return static_cast<int>(v);
}

// The next call of r.
CanvasCall DecodeCall(CborReader& r) {
  const uint64_t n = r.ArrayHeader();
  if (n == 0) throw CborError("CBOR: empty canvas operation");
  CanvasCall c;
  c.code = static_cast<CanvasOpCode>(r.UInt());
  // Called before the arguments are read: with a wrong count the reads would run into the next
  // call's item or leave elements behind, and all later calls would be misread.
  auto need = [&](uint64_t args) {
    if (n != args + 1) throw CborError("CBOR: canvas operation with the wrong argument count");
  };
  switch (c.code) {
    case CanvasOpCode::PenColor:
    case CanvasOpCode::BrushColor:
    case CanvasOpCode::FontColor:
      need(1);
      c.a = ColorArg(r);
      break;
    // Any nonzero number counts as dotted and is stored as 1.
    case CanvasOpCode::PenStyle: need(1); c.a = r.UInt() ? 1 : 0; break;
    case CanvasOpCode::PenWidth: need(1); c.a = Coord(r); break;
    case CanvasOpCode::SetFont:
      need(3);
      c.text = r.Text();
      c.a = r.Bool();
      c.b = Coord(r);
      break;
    case CanvasOpCode::MoveTo:
    case CanvasOpCode::LineTo:
      need(2);
      c.a = Coord(r);
      c.b = Coord(r);
      break;
    case CanvasOpCode::Rectangle:
      need(4);
      c.a = Coord(r);
      c.b = Coord(r);
      c.c = Coord(r);
      c.d = Coord(r);
      break;
    case CanvasOpCode::TextOut:
      need(3);
      c.a = Coord(r);
      c.b = Coord(r);
      c.text = r.Text();
      break;
    case CanvasOpCode::Present: need(0); break;
    default: throw CborError("CBOR: unknown canvas operation " + std::to_string(static_cast<int>(c.code)));
  }
  return c;
}

// Each cast keeps the low eight bits, so 0x123456 gives 0x12, 0x34 and 0x56.
Rgb ColorOf(int v) {
  return Rgb{static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
}

}  // namespace

std::vector<CanvasCall> DecodeCanvasCalls(std::string_view ops) {
  std::vector<CanvasCall> calls;
  calls.reserve(ops.size() / 6);  // a line, the most frequent call, takes 6 bytes or more
  CborReader r(ops);
  while (!r.AtEnd()) calls.push_back(DecodeCall(r));
  return calls;
}

void ApplyCanvasCall(const CanvasCall& c, Canvas& canvas) {
  switch (c.code) {
    case CanvasOpCode::PenColor: canvas.SetPenColor(ColorOf(c.a)); break;
    case CanvasOpCode::PenWidth: canvas.SetPenWidth(c.a); break;
    case CanvasOpCode::PenStyle: canvas.SetPenStyle(c.a ? PenStyle::Dot : PenStyle::Solid); break;
    case CanvasOpCode::BrushColor: canvas.SetBrushColor(ColorOf(c.a)); break;
    case CanvasOpCode::SetFont: canvas.SetFont(c.text, c.a != 0, c.b); break;
    case CanvasOpCode::FontColor: canvas.SetFontColor(ColorOf(c.a)); break;
    case CanvasOpCode::MoveTo: canvas.MoveTo(c.a, c.b); break;
    case CanvasOpCode::LineTo: canvas.LineTo(c.a, c.b); break;
    case CanvasOpCode::Rectangle: canvas.Rectangle(c.a, c.b, c.c, c.d); break;
    case CanvasOpCode::TextOut: canvas.TextOut(c.a, c.b, c.text); break;
    case CanvasOpCode::Present: canvas.Present(); break;
  }
}

// Decodes and draws one call at a time, so when a malformed item raises CborError the calls before
// it are already on the canvas. DecodeCanvasCalls raises before any call is handed out.
void ReplayCanvasOps(std::string_view ops, Canvas& canvas) {
  CborReader r(ops);
  while (!r.AtEnd()) ApplyCanvasCall(DecodeCall(r), canvas);
}

// Tracks just what ReachOf and the pen position need; colours, pen style, rectangles, texts and
// Present leave this state as it is.
void CanvasDrawState::Apply(CanvasOpCode code, int a, int b, std::string_view text) {
  switch (code) {
    // A width of at least 1 keeps a line's box from being empty, even for a line that ends where
    // it starts.
    case CanvasOpCode::PenWidth: penWidth = std::max(1, a); break;
    case CanvasOpCode::SetFont:
      fontName = text;
      fontBold = a != 0;
      fontHeight = b;
      break;
    case CanvasOpCode::MoveTo:
    case CanvasOpCode::LineTo:
      x = a;
      y = b;
      break;
    default: break;
  }
}

void CanvasDrawState::Apply(const CanvasCall& c) { Apply(c.code, c.a, c.b, c.text); }

// ---------------------------------------------------------- recording --

namespace {

std::size_t CodePoints(std::string_view utf8) {
  std::size_t n = 0;
  // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so a two-byte letter counts
  // as one cell.
  for (unsigned char c : utf8) n += (c & 0xc0) != 0x80;
  return n;
}

// The pixels a call (its parts as in CanvasCall, and a text's cells) may
// paint in state (empty for calls that paint nothing):
// a line the pen's squares along it, a rectangle its fill and the pen's
// squares along the outline (opaque in either pen style), a text its cells
// and a cell around them (a cell is never wider than it is high, and a
// glyph may reach one cell out).
CanvasBox ReachOf(CanvasOpCode code, int a, int b, int c, int d, std::size_t cells,
                  const CanvasDrawState& state) {
  // The sums below are done in 64 bits, so coordinates near the int limits do not overflow.
  const int64_t w = state.penWidth;
  switch (code) {
    case CanvasOpCode::LineTo:
      // From (10, 20) to (4, 25) with width 3 the box is [4, 13) x [20, 28).
      return {std::min<int64_t>(state.x, a), std::min<int64_t>(state.y, b),
              std::max<int64_t>(state.x, a) + w, std::max<int64_t>(state.y, b) + w};
    case CanvasOpCode::Rectangle: {
      int64_t l = a, t = b, r = c, btm = d;
      if (r < l) std::swap(l, r);
      if (btm < t) std::swap(t, btm);
      // Corners may come in either order. A 10 by 5 rectangle at (0, 0) reaches [0, 10) x [0, 5)
      // with width 1 and [0, 12) x [0, 7) with width 3; one without area gets the empty box.
      if (r > l && btm > t) return {l, t, r + w - 1, btm + w - 1};
      return {};
    }
    case CanvasOpCode::TextOut: {
      const int64_t h = state.fontHeight;
      const auto n = static_cast<int64_t>(cells);
      if (n == 0) return {};
      // Three cells at (100, 50) with height 14 give [86, 156) x [36, 78).
      return {a - h, b - h, a + (n + 1) * h, b + 2 * h};
    }
    default: return {};
  }
}
}  // namespace

// The start font takes number 0 so that texts drawn before any SetFont have a valid number; the
// recorder's font_ and the counter in Reaches both begin at 0 for this reason.
CanvasFonts::CanvasFonts(const CanvasDrawState& start) : fonts_{{start.fontName, start.fontBold, start.fontHeight}} {}

int CanvasFonts::Number(const std::string& name, bool bold, int height) {
  for (std::size_t i = 0; i < fonts_.size(); ++i)
    if (fonts_[i].height == height && fonts_[i].bold == bold && fonts_[i].name == name) return static_cast<int>(i);
  fonts_.push_back({name, bold, height});
  return static_cast<int>(fonts_.size() - 1);
}

std::size_t CanvasTextPlaceHash::operator()(const CanvasTextPlace& p) const {
  uint64_t h = 14695981039346656037ull;  // FNV-1a over the three numbers
  for (int v : {p.x, p.y, p.font}) h = (h ^ static_cast<uint32_t>(v)) * 1099511628211ull;
  return static_cast<std::size_t>(h);
}

// Counts calls as they are made, including those pruning drops later, so Count() can exceed the
// number of operations Take returns.
void CanvasRecorder::Record(CanvasOpCode code, int a, int b, int c, int d) {
  ++count_;
  if (!prune_) {
    EncodeCall(code, a, b, c, d, {}, w_);
    return;
  }
  Keep({.code = code, .a = a, .b = b, .c = c, .d = d, .box = {}});
}

void CanvasRecorder::RecordText(CanvasOpCode code, int a, int b, const std::string& text) {
  ++count_;
  if (!prune_) {
    EncodeCall(code, a, b, 0, 0, text, w_);
    return;
  }
  // The offset is the buffer's size before the append, and the text must be in texts_ before Keep
  // runs, since Keep reads it through TextOf.
  const auto at = static_cast<uint32_t>(texts_.size());
  texts_ += text;
  Keep({.code = code,
        .a = a,
        .b = b,
        .text = at,
        .textSize = static_cast<uint32_t>(text.size()),
        .cells = code == CanvasOpCode::TextOut ? static_cast<uint32_t>(CodePoints(text)) : 0u,
        .box = {}});
}

// The rules as the calls come, the call's reach from the recorder's state.
void CanvasRecorder::Keep(Kept call) {
  // A move to where the pen is changes nothing (a curve drawn a segment at a
  // time moves to each segment's start).
  if (call.code == CanvasOpCode::MoveTo && call.a == state_.x && call.b == state_.y) return;
  // The index this call will have once it is pushed; the maps below store it early, and nothing is
  // added or removed in between.
  const std::size_t k = kept_.size();
  call.box = ReachOf(call.code, call.a, call.b, call.c, call.d, call.cells, state_);
  if (call.code == CanvasOpCode::Rectangle && !call.box.Empty()) {
    auto it = std::find_if(lastFill_.begin(), lastFill_.end(), [&](const auto& f) { return f.first == call.box; });
    if (it != lastFill_.end()) {
      // Starts at the earlier rectangle itself, so that one is hidden too: drawn at index 3 and
      // again at 9, calls 3 to 8 are examined. Calls before 3 are left to the pass in Take.
      HideInside(it->second, call.box);
      it->second = k;
    } else {
      lastFill_.emplace_back(call.box, k);
    }
  } else if (call.code == CanvasOpCode::TextOut && !call.box.Empty()) {
    call.font = font_;
    auto [it, added] = lastText_.try_emplace(CanvasTextPlace{call.a, call.b, font_}, k);
    if (!added) {
      Kept& old = kept_[it->second];
      // A longer old text stays, as its tail would still show: "12" does not hide "12345". One
      // already hidden is not counted again.
      if (!old.hidden && old.cells <= call.cells) {
        old.hidden = true;
        ++hiddenCount_;
      }
      it->second = k;
    }
  } else if (call.code == CanvasOpCode::SetFont) {
    font_ = fonts_.Number(std::string(TextOf(call)), call.a != 0, call.b);
  }
  state_.Apply(call.code, call.a, call.b, TextOf(call));
  // Must come before compaction, which renumbers the indices just stored. With 3000 calls left by
  // the last compaction the next comes at 6000; with 1000 left, at 4096.
  kept_.push_back(call);
  // Compacted whenever the calls have doubled: linear work, little kept.
  if (kept_.size() >= std::max(kCompactFrom, 2 * compacted_)) Compact();
}

void CanvasRecorder::HideInside(std::size_t from, const CanvasBox& fill) {
  for (std::size_t k = from; k < kept_.size(); ++k) {
    Kept& c = kept_[k];
    // The Empty test is needed because calls that paint nothing have the box {0, 0, 0, 0}, which
    // lies inside any fill covering the origin; without it colour and font settings would be
    // hidden.
    if (c.hidden || c.box.Empty() || !c.box.Inside(fill)) continue;
    if (c.code == CanvasOpCode::LineTo) {
      c.code = CanvasOpCode::MoveTo;  // the position stays
      c.box = {};
    } else {
      c.hidden = true;
    }
    ++hiddenCount_;  // a move that a later one may make needless
  }
}

void CanvasRecorder::Compact() {
  // Only lines use the pen position: a move followed by another move before
  // any line sets nothing that counts (the last move stays, for the end).
  bool laterMove = false;
  // Going backwards, the first move met before a line is the one that line starts from. Of move,
  // move, line, move, move, the second, the line and the last remain.
  for (std::size_t k = kept_.size(); k-- > 0;) {
    Kept& c = kept_[k];
    if (c.hidden) continue;
    if (c.code == CanvasOpCode::LineTo) {
      laterMove = false;
    } else if (c.code == CanvasOpCode::MoveTo) {
      if (laterMove) c.hidden = true;
      laterMove = true;
    }
  }
  std::vector<std::size_t> index(kept_.size());
  std::string texts;
  std::size_t j = 0;
  for (std::size_t k = 0; k < kept_.size(); ++k) {
    // The number of calls kept before k, which is the new index of k if it stays. With the second
    // of four calls hidden, index is 0, 1, 1, 2.
    index[k] = j;
    Kept c = kept_[k];
    if (c.hidden) continue;
    if (c.textSize) {
      const std::string_view t = TextOf(c);
      c.text = static_cast<uint32_t>(texts.size());
      texts += t;
    }
    kept_[j++] = c;
  }
  kept_.resize(j);
  // Replaced after the loop, because TextOf still reads the old buffer at the old offsets.
  texts_ = std::move(texts);
  hiddenCount_ = 0;
  compacted_ = j;
  // A rectangle or text that was hidden is no longer the last one drawn at
  // its box or place (a later one, or nothing, takes its role).
  auto gone = [&](std::size_t k) { return k + 1 < index.size() ? index[k] == index[k + 1] : index[k] == j; };
  // A kept call raises the count for the next index, so equal neighbours mark a dropped one.
  // Entries are erased before the renumbering below, since gone expects old indices.
  std::erase_if(lastFill_, [&](const auto& f) { return gone(f.second); });
  std::erase_if(lastText_, [&](const auto& t) { return gone(t.second); });
  for (auto& f : lastFill_) f.second = index[f.second];
  for (auto& t : lastText_) t.second = index[t.second];
}

std::string CanvasRecorder::Take() {
  if (!prune_) return w_.Take();
  // The reach of each call left is the one PruneHiddenCalls would find: no
  // call that sets the pen's width or position or the font is ever hidden.
  live_.clear();
  reach_.clear();
  for (std::size_t k = 0; k < kept_.size(); ++k) {
    const Kept& c = kept_[k];
    if (c.hidden) continue;
    live_.push_back(k);
    reach_.push_back({c.code, c.box, {c.a, c.b, c.font}, c.cells});
  }
  // keep_ and toMove_ are indexed by position in live_, not in kept_; the at helper below maps
  // back.
  FindHiddenCalls(reach_, keep_, toMove_);
  CborWriter w;
  const auto at = [&](std::size_t i) -> const Kept& { return kept_[live_[i]]; };
  ForKeptCalls(
      live_.size(), keep_, toMove_, [&](std::size_t i) { return at(i).code; },
      [&](std::size_t i) { return std::pair{at(i).a, at(i).b}; },
      [&](std::size_t i) {
        const Kept& c = at(i);
        EncodeCall(c.code, c.a, c.b, c.c, c.d, TextOf(c), w);
      },
      [&](int x, int y) { EncodeCall(CanvasOpCode::MoveTo, x, y, 0, 0, {}, w); });
  // The two maps hold indices into kept_ and must be emptied with it. state_, fonts_ and font_
  // carry over, so the next calls continue from the pen and font reached here.
  kept_.clear();
  texts_.clear();
  hiddenCount_ = 0;
  compacted_ = 0;
  lastFill_.clear();
  lastText_.clear();
  return w.Take();
}

// ------------------------------------------------------------ pruning --

namespace {

using Box = CanvasBox;

// The reach of every call, the state carried on from start.
void Reaches(const std::vector<CanvasCall>& calls, CanvasDrawState state, std::vector<CanvasReach>& out) {
  out.resize(calls.size());
  CanvasFonts fonts(state);
  int font = 0;
  for (std::size_t k = 0; k < calls.size(); ++k) {
    const CanvasCall& c = calls[k];
    CanvasReach& o = out[k];
    const std::size_t cells = c.code == CanvasOpCode::TextOut ? CodePoints(c.text) : 0;
    // Taken before state.Apply below: a line's box needs the point it starts from.
    o = {c.code, ReachOf(c.code, c.a, c.b, c.c, c.d, cells, state), {}, cells};
    if (c.code == CanvasOpCode::TextOut) {
      o.place = {c.a, c.b, font};
    } else if (c.code == CanvasOpCode::SetFont) {
      font = fonts.Number(c.text, c.a != 0, c.b);
    }
    state.Apply(c);
  }
}

}  // namespace

void FindHiddenCalls(const std::vector<CanvasReach>& reach, std::vector<char>& keep, std::vector<char>& toMove) {
  keep.assign(reach.size(), 1);
  toMove.assign(reach.size(), 0);
  std::vector<Box> covers;                                                     // fills of later rectangles
  std::unordered_map<CanvasTextPlace, std::size_t, CanvasTextPlaceHash> texts;  // later texts: place -> cells
  // One fill has to contain the whole box. A line across two adjoining fills is kept, although
  // together they cover it.
  auto covered = [&](const Box& b) {
    return std::any_of(covers.begin(), covers.end(), [&](const Box& c) { return b.Inside(c); });
  };
  // Walking from the end means covers and texts hold later calls whenever call k is judged.
  for (std::size_t k = reach.size(); k-- > 0;) {
    const CanvasReach& r = reach[k];
    switch (r.code) {
      case CanvasOpCode::LineTo:
        if (covered(r.box)) toMove[k] = 1;
        break;
      case CanvasOpCode::Rectangle:
        // ReachOf gives a rectangle without area an all-zero box; it must neither count as hidden
        // nor join the covers.
        if (r.box.x1 == r.box.x0) break;  // draws nothing
        // A covered rectangle need not join covers: whatever lies inside it also lies inside the
        // fill that covers it.
        if (covered(r.box))
          keep[k] = 0;
        else
          covers.push_back(r.box);
        break;
      case CanvasOpCode::TextOut: {
        if (r.cells == 0) break;
        auto it = texts.find(r.place);
        if ((it != texts.end() && it->second >= r.cells) || covered(r.box)) {
          keep[k] = 0;
        } else if (it == texts.end()) {
          texts.emplace(r.place, r.cells);
        } else {
          // Reached when this text is longer than the later one: after 5 cells, an earlier text of
          // 7 is kept and raises the mark to 7 for those before it.
          it->second = r.cells;
        }
        break;
      }
      default: break;
    }
  }
}

std::vector<CanvasCall> PruneHiddenCalls(std::vector<CanvasCall> calls, const CanvasDrawState& start) {
  std::vector<CanvasReach> reach;
  std::vector<char> keep, toMove;
  Reaches(calls, start, reach);
  FindHiddenCalls(reach, keep, toMove);
  std::vector<CanvasCall> out;
  out.reserve(calls.size() / 4);
  // Each call is moved out at most once, after its code was read, and the boxes were computed
  // beforehand, so the emptied strings are not read again.
  ForKeptCalls(
      calls.size(), keep, toMove, [&](std::size_t k) { return calls[k].code; },
      [&](std::size_t k) { return std::pair{calls[k].a, calls[k].b}; },
      [&](std::size_t k) { out.push_back(std::move(calls[k])); },
      [&](int x, int y) { out.push_back(MakeCanvasCall(CanvasOpCode::MoveTo, x, y)); });
  return out;
}

std::string PruneHiddenOps(std::string_view ops) {
  CborWriter w;
  // Uses the default start state, so a sequence taken midway, with another font or pen position in
  // force, would get wrong boxes; PruneHiddenCalls takes such a state as start.
  for (const CanvasCall& c : PruneHiddenCalls(DecodeCanvasCalls(ops))) EncodeCanvasCall(c, w);
  return w.Take();
}
