// What the window's Fold curve and Sweep commands need below the windows:
//
//   ParseSweepValues   "a, b, c" or "LOW..HIGH:N" into the values of a sweep
//   ConstantIndex      "SPar[i]" (or a plain index) into i
//   SetModelConstant   SPar[i] of a Model.dat replaced in place
//   CopyTaskForRun     a working folder of its own for one run: Global.dat,
//                      the task's folder, the working data files
//   ReadFoldTable      the fold curve and its cusps from Fold_.rsl
#pragma once

#include <filesystem>
#include <string>
#include <vector>

// The values of "a, b, c" (commas or blanks between them, at least one) or
// of "LOW..HIGH:N", N >= 2 values evenly spaced from LOW to HIGH inclusive,
// x_k = LOW + k (HIGH - LOW) / (N - 1), k = 0..N-1. False, with a reason,
// for any other text or a value that is not a finite number.
bool ParseSweepValues(const std::string& text, std::vector<double>& values, std::string& error);

// i of "SPar[i]" (blanks allowed inside) or of a plain "i"; -1 otherwise.
int ConstantIndex(const std::string& name);

// Writes value (17 significant digits) over the value of SPar[index] in the
// Model.dat file: the index-th value after the two heading lines, each value
// the first token of its line (blank lines skipped). The rest of the file
// keeps its bytes. Raises VexaError naming the file when it cannot be read
// or written, or holds fewer values.
void SetModelConstant(const std::filesystem::path& modelDat, int index, double value);

// A working folder for one run of task in destination (made if missing):
// Global.dat of workDir, the files of workDir/task (its folder's own files,
// not its subfolders) in destination/task, and the six working data files of
// workDir copied beside Global.dat by the rule of data files, so that a run
// with --keep-data there runs what the window's Run would. Raises VexaError
// when a file cannot be copied.
void CopyTaskForRun(const std::filesystem::path& workDir, const std::string& task,
                    const std::filesystem::path& destination);

// Fold_.rsl as read back: the column names of its table (the constant, the
// task's parameter, the diagram functions; UTF-8), its points and its cusps,
// each row the values of those columns, and the stop codes of the two
// directions; the turning points at the value asked for (--fold-at), when
// there are any.
struct FoldTable {
  std::vector<std::string> columns;
  std::vector<std::vector<double>> points, cusps, crossings;
  int ISTOP[2] = {0, 0};
};

// False, with the file named in error, when it is missing or its tables do
// not read.
bool ReadFoldTable(const std::filesystem::path& file, FoldTable& table, std::string& error);
