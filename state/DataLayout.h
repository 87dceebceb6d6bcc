// Where the input reader takes the lines of a task's data file by their
// place rather than by searching for a number: the skipped heading lines,
// the text values of Graph.dat and Comp.dat, and the line between two
// sections of Stand.dat. The task workspace keeps exactly these lines as they
// are when it copies a file, so that a copy reads like its original.
//
// The walk follows the reading order of the input reader (InputReader.cpp)
// line for line; a change of a file's layout there belongs here too.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/TextFile.h"

// NDIM and NDop of a Dimns.dat, which Stand.dat's and Comp.dat's layouts need.
struct DataDimensions {
  int NDIM = 0;
  int NDop = 0;
};

// The dimensions in the bytes of a Dimns.dat; none when they cannot be read
// or lie outside the capacities (the reader refuses such a task anyway).
std::optional<DataDimensions> DimensionsOf(const std::string& dimnsBytes);

// The use of each line of the data file fileName with these bytes (element
// l-1 for line l). Without dimensions, every line of Stand.dat and Comp.dat
// after the heading counts as taken by its place.
std::vector<LineUse> DataFileLineUse(const std::string& fileName, const std::string& bytes,
                                     const std::optional<DataDimensions>& dims);
