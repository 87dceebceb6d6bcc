#include "state/DataLayout.h"

#include <algorithm>

#include "platform/Error.h"
#include "state/ProblemState.h"

namespace {

// Graph.dat: heading, parameter name, then the three groups with their counts.
void WalkGraph(TextReader& r) {
  r.SkipLines(2);
  r.ReadText(5);
  const auto group = [&](int count, bool numbered) {
    for (int i = 1; i <= count; ++i) {
      if (numbered) r.SkipValue();
      for (int t = 0; t < 3; ++t) r.ReadText(12);
    }
  };
  const int mgr1 = std::min(r.ReadInteger(), MaxProfiles);
  group(mgr1, true);
  group(std::min(r.ReadInteger(), MaxDiagram), false);
  group(std::min(r.ReadInteger(), MaxProfiles - std::max(mgr1, 0)), true);
}

// Stand.dat: heading, then five sections of NDIM values with one line between.
void WalkStand(TextReader& r, int NDIM) {
  r.SkipLines(3);
  for (int section = 0; section < 5; ++section) {
    if (section > 0) r.SkipLines(1);
    for (int j = 0; j < NDIM; ++j) r.SkipValue();
  }
}

// Comp.dat: heading, then NDIM + NDop names.
void WalkComp(TextReader& r, int texts) {
  r.SkipLines(2);
  for (int k = 0; k < texts; ++k) r.ReadText(5);
}

}  // namespace

std::optional<DataDimensions> DimensionsOf(const std::string& dimnsBytes) {
  try {
    TextReader r = TextReader::FromBytes(dimnsBytes, "Dimns.dat");
    r.SkipLines(2);
    int values[6];
    for (int& v : values) v = r.ReadInteger();
    const DataDimensions d{values[2], values[4]};
    if (d.NDIM < 1 || d.NDIM > MaxNDIM || d.NDop < 0 || d.NDop > MaxNDop) return std::nullopt;
    return d;
  } catch (const VexaError&) {
    return std::nullopt;
  }
}

std::vector<LineUse> DataFileLineUse(const std::string& fileName, const std::string& bytes,
                                     const std::optional<DataDimensions>& dims) {
  TextReader r = TextReader::FromBytes(bytes, fileName);
  r.TrackLineUse();
  try {
    if (fileName == "Graph.dat") {
      WalkGraph(r);
    } else if (fileName == "Stand.dat" || fileName == "Comp.dat") {
      if (!dims) {
        // Without the dimensions every line may be a place the reader counts.
        r.SkipLines(fileName == "Stand.dat" ? 3 : 2);
        while (!r.AtEnd()) r.ReadText(0);
      } else if (fileName == "Stand.dat") {
        WalkStand(r, dims->NDIM);
      } else {
        WalkComp(r, dims->NDIM + dims->NDop);
      }
    } else {
      // Global, Dimns, Methd, Model: a heading of two lines, then numbers.
      r.SkipLines(2);
    }
  } catch (const VexaError&) {
    // An invalid count: the reader stops there too; the rest is searched.
  }
  return r.Uses();
}
