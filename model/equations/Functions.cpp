#include "model/equations/Functions.h"

#include <cstdint>

namespace eqn {

using GiNaC::ex;

namespace {

// ifpos(c, a, a) = a.
ex IfPosEval(const ex& c, const ex& a, const ex& b) {
  if (a.is_equal(b)) return a;
  return vifpos(c, a, b).hold();
}

}  // namespace

REGISTER_FUNCTION(vabs, dummy())
REGISTER_FUNCTION(vsign, dummy())
REGISTER_FUNCTION(vmin, dummy())
REGISTER_FUNCTION(vmax, dummy())
REGISTER_FUNCTION(vifpos, eval_func(IfPosEval))
REGISTER_FUNCTION(vleft, dummy())
REGISTER_FUNCTION(vright, dummy())
REGISTER_FUNCTION(vat, dummy())
REGISTER_FUNCTION(vnode, dummy())
REGISTER_FUNCTION(vmaxval, dummy())
REGISTER_FUNCTION(vminval, dummy())
REGISTER_FUNCTION(vintegral, dummy())

// GiNaC's parser reads an odd table value as 2 * serial + 1 of a GiNaC
// function to build (its own table enters its functions so) and only an
// even one as a reader to call: GiNaC's functions, pow and sqrt are taken
// from its table, ours entered by their serials the same way.
const GiNaC::prototype_table& EquationFunctions() {
  static const GiNaC::prototype_table table = [] {
    auto serial = [](unsigned s) {
      return reinterpret_cast<GiNaC::reader_func>(static_cast<std::uintptr_t>(s) << 1 | 1);
    };
    const GiNaC::prototype_table& builtin = GiNaC::get_builtin_reader();
    GiNaC::prototype_table t;
    t[{"pow", 2}] = builtin.at({"pow", 2});
    t[{"sqrt", 1}] = builtin.at({"sqrt", 1});
    for (const char* f : {"exp", "log", "sin", "cos", "tan", "sinh", "cosh", "tanh", "atan"})
      t[{f, 1}] = builtin.at({f, 1});
    t[{"abs", 1}] = serial(vabs_SERIAL::serial);
    t[{"sign", 1}] = serial(vsign_SERIAL::serial);
    t[{"min", 2}] = serial(vmin_SERIAL::serial);
    t[{"max", 2}] = serial(vmax_SERIAL::serial);
    t[{"ifpos", 3}] = serial(vifpos_SERIAL::serial);
    t[{"left", 1}] = serial(vleft_SERIAL::serial);
    t[{"right", 1}] = serial(vright_SERIAL::serial);
    t[{"at", 2}] = serial(vat_SERIAL::serial);
    t[{"node", 2}] = serial(vnode_SERIAL::serial);
    t[{"maxval", 1}] = serial(vmaxval_SERIAL::serial);
    t[{"minval", 1}] = serial(vminval_SERIAL::serial);
    t[{"integral", 1}] = serial(vintegral_SERIAL::serial);
    return t;
  }();
  return table;
}

}  // namespace eqn
