#include "model/equations/Functions.h"

namespace eqn {

using GiNaC::ex;

namespace {

ex AbsDerivative(const ex& x, unsigned) { return vsign(x); }
ex SignDerivative(const ex&, unsigned) { return 0; }
ex MinDerivative(const ex& a, const ex& b, unsigned p) {
  return p == 0 ? vifpos(b - a, 1, 0) : vifpos(b - a, 0, 1);
}
ex MaxDerivative(const ex& a, const ex& b, unsigned p) {
  return p == 0 ? vifpos(a - b, 1, 0) : vifpos(a - b, 0, 1);
}
ex IfPosDerivative(const ex& c, const ex&, const ex&, unsigned p) {
  if (p == 0) return 0;
  return p == 1 ? vifpos(c, 1, 0) : vifpos(c, 0, 1);
}
// ifpos(c, a, a) = a: derivatives of min and max in an argument that does
// not occur fold away.
ex IfPosEval(const ex& c, const ex& a, const ex& b) {
  if (a.is_equal(b)) return a;
  return vifpos(c, a, b).hold();
}

}  // namespace

REGISTER_FUNCTION(vabs, derivative_func(AbsDerivative))
REGISTER_FUNCTION(vsign, derivative_func(SignDerivative))
REGISTER_FUNCTION(vmin, derivative_func(MinDerivative))
REGISTER_FUNCTION(vmax, derivative_func(MaxDerivative))
REGISTER_FUNCTION(vifpos, eval_func(IfPosEval).derivative_func(IfPosDerivative))
REGISTER_FUNCTION(vleft, dummy())
REGISTER_FUNCTION(vright, dummy())
REGISTER_FUNCTION(vat, dummy())
REGISTER_FUNCTION(vnode, dummy())
REGISTER_FUNCTION(vmaxval, dummy())
REGISTER_FUNCTION(vminval, dummy())
REGISTER_FUNCTION(vintegral, dummy())

const GiNaC::prototype_table& EquationFunctions() {
  using V = GiNaC::exvector;
  static const GiNaC::prototype_table table = {
      {{"exp", 1}, [](const V& a) -> ex { return GiNaC::exp(a[0]); }},
      {{"log", 1}, [](const V& a) -> ex { return GiNaC::log(a[0]); }},
      {{"sqrt", 1}, [](const V& a) -> ex { return GiNaC::sqrt(a[0]); }},
      {{"pow", 2}, [](const V& a) -> ex { return GiNaC::pow(a[0], a[1]); }},
      {{"sin", 1}, [](const V& a) -> ex { return GiNaC::sin(a[0]); }},
      {{"cos", 1}, [](const V& a) -> ex { return GiNaC::cos(a[0]); }},
      {{"tan", 1}, [](const V& a) -> ex { return GiNaC::tan(a[0]); }},
      {{"sinh", 1}, [](const V& a) -> ex { return GiNaC::sinh(a[0]); }},
      {{"cosh", 1}, [](const V& a) -> ex { return GiNaC::cosh(a[0]); }},
      {{"tanh", 1}, [](const V& a) -> ex { return GiNaC::tanh(a[0]); }},
      {{"atan", 1}, [](const V& a) -> ex { return GiNaC::atan(a[0]); }},
      {{"abs", 1}, [](const V& a) -> ex { return vabs(a[0]); }},
      {{"sign", 1}, [](const V& a) -> ex { return vsign(a[0]); }},
      {{"min", 2}, [](const V& a) -> ex { return vmin(a[0], a[1]); }},
      {{"max", 2}, [](const V& a) -> ex { return vmax(a[0], a[1]); }},
      {{"ifpos", 3}, [](const V& a) -> ex { return vifpos(a[0], a[1], a[2]); }},
      {{"left", 1}, [](const V& a) -> ex { return vleft(a[0]); }},
      {{"right", 1}, [](const V& a) -> ex { return vright(a[0]); }},
      {{"at", 2}, [](const V& a) -> ex { return vat(a[0], a[1]); }},
      {{"node", 2}, [](const V& a) -> ex { return vnode(a[0], a[1]); }},
      {{"maxval", 1}, [](const V& a) -> ex { return vmaxval(a[0]); }},
      {{"minval", 1}, [](const V& a) -> ex { return vminval(a[0]); }},
      {{"integral", 1}, [](const V& a) -> ex { return vintegral(a[0]); }},
  };
  return table;
}

}  // namespace eqn
