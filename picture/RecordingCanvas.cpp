/*
 * Turns each drawing call into a CanvasOp appended to ops_, with a copy of the state at that
 * moment, so later pen or font changes leave earlier entries as they were.
 */
#include "picture/RecordingCanvas.h"

void RecordingCanvas::SetFont(const std::string& name, bool bold, int height) {
  state_.fontName = name;
  state_.fontBold = bold;
  state_.fontHeight = height;
}

void RecordingCanvas::MoveTo(int x, int y) {
  Record(CanvasOp::MoveTo, x, y, x, y);
  state_.x = x;
  state_.y = y;
}

void RecordingCanvas::LineTo(int x, int y) {
  // Recorded before the pen moves: after MoveTo(2, 3), LineTo(7, 3) stores 2, 3, 7, 3 and a state
  // still at (2, 3).
  Record(CanvasOp::LineTo, state_.x, state_.y, x, y);
  state_.x = x;
  state_.y = y;
}

void RecordingCanvas::Rectangle(int left, int top, int right, int bottom) {
  Record(CanvasOp::Rectangle, left, top, right, bottom);
}

void RecordingCanvas::TextOut(int x, int y, const std::string& utf8) {
  Record(CanvasOp::TextOut, x, y, x, y, utf8);
}

void RecordingCanvas::Present() { Record(CanvasOp::Present, 0, 0, 0, 0); }

std::vector<CanvasOp> RecordingCanvas::OfKind(CanvasOp::Kind kind) const {
  std::vector<CanvasOp> result;
  for (const CanvasOp& op : ops_)
    if (op.kind == kind) result.push_back(op);
  return result;
}

void RecordingCanvas::Record(CanvasOp::Kind kind, int x1, int y1, int x2, int y2,
                             std::string text) {
  ops_.push_back(CanvasOp{kind, x1, y1, x2, y2, std::move(text), state_});
}
