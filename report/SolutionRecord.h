// A solution record of the result tables (Step_.rsl, Solv_.rsl, Bif1_.rsl,
// Branch_.rsl): a counter line, the value line
// "Решение при NAME = Q    (I9,J9)", then per block of four components a
// heading "_I_ ..." and one row per node "label  x  values". Read back, as
// a saved start or as the start of a fold curve, and checked on the way.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

struct SolutionRecord {
  double q = 0;                        // Q of the value line
  int I9 = 0, J9 = 0;                  // its continuation unknown
  int valueLine = 0;                   // the line of "Решение при ..."
  std::vector<double> x;               // the nodes, from the first block
  std::vector<int> xLine;              // the line of each node's row there
  std::vector<std::vector<double>> y;  // [node][component 0..NDIM-1]
};

// Record k (1-based) of text (the file's contents decoded to UTF-8) for a
// task of NDIM components. Raises VexaError "prefix FILE, line L: ..." for
// a missing record, a value line or row that is not in the tables' form, a
// row out of order, a later block whose x differs from the first's, a value
// that is not a number, blocks that do not cover NDIM components with the
// same rows, a mesh of fewer than two nodes or that does not increase
// strictly, an (I9,J9) that is neither a node value of the table nor the
// parameter (J9 = 0). what names a record in the messages ("turning point",
// "record").
SolutionRecord ParseSolutionRecord(const std::string& text, const std::filesystem::path& file, int k,
                                   int NDIM, const std::string& prefix, const std::string& what);
