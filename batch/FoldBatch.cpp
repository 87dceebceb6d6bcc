/*
 * Reads the options of a fold curve, follows the curve once a branch is known, and reports it as
 * text and as a PNG. The two parsers only split and check option text; false comes with a message
 * in error. A FoldJob gathers turning points from the run's events, and AfterRun then starts from
 * the first of them or from a record of a given file, so the events must have come before it. The
 * curve it stores and writes is what the summary and the picture are made from.
 */
#include "batch/FoldBatch.h"

#include <cstdio>

#include "estimate/Estimate.h"
#include "picture/FoldPicture.h"
#include "fold/FoldStartFile.h"
#include "picture/PictureModule.h"
#if defined(VEXA_HAVE_PNG_WRITER)
#include "picture/RasterPicture.h"
#endif
#include "platform/Process.h"
#include "picture/CanvasOps.h"
#include "platform/Error.h"
#include "platform/TextFile.h"

bool ParseFoldOption(const std::string& text, FoldRequest& r, std::string& error) {
  const auto eq = text.find('=');
  // The search for the dots starts at the equals sign, so dots within the name are not taken for
  // the range. In "beta=0.2..0.6" eq is 4 and dots is 8: low is the 3 characters from 5, high
  // starts at 10.
  const auto dots = text.find("..", eq == std::string::npos ? 0 : eq);
  if (eq == std::string::npos || eq == 0 || dots == std::string::npos) {
    error = "--fold takes NAME=LOW..HIGH (for example beta=0.2..0.6), not '" + text + "'";
    return false;
  }
  r.name = text.substr(0, eq);
  const std::string low = text.substr(eq + 1, dots - eq - 1), high = text.substr(dots + 2);
  if (!ParseReal(low, r.low) || !ParseReal(high, r.high)) {
    error = "--fold: the bounds of " + r.name + " are not numbers: '" + low + "', '" + high + "'";
    return false;
  }
  // Written as a negation so that equal bounds, and a NaN, are refused too.
  if (!(r.low < r.high)) {
    error = "--fold: LOW must be below HIGH in '" + text + "'";
    return false;
  }
  return true;
}

bool ParseFoldFrom(const std::string& text, std::filesystem::path& file, int& k, std::string& error) {
  k = 1;
  std::string name = text;
  const auto colon = text.rfind(':');
  int32_t index = 0;
  // Only a whole number after the last colon is K: "a.rsl:2" gives a.rsl and 2, while "C:\a.rsl"
  // stays whole with K = 1.
  if (colon != std::string::npos && colon + 1 < text.size() &&
      ParseInteger(text.substr(colon + 1), index)) {
    if (index < 1) {
      error = "--fold-from: the turning point's number must be 1 or more, not " +
              std::to_string(index);
      return false;
    }
    k = index;
    name = text.substr(0, colon);
  }
  if (name.empty()) {
    error = "--fold-from takes FILE or FILE:K";
    return false;
  }
  file = name;
  return true;
}

// Points are kept in the order of their events, which makes turns.front() the first one met.
void FoldJob::OnEvent(const ProblemState& s, const char* kind) {
  if (std::string(kind) == "turning point") turns.push_back(CaptureTurningPoint(s));
}

std::filesystem::path FoldJob::StartFile(const ProblemState& s) const {
  if (!fromFile) return {};
  std::error_code ec;
  // A relative name is taken from the task's folder, not from the current directory of the
  // process.
  const std::filesystem::path file = fromFile->is_relative() ? s.WorkDir / *fromFile : *fromFile;
  const std::filesystem::path full = std::filesystem::absolute(file, ec);
  return (ec ? file : full).lexically_normal();
}

void FoldJob::CheckStartFile(const ProblemState& s) const {
  if (!fromFile) return;
  const std::filesystem::path file = StartFile(s);
  std::error_code ec;
  const auto status = std::filesystem::status(file, ec);
  if (!std::filesystem::exists(status))
    throw VexaError("Fold curve: the start file " + file.string() + " does not exist",
                    file.string());
  if (!std::filesystem::is_regular_file(status))
    throw VexaError("Fold curve: the start file " + file.string() + " is not a file", file.string());
}

