// The branch of the last run as the branch view shows it, read from the run
// record Run_.json of the working folder (what vexa-batch --json and the
// window's runs write): every accepted point with its diagram values and
// solution, every located event, and the stop code; and the branch as CSV.
#pragma once

#include <QString>
#include <QStringList>
#include <filesystem>
#include <vector>

struct BranchPoint {
  int ISTEP = 0;
  double q = 0;                               // the parameter
  std::vector<double> diagram;                // the diagram functions, in the order of diagramNames
  int iterations = 0;
  std::vector<double> mesh;                   // D[1..N5]
  std::vector<std::vector<double>> solution;  // [node][component]
};

struct BranchEvent {
  QString kind;  // "crossing" (of Qsolv) or "turning point"
  int index = 0;
  int ISTEP = 0;
  double q = 0;
  std::vector<double> diagram;
};

struct Branch {
  QString task, parameter;
  QStringList components, diagramNames;
  std::vector<BranchPoint> points;
  std::vector<BranchEvent> events;
  int ISTOP = 0;
  QString message;
};

// The branch of the record file; false with error set when it does not
// exist or does not read as a run record.
bool ReadBranch(const std::filesystem::path& file, Branch& branch, QString& error);

// The branch as CSV: a heading line "ISTEP,<parameter>,<diagram names>,
// iterations", then one line per point; numbers at full precision (17
// significant digits, so that they read back exactly), lines ending in LF.
QString BranchCsv(const Branch& branch);

// The record of Step_.rsl (1-based) that holds accepted point ISTEP of the
// run: the last of those whose counter line reads "ISTEP = n" (a point the
// mesh adaptation has moved is written again on its new mesh, as the run
// goes on from it); 0 when the file holds none or does not open.
int StepRecordOf(const std::filesystem::path& stepFile, int ISTEP);
