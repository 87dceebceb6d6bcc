// Shared pieces of the result-file tests: expected bytes and small states.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/Cp1251.h"
#include "state/ProblemState.h"

// The bytes of a result file holding these lines (UTF-8 here): code page
// 1251, every line ended by CR LF.
inline std::string Cp1251Lines(std::initializer_list<std::string_view> lines) {
  std::string text;
  for (std::string_view line : lines) {
    text += line;
    text += "\r\n";
  }
  return Utf8ToCp1251(text);
}

// A state with ndim components on the mesh D = 0, 0.5, ..., sized as a run
// sizes it (Nmax = nodes - 1); nothing else is set.
inline void SizeState(ProblemState& s, int ndim, int nodes, int ndop = 0) {
  SetDimensions(s, ndim, nodes - 1, nodes - 1);
  s.NDop = ndop;
  Resize(s.D, s.NM6 + 1);
  s.V.Resize(s.NM6 + 1, ndim + 1);
  s.Y.Resize(s.NM6 + 1, ndim + 1);
  s.Sdop.Resize(s.NM5 + 1, ndop + 1);
  for (int i = 1; i <= nodes; ++i) s.D[i] = 0.5 * (i - 1);
}
