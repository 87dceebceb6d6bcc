#include "worker/CanvasOps.h"

void CanvasRecorder::SetFont(const std::string& name, bool bold, int height) {
  Op(CanvasOpCode::SetFont, 3);
  w_.Text(name);
  w_.Bool(bold);
  w_.Int(height);
}

void CanvasRecorder::Rectangle(int l, int t, int r, int b) {
  Op(CanvasOpCode::Rectangle, 4);
  w_.Int(l);
  w_.Int(t);
  w_.Int(r);
  w_.Int(b);
}

void CanvasRecorder::TextOut(int x, int y, const std::string& utf8) {
  Op(CanvasOpCode::TextOut, 3);
  w_.Int(x);
  w_.Int(y);
  w_.Text(utf8);
}

namespace {

Rgb ColorOf(uint64_t v) {
  return Rgb{static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
}

int Coord(CborReader& r) {
  const int64_t v = r.Int();
  if (v < INT32_MIN || v > INT32_MAX) throw CborError("CBOR: coordinate out of range");
  return static_cast<int>(v);
}

}  // namespace

void ReplayCanvasOps(std::string_view ops, Canvas& canvas) {
  CborReader r(ops);
  while (!r.AtEnd()) {
    const uint64_t n = r.ArrayHeader();
    if (n == 0) throw CborError("CBOR: empty canvas operation");
    const auto code = static_cast<CanvasOpCode>(r.UInt());
    auto need = [&](uint64_t args) {
      if (n != args + 1) throw CborError("CBOR: canvas operation with the wrong argument count");
    };
    switch (code) {
      case CanvasOpCode::PenColor: need(1); canvas.SetPenColor(ColorOf(r.UInt())); break;
      case CanvasOpCode::PenWidth: need(1); canvas.SetPenWidth(Coord(r)); break;
      case CanvasOpCode::PenStyle:
        need(1);
        canvas.SetPenStyle(r.UInt() ? PenStyle::Dot : PenStyle::Solid);
        break;
      case CanvasOpCode::BrushColor: need(1); canvas.SetBrushColor(ColorOf(r.UInt())); break;
      case CanvasOpCode::SetFont: {
        need(3);
        const std::string name = r.Text();
        const bool bold = r.Bool();
        canvas.SetFont(name, bold, Coord(r));
        break;
      }
      case CanvasOpCode::FontColor: need(1); canvas.SetFontColor(ColorOf(r.UInt())); break;
      case CanvasOpCode::MoveTo: {
        need(2);
        const int x = Coord(r);
        canvas.MoveTo(x, Coord(r));
        break;
      }
      case CanvasOpCode::LineTo: {
        need(2);
        const int x = Coord(r);
        canvas.LineTo(x, Coord(r));
        break;
      }
      case CanvasOpCode::Rectangle: {
        need(4);
        const int l = Coord(r), t = Coord(r), rr = Coord(r);
        canvas.Rectangle(l, t, rr, Coord(r));
        break;
      }
      case CanvasOpCode::TextOut: {
        need(3);
        const int x = Coord(r), y = Coord(r);
        canvas.TextOut(x, y, r.Text());
        break;
      }
      case CanvasOpCode::Present: need(0); canvas.Present(); break;
      default: throw CborError("CBOR: unknown canvas operation " + std::to_string(static_cast<int>(code)));
    }
  }
}
