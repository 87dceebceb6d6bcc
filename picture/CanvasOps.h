// The drawing of a run as data: every call of the Canvas interface becomes
// one CBOR array [op, arguments...] (colours as 0xRRGGBB), so that a picture
// can be drawn later, elsewhere or again: the worker sends these operations
// to its supervisor, vexa-batch keeps them for the picture it saves, and the
// plot window replays them at its own size.
//
//   op            arguments
//   PenColor      rgb          SetFont    name, bold, height
//   PenWidth      w            FontColor  rgb
//   PenStyle      0 solid 1 dot MoveTo    x, y
//   BrushColor    rgb          LineTo     x, y
//   Rectangle     l, t, r, b   TextOut    x, y, utf8
//   Present
#pragma once

#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "platform/Canvas.h"
#include "platform/Cbor.h"

enum class CanvasOpCode : uint8_t {
  PenColor, PenWidth, PenStyle, BrushColor, SetFont, FontColor,
  MoveTo, LineTo, Rectangle, TextOut, Present,
};

// One canvas call as data: a..d its numbers in the order of the table above
// (a colour as 0xRRGGBB, a pen style as 0/1, SetFont's bold as 0/1 in a and
// its height in b), text SetFont's name or TextOut's text.
struct CanvasCall {
  CanvasOpCode code{};
  int a = 0, b = 0, c = 0, d = 0;
  std::string text;
};

inline CanvasCall MakeCanvasCall(CanvasOpCode code, int a = 0, int b = 0, int c = 0, int d = 0,
                                 std::string text = {}) {
  CanvasCall call;
  call.code = code;
  call.a = a;
  call.b = b;
  call.c = c;
  call.d = d;
  call.text = std::move(text);
  return call;
}

// What decides the pixels a call may paint: the pen's width and position
// and the font, as they are before the call (a canvas starts with width 1
// at (0, 0) in "Courier New" bold with 14-row cells).
struct CanvasDrawState {
  int penWidth = 1, x = 0, y = 0;
  std::string fontName = "Courier New";
  bool fontBold = true;
  int fontHeight = 14;
  // The state after call (of its parts: code, a, b and text as in CanvasCall).
  void Apply(const CanvasCall& call);
  void Apply(CanvasOpCode code, int a, int b, std::string_view text);
};

// Appends call as one CBOR item.
void EncodeCanvasCall(const CanvasCall& call, CborWriter& w);
// The calls of a recorded sequence. Raises CborError for a sequence that is
// not one of recorded operations.
std::vector<CanvasCall> DecodeCanvasCalls(std::string_view ops);
// Makes call on canvas.
void ApplyCanvasCall(const CanvasCall& call, Canvas& canvas);

// A pixel box [x0, x1) x [y0, y1).
struct CanvasBox {
  int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool Inside(const CanvasBox& o) const { return x0 >= o.x0 && y0 >= o.y0 && x1 <= o.x1 && y1 <= o.y1; }
  bool Empty() const { return x1 <= x0 || y1 <= y0; }
  bool operator==(const CanvasBox&) const = default;
};

// Fonts by number in the order a recording sets them, a font being its
// name, weight and cell height; the font of the state a recording starts
// from is number 0.
class CanvasFonts {
 public:
  explicit CanvasFonts(const CanvasDrawState& start = {});
  // The number of the font, a new one when it was not set before.
  int Number(const std::string& name, bool bold, int height);

 private:
  struct Font {
    std::string name;
    bool bold = false;
    int height = 0;
  };
  std::vector<Font> fonts_;
};

// Where a text is drawn and in which font (by its number): a later text at
// the same place in the same font with at least as many cells hides it.
struct CanvasTextPlace {
  int x = 0, y = 0, font = 0;
  bool operator==(const CanvasTextPlace&) const = default;
};
struct CanvasTextPlaceHash {
  std::size_t operator()(const CanvasTextPlace& p) const;
};

// What a call may paint in the state it is made in: what the pruning looks at.
struct CanvasReach {
  CanvasOpCode code{};
  CanvasBox box;          // pixels it may paint (lines, texts); a rectangle paints all of it
  CanvasTextPlace place;  // a text's place and font
  std::size_t cells = 0;  // a text's characters
};

// The rules of PruneHiddenCalls, from the last call to the first: keep[k]
// is 0 for a call that a later one paints over (see there), toMove[k] 1 for
// a line that becomes the move to its end.
void FindHiddenCalls(const std::vector<CanvasReach>& reach, std::vector<char>& keep, std::vector<char>& toMove);

// The calls that are left, in order: call(k) for each kept one, and, before
// a line, move(x, y) for the last of the moves (or lines made moves) since
// the call before it; of moves after the last line, the last. code(k) and
// position(k) (a std::pair of x and y) tell call k's code and the point it
// moves or draws to.
template <class Code, class Position, class Call, class Move>
void ForKeptCalls(std::size_t n, const std::vector<char>& keep, const std::vector<char>& toMove, Code code,
                  Position position, Call call, Move move) {
  bool moved = false;
  int x = 0, y = 0;
  for (std::size_t k = 0; k < n; ++k) {
    const CanvasOpCode c = code(k);
    if (toMove[k] || c == CanvasOpCode::MoveTo) {
      std::tie(x, y) = position(k);
      moved = true;
      continue;
    }
    if (!keep[k]) continue;
    if (moved && c == CanvasOpCode::LineTo) {
      move(x, y);
      moved = false;
    }
    call(k);
  }
  if (moved) move(x, y);
}

