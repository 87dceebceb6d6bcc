#include "worker/CanvasOps.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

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

// CBOR integers can be wider than an int, so the range is checked before the cast; otherwise a
// large value would wrap to a wrong but plausible coordinate.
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

namespace {

struct Box {
  int64_t x0, y0, x1, y1;  // [x0, x1) x [y0, y1)
  bool Inside(const Box& o) const { return x0 >= o.x0 && y0 >= o.y0 && x1 <= o.x1 && y1 <= o.y1; }
};

// Where a text is drawn and in which font: a later text at the same place
// in the same font with at least as many cells hides it.
struct TextPlace {
  int64_t x = 0, y = 0, height = 0;
  std::size_t font = 0;  // index of (name, bold) among the fonts of the sequence
  bool operator==(const TextPlace&) const = default;
};

struct TextPlaceHash {
  std::size_t operator()(const TextPlace& p) const {
    uint64_t h = 1469598103934665603ull;  // FNV-1a over the four numbers
    for (uint64_t v : {static_cast<uint64_t>(p.x), static_cast<uint64_t>(p.y),
                       static_cast<uint64_t>(p.height), static_cast<uint64_t>(p.font)})
      h = (h ^ v) * 1099511628211ull;
    return static_cast<std::size_t>(h);
  }
};

// One decoded operation with the state it is drawn in.
struct DecodedOp {
  CanvasOpCode code{};
  std::size_t begin = 0, end = 0;  // its bytes in the sequence
  Box box{};               // pixels it may paint (lines, texts); a rectangle paints all of it
  int endX = 0, endY = 0;  // a line's end
  TextPlace place;         // a text's place and font
  std::size_t cells = 0;   // a text's characters
};

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so a two-byte letter counts
// as one cell.
std::size_t CodePoints(std::string_view utf8) {
  std::size_t n = 0;
  for (unsigned char c : utf8) n += (c & 0xc0) != 0x80;
  return n;
}

std::vector<DecodedOp> Decode(std::string_view ops) {
  std::vector<DecodedOp> out;
  out.reserve(ops.size() / 6);  // a line, the most frequent operation, takes 6 bytes or more
  CborReader r(ops);
  std::size_t at = 0;
  int64_t w = 1, x = 0, y = 0, height = 14;
  std::vector<std::pair<std::string_view, bool>> fonts = {{"Courier New", true}};
  std::size_t font = 0;
  while (!r.AtEnd()) {
    // Decoded once more for its arguments; ReplayCanvasOps checks the form.
    const uint64_t n = r.ArrayHeader();
    DecodedOp op;
    op.code = static_cast<CanvasOpCode>(r.UInt());
    op.begin = at;
    switch (op.code) {
      case CanvasOpCode::PenWidth: w = std::max<int64_t>(1, r.Int()); break;
      case CanvasOpCode::SetFont: {
        const std::string_view name = r.TextView();
        const std::pair<std::string_view, bool> f{name, r.Bool()};
        font = static_cast<std::size_t>(std::find(fonts.begin(), fonts.end(), f) - fonts.begin());
        if (font == fonts.size()) fonts.push_back(f);
        height = r.Int();
        break;
      }
      case CanvasOpCode::MoveTo:
        x = r.Int();
        y = r.Int();
        break;
      case CanvasOpCode::LineTo: {
        const int64_t nx = r.Int(), ny = r.Int();
        op.box = {std::min(x, nx), std::min(y, ny), std::max(x, nx) + w, std::max(y, ny) + w};
        op.endX = static_cast<int>(nx);
        op.endY = static_cast<int>(ny);
        x = nx;
        y = ny;
        break;
      }
      case CanvasOpCode::Rectangle: {
        int64_t l = r.Int(), t = r.Int(), rr = r.Int(), b = r.Int();
        if (rr < l) std::swap(l, rr);
        if (b < t) std::swap(t, b);
        // The fill and the pen's squares along the outline (opaque in
        // either pen style) paint every pixel of the box.
        if (rr > l && b > t) op.box = {l, t, rr + w - 1, b + w - 1};
        break;
      }
      case CanvasOpCode::TextOut: {
        const int64_t tx = r.Int(), ty = r.Int();
        op.cells = CodePoints(r.TextView());
        op.place = {tx, ty, height, font};
        // A cell is never wider than it is high; a glyph may reach one cell out.
        op.box = {tx - height, ty - height, tx + static_cast<int64_t>(op.cells + 1) * height, ty + 2 * height};
        break;
      }
      default:
        for (uint64_t i = 1; i < n; ++i) r.Skip();
        break;
    }
    op.end = r.Position();
    at = op.end;
    out.push_back(op);
  }
  return out;
}

}  // namespace

std::string PruneHiddenOps(std::string_view ops) {
  const std::vector<DecodedOp> decoded = Decode(ops);
  std::vector<char> keep(decoded.size(), 1), toMove(decoded.size(), 0);
  std::string lastMove;                                 // the pending move, encoded
  std::vector<Box> covers;                              // fills of later rectangles
  std::unordered_map<TextPlace, std::size_t, TextPlaceHash> texts;  // later texts: place -> cells
  auto covered = [&](const Box& b) {
    return std::any_of(covers.begin(), covers.end(), [&](const Box& c) { return b.Inside(c); });
  };
  for (std::size_t k = decoded.size(); k-- > 0;) {
    const DecodedOp& op = decoded[k];
    switch (op.code) {
      case CanvasOpCode::LineTo:
        if (covered(op.box)) toMove[k] = 1;
        break;
      case CanvasOpCode::Rectangle:
        if (op.box.x1 == op.box.x0) break;  // draws nothing
        if (covered(op.box))
          keep[k] = 0;
        else
          covers.push_back(op.box);
        break;
      case CanvasOpCode::TextOut: {
        if (op.cells == 0) break;
        auto it = texts.find(op.place);
        if ((it != texts.end() && it->second >= op.cells) || covered(op.box)) {
          keep[k] = 0;
        } else if (it == texts.end()) {
          texts.emplace(op.place, op.cells);
        } else {
          it->second = op.cells;
        }
        break;
      }
      default: break;
    }
  }
  // Moves only set the pen position: of a run of them only the last counts.
  std::string out;
  out.reserve(ops.size() / 2);
  CborWriter move;
  bool moved = false;
  for (std::size_t k = 0; k < decoded.size(); ++k) {
    const DecodedOp& op = decoded[k];
    if (toMove[k] || op.code == CanvasOpCode::MoveTo) {
      if (toMove[k]) {
        move.Clear();
        move.Array(3);
        move.UInt(static_cast<uint64_t>(CanvasOpCode::MoveTo));
        move.Int(op.endX);
        move.Int(op.endY);
        lastMove = move.Data();
      } else {
        lastMove.assign(ops.substr(op.begin, op.end - op.begin));
      }
      moved = true;
      continue;
    }
    if (!keep[k]) continue;
    if (moved && op.code == CanvasOpCode::LineTo) {  // the one operation that uses the position
      out += lastMove;
      moved = false;
    }
    out.append(ops.substr(op.begin, op.end - op.begin));
  }
  if (moved) out += lastMove;
  return out;
}
