// TD and TV: the resizable real arrays of the problem state.
//
// Arrays are allocated one element longer than needed and used from index 1
// (element 0 is never read); SPar alone is used from 0. Resizing keeps the
// values of the elements that remain and sets new elements to zero.
#pragma once

#include <cstdint>
#include <vector>

#include "abi/vexa_plugin.h"

using TD = std::vector<double>;

// Sets a's size to n: remaining elements keep their values, new ones are 0.
inline void Resize(TD& a, int n) { a.resize(n > 0 ? static_cast<std::size_t>(n) : 0, 0.0); }

// The plug-in's view of a TD (the host's own storage and its size).
inline VexaTD ViewOf(TD& a) { return VexaTD{a.data(), static_cast<int32_t>(a.size())}; }

// A two-dimensional array of rows of equal length, indexed [row][column].
class TV {
 public:
  // rows x cols; elements that remain keep their values, new ones are 0.
  void Resize(int rows, int cols);

  TD& operator[](std::size_t i) { return rows_[i]; }
  const TD& operator[](std::size_t i) const { return rows_[i]; }
  int Rows() const { return static_cast<int>(rows_.size()); }
  int Cols() const { return cols_; }

  // The plug-in's view: row pointers into the host's storage.
  VexaTV View() { return VexaTV{pointers_.data(), Rows(), cols_}; }

 private:
  std::vector<TD> rows_;
  std::vector<double*> pointers_;
  int cols_ = 0;
};

inline void TV::Resize(int rows, int cols) {
  rows = rows > 0 ? rows : 0;
  cols_ = cols > 0 ? cols : 0;
  rows_.resize(static_cast<std::size_t>(rows));
  pointers_.resize(static_cast<std::size_t>(rows));
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    rows_[i].resize(static_cast<std::size_t>(cols_), 0.0);
    pointers_[i] = rows_[i].data();
  }
}

inline void Resize(TV& a, int rows, int cols) { a.Resize(rows, cols); }