// A canvas that records every call: as a sequence of CBOR items, or, with
// pruning on, as calls of which those that later calls hide are dropped, for
// a picture of which only the end counts. Pruning as the calls come: a
// rectangle drawn again on the same box hides what was drawn inside it
// since (a panel cleared for the next step), a text drawn again at its place
// with as many cells hides the old one; on Take the rest of the rules
// (PruneHiddenCalls). A pruning recorder keeps its calls as plain numbers
// (texts in one buffer, fonts by number), as a run makes tens of thousands.
class CanvasRecorder : public Canvas {
 public:
  explicit CanvasRecorder(bool prune = false) : prune_(prune) {
    if (prune_) kept_.reserve(kCompactFrom);
  }

  void SetPenColor(Rgb c) override { Record(CanvasOpCode::PenColor, Color(c)); }
  void SetPenWidth(int w) override { Record(CanvasOpCode::PenWidth, w); }
  void SetPenStyle(PenStyle s) override { Record(CanvasOpCode::PenStyle, s == PenStyle::Dot); }
  void SetBrushColor(Rgb c) override { Record(CanvasOpCode::BrushColor, Color(c)); }
  void SetFont(const std::string& name, bool bold, int height) override {
    RecordText(CanvasOpCode::SetFont, bold, height, name);
  }
  void SetFontColor(Rgb c) override { Record(CanvasOpCode::FontColor, Color(c)); }
  void MoveTo(int x, int y) override { Record(CanvasOpCode::MoveTo, x, y); }
  void LineTo(int x, int y) override { Record(CanvasOpCode::LineTo, x, y); }
  void Rectangle(int l, int t, int r, int b) override { Record(CanvasOpCode::Rectangle, l, t, r, b); }
  void TextOut(int x, int y, const std::string& utf8) override { RecordText(CanvasOpCode::TextOut, x, y, utf8); }
  // Recorded like the others; OnPresent() is called after it.
  void Present() override {
    Record(CanvasOpCode::Present);
    OnPresent();
  }

  // The operations recorded since the last Take (a CBOR sequence).
  std::string Take();
  // Whether anything was recorded since the last Take.
  bool Empty() const { return prune_ ? kept_.empty() : w_.Size() == 0; }
  // The CBOR sequence recorded since the last Take (pruning off).
  const std::string& Recorded() const { return w_.Data(); }
  std::size_t Count() const { return count_; }

 protected:
  virtual void OnPresent() {}

 private:
  // A call kept by a pruning recorder: its numbers as in CanvasCall, its
  // text (TextOut's, SetFont's name) at text in texts_, the box it may paint
  // and whether a later call hides it (a hidden line becomes a move: the
  // position stays).
  struct Kept {
    CanvasOpCode code{};
    bool hidden = false;
    int a = 0, b = 0, c = 0, d = 0;
    uint32_t text = 0, textSize = 0;
    uint32_t cells = 0;  // of a text
    int font = 0;        // a text's, by number in fonts_
    CanvasBox box;
  };
  static int Color(Rgb c) { return (c.r << 16) | (c.g << 8) | c.b; }
  void Record(CanvasOpCode code, int a = 0, int b = 0, int c = 0, int d = 0);
  void RecordText(CanvasOpCode code, int a, int b, const std::string& text);
  void Keep(Kept call);  // with pruning: the rules as the calls come
  std::string_view TextOf(const Kept& k) const { return std::string_view(texts_).substr(k.text, k.textSize); }

  void HideInside(std::size_t from, const CanvasBox& fill);  // calls from..end within fill
  void Compact();  // the hidden calls (and their texts) out

  static constexpr std::size_t kCompactFrom = 4096;  // calls kept before the first compaction

  bool prune_;
  CborWriter w_;
  // With pruning: the calls since the last Take and their texts; the last
  // index of each rectangle's box and of each text's place.
  std::vector<Kept> kept_;
  std::string texts_;
  std::size_t hiddenCount_ = 0;
  std::size_t compacted_ = 0;  // kept_.size() after the last compaction
  std::vector<std::pair<CanvasBox, std::size_t>> lastFill_;
  std::unordered_map<CanvasTextPlace, std::size_t, CanvasTextPlaceHash> lastText_;
  CanvasDrawState state_;    // the state after the last call
  // Take's work space, kept for the next (a run takes often).
  std::vector<std::size_t> live_;  // the calls not hidden
  std::vector<CanvasReach> reach_;
  std::vector<char> keep_, toMove_;
  CanvasFonts fonts_;        // every font set; never dropped
  int font_ = 0;             // the current font's number
  std::size_t count_ = 0;
};

// Draws the recorded operations ops onto canvas, in order. Raises CborError
// for a sequence that is not one of recorded operations.
void ReplayCanvasOps(std::string_view ops, Canvas& canvas);

// The calls without those whose every pixel a later call paints over
// opaquely, so that a picture drawn only at the end draws what it shows: a
// line or rectangle inside a later rectangle's fill (a panel cleared for the
// next step), a text under a later text of at least as many cells at the
// same place and in the same font (a value rewritten), or under a later
// fill with a margin of a cell. A dropped line becomes the move to its end,
// so the pen position stays; of moves in a row only the last is kept. start
// is the state before the first call. The picture is unchanged.
std::vector<CanvasCall> PruneHiddenCalls(std::vector<CanvasCall> calls, const CanvasDrawState& start = {});
// PruneHiddenCalls of a whole recorded sequence, from a canvas's start.
std::string PruneHiddenOps(std::string_view ops);
