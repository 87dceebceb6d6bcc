/*
 * Turns error figures that are already computed into warning texts. For an event, one estimate
 * yields a list of texts that the caller hands on. For an accepted point, the indicator's peak is
 * compared with the same kind of threshold, and the text goes straight to the observer. The only
 * state kept between points is rc.InaccurateStretch, so points must be watched in the order they
 * are accepted.
 */
#include "estimate/Accuracy.h"

#include <algorithm>
#include <cmath>

#include "numeric/MeshAdaptation.h"
#include "report/Func.h"

namespace {

std::string Short(double x) { return Digits(x, 3); }

}  // namespace

double WarningTolerance(const ProblemState& s) {
  return s.Tolerance > 0 ? s.Tolerance : DefaultWarningTolerance;
}

std::string EventLabel(const std::string& kind, int number) {
  return kind + " " + std::to_string(number);
}

std::vector<std::string> EstimateWarnings(const EventEstimate& e, double tol) {
  const std::string event = EventLabel(e.kind, e.number);
  if (!e.available) return {event + ": no error estimate (" + e.failure + ")"};
  std::vector<std::string> texts;
  for (int k = 0; k < e.count; ++k) {
    const EstimatedValue& v = e.values[k];
    const double scale = std::max(1.0, std::fabs(v.value));
    // The negated comparison is also true for a NaN estimate, which therefore gets a warning. With
    // tol = 1e-3 a value of 250 allows 0.25, a value of 0.01 still 0.001.
    if (!(std::fabs(v.estimate) <= tol * scale))
      texts.push_back(event + ": the error estimate " + Short(v.estimate) + " of " + v.name +
                      " exceeds the tolerance " + Short(tol));
    // An estimate at rounding level, or NaN, has no meaningful order, so the band is not tested.
    const bool aboveRounding = std::fabs(v.estimate) > 1e-11 * scale;
    if (aboveRounding && !std::isnan(v.order) &&
        !(v.order >= LowestSaneOrder && v.order <= HighestSaneOrder))
      texts.push_back(event + ": the observed order " + Short(v.order) + " of " + v.name +
                      " is outside " + Short(LowestSaneOrder) + ".." + Short(HighestSaneOrder) +
                      " (the mesh is not fine enough for the estimate)");
  }
  return texts;
}

void WatchAccuracy(ProblemState& s, RunContext& rc) {
  const double tol = WarningTolerance(s);
  const IndicatorPeak p = MeshIndicator(s, s.V);
  // With a Tolerance and room in Nmax the mesh follows at the next point.
  const bool canGrow = s.Tolerance > 0 && s.Ndel < s.Nmax - 1;
  const bool over = p.value > tol && !canGrow;
  if (over && !rc.InaccurateStretch) {
    const double x = 0.5 * (s.D[p.interval] + s.D[p.interval + 1]);
    Warn(rc, "step " + std::to_string(s.ISTEP) + " (" + Unpadded(s.ImyaQ.str()) + " = " +
                 Short(s.QMOD) + "): the discretization indicator " + Short(p.value) + " of " +
                 Unpadded(s.oboz[p.component].str()) + " near x = " + Short(x) +
                 " exceeds the tolerance " + Short(tol) + " (Ndel = " + std::to_string(s.Ndel) +
                 ")");
  }
  // Stored at each point, warned or not: over, over, below, over warns at the first and fourth.
  rc.InaccurateStretch = over;
}

void Warn(RunContext& rc, const std::string& text) {
  rc.observer->Warning(text);
}
