// Cubic Hermite interpolation along one continuation step, and the bisection
// that locates events on it.
//
//   HermitePoint      fills the event slot at a fraction t of the step
//   FindCrossing      t where the interpolated parameter equals Qsolv
//   FindTurningPoint  t where the interpolated parameter's tangent vanishes
//
// The accepted-point reporting calls FindCrossing / FindTurningPoint first and
// then HermitePoint with the t found.
//
// Ends of the step, for every unknown (node values and the parameter):
//   t = 0  latest accepted point  y0 = Y[N5+i][j], QLast;  d0 = YDot[N5+i][j], QLastDot
//   t = 1  point just accepted    y1 = V[i][j], QMOD;      r1 = RhsSets[N6+i][j], WorkVector[N2+2]
// r1 is the raw tangent of the block solve, the negative of the derivative
// along the continuation unknown, and is used with that sign.
#include "continuation/Spline.h"

#include "continuation/Scales.h"
#include "report/Func.h"
#include "state/ScratchSlots.h"

namespace {

// The cubic Hermite basis at one fraction t (u = 1 - t) of a step of length ds:
//   y(t)  = u^2 (1 + 2t) y0 + t^2 (3 - 2t) y1 + ds t u (u d0 + t r1)
//   y'(t) = u (1 - 3t) d0 + 6 t u (y1 - y0) / ds + t (2 - 3t) r1
// so that y(0) = y0, y'(0) = d0, y(1) = y1, y'(1) = -r1.
class HermiteBasis {
 public:
  HermiteBasis(double t, double ds)
      : t_(t),
        u_(1.0 - t),
        ds_(ds),
        w0_(u_ * u_ * (1.0 + 2.0 * t)),
        w1_(t * t * (3.0 - 2.0 * t)),
        dstu_(ds * t * u_),
        c0_(u_ * (1.0 - 3.0 * t)),
        c1_(6.0 * t * u_),
        c2_(t * (2.0 - 3.0 * t)) {}

  double Value(double y0, double d0, double y1, double r1) const {
    return w0_ * y0 + w1_ * y1 + dstu_ * (u_ * d0 + t_ * r1);
  }

  // With ds = 0 the difference quotient has no meaning; its term is left out
  // (it would otherwise put an infinite or undefined tangent into the tables).
  double Tangent(double y0, double d0, double y1, double r1) const {
    const double slope = ds_ != 0.0 ? c1_ * (y1 - y0) / ds_ : 0.0;
    return c0_ * d0 + slope + c2_ * r1;
  }

 private:
  double t_, u_, ds_;
  double w0_, w1_, dstu_;  // value weights
  double c0_, c1_, c2_;    // tangent weights
};

// Bisection on [0, 1] for a change of the dead-zone sign of g (zone 1e-6 of
// scale) against its value gb at t = 1: the midpoint replaces b when its sign
// equals gb's, else a. Runs while b - a >= 1e-5 (17 midpoints from [0, 1]);
// returns the last one.
template <class G>
double Bisect(G g, double gb, double scale) {
  double a = 0.0, b = 1.0, t = 1.0;
  while (b - a >= 1e-5 && b >= a) {
    t = (a + b) / 2.0;
    const double gt = g(t);
    if (DeadZoneSign(gt, scale) == DeadZoneSign(gb, scale)) {
      b = t;
      gb = gt;
    } else {
      a = t;
    }
  }
  return t;
}

}  // namespace

// Y[i][j] = y(t), YDot[i][j] = y'(t) for nodes 1..N5 and components 1..NDIM;
// QT = q(t), QDT = q'(t) for the parameter (QLast, QLastDot, QMOD, WorkVector[N2+2]).
void HermitePoint(ProblemState& s, double t, double ds, double& QT, double& QDT) {
  const HermiteBasis h(t, ds);
  auto& Y = s.Y;
  auto& YDot = s.YDot;
  const auto& V = s.V;
  const auto& RhsSets = s.RhsSets;
  const int N5 = s.N5, N6 = s.N6;
  for (int i = 1; i <= N5; ++i)
    for (int j = 1; j <= s.NDIM; ++j) {
      const double y0 = Y[N5 + i][j], d0 = YDot[N5 + i][j];
      const double y1 = V[i][j], r1 = RhsSets[N6 + i][j];
      Y[i][j] = h.Value(y0, d0, y1, r1);
      YDot[i][j] = h.Tangent(y0, d0, y1, r1);
    }
  const double r1 = ParameterTangent(s);  // raw: minus the derivative at t = 1
  QT = h.Value(s.QLast, s.QLastDot, s.QMOD, r1);
  QDT = h.Tangent(s.QLast, s.QLastDot, s.QMOD, r1);
}

// g(t) = q(t) - Qsolv, gb = QMOD - Qsolv; signs on the scale of the parameter.
double FindCrossing(ProblemState& s, double ds) {
  const double r1 = ParameterTangent(s);  // raw: minus the derivative at t = 1
  return Bisect(
      [&](double t) {
        return HermiteBasis(t, ds).Value(s.QLast, s.QLastDot, s.QMOD, r1) - s.Qsolv;
      },
      s.QMOD - s.Qsolv, UnknownScale(s, 0));
}

// g(t) = q'(t), gb = -ParameterTangent (the parameter's derivative at t = 1);
// signs on the scale of that derivative.
double FindTurningPoint(ProblemState& s, double ds) {
  const double r1 = ParameterTangent(s);  // raw: minus the derivative at t = 1
  return Bisect(
      [&](double t) { return HermiteBasis(t, ds).Tangent(s.QLast, s.QLastDot, s.QMOD, r1); },
      -r1, ParameterSlopeScale(s));
}
