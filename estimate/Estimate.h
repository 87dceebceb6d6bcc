// Corrections and error estimates of the events of a run.
//
//   CorrectCrossing       the crossing of Qsolv in the event slot becomes the
//                         discrete solution at QMOD = Qsolv (same mesh)
//   CorrectTurningPoint   the turning point in the event slot becomes the
//                         discrete fold of the same mesh
//   EstimateCrossing      the crossing again on the refined (and coarsened) mesh
//   EstimateTurningPoint  the turning point solved on the run's mesh, the
//                         refined and the coarsened one
//   WriteEstimRecord      the estimate's record in Estim_.rsl
//   ReportEstimate        the three above for one event, as the reporting calls it
//
// For a value c computed on the run's mesh (Ndel intervals), f on the mesh
// with every interval halved and, when Ndel is even, h on the mesh of every
// other node, the fourth-order scheme gives
//   estimate = c - f            (error of c: c - exact = estimate * 16/15 + ...)
//   improved = (16 f - c) / 15  (Richardson)
//   order    = log2(|h - c| / |c - f|)
#pragma once

#include <string>

#include "estimate/EventEstimate.h"
#include "state/ProblemState.h"
#include "state/RunContext.h"

// After HermitePoint at a crossing: Newton passes at QMOD = Qsolv on the run's
// mesh from the interpolated solution (Y rows 1..N5); when they converge, Y
// rows 1..N5 = the discrete solution and QOld = Qsolv. Otherwise the
// interpolated point stays. The branch's state is not touched otherwise.
// Returns located = the QOld it found, q = the QOld it leaves.
EventCorrection CorrectCrossing(ProblemState& s);

// After HermitePoint at a turning point (event slot Y, YDot rows 1..N5, QOld,
// QOldDot): the discrete fold of the run's mesh,
//   F(u) = dQMOD/du = 0 along the discrete branch, u = V[I][J] held,
// by SolveFold from the interpolated point, (I, J) the node value of the
// largest |YDot[i][j]|/Ys[j] (odd i when Ndel is even, as the estimate
// holds it), the first probe 1/100 of the step's increment of V[I][J]. When
// it converges the event slot becomes the fold: Y = its solution, QOld its
// parameter, YDot = dV/du * YDot[I][J] and QOldDot = F * YDot[I][J] (still
// derivatives along the step's continuation unknown; YDot is then the
// fold's null vector). A fold whose u lies outside the step's values of
// V[I][J] (Y[N5+I][J] .. V[I][J], widened by half the step each side) is
// another fold and is refused. Otherwise the interpolated point stays and
// failure says why. The branch's state is not touched otherwise. Usable on any state
// whose event slot holds a point near a fold of its mesh (a fold curve's
// cusps included).
EventCorrection CorrectTurningPoint(ProblemState& s, double& QOldDot);

// The estimate of the crossing in the event slot (Y rows 1..N5 at QOld),
// solved at QMOD = QOld on the run's mesh, the refined and the coarsened one;
// its values are the diagram functions 1..MGrB of VychBi.
EventEstimate EstimateCrossing(const ProblemState& s);
// The estimate of the turning point in the event slot (Y, YDot rows 1..N5,
// QOld): SolveFold on the run's mesh from there, with the node value (I, J)
// of the largest |YDot[i][j]|/Ys[j] held (odd i when Ndel is even), then on
// the refined mesh (node 2I-1) from that fold interpolated, and on the
// coarsened one (node (I+1)/2); its value is the parameter at the fold. The
// first probe is 1/100 of the step's increment of V[I][J]; a curvature d2QMOD/du2
// known from the correction (not 0) replaces the probe.
EventEstimate EstimateTurningPoint(const ProblemState& s, double curvature = 0);

// The record of e in EstimFile: "ISOLV = n" or "IBIF = n", "Оценка при "
// ImyaQ " = " FormatExp(q, 6, 2) "    (" I9 "," J9 ")", then a heading line
// and one row per value: name (12 characters), value, fine, estimate and
// improved in FormatExp(x, 12, 2), order in FormatExp(x, 3, 2) ("---"
// without it), two blanks between the cells; a crossing's last row gives the
// solution's estimate; an unavailable estimate is one line with the reason.
void WriteEstimRecord(ProblemState& s, const EventEstimate& e);
// The same record into file, with name (ImyaQ) and (I9, J9) in its title.
void WriteEstimateRecord(TextWriter& file, const std::string& name, int I9, int J9,
                         const EventEstimate& e);

// The pieces of the estimates, for other problems solved as a run (the fold
// curve's extended problem):
// estimate = c - f, improved = (16 f - c)/15, order = log2(|h - c| / |c - f|)
// (NaN without h); name without its trailing blanks.
EstimatedValue Combine(std::string name, double c, double f, bool haveHalf, double h);
// True when the coarsened mesh exists (Ndel even).
bool HalfMeshExists(const ProblemState& s);
// The node value (I, J) of the event slot whose tangent |YDot[i][j]|/Ys[j] is
// largest, among the nodes that the coarsened mesh keeps (odd i) when it exists.
void HeldUnknown(const ProblemState& s, int& I, int& J);

// When rc.estimates is set: the estimate of the event just reported (c.kind
// "crossing" or "turning point", corrected as c says), its record,
// the observer's Estimate, and its warnings (EstimateWarnings).
void ReportEstimate(ProblemState& s, RunContext& rc, const EventCorrection& c);
// The same for an estimate e made elsewhere (a branch point's, "IBP = n" in
// its record): its q is QOld.
void PublishEstimate(ProblemState& s, RunContext& rc, EventEstimate e);

// One line of text for e: the values with 12 significant digits
// ("turning point 1: lam = 3.51395295615E+00  estimate 1.14609749999E-04
// improved 3.51383070575E+00  order 3.54E+00").
std::string EstimateSummary(const EventEstimate& e);

// The estimate in brief, for the line below the event's own in a summary:
// per value "estimate =" FormatExp(estimate, 12, 2) "  improved ="
// FormatExp(improved, 12, 2) (with the value's name and ": " before it for a
// crossing, whose values are the diagram's, and when the event has more than
// one), "; " between values; "no estimate (" failure ")".
std::string EstimateBrief(const EventEstimate& e);
