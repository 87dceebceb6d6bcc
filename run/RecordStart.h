// A point of a run record (vexa-batch --json FILE, run/RunRecord.h) as a
// saved start: an accepted point of its "points" or an event of its
// "events", with the mesh, the solution rows, the parameter and the
// continuation unknown the record gives it, at full precision.
//
//   IsRunRecordText      whether a start file's text is a run record
//   ParseRunRecordPoint  point or event K of the record, checked against the task
#pragma once

#include <filesystem>
#include <string>

#include "continuation/SavedStart.h"

// The list of a run record that K counts in: FILE:K and FILE:points:K the
// accepted points ("points"), FILE:events:K the events ("events"); K from 1
// in the order of the record (Python's result.points[K-1], result.events[K-1]).
enum class RecordList { Points, Events };

// True when the first character of text that is not white space is '{' (a
// JSON document; the result tables begin with their title line).
bool IsRunRecordText(const std::string& text);

// Entry k (1-based) of list of the run record text (UTF-8, as read) for a
// task of NDIM components and a mesh of at most Nmax intervals:
//   D[i] = mesh[i-1], Y[i][j] = solution[i-1][j-1] (i = 1..n, j = 1..NDIM),
//   QMOD = q, Ndel = n - 1, (I9, J9) = the entry's (I9 = Ndel+2 when J9 = 0).
// Raises VexaError naming the file, the entry ("point K", "event K") and
// what was expected: a text that is not JSON or not a run record, a record
// of a task of other components, a K beyond the list, a missing or null
// "q", "mesh" or "solution", a mesh of fewer than two nodes, beyond Nmax
// or not increasing strictly, solution rows that do not match the mesh and
// NDIM, an (I9, J9) that is neither a node value nor the parameter.
SavedPoint ParseRunRecordPoint(const std::string& text, const std::filesystem::path& file,
                               RecordList list, int k, int NDIM, int Nmax);
