// Reference solutions of the example tasks (see References.h).
#include "examples/References.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <vector>

namespace reference {
namespace {

template <std::size_t N>
using Vec = std::array<double, N>;

template <std::size_t N>
Vec<N> Axpy(const Vec<N>& u, double a, const Vec<N>& k) {
  Vec<N> r;
  for (std::size_t i = 0; i < N; ++i) r[i] = u[i] + a * k[i];
  return r;
}

// One classical Runge-Kutta step of the autonomous system u' = f(u).
template <std::size_t N, class F>
Vec<N> Rk4Step(const Vec<N>& u, double h, const F& f) {
  const Vec<N> k1 = f(u);
  const Vec<N> k2 = f(Axpy(u, h / 2, k1));
  const Vec<N> k3 = f(Axpy(u, h / 2, k2));
  const Vec<N> k4 = f(Axpy(u, h, k3));
  Vec<N> r;
  for (std::size_t i = 0; i < N; ++i) r[i] = u[i] + h / 6 * (k1[i] + 2 * k2[i] + 2 * k3[i] + k4[i]);
  return r;
}

template <std::size_t N>
struct Event {
  Vec<N> u;  // state at the event
  double s;  // abscissa of the event
};

// Integrates u' = f(u) from u (at s = 0) with steps h until g(u) changes
// from negative to non-negative (the first step is always taken, so g may be
// 0 at the start). The event inside the last step is the root of
// tau -> g(Rk4Step(u, tau)), found by bisection to the last bit, so that it
// is as accurate as the integration itself.
template <std::size_t N, class F, class G>
Event<N> IntegrateToEvent(Vec<N> u, double h, double sMax, const F& f, const G& g) {
  double s = 0.0;
  bool first = true;
  while (s < sMax) {
    const Vec<N> next = Rk4Step(u, h, f);
    if (!first && g(u) < 0.0 && g(next) >= 0.0) {
      double a = 0.0, b = h;
      for (int it = 0; it < 200 && b - a > 1e-17 * (1.0 + s); ++it) {
        const double m = 0.5 * (a + b);
        (g(Rk4Step(u, m, f)) < 0.0 ? a : b) = m;
      }
      return {Rk4Step(u, b, f), s + b};
    }
    u = next;
    s += h;
    first = false;
  }
  throw std::runtime_error("reference integration: no event before the end of the interval");
}

// Bisection to the last bit of a sign change of fn on [a, b].
template <class Fn>
double Bisect(double a, double b, const Fn& fn) {
  double fa = fn(a);
  for (int it = 0; it < 200; ++it) {
    const double m = 0.5 * (a + b);
    if (m == a || m == b) break;
    const double fm = fn(m);
    if ((fm < 0.0) == (fa < 0.0)) {
      a = m;
      fa = fm;
    } else {
      b = m;
    }
  }
  return 0.5 * (a + b);
}

// ---------------------------------------------------------------- LUSS ----

// State (w, w', z, z') with z = dw/da: w'' = -exp(w), z'' = -exp(w) z.
Vec<4> LussRhs(const Vec<4>& u) {
  const double e = std::exp(u[0]);
  return {u[1], -e, u[3], -e * u[2]};
}

// s_m(a) (the maximum of w) and z'(s_m); ds_m/da = z'(s_m) / exp(w(s_m)).
Event<4> LussShot(double a, int stepsPerUnit) {
  return IntegrateToEvent<4>({0.0, a, 0.0, 1.0}, 1.0 / stepsPerUnit, 50.0, LussRhs,
                             [](const Vec<4>& u) { return -u[1]; });
}

// ------------------------------------------------------------- ZERNO_P ----

constexpr double kZernoGamma = 20.0;

// r(c) = c E(c), E(c) = exp(gamma beta (1 - c) / (1 + beta (1 - c))), and
// its first two derivatives: with u = gamma beta (1 - c) / den, den = 1 + beta (1 - c),
// u' = -gamma beta / den^2, u'' = -2 gamma beta^2 / den^3, E' = E u',
// E'' = E (u'^2 + u''), r' = E + c E', r'' = 2 E' + c E''.
struct ZernoRate {
  double r, r1, r2;
};
ZernoRate ZernoRateAt(double c, double beta) {
  const double den = 1.0 + beta * (1.0 - c);
  const double E = std::exp(kZernoGamma * beta * (1.0 - c) / den);
  const double u1 = -kZernoGamma * beta / (den * den);
  const double u2 = -2.0 * kZernoGamma * beta * beta / (den * den * den);
  const double E1 = E * u1, E2 = E * (u1 * u1 + u2);
  return {c * E, E + c * E1, 2.0 * E1 + c * E2};
}

// State (c, c_s, z, z_s, w, w_s), z = dc/dc0, w = d2c/dc0^2:
// c_ss = r(c), z_ss = r'(c) z, w_ss = r''(c) z^2 + r'(c) w.
struct ZernoRhs {
  double beta;
  Vec<6> operator()(const Vec<6>& u) const {
    const ZernoRate k = ZernoRateAt(u[0], beta);
    return {u[1], k.r, u[3], k.r1 * u[2], u[5], k.r2 * u[2] * u[2] + k.r1 * u[4]};
  }
};

Event<6> ZernoShot(double c0, int stepsPerUnit, double beta) {
  return IntegrateToEvent<6>({c0, 0.0, 1.0, 0.0, 0.0, 0.0}, 1.0 / stepsPerUnit, 10.0,
                             ZernoRhs{beta}, [](const Vec<6>& u) { return u[0] - 1.0; });
}

// ------------------------------------------------------------- REACTOR ----

constexpr double kPe = 5.0, kGamma = 20.0, kB = 12.0, kBeta = 1.0;

// The state u = (y, y', T, T') and its sensitivities to p = y(1), q = T(1)
// and Da: 16 components, u in [0..3], du/dp in [4..7], du/dq in [8..11],
// du/dDa in [12..15].
struct ReactorRhs {
  double Da;
  Vec<16> operator()(const Vec<16>& v) const {
    const double y = v[0], yp = v[1], T = v[2], Tp = v[3];
    const double den = 1.0 + T / kGamma;
    const double e = std::exp(T / den);
    const double R = (1.0 - y) * e, Ry = -e, RT = R / (den * den);
    Vec<16> d{};
    d[0] = yp;
    d[1] = kPe * (yp - Da * R);
    d[2] = Tp;
    d[3] = kPe * (Tp + kBeta * T - kB * Da * R);
    // J s (+ df/dDa for the Da sensitivity).
    for (int k = 0; k < 3; ++k) {
      const double* s = &v[4 + 4 * k];
      double* ds = &d[4 + 4 * k];
      const double dR = Ry * s[0] + RT * s[2];
      ds[0] = s[1];
      ds[1] = kPe * (s[1] - Da * dR);
      ds[2] = s[3];
      ds[3] = kPe * (s[3] + kBeta * s[2] - kB * Da * dR);
      if (k == 2) {
        ds[1] -= kPe * R;
        ds[3] -= kPe * kB * R;
      }
    }
    return d;
  }
};

// The inlet residual G = (y'(0) - Pe y(0), T'(0) - Pe T(0)) and its
// derivatives with respect to p, q and Da.
struct ReactorShot {
  double G[2];
  double Gp[2], Gq[2], GDa[2];
};

ReactorShot ShootReactor(double p, double q, double Da, int steps) {
  Vec<16> v{};
  v[0] = p;
  v[2] = q;
  v[4 + 0] = 1.0;  // dy(1)/dp
  v[8 + 2] = 1.0;  // dT(1)/dq
  const ReactorRhs f{Da};
  const double h = -1.0 / steps;
  for (int i = 0; i < steps; ++i) v = Rk4Step(v, h, f);
  ReactorShot r;
  auto inlet = [&](int base, double out[2]) {
    out[0] = v[base + 1] - kPe * v[base + 0];
    out[1] = v[base + 3] - kPe * v[base + 2];
  };
  inlet(0, r.G);
  inlet(4, r.Gp);
  inlet(8, r.Gq);
  inlet(12, r.GDa);
  return r;
}

// A point of the branch at y(1) = p: T(1) = q, Da, and their slopes.
struct ReactorPoint {
  double p, q, Da, dq, dDa;  // dq = dq/dp, dDa = dDa/dp
};

ReactorPoint SolveReactor(double p, double q, double Da, int steps) {
  for (int it = 0; it < 50; ++it) {
    const ReactorShot r = ShootReactor(p, q, Da, steps);
    // [Gq GDa] (dq, dDa) = G
    const double det = r.Gq[0] * r.GDa[1] - r.GDa[0] * r.Gq[1];
    const double dq = (r.G[0] * r.GDa[1] - r.GDa[0] * r.G[1]) / det;
    const double dDa = (r.Gq[0] * r.G[1] - r.G[0] * r.Gq[1]) / det;
    q -= dq;
    Da -= dDa;
    if (std::fabs(dq) < 1e-14 * (1.0 + std::fabs(q)) && std::fabs(dDa) < 1e-15) {
      const ReactorShot s = ShootReactor(p, q, Da, steps);
      const double d = s.Gq[0] * s.GDa[1] - s.GDa[0] * s.Gq[1];
      // [Gq GDa] (dq/dp, dDa/dp) = -Gp
      const double sq = (-s.Gp[0] * s.GDa[1] + s.GDa[0] * s.Gp[1]) / d;
      const double sD = (-s.Gq[0] * s.Gp[1] + s.Gp[0] * s.Gq[1]) / d;
      return {p, q, Da, sq, sD};
    }
  }
  throw std::runtime_error("reference REACTOR: Newton's method did not converge");
}

// ----------------------------------------------------------- VANDERPOL ----

struct VanDerPolRhs {
  double mu;
  Vec<2> operator()(const Vec<2>& u) const { return {u[1], mu * (1.0 - u[0] * u[0]) * u[1] - u[0]}; }
};

}  // namespace

LussTurn LussTurningPoint() {
  double u = 1.2;  // (theta/4): u tanh u = 1
  for (int it = 0; it < 50; ++it) {
    const double f = u * std::tanh(u) - 1.0;
    const double c = std::cosh(u);
    const double df = std::tanh(u) + u / (c * c);
    const double du = f / df;
    u -= du;
    if (std::fabs(du) < 1e-16) break;
  }
  const double c = std::cosh(u);
  return {4.0 * u, 8.0 * u * u / (c * c)};
}

double LussProfile(double theta, double x) {
  return -2.0 * std::log(std::cosh(theta * (x - 0.5) / 2.0) / std::cosh(theta / 4.0));
}

std::vector<double> LussThetas(double lam) {
  auto g = [&](double th) { return std::sqrt(2 * lam) * std::cosh(th / 4) - th; };
  auto root = [&](double a, double b) {
    for (int k = 0; k < 200; ++k) {
      const double m = (a + b) / 2;
      ((g(a) > 0) == (g(m) > 0) ? a : b) = m;
    }
    return (a + b) / 2;
  };
  const double thMin = 4 * std::asinh(4 / std::sqrt(2 * lam));
  return {root(0, thMin), root(thMin, 100)};
}

double LussTurningPointByShooting(int stepsPerUnit) {
  // ds_m/da changes sign between a = 1 and a = 3 (the closed form gives
  // a = w'(0) = theta* tanh(theta*/4)/sqrt(lam*) = 4/sqrt(lam*) = 2.13).
  const double a = Bisect(1.0, 3.0, [&](double aa) { return LussShot(aa, stepsPerUnit).u[3]; });
  const double sm = LussShot(a, stepsPerUnit).s;
  return 4.0 * sm * sm;
}

ZernoTurns ZernoTurningPoints(int stepsPerUnit, double beta) {
  auto slope = [&](double c0) { return ZernoShot(c0, stepsPerUnit, beta).u[2]; };
  // Scan c0 from near 1 downwards for the sign changes of z(s*).
  std::vector<double> roots;
  double prev = 0.98, sPrev = slope(prev);
  for (double c0 = 0.97; c0 > 0.02 && roots.size() < 2; c0 -= 0.01) {
    const double sc = slope(c0);
    if ((sc < 0.0) != (sPrev < 0.0)) roots.push_back(Bisect(c0, prev, slope));
    prev = c0;
    sPrev = sc;
  }
  if (roots.size() != 2) throw std::runtime_error("reference ZERNO_P: turning points not found");
  ZernoTurns t;
  for (int k = 0; k < 2; ++k) {
    const Event<6> e = ZernoShot(roots[k], stepsPerUnit, beta);
    t.turn[k] = {e.s, roots[k], e.u[1] / e.s};
  }
  return t;
}

ZernoCusp ZernoCuspPoint(int stepsPerUnit) {
  // Newton's method on (z(s*), w(s*)) = 0 in (c0, beta), the Jacobian by
  // central differences; from the middle of the S-curve's range.
  double c0 = 0.5, beta = 0.26;
  auto residual = [&](double c, double b, double out[2]) {
    const Event<6> e = ZernoShot(c, stepsPerUnit, b);
    out[0] = e.u[2];
    out[1] = e.u[4];
  };
  for (int it = 0; it < 40; ++it) {
    double F[2], a[2], b[2], c[2], d[2];
    const double h = 1e-6;
    residual(c0, beta, F);
    residual(c0 + h, beta, a);
    residual(c0 - h, beta, b);
    residual(c0, beta + h, c);
    residual(c0, beta - h, d);
    const double J00 = (a[0] - b[0]) / (2 * h), J10 = (a[1] - b[1]) / (2 * h);
    const double J01 = (c[0] - d[0]) / (2 * h), J11 = (c[1] - d[1]) / (2 * h);
    const double det = J00 * J11 - J01 * J10;
    const double dc = (F[0] * J11 - J01 * F[1]) / det;
    const double db = (J00 * F[1] - J10 * F[0]) / det;
    c0 -= dc;
    beta -= db;
    if (std::fabs(dc) < 1e-14 && std::fabs(db) < 1e-14) {
      const Event<6> e = ZernoShot(c0, stepsPerUnit, beta);
      return {beta, e.s, c0};
    }
  }
  throw std::runtime_error("reference ZERNO_P: the cusp did not converge");
}

ReactorTurns ReactorTurningPoints(int steps) {
  // Follow the branch in p = y(1) from near 0 with a linear predictor.
  ReactorPoint prev = SolveReactor(0.01, 0.0, 0.0, steps);
  std::vector<double> roots;
  std::vector<ReactorPoint> near;
  for (double p = 0.02; p < 0.97 && roots.size() < 2; p += 0.01) {
    const ReactorPoint cur =
        SolveReactor(p, prev.q + prev.dq * (p - prev.p), prev.Da + prev.dDa * (p - prev.p), steps);
    if ((cur.dDa < 0.0) != (prev.dDa < 0.0)) {
      const ReactorPoint start = prev;
      auto slope = [&](double pp) {
        return SolveReactor(pp, start.q + start.dq * (pp - start.p),
                            start.Da + start.dDa * (pp - start.p), steps)
            .dDa;
      };
      roots.push_back(Bisect(prev.p, cur.p, slope));
      near.push_back(start);
    }
    prev = cur;
  }
  if (roots.size() != 2) throw std::runtime_error("reference REACTOR: turning points not found");
  ReactorTurns t;
  for (int k = 0; k < 2; ++k) {
    const ReactorPoint& s = near[k];
    const double p = roots[k];
    const ReactorPoint r =
        SolveReactor(p, s.q + s.dq * (p - s.p), s.Da + s.dDa * (p - s.p), steps);
    t.turn[k] = {r.Da, r.p, r.q};
  }
  return t;
}

VanDerPolCycle VanDerPolLimitCycle(double mu, double h) {
  const VanDerPolRhs f{mu};
  double A = 2.0, period = 0.0;
  for (int it = 0; it < 200; ++it) {
    // From (A, 0) y turns negative; it comes back through 0 at the minimum
    // of x, and through 0 again (from above) at the next maximum.
    const Event<2> half = IntegrateToEvent<2>({A, 0.0}, h, 1e3, f, [](const Vec<2>& u) { return u[1]; });
    const Event<2> full = IntegrateToEvent<2>(half.u, h, 1e3, f, [](const Vec<2>& u) { return -u[1]; });
    period = half.s + full.s;
    const double next = full.u[0];
    const bool done = std::fabs(next - A) < 1e-14;
    A = next;
    if (done) break;
  }
  return {period, A};
}

}  // namespace reference
