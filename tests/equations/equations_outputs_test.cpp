// What an equations model computes besides the right-hand side: the diagram
// functions (end values, values at an abscissa, over the nodes and over the
// mesh) on a solution known in closed form, the additional functions, and
// the start mesh, approximation and continuation unknown.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "model/equations/EquationsModel.h"

namespace {

const double kPi = 3.14159265358979323846;

// y = sin(pi t), y' = pi cos(pi t) on 21 uniform nodes (h = 0.05), the
// exact solution of the equations below.
struct Solution {
  int Ndel = 20, N5 = 21;
  TD D;
  TV Y;
  Solution() {
    Resize(D, N5 + 1);
    Y.Resize(N5 + 1, 3);
    for (int i = 1; i <= N5; ++i) {
      D[i] = static_cast<double>(i - 1) / Ndel;
      Y[i][1] = std::sin(kPi * D[i]);
      Y[i][2] = kPi * std::cos(kPi * D[i]);
    }
  }
};

// The diagram value diagram1 of the model with diagram1 = expression.
double Diagram(const std::string& expression, double q = 2.0) {
  EquationsModel model("Model.eqn", "unknowns y, dy\nparameter q\nconstant k = SPar[0]\n"
                                    "y' = dy\ndy' = -pi^2*y\nbc left(y) = 0\nbc right(y) = 0\n"
                                    "diagram1 = " + expression + "\n");
  model.Prepare(ModelTask{2, 0, 1, {}, {}, ""});
  Solution s;
  TD SPar{0.25}, BifQ(3), BifY1(3), BifY2(3);
  model.VychBi(s.Ndel, 1, s.D, q, s.Y, SPar, BifQ, BifY1, BifY2);
  EXPECT_EQ(BifQ[2], q);
  EXPECT_EQ(BifY2[2], 0.0);  // no diagram2
  return BifY1[2];
}

}  // namespace

TEST(EquationsOutputs, DiagramFunctionsOfASolution) {
  const struct {
    const char* expression;
    double expected, tolerance;
  } cases[] = {
      {"left(dy) + q*right(y)", kPi, 1e-14},
      {"at(y, 0.33)", std::sin(0.33 * kPi), 2e-6},  // cubic Hermite: h^4 pi^4 / 384
      {"at(dy, 0.0)", kPi, 1e-14},                  // at a node: the node's value
      {"at(y, 2)", 0.0, 1e-14},                     // beyond the mesh: the end's value
      {"node(y, 0.33)", std::sin(0.35 * kPi), 1e-14},
      {"node(y, k)", std::sin(0.25 * kPi), 1e-14},  // the abscissa from a constant
      {"maxval(y)", 1.0, 1e-14},
      {"minval(dy) + 2*maxval(y^2)", -kPi + 2, 1e-13},
      // Simpson with the Hermite midpoint is the integral of the cubic Hermite
      // interpolant: off by h^4 pi^4 / 720 = 8.5e-7 at most.
      {"integral(y)", 2 / kPi, 1e-6},
      {"integral(t)", 0.5, 1e-14},                   // exact for polynomials of degree 3
      {"integral(dy*dy)/q", kPi * kPi / 4, 1e-5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expression);
    EXPECT_NEAR(Diagram(c.expression), c.expected, c.tolerance);
  }
}

TEST(EquationsOutputs, AdditionalFunctionsAndTheStart) {
  EquationsModel model("Model.eqn",
                       "unknowns u, du\nparameter lam\nu' = du\ndu' = -lam*exp(u)\n"
                       "bc left(u) = 0\nbc right(u) = 0\n"
                       "aux a1 = lam*exp(u)\naux a2 = u*du\n"
                       "mesh = t^2\nstart u = sin(pi*t)\ncontinuation = du[3]\n");
  model.Prepare(ModelTask{2, 2, 0, {}, {}, ""});
  int Ndel = 4, N5 = 5, N6 = 10, I9 = 6, J9 = 0;
  TD SPar, D(12);
  TV V;
  V.Resize(12, 3);
  for (int i = 1; i <= N5; ++i) V[i][2] = 7.0;  // no start for du: kept
  model.InpNst(0, 2, Ndel, N5, N6, I9, J9, SPar, D, V);
  for (int i = 1; i <= N5; ++i) {
    const double x = (i - 1) / 4.0;
    EXPECT_DOUBLE_EQ(D[i], x * x);
    EXPECT_NEAR(V[i][1], std::sin(kPi * x * x), 1e-15);
    EXPECT_EQ(V[i][2], 7.0);
  }
  EXPECT_EQ(I9, 3);
  EXPECT_EQ(J9, 2);

  TV Sdop;
  Sdop.Resize(N5 + 1, 3);
  model.VYCHVD(N5, V, SPar, 1.5, Sdop);
  for (int i = 1; i <= N5; ++i) {
    EXPECT_NEAR(Sdop[i][1], 1.5 * std::exp(V[i][1]), 1e-14);
    EXPECT_NEAR(Sdop[i][2], V[i][1] * 7.0, 1e-14);
  }
}
