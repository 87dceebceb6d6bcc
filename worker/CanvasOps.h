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

#include "platform/Canvas.h"
#include "worker/Cbor.h"

enum class CanvasOpCode : uint8_t {
  PenColor, PenWidth, PenStyle, BrushColor, SetFont, FontColor,
  MoveTo, LineTo, Rectangle, TextOut, Present,
};

// A canvas that appends every call to a sequence of CBOR items.
class CanvasRecorder : public Canvas {
 public:
  void SetPenColor(Rgb c) override { Op(CanvasOpCode::PenColor, 1); Color(c); }
  void SetPenWidth(int w) override { Op(CanvasOpCode::PenWidth, 1); w_.Int(w); }
  void SetPenStyle(PenStyle s) override { Op(CanvasOpCode::PenStyle, 1); w_.UInt(s == PenStyle::Dot); }
  void SetBrushColor(Rgb c) override { Op(CanvasOpCode::BrushColor, 1); Color(c); }
  void SetFont(const std::string& name, bool bold, int height) override;
  void SetFontColor(Rgb c) override { Op(CanvasOpCode::FontColor, 1); Color(c); }
  void MoveTo(int x, int y) override { Op(CanvasOpCode::MoveTo, 2); w_.Int(x); w_.Int(y); }
  void LineTo(int x, int y) override { Op(CanvasOpCode::LineTo, 2); w_.Int(x); w_.Int(y); }
  void Rectangle(int l, int t, int r, int b) override;
  void TextOut(int x, int y, const std::string& utf8) override;
  // Recorded like the others; OnPresent() is called after it.
  void Present() override { Op(CanvasOpCode::Present, 0); OnPresent(); }

  // The operations recorded since the last Take (a CBOR sequence).
  std::string Take() { return w_.Take(); }
  const std::string& Recorded() const { return w_.Data(); }
  std::size_t Count() const { return count_; }

 protected:
  virtual void OnPresent() {}

 private:
  void Op(CanvasOpCode code, int args) {
    w_.Array(static_cast<uint64_t>(args) + 1);
    w_.UInt(static_cast<uint64_t>(code));
    ++count_;
  }
  void Color(Rgb c) { w_.UInt((uint64_t{c.r} << 16) | (uint64_t{c.g} << 8) | c.b); }

  CborWriter w_;
  std::size_t count_ = 0;
};

// Draws the recorded operations ops onto canvas, in order. Raises CborError
// for a sequence that is not one of recorded operations.
void ReplayCanvasOps(std::string_view ops, Canvas& canvas);

// The operations of ops without those whose every pixel a later operation
// paints over opaquely, so that a picture saved only at the end draws what
// it shows: a line or rectangle inside a later rectangle's fill (a panel
// cleared for the next step), a text under a later text of at least as many
// cells at the same place and in the same font (a value rewritten), or
// under a later fill with a margin of a cell. A dropped line becomes the
// move to its end, so the pen position stays. The picture is unchanged.
std::string PruneHiddenOps(std::string_view ops);
