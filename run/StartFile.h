// A saved solution of an earlier run as the start of a new one: record K of
// a result file whose records are tables of the solution (Branch_.rsl,
// Bif1_.rsl, Solv_.rsl, Step_.rsl: a counter line, the value line
// "Решение при NAME = Q    (I9,J9)", then per block of four components a
// heading "_I_ ..." and one row per node "label  x  values"), or the one
// solution of Cont_.rsl (at QSOLV, QMOD held), or an accepted point or an
// event of a run record (vexa-batch --json, run/RecordStart.h).
//
//   ParseStartOption  "FILE[:K]" of an option into the file and K
//   ReadSavedPoint    record K of the file, checked against the task
//   ParseSavedPoint   the same on the file's text read before
#pragma once

#include <filesystem>
#include <string>

#include "continuation/BranchPoints.h"
#include "continuation/SavedStart.h"
#include "run/RecordStart.h"

// FILE[:K] (K >= 1, default 1; a last ':' followed by digits is K), with
// FILE:points[:K] and FILE:events[:K] naming the list of a run record that
// K counts in (list; FILE[:K] alone: Points). False with why for an empty
// FILE or a K that is not a positive integer.
bool ParseStartOption(const std::string& text, std::filesystem::path& file, int& k,
                      RecordList& list, std::string& why);

// Record k (1-based) of file for a task of NDIM components and a mesh of at
// most Nmax intervals. Raises VexaError naming the file, the line and what
// is wrong: a missing record, a row that does not fit the task, rows out of
// order, a number that is not one, a mesh that does not increase strictly,
// an (I9,J9) that is neither a node value of the table nor the parameter.
SavedPoint ReadSavedPoint(const std::filesystem::path& file, int k, int NDIM, int Nmax);
// The same on the text of file read before (ReadStartFile: decoded to
// UTF-8; a run record stays as it is): a run opens its result files anew
// before it reads the task's data, so a start from one of them is read
// before the run. list counts K in a run record; a table refuses Events.
std::string ReadStartFile(const std::filesystem::path& file);
SavedPoint ParseSavedPoint(const std::string& text, const std::filesystem::path& file, int k,
                           int NDIM, int Nmax, RecordList list = RecordList::Points);
