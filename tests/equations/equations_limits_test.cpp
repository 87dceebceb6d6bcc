// What an equations file may ask of the reader: nesting, numbers and
// constant powers within the range of double precision are read; beyond
// them the file is refused with the line and the column before GiNaC works
// on it. Large graphs of shared subexpressions (definitions built on each
// other) compile to tapes that grow with the graph, and their derivatives
// are right.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "model/equations/Compile.h"
#include "model/equations/EquationsModel.h"
#include "platform/Error.h"
#include "equations/LussTask.h"

namespace {

// A file whose second line is du' = rhs.
std::string File(const std::string& rhs, const std::string& before = "") {
  return before + "u' = du\ndu' = " + rhs + "\nbc left(u) = 0\nbc right(u) = 0\n";
}

std::string Refusal(const std::string& text) {
  EquationsModel model("Model.eqn", text);
  try {
    model.Prepare(LussTask());
  } catch (const VexaError& e) {
    return e.what();
  }
  return "";
}

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// n definitions a1 = u*exp(u), ak = a(k-1)*exp(a(k-1)).
std::string ChainedLets(int n) {
  std::string lets;
  for (int k = 1; k <= n; ++k) {
    const std::string prev = k == 1 ? "u" : "a" + std::to_string(k - 1);
    lets += "let a" + std::to_string(k) + " = " + prev + "*exp(" + prev + ")\n";
  }
  return lets;
}

}  // namespace

TEST(EquationsLimits, RefuseWhatCannotBeEvaluatedWhereItStands) {
  const struct {
    const char* what;
    std::string text;
    const char* message;  // the start of the refusal; "" accepted
  } cases[] = {
      {"10^4 nested parentheses", File(Repeat("(", 10000) + "u" + Repeat(")", 10000)),
       "Model.eqn, line 2, column 1007: the expression nests more than 1000 parentheses, signs, calls"},
      {"10^4 unary minuses", File(Repeat("-", 10000) + "u"), "Model.eqn, line 2, column 1007: the expression nests"},
      {"sin 400 deep", File(Repeat("sin(", 400) + "u" + Repeat(")", 400)), ""},
      {"definitions nested beyond the limit", File("a2001", "let a1 = sin(u)\n" + [] {
         std::string s;
         for (int k = 2; k <= 2001; ++k)
           s += "let a" + std::to_string(k) + " = sin(a" + std::to_string(k - 1) + ")\n";
         return s;
       }()),
       "Model.eqn, line 2001, column 17: with the definition 'a2000' the expression nests 2001 levels deep"},
      {"a number below double precision", File("1e-30000000000000000*u"),
       "Model.eqn, line 2, column 7: the number 1e-30000000000000000 is below the range of double precision"},
      {"a number beyond double precision", File("1e999999999*u"),
       "Model.eqn, line 2, column 7: the number 1e999999999 is beyond the range of double precision"},
      {"1e400", File("1e400*u"), "Model.eqn, line 2, column 7: the number 1e400 is beyond the range"},
      {"the largest double", File("1.7976931348623157e308*u + 4.9e-324"), ""},
      {"a power of a power", File("0*10^(10^10)"),
       "Model.eqn, line 2, column 11: this power of constants is beyond the range of double precision"},
      {"a large exact power", File("0*2^1000000000"), "Model.eqn, line 2, column 10: this power of constants is beyond"},
      {"a small exact power", File("u*2^(-1000000000)"), "Model.eqn, line 2, column 10: this power of constants is beyond"},
      {"a power within range", File("u*2^1000 + 2^(-1000)"), ""},
      {"a product beyond range", File("1e300*1e300*u"),
       "Model.eqn, line 2, column 12: this product of constants is beyond the range of double precision"},
      {"through a definition", File("k*k*u", "let k = 10^300\n"),
       "Model.eqn, line 3, column 8: this product of constants is beyond"},
      {"the square root of a negative number", File("sqrt(-4)*u"),
       "Model.eqn, line 2, column 7: sqrt(...) of these constants is not a real number (a complex number "
       "cannot be evaluated)"},
      {"a logarithm of a negative number", File("u + log(-1)"), "Model.eqn, line 2, column 11: log(...) of these"},
      {"an odd root of a negative number", File("(-8)^(1/3)*u"), "Model.eqn, line 2, column 11: this power of"},
      {"exp beyond range", File("exp(1000)*u"), "Model.eqn, line 2, column 7: exp(...) of these constants is beyond"},
      {"a division by a constant 0", File("u/(1 - 1)"), "Model.eqn, line 2, column 8: division by zero"},
      {"a division by a product with 0", File("u/(lam*(1 - 1) + 0/u)"), "Model.eqn, line 2, column 8: division by zero"},
      {"16 chained definitions", File("-lam*exp(u) + 1e-9*tanh(a16)", ChainedLets(16)), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string message = Refusal(c.text);
    if (*c.message)
      EXPECT_EQ(message.substr(0, std::string(c.message).size()), c.message) << message;
    else
      EXPECT_EQ(message, "");
  }
}

// The tape of 16 chained definitions grows with the definitions (a few
// instructions each, for the values, the first and the second derivatives)
// and its derivatives are those of the chain rule worked out by hand:
//   a_k = a_(k-1) e^(a_(k-1)),  a_k' = a_(k-1)' e^(a_(k-1)) (1 + a_(k-1)).
TEST(EquationsLimits, ChainedDefinitionsCompileToATapeOfTheirSize) {
  const int n = 16;
  EquationsModel model("Model.eqn", File("lam*a16", ChainedLets(n)));
  model.Prepare(LussTask());
  EXPECT_LT(model.TapeSize(), 60 * n);
  const double u = -2.0, lam = 0.7;
  double a = u, da = 1;
  for (int k = 1; k <= n; ++k) {
    da = da * std::exp(a) * (1 + a);
    a = a * std::exp(a);
  }
  TD SPar{0.0}, Y{0, u, 0.1}, values(3), parDerivs(3);
  TV jacobian;
  jacobian.Resize(3, 4);
  model.Jacob(2, Y, SPar, 0.5, 0, 1, lam, values, parDerivs, jacobian);
  EXPECT_NEAR(values[2], lam * a, 1e-15 * std::fabs(lam * a));
  EXPECT_NEAR(jacobian[2][1], lam * da, 1e-13 * std::fabs(lam * da));
  EXPECT_NEAR(parDerivs[2], a, 1e-15 * std::fabs(a));
  EXPECT_EQ(jacobian[2][2], 0);
}

// The compilation stops with a message at its bounds of size and of time.
TEST(EquationsLimits, TheCompilationIsBounded) {
  GiNaC::realsymbol x("x");
  SlotMap slots{{x, 0}};
  GiNaC::ex e = x;
  for (int k = 0; k < 40; ++k) e = GiNaC::sin(e) + GiNaC::cos(e * k);
  CompileBudget small;
  small.maxInstructions = 50;
  try {
    CompileTape({e}, slots, {}, small);
    ADD_FAILURE() << "no limit";
  } catch (const VexaError& error) {
    EXPECT_STREQ(error.what(), "the equations need more than 50 instructions to evaluate; expected a smaller model");
  }
  CompileBudget late;
  late.deadline = std::chrono::steady_clock::now() - std::chrono::seconds(1);
  late.seconds = 20;
  try {
    CompileTape({e}, slots, {}, late);
    ADD_FAILURE() << "no limit";
  } catch (const VexaError& error) {
    EXPECT_STREQ(error.what(), "compiling the equations took longer than 20 s; expected a smaller model");
  }
  EXPECT_GT(CompileTape({e}, slots, {}).Size(), 50);
}
