// The functions of the equations beyond GiNaC's own, as GiNaC functions so
// that the compiler finds them again in a parsed expression (abs, sign, min,
// max, ifpos; the end values and the quantities of a whole solution in the
// diagram functions). GiNaC never differentiates them: the derivatives are
// made on the compiled tape (model/equations/Compile.h), where each takes
// its branch.
//
//   ifpos(c, a, b) = a if c > 0 else b;  ifpos(c, a, a) = a.
#pragma once

#include <ginac/ginac.h>

namespace eqn {

DECLARE_FUNCTION_1P(vabs)
DECLARE_FUNCTION_1P(vsign)
DECLARE_FUNCTION_2P(vmin)
DECLARE_FUNCTION_2P(vmax)
DECLARE_FUNCTION_3P(vifpos)

// left(u), right(u): end values; at(e, t0), node(e, t0): e at an abscissa
// (interpolated / at the nearest node); maxval(e), minval(e): over the
// nodes; integral(e): over the mesh.
DECLARE_FUNCTION_1P(vleft)
DECLARE_FUNCTION_1P(vright)
DECLARE_FUNCTION_2P(vat)
DECLARE_FUNCTION_2P(vnode)
DECLARE_FUNCTION_1P(vmaxval)
DECLARE_FUNCTION_1P(vminval)
DECLARE_FUNCTION_1P(vintegral)

// The identity of a GiNaC node (the same object, not an equal one), for
// maps over an expression graph. GiNaC's structural order compares hash
// values first, and those of nested functions repeat with the depth
// (sin(sin(x)) hashes like x), so an ordered map of deep expressions would
// compare whole chains at every step. A map by identity keeps the
// expression in its entry, so that the node is not freed while it is a key.
inline const GiNaC::basic* Node(const GiNaC::ex& e) { return &GiNaC::ex_to<GiNaC::basic>(e); }

// The parser's table: the names of the equations files with their number of
// arguments.
const GiNaC::prototype_table& EquationFunctions();

}  // namespace eqn