void FoldJob::AfterRun(ProblemState& s, const LocaleConverter& locale) {
  if (fromFile) {
    curve = FollowFold(s, ReadTurningPoint(s, StartFile(s), fromIndex), request, locale);
  } else {
    // front() of an empty vector is undefined, so a branch without turning points must end here.
    if (turns.empty())
      throw VexaError("Fold curve: the branch of " + s.TaskName +
                      " has no turning point to start from (Bif1_.rsl is empty)");
    curve = FollowFold(s, turns.front(), request, locale);
  }
  WriteFoldFile(s, *curve);
}

namespace {

std::string Digits12(double x) {
  char b[40];
  // One digit before the point and eleven after give twelve: 0.25 prints as 2.50000000000e-01.
  std::snprintf(b, sizeof b, "%.11e", x);
  return b;
}

// One point; an event (cusp, crossing) with its located value or its
// failed correction.
void Line(std::ostream& out, const char* kind, const ProblemState& s, const FoldCurve& c,
          const FoldPoint& p, bool event = true) {
  out << kind << " at " << c.name << " = " << Digits12(p.p) << ", " << s.ImyaQ.str() << " = "
      << Digits12(p.lam);
  // NameB counts from 1 and diag from 0, so NameB[1] goes with diag[0]; at most two are printed.
  for (int i = 1; i <= s.MGrB && i <= 2; ++i) {
    std::string name = s.NameB[i].str();
    while (!name.empty() && name.back() == ' ') name.pop_back();
    out << ", " << name << " = " << Digits12(p.diag[i - 1]);
  }
  // A failed correction takes precedence; otherwise the located value is added only where
  // correction moved it.
  if (event && !p.failure.empty())
    out << " (as located; not corrected to the discrete solution: " << p.failure << ")";
  else if (event && p.located != p.p)
    out << " (located at " << c.name << " = " << Digits12(p.located) << ")";
  out << '\n';
}

}  // namespace

void PrintFoldSummary(std::ostream& out, const ProblemState& s, const FoldCurve& c) {
  out << "Fold curve in " << c.name << " (SPar[" << c.m << "]): " << c.points.size()
      << " points, stop codes " << c.ISTOP[0] << " (increasing) and " << c.ISTOP[1]
      << " (decreasing), in Fold_.rsl\n";
  if (!c.points.empty()) {
    Line(out, "fold end", s, c, c.points.front(), false);
    Line(out, "fold end", s, c, c.points.back(), false);
  }
  for (const FoldPoint& p : c.cusps) Line(out, "cusp", s, c, p);
  for (const FoldPoint& p : c.crossings) Line(out, "fold point", s, c, p);
  for (const FoldEstimate& e : c.estimates) out << "fold estimate of the " << EstimateSummary(e.e) << '\n';
}

void SaveFoldPicture(const ProblemState& s, const FoldCurve& curve,
                     const std::filesystem::path& file, std::ostream& out, std::ostream& err) {
  CanvasRecorder recorder;
  DrawFoldPicture(recorder, s, curve);
  std::string why;
#if defined(VEXA_HAVE_PNG_WRITER)
  // Without Qt where the glyph cache serves, as the run's own PNG.
  std::unique_ptr<PictureRenderer> renderer = OpenPngRenderer(ProgramPath().parent_path(), why);
#else
  std::unique_ptr<PictureRenderer> renderer = LoadPictureRenderer(ProgramPath().parent_path(), why);
#endif
  if (renderer) {
    renderer->Draw(recorder.Take());
    if (renderer->SavePng(file, why)) {
      out << "Fold picture: " << std::filesystem::absolute(file).lexically_normal().string() << '\n';
      return;
    }
  }
  // Reached with no renderer or after a failed save, why holding the reason of either; the caller
  // gets no status, only this line.
  err << "vexa-batch: no picture of the fold curve: " << why << '\n';
}
