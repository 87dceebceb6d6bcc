// A canvas that draws nothing and records every drawing operation with its
// arguments and the pen, brush and font in force, so that tests can check
// what a plot routine drew, where, and in which colours.
#pragma once

#include <string>
#include <vector>

#include "platform/Canvas.h"

// The pen, brush and font state of a canvas.
struct CanvasState {
  Rgb pen{};
  int penWidth = 1;
  PenStyle penStyle = PenStyle::Solid;
  Rgb brush{255, 255, 255};
  std::string fontName;
  bool fontBold = false;
  int fontHeight = 0;
  Rgb fontColor{};
  int x = 0, y = 0;  // pen position
};

struct CanvasOp {
  enum Kind { MoveTo, LineTo, Rectangle, TextOut, Present };
  Kind kind;
  // MoveTo: (x1, y1). LineTo: from (x1, y1), the pen position, to (x2, y2).
  // Rectangle: (x1, y1)-(x2, y2). TextOut: (x1, y1) and text.
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  std::string text;
  CanvasState state;  // in force when the operation was drawn
};

class RecordingCanvas : public Canvas {
 public:
  void SetPenColor(Rgb color) override { state_.pen = color; }
  void SetPenWidth(int width) override { state_.penWidth = width; }
  void SetPenStyle(PenStyle style) override { state_.penStyle = style; }
  void SetBrushColor(Rgb color) override { state_.brush = color; }
  void SetFont(const std::string& name, bool bold, int height) override;
  void SetFontColor(Rgb color) override { state_.fontColor = color; }
  void MoveTo(int x, int y) override;
  void LineTo(int x, int y) override;
  void Rectangle(int left, int top, int right, int bottom) override;
  void TextOut(int x, int y, const std::string& utf8) override;
  void Present() override;

  const std::vector<CanvasOp>& Ops() const { return ops_; }
  // The operations of one kind, in order.
  std::vector<CanvasOp> OfKind(CanvasOp::Kind kind) const;
  const CanvasState& State() const { return state_; }
  // Forgets the recorded operations; the state stays.
  void Clear() { ops_.clear(); }

 private:
  void Record(CanvasOp::Kind kind, int x1, int y1, int x2, int y2, std::string text = {});

  CanvasState state_;
  std::vector<CanvasOp> ops_;
};
