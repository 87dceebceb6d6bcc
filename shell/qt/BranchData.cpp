/*
 * Turns the JSON run record into a Branch, writes a Branch out as CSV, and finds the record of an
 * accepted step in a text file by counting counter lines. Reading leans on the defaults of Qt's
 * JSON classes: a missing key or a value of the wrong type gives zero, an empty text or an empty
 * list. So the errors reported are a file that does not open, a parse error and a wrong format
 * mark.
 */
#include "shell/qt/BranchData.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "shell/qt/QtPath.h"

namespace {

// An element that is not a number becomes 0 instead of being dropped, so later values keep their
// positions.
std::vector<double> Numbers(const QJsonValue& value) {
  std::vector<double> out;
  for (const QJsonValue& v : value.toArray()) out.push_back(v.toDouble());
  return out;
}

QStringList Texts(const QJsonValue& value) {
  QStringList out;
  for (const QJsonValue& v : value.toArray()) out << v.toString();
  return out;
}

// A CSV cell: quoted where it holds a comma, a quote or a line break.
QString Cell(const QString& text) {
  if (!text.contains(',') && !text.contains('"') && !text.contains('\n')) return text;
  return '"' + QString(text).replace("\"", "\"\"") + '"';
}

QString Number(double x) { return QString::number(x, 'g', 17); }

}  // namespace

bool ReadBranch(const std::filesystem::path& file, Branch& branch, QString& error) {
  QFile in(QPath(file));
  if (!in.open(QIODevice::ReadOnly)) {
    error = "Cannot read the run record " + QPath(file) + ": " + in.errorString() +
            " (a run writes it into the working folder)";
    return false;
  }
  QJsonParseError parse;
  const QJsonDocument doc = QJsonDocument::fromJson(in.readAll(), &parse);
  const QJsonObject root = doc.object();
  if (parse.error != QJsonParseError::NoError || root.value("format").toString() != "vexa-run") {
    error = "The file " + QPath(file) + " is not a run record of VEXA" +
            (parse.error != QJsonParseError::NoError ? " (" + parse.errorString() + ")" : QString());
    return false;
  }
  // The caller's branch is first touched here, after the checks, so a failed read leaves it as it
  // was.
  branch = Branch();
  branch.task = root.value("task").toString();
  branch.parameter = root.value("parameter").toString();
  branch.components = Texts(root.value("components"));
  branch.diagramNames = Texts(root.value("diagram_names"));
  for (const QJsonValue& v : root.value("points").toArray()) {
    const QJsonObject p = v.toObject();
    BranchPoint point;
    point.ISTEP = p.value("ISTEP").toInt();
    point.q = p.value("q").toDouble();
    point.diagram = Numbers(p.value("diagram"));
    point.iterations = p.value("iterations").toInt();
    point.mesh = Numbers(p.value("mesh"));
    for (const QJsonValue& row : p.value("solution").toArray()) point.solution.push_back(Numbers(row));
    branch.points.push_back(std::move(point));
  }
  for (const QJsonValue& v : root.value("events").toArray()) {
    const QJsonObject e = v.toObject();
    branch.events.push_back({e.value("kind").toString(), e.value("index").toInt(), e.value("ISTEP").toInt(),
                             e.value("q").toDouble(), Numbers(e.value("diagram"))});
  }
  branch.ISTOP = root.value("ISTOP").toInt();
  branch.message = root.value("message").toString().trimmed();
  return true;
}

QString BranchCsv(const Branch& branch) {
  QStringList heading = {"ISTEP", Cell(branch.parameter)};
  for (const QString& name : branch.diagramNames) heading << Cell(name);
  heading << "iterations";
  QString csv = heading.join(',') + '\n';
  for (const BranchPoint& p : branch.points) {
    QStringList row = {QString::number(p.ISTEP), Number(p.q)};
    // Rows are padded to the heading's width: with two names, ISTEP 3, q 0.5, the single value
    // 0.25 and 7 iterations the row is "3,0.5,0.25,,7".
    for (std::size_t k = 0; k < static_cast<std::size_t>(branch.diagramNames.size()); ++k)
      row << (k < p.diagram.size() ? Number(p.diagram[k]) : QString());
    row << QString::number(p.iterations);
    csv += row.join(',') + '\n';
  }
  return csv;
}

int StepRecordOf(const std::filesystem::path& stepFile, int ISTEP) {
  QFile file(QPath(stepFile));
  if (!file.open(QIODevice::ReadOnly)) return 0;
  const QByteArray counter = "ISTEP = ";
  int record = 0, found = 0;
  while (!file.atEnd()) {
    const QByteArray line = file.readLine().trimmed();
    if (!line.startsWith(counter)) continue;
    // Counted before the number is parsed, since record is a position in the file: with counters
    // 1, 2, 2, 3 a search for step 2 returns 3.
    ++record;
    bool ok = false;
    // The conversion runs before ok is read; without ok an unreadable counter, which converts to
    // 0, would match step 0.
    if (line.mid(counter.size()).toInt(&ok) == ISTEP && ok) found = record;
  }
  return found;
}
