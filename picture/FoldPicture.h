// The picture of a fold curve: the constant against the task's parameter,
// the curve as a polyline and each cusp as a small square, in a frame with
// the ranges written at its corners. Drawn on any canvas (the batch picture
// saves it as "Fold.png").
#pragma once

#include "fold/FoldCurve.h"
#include "platform/Canvas.h"

// Pixel area of the drawing (the plot picture's size).
struct FoldPictureArea {
  int left = 70, top = 30, right = 770, bottom = 500;
};

// x = left + (lam - lamMin) / (lamMax - lamMin) * (right - left), and
// y = bottom - (p - pMin) / (pMax - pMin) * (bottom - top), over the ranges
// of the curve's points (widened by 5% each side, or by 1 when empty).
void DrawFoldPicture(Canvas& c, const ProblemState& s, const FoldCurve& curve,
                     const FoldPictureArea& area = {});
