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
  TV() = default;
  // A copy holds its own rows, and its view shows them (not the original's).
  TV(const TV& other) : rows_(other.rows_), cols_(other.cols_) { PointAtRows(); }
  TV& operator=(const TV& other) {
    rows_ = other.rows_;
    cols_ = other.cols_;
    PointAtRows();
    return *this;
  }
  // A move keeps the rows' storage, and with it the row pointers.
  TV(TV&&) noexcept = default;
  TV& operator=(TV&&) noexcept = default;

  // rows x cols; elements that remain keep their values, new ones are 0.
  void Resize(int rows, int cols);

  TD& operator[](std::size_t i) { return rows_[i]; }
  const TD& operator[](std::size_t i) const { return rows_[i]; }
  int Rows() const { return static_cast<int>(rows_.size()); }
  int Cols() const { return cols_; }

  // The plug-in's view: row pointers into the host's storage.
  VexaTV View() { return VexaTV{pointers_.data(), Rows(), cols_}; }

 private:
  // pointers_[i] = rows_[i].data() for every row.
  void PointAtRows() {
    pointers_.resize(rows_.size());
    for (std::size_t i = 0; i < rows_.size(); ++i) pointers_[i] = rows_[i].data();
  }

  std::vector<TD> rows_;
  std::vector<double*> pointers_;
  int cols_ = 0;
};

inline void TV::Resize(int rows, int cols) {
  rows = rows > 0 ? rows : 0;
  cols_ = cols > 0 ? cols : 0;
  rows_.resize(static_cast<std::size_t>(rows));
  for (TD& row : rows_) row.resize(static_cast<std::size_t>(cols_), 0.0);
  PointAtRows();
}

inline void Resize(TV& a, int rows, int cols) { a.Resize(rows, cols); }
