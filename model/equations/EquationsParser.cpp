/*
 * Turns the text of an equations file into ParsedEquations, or throws VexaError at the first thing
 * it cannot accept. The text is first split into statements, which are then read twice:
 * Declarations collects the unknowns, the parameter and the constants, and Statement then reads
 * everything else in file order. An expression is first checked by a recursive descent (CheckExpr
 * and the functions below it) for names, arity, nesting and constant values, and only then is the
 * same stretch of source given to GiNaC. The passes share the current line, its tokens and the
 * position in them, so line_ must be set and Tokenize called before anything else reads a
 * statement.
 */
#include "model/equations/EquationsParser.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "model/equations/Functions.h"
#include "platform/Error.h"

using GiNaC::ex;

namespace {

// ------------------------------------------------------------- source text

struct Pos {
  // The physical line and the column in it, both counted from 1 where LogicalLines sets them; a
  // column counts bytes, so a UTF-8 letter of two bytes moves it by two.
  int line = 0, column = 0;
};

// One statement: the physical lines joined at their continuation marks,
// comments removed; pos[i] is where text[i] stood, pos[size] just past it.
struct LogicalLine {
  std::string text;
  std::vector<Pos> pos;
};

std::vector<LogicalLine> LogicalLines(const std::string& bytes, int& lastLine) {
  std::vector<LogicalLine> lines;
  LogicalLine current;
  bool continuing = false;
  int number = 0;
  // A UTF-8 byte order mark is not part of the text; lines end in LF, CR LF
  // or CR alone, as in the data files.
  std::size_t at = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  while (at < bytes.size()) {
    std::size_t eol = bytes.find_first_of("\r\n", at);
    // The last line may lack an end mark. Then eol is the size of the text, the comparison below
    // finds no CR LF there, and at becomes size + 1, which ends the loop.
    if (eol == std::string::npos) eol = bytes.size();
    std::string physical = bytes.substr(at, eol - at);
    at = eol + (bytes.compare(eol, 2, "\r\n") == 0 ? 2 : 1);
    ++number;
    const std::size_t hash = physical.find('#');
    if (hash != std::string::npos) physical.resize(hash);
    while (!physical.empty() && std::isspace(static_cast<unsigned char>(physical.back())))
      physical.pop_back();
    const bool continues = !physical.empty() && physical.back() == '\\';
    if (continues) physical.pop_back();
    if (continuing) {
      // The blank keeps the words of two lines apart: "a\" followed by "b" reads as a b, not as
      // the name ab. It needs its own entry in pos, or every later position would be off by one.
      current.text += ' ';
      current.pos.push_back(Pos{number, 1});
    }
    for (std::size_t i = 0; i < physical.size(); ++i) {
      current.text += physical[i];
      current.pos.push_back(Pos{number, static_cast<int>(i) + 1});
    }
    continuing = continues;
    if (!continuing) {
      // One entry more than text has characters, so that an error at the end of the statement has
      // a place to point to.
      current.pos.push_back(Pos{number, static_cast<int>(physical.size()) + 1});
      if (current.text.find_first_not_of(" \t") != std::string::npos) lines.push_back(current);
      current = LogicalLine{};
    }
  }
  // The text ended right after a continuation mark. What was gathered still counts as a statement,
  // even a blank one, which Statement then refuses for want of a first word.
  if (continuing) {
    current.pos.push_back(Pos{number, static_cast<int>(current.text.size()) + 1});
    lines.push_back(current);
  }
  lastLine = number;
  return lines;
}

// ------------------------------------------------------------------ tokens

enum class Tk { Name, Number, Symbol, End };

struct Token {
  Tk kind;
  std::string text;
  std::size_t begin = 0;  // offset in the logical line
};

// The value of a constant part of an expression, known = false for a part
// that is not constant.
struct Folded {
  // Test known before using v: CheckFactor, for one, also fills v for a part that is not constant.
  bool known = false;
  double v = 0;
};

// A token's text for a message: a long one cut with "...".
std::string Shortened(const std::string& text) {
  // 40 characters pass unchanged; from 41 on the first 37 and the three dots make 40 again.
  return text.size() <= 40 ? text : text.substr(0, 37) + "...";
}

std::string Describe(const Token& t) {
  if (t.kind == Tk::End) return "the end of the line";
  return "'" + t.text + "'";
}

// The cast matters: isalpha and isalnum are undefined for a negative char, which a byte of a UTF-8
// letter can be.
bool IsNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Used in messages only. A function added here also needs its arity in PointFunctionArity and its
// value in PointFunctionValue.
const char* const kFunctionList =
    "exp, log, sqrt, pow, sin, cos, tan, sinh, cosh, tanh, atan, abs, sign, min, max, ifpos";

// The arity of the functions usable everywhere (0: not such a function).
int PointFunctionArity(const std::string& name) {
  static const std::map<std::string, int> table = {
      {"exp", 1},  {"log", 1},  {"sqrt", 1}, {"pow", 2}, {"sin", 1},  {"cos", 1},
      {"tan", 1},  {"sinh", 1}, {"cosh", 1}, {"tanh", 1}, {"atan", 1}, {"abs", 1},
      {"sign", 1}, {"min", 2},  {"max", 2},  {"ifpos", 3}};
  const auto it = table.find(name);
  // Callers use the result as a truth value too, so 0 must stay the answer for an unknown name.
  return it == table.end() ? 0 : it->second;
}

// Beyond any mesh a data file can give (Nmax is an int32).
constexpr long kMaxNode = 2147483647;

// Kept apart from the point functions because the argument is no expression: CheckCall accepts
// just the bare name of an unknown.
int EndFunctionArity(const std::string& name) { return name == "left" || name == "right" ? 1 : 0; }

// The second argument of at and node is the place, which CheckCall checks under a narrower Context
// than the first.
int AggregateArity(const std::string& name) {
  if (name == "at" || name == "node") return 2;
  if (name == "maxval" || name == "minval" || name == "integral") return 1;
  return 0;
}

// The value of a run of decimal digits taken whole (leading zeros and all),
// or -1 when it exceeds limit.
long WholeIndex(const std::string& digits, long limit) {
  // Takes digits only; the callers test that first. The limit is compared after every digit, so a
  // long run stops early: with limit 10, "007" gives 7, while "12" gives 1, then 12, and returns
  // -1.
  long v = 0;
  for (char c : digits) {
    v = v * 10 + (c - '0');
    if (v > limit) return -1;
  }
  return v;
}

// f of constant arguments in double precision, as the tape would compute it.
double PointFunctionValue(const std::string& f, const std::vector<Folded>& a) {
  static const std::map<std::string, double (*)(double)> unary = {
      {"exp", [](double x) { return std::exp(x); }},   {"log", [](double x) { return std::log(x); }},
      {"sqrt", [](double x) { return std::sqrt(x); }}, {"sin", [](double x) { return std::sin(x); }},
      {"cos", [](double x) { return std::cos(x); }},   {"tan", [](double x) { return std::tan(x); }},
      {"sinh", [](double x) { return std::sinh(x); }}, {"cosh", [](double x) { return std::cosh(x); }},
      {"tanh", [](double x) { return std::tanh(x); }}, {"atan", [](double x) { return std::atan(x); }},
      {"abs", [](double x) { return std::fabs(x); }},
      {"sign", [](double x) { return x > 0 ? 1.0 : (x < 0 ? -1.0 : 0.0); }}};
  // The arguments must all be known and as many as the function's arity; CheckCall sees to both
  // before it calls this.
  const auto u = unary.find(f);
  if (u != unary.end()) return u->second(a[0].v);
  if (f == "pow") return std::pow(a[0].v, a[1].v);
  if (f == "min") return std::fmin(a[0].v, a[1].v);
  if (f == "max") return std::fmax(a[0].v, a[1].v);
  // Any name not handled above ends here and reads three arguments, so f must be one that
  // PointFunctionArity knows. The condition is strict: ifpos(0, 1, 2) gives 2.
  return a[0].v > 0 ? a[1].v : a[2].v;  // ifpos
}

// I, Pi, Euler and Catalan are constants to GiNaC's own parser, so an unknown of that name would
// not be read as the unknown. Words such as let or bc are not refused, since the prime in let' =
// ... tells a right-hand side from a statement.
bool Reserved(const std::string& name) {
  return name == "t" || name == "pi" || name == "I" || name == "Pi" || name == "Euler" ||
         name == "Catalan" || PointFunctionArity(name) || EndFunctionArity(name) ||
         AggregateArity(name);
}

// ------------------------------------------------------------------ parser

// Where an expression stands and which names it may use there.
struct Context {
  // The places that build a Context list its flags by position, so a flag inserted in the middle
  // would silently change the meaning of those lists. The flags left out are false.
  const char* where;      // "a right-hand side", ... for messages
  bool unknowns = false;  // y_j (and definitions that use them)
  bool t = false;         // the abscissa
  bool parameter = false;
  bool ends = false;        // left(u), right(u)
  bool aggregates = false;  // at, node, maxval, minval, integral
};

// A definition (let) and what it uses, so that a place that may not use
// those names refuses the definition too.
struct Definition {
  // Already expanded: names_ gives GiNaC this value for the name, so that no trace of the
  // definition remains in the expressions that use it.
  ex value;
  bool usesUnknowns = false, usesT = false, usesParameter = false;
  int depth = 0;  // its expression's nesting, with the definitions it uses
  double constant = 0;  // its value when knownConstant (numbers and pi alone)
  bool knownConstant = false;
};


// Limits of an expression: the nesting of one statement, and the nesting
// through the definitions it uses (every level is a frame of the recursive
// parts of the reader, of GiNaC and of the compiler). sin(sin(...)) 400
// deep is well within both.
constexpr int kMaxDepth = 1000;
// Three definitions of 900 levels each, built on one another, show the need: the first counts 900,
// the second 900 + 900 = 1800 and passes, the third would count 900 + 1800 = 2700 and is refused,
// though no single statement exceeds kMaxDepth.
constexpr int kMaxTotalDepth = 2000;
// A constant power a^b is refused when |b log2|a|| exceeds this: its exact
// value (which GiNaC would work out) is beyond double precision either way.
constexpr double kMaxPowerBits = 1100;

// One object reads one file, once: the constructor splits the text and Run does the rest. task_ is
// a reference, so the ModelTask must outlive the object.
class Parser {
 public:
  Parser(const std::string& file, const std::string& text, const ModelTask& task)
      : file_(file), task_(task) {
    // Belongs in the body. lastLine_ is declared after lines_, so in the initializer list its own
    // initializer would run later and set the count back to 0.
    lines_ = LogicalLines(text, lastLine_);
  }

  ParsedEquations Run();

 private:
  [[noreturn]] void Fail(Pos p, const std::string& what) const {
    throw VexaError(file_ + ", line " + std::to_string(p.line) + ", column " +
                        std::to_string(p.column) + ": " + what,
                    file_, p.line);
  }
  // t must be a token of the current line_, because its begin is an offset into that line's text.
  [[noreturn]] void FailAt(const Token& t, const std::string& what) const {
    Fail((*line_).pos[t.kind == Tk::End ? line_->text.size() : t.begin], what);
  }
  // For what the whole file lacks, where no token can be pointed at: the message names the last
  // physical line.
  [[noreturn]] void FailAtEnd(const std::string& what) const { Fail(Pos{lastLine_, 1}, what); }

  void Tokenize();
  // Refuses a number that is no finite double, or that rounds to 0 though
  // it is not 0.
  void CheckLiteral(const Token& t);
  static double NumberValue(const Token& t) { return std::strtod(t.text.c_str(), nullptr); }
  // Looking past the end gives the last token, which Tokenize makes an End, so Peek(1) needs no
  // test of its own. The reference holds until the next Tokenize.
  const Token& Peek(std::size_t k = 0) const { return toks_[std::min(at_ + k, toks_.size() - 1)]; }
  const Token& Next() { return toks_[std::min(at_++, toks_.size() - 1)]; }
  bool IsSymbol(const Token& t, const char* s) const { return t.kind == Tk::Symbol && t.text == s; }
  void Expect(const char* s, const std::string& what);
  std::string ExpectName(const std::string& what);
  void ExpectEnd();

  void Declarations();
  void Statement();
  void CheckName(const Token& t, const std::string& name);

  // Checks the expression from the current token to the end of the line
  // (or to a top-level '=' when stopAtEquals) and returns it parsed.
  ex Expression(const Context& c, bool stopAtEquals = false);
  // Each returns the double value of what it read when that is a constant
  // (numbers, pi and operations on them), refusing a constant that is not
  // a finite double where it is made (so that GiNaC never works out an
  // exact 2^1000000000, and no infinity reaches the tape).
  Folded CheckExpr(const Context& c);
  Folded CheckTerm(const Context& c);
  Folded CheckFactor(const Context& c);
  Folded CheckPower(const Context& c);
  Folded CheckPrimary(const Context& c);
  Folded CheckCall(const Context& c, const Token& name);
  Folded CheckPlainName(const Context& c, const Token& name);
  Folded Finite(const Token& at, Folded f, const std::string& what) const;
  // Counts one more level of nesting at token t (parentheses, a sign, a
  // call, an exponent); refuses more than kMaxDepth.
  struct Nesting {
    Parser& p;
    Nesting(Parser& parser, const Token& t);
    // The level ends with the scope, so neighbours do not add up: (a) + (b) reaches depth 1, ((a))
    // reaches 2.
    ~Nesting() { --p.depth_; }
  };
  std::string NamesFor(const Context& c) const;
  ex Parse(const Context& c, std::size_t from, std::size_t to);
  ex ReplaceSolutionTerms(const ex& e);
  void RequireReal(const ex& e, Pos where) const;

  std::string file_;
  const ModelTask& task_;
  std::vector<LogicalLine> lines_;
  int lastLine_ = 0;
  // Points into lines_, which must therefore not change once the constructor has filled it.
  const LogicalLine* line_ = nullptr;
  std::vector<Token> toks_;
  std::size_t at_ = 0;
  // Set by CheckPlainName and cleared at the start of Expression, so they describe the last
  // expression only; the let statement copies them straight after its call.
  bool usedUnknowns_ = false, usedT_ = false, usedParameter_ = false;
  Folded lastFolded_;   // the value of the last expression when constant
  int depth_ = 0;       // nesting of the expression being checked
  int reachDepth_ = 0;  // the deepest nesting reached in it, through the definitions used

  ParsedEquations eq_;
  // Unknowns, parameter, t, pi and constants are entered before the second pass. A definition is
  // entered when its line has been read, so a let must stand above the lines that use it.
  GiNaC::symtab names_;  // every name the file may use, with its value
  // Position of an unknown counted from 0, the index of its entries in eq_.y, eq_.rhs and
  // eq_.start.
  std::map<std::string, int> unknownIndex_;
  std::map<std::string, Definition> definitions_;
  std::set<std::string> constants_;
  // Needed because a default ex is 0, so a missing right-hand side could not be told from u' = 0.
  std::vector<bool> hasRhs_;
  int auxCount_ = 0;
};

// Refills toks_ from line_ and returns to its first token. References to tokens of the previous
// line are invalid afterwards.
void Parser::Tokenize() {
  toks_.clear();
  at_ = 0;
  const std::string& s = line_->text;
  std::size_t i = 0;
  while (i < s.size()) {
    const char c = s[i];
    if (c == ' ' || c == '\t') {
      ++i;
      continue;
    }
    const std::size_t b = i;
    if (IsNameStart(c)) {
      while (i < s.size() && IsNameChar(s[i])) ++i;
      toks_.push_back({Tk::Name, s.substr(b, i - b), b});
    } else if (std::isdigit(static_cast<unsigned char>(c)) || (c == '.' && i + 1 < s.size() &&
                                                               std::isdigit(static_cast<unsigned char>(s[i + 1])))) {
      while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
      // Digits may be missing on one side of the point: "2." and ".5" are both numbers, a lone "."
      // is not.
      if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
      }
      if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        // The e belongs to the number only when a digit follows it, after a sign if there is one.
        // "2e-3" is one token, while "2e" gives the number 2 and the name e, which the expression
        // check then refuses for the missing operator.
        std::size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
        if (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) {
          i = j;
          while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
        }
      }
      toks_.push_back({Tk::Number, s.substr(b, i - b), b});
      // Checked here, so that an unusable number is refused in whatever statement it stands,
      // before GiNaC could see it.
      CheckLiteral(toks_.back());
    } else if (std::string("+-*/^(),='[]").find(c) != std::string::npos) {
      toks_.push_back({Tk::Symbol, std::string(1, c), b});
      ++i;
    } else {
      Fail(line_->pos[b], std::string("unexpected character '") + c +
                              "'; expected a name, a number or one of + - * / ^ ( ) , =");
    }
  }
  // The closing End is what Peek, Next and the loops of the parser rely on to stop. Its begin, the
  // size of the text, also serves Parse as the end of the last expression.
  toks_.push_back({Tk::End, "", s.size()});
}

void Parser::CheckLiteral(const Token& t) {
  // strtod gives an infinity for a number that is too large and can give 0 for one that is too
  // small; the two tests below tell these results from honest values.
  const double x = NumberValue(t);
  if (std::isinf(x))
    FailAt(t, "the number " + Shortened(t.text) +
                  " is beyond the range of double precision (about 1.8e308); expected a smaller number");
  // Only the digits before the exponent decide: "1e-400" reads as 0 but has the digit 1 and is
  // refused, while "0e5" is a true zero and passes. Without an exponent e is npos and substr takes
  // the whole text.
  const std::size_t e = t.text.find_first_of("eE");
  if (x == 0 && t.text.substr(0, e).find_first_of("123456789") != std::string::npos)
    FailAt(t, "the number " + Shortened(t.text) +
                  " is below the range of double precision (about 4.9e-324); expected 0 or a larger number");
}

void Parser::Expect(const char* s, const std::string& what) {
  const Token& t = Peek();
  if (!IsSymbol(t, s)) FailAt(t, "expected '" + std::string(s) + "' " + what + ", found " + Describe(t));
  Next();
}

std::string Parser::ExpectName(const std::string& what) {
  const Token& t = Peek();
  if (t.kind != Tk::Name) FailAt(t, "expected " + what + ", found " + Describe(t));
  return Next().text;
}

void Parser::ExpectEnd() {
  const Token& t = Peek();
  if (t.kind != Tk::End) FailAt(t, "expected the end of the line, found " + Describe(t));
}

// A new name: refuses reserved words and names given twice.
void Parser::CheckName(const Token& t, const std::string& name) {
  if (Reserved(name))
    FailAt(t, "'" + name + "' is reserved (the abscissa t, pi or a function); expected another name");
  // names_ also holds the unknowns, the parameter and all constants by the time a let is read, so
  // a definition can hide none of them, wherever their lines stand.
  if (names_.count(name)) FailAt(t, "the name '" + name + "' is given twice; expected a new name");
}

// Follows the same rules as CheckPlainName, so that a message does not offer a name that would be
// refused in its turn. A rule changed in one must be changed in the other.
std::string Parser::NamesFor(const Context& c) const {
  std::string list;
  auto add = [&](const std::string& s) { list += (list.empty() ? "" : ", ") + s; };
  if (c.unknowns)
    for (const auto& n : eq_.names) add(n);
  if (c.ends) add("left(u), right(u) of an unknown u");
  if (c.t) add("t");
  if (c.parameter) add(eq_.parameter);
  for (const auto& k : constants_) add(k);
  for (const auto& [name, d] : definitions_)
    if ((c.unknowns || !d.usesUnknowns) && (c.t || !d.usesT) && (c.parameter || !d.usesParameter))
      add(name);
  add("pi");
  return list;
}

// Decides whether the name may stand in c, notes what it uses for the let statement, and returns
// its value if that is constant. An empty Folded means "allowed, but not constant".
Folded Parser::CheckPlainName(const Context& c, const Token& t) {
  const std::string& n = t.text;
  if (unknownIndex_.count(n)) {
    if (c.unknowns) {
      usedUnknowns_ = true;
      return {};
    }
    if (c.ends)
      FailAt(t, "the unknown '" + n + "' is not available in " + c.where +
                    "; expected its end values left(" + n + ") or right(" + n + ")");
    FailAt(t, "the unknown '" + n + "' is not available in " + c.where);
  }
  if (n == "t") {
    if (!c.t) FailAt(t, "the abscissa t is not available in " + std::string(c.where));
    usedT_ = true;
    return {};
  }
  if (n == eq_.parameter) {
    if (!c.parameter)
      FailAt(t, "the parameter '" + n + "' is not available in " + std::string(c.where));
    usedParameter_ = true;
    return {};
  }
  if (n == "pi") return {true, 3.14159265358979323846};
  // A constant of the file is an entry of SPar, whose value is given only during the run, so
  // nothing can be folded here.
  if (constants_.count(n)) return {};
  const auto d = definitions_.find(n);
  if (d != definitions_.end()) {
    const Definition& def = d->second;
    if ((def.usesUnknowns && !c.unknowns) || (def.usesT && !c.t) ||
        (def.usesParameter && !c.parameter))
      FailAt(t, "the definition '" + n + "' uses names that are not available in " + c.where);
    // Passes the use on through chains: after let a = u and let b = a + 1, b also counts as using
    // the unknowns, and a mesh that names b is refused.
    usedUnknowns_ |= def.usesUnknowns;
    usedT_ |= def.usesT;
    usedParameter_ |= def.usesParameter;
    if (depth_ + def.depth > kMaxTotalDepth)
      FailAt(t, "with the definition '" + n + "' the expression nests " +
                    std::to_string(depth_ + def.depth) + " levels deep, more than the " +
                    std::to_string(kMaxTotalDepth) +
                    " that can be evaluated; expected fewer definitions built on each other");
    // Lets a definition count the depth of those it is built on, since the let statement stores
    // reachDepth_ as its own depth.
    reachDepth_ = std::max(reachDepth_, depth_ + def.depth);
    // A definition of constants folds like the constants themselves: after let z = 0, the term 1/z
    // is refused as a division by zero.
    return {def.knownConstant, def.constant};
  }
  // Reached when no '(' follows, since CheckPrimary sends a name with one to CheckCall.
  if (PointFunctionArity(n) || EndFunctionArity(n) || AggregateArity(n))
    FailAt(t, "expected '(' after the function '" + n + "'");
  FailAt(t, "unknown name '" + n + "'; expected one of: " + NamesFor(c));
}

// Finds which of the three groups f belongs to and whether c allows that group, then reads exactly
// as many arguments as the arity says. The call counts as one level of nesting until it returns.
Folded Parser::CheckCall(const Context& c, const Token& name) {
  const Nesting nesting(*this, name);
  const std::string& f = name.text;
  int arity = PointFunctionArity(f);
  Context inner = c;
  Context where = c;
  bool endValue = false;
  if (!arity && EndFunctionArity(f)) {
    if (!c.ends) FailAt(name, "end values " + f + "(...) are not available in " + c.where);
    arity = 1;
    endValue = true;
  }
  if (!arity && AggregateArity(f)) {
    if (!c.aggregates)
      FailAt(name, "the solution function " + f + "(...) is available in diagram functions only");
    arity = AggregateArity(f);
    // The expression inside may use the unknowns, t and the parameter, but no end values or
    // further solution functions, so maxval(maxval(u)) is refused. The place, the second argument
    // of at and node, gets a Context with no flag set: numbers, pi and constants may stand there,
    // t and the parameter may not.
    inner = Context{"the expression of a solution function", true, true, true, false, false};
    where = Context{"the abscissa of a solution function"};
  }
  if (!arity) {
    // Catches a forgotten operator, as in u(1 - u), which would otherwise be reported as an
    // unknown function.
    if (unknownIndex_.count(f) || names_.count(f))
      FailAt(name, "'" + f + "' is not a function; expected an operator after it");
    FailAt(name, "unknown function '" + f + "'; expected one of: " + kFunctionList +
                     (c.ends ? ", left, right" : "") +
                     (c.aggregates ? ", at, node, maxval, minval, integral" : ""));
  }
  Expect("(", "after the function name");
  std::vector<Folded> args;
  for (int k = 0; k < arity; ++k) {
    if (k > 0) {
      const Token& t = Peek();
      if (!IsSymbol(t, ","))
        FailAt(t, f + " takes " + std::to_string(arity) + " arguments; expected ',', found " +
                      Describe(t));
      Next();
    }
    // left(2*u) is refused here. ReplaceSolutionTerms depends on this, as it looks for an argument
    // equal to one of the unknowns' symbols.
    if (endValue) {
      const Token& u = Peek();
      if (u.kind != Tk::Name || !unknownIndex_.count(u.text))
        FailAt(u, "expected the name of an unknown in " + f + "(...), found " + Describe(u));
      Next();
    } else {
      args.push_back(CheckExpr(k == 1 && AggregateArity(f) ? where : inner));
    }
  }
  const Token& t = Peek();
  if (!IsSymbol(t, ")"))
    FailAt(t, f + " takes " + std::to_string(arity) + " argument" + (arity > 1 ? "s" : "") +
                  "; expected ')', found " + Describe(t));
  Next();
  // These values come from a solution, so they are never constant, not even for a constant
  // argument as in maxval(1).
  if (endValue || AggregateArity(f)) return {};
  for (const Folded& a : args)
    if (!a.known) return {};
  // With all arguments constant the value is worked out at once, and log(0) or sqrt(-1) is refused
  // at the function's name instead of reaching GiNaC.
  return Finite(name, {true, PointFunctionValue(f, args)}, f + "(...) of these constants");
}

Folded Parser::CheckPrimary(const Context& c) {
  const Token& t = Peek();
  if (t.kind == Tk::Number) {
    Next();
    return {true, NumberValue(t)};
  }
  if (t.kind == Tk::Name) {
    const Token name = Next();
    if (IsSymbol(Peek(), "(")) return CheckCall(c, name);
    return CheckPlainName(c, name);
  }
  if (IsSymbol(t, "(")) {
    // Held until the closing parenthesis has been read, so all that stands inside counts one level
    // deeper.
    const Nesting nesting(*this, t);
    Next();
    const Folded inner = CheckExpr(c);
    const Token& close = Peek();
    if (!IsSymbol(close, ")")) FailAt(close, "expected ')', found " + Describe(close));
    Next();
    return inner;
  }
  FailAt(t, "expected a number, a name or '(', found " + Describe(t));
}

// Base and exponent are primaries, so a sign before the base is left to CheckFactor: -2^2 is
// -(2^2) = -4.
Folded Parser::CheckPower(const Context& c) {
  const Folded base = CheckPrimary(c);
  if (!IsSymbol(Peek(), "^")) return base;
  const Token op = Next();
  const Nesting nesting(*this, op);
  // A sign directly after '^' is refused rather than read, which leaves x^(-2) as the one way to
  // write it.
  if (IsSymbol(Peek(), "-") || IsSymbol(Peek(), "+"))
    FailAt(Peek(), "expected a number, a name or '(' after '^' (write x^(-2))");
  const Folded exponent = CheckPrimary(c);
  if (IsSymbol(Peek(), "^"))
    FailAt(Peek(), "a^b^c is ambiguous; expected (a^b)^c or a^(b^c)");
  if (!base.known || !exponent.known) return {};
  // Estimates the size in bits before any power is computed. 2^2000 gives 2000 * 1 > 1100 and
  // fails here; 2^1050 gives 1050, passes, becomes infinite in pow and is refused by Finite. A
  // base of 0 is left out because its logarithm is infinite; 0^(-1) is caught by Finite too.
  if (base.v != 0 && std::fabs(exponent.v * std::log2(std::fabs(base.v))) > kMaxPowerBits)
    FailAt(op, "this power of constants is beyond the range of double precision (about 1e-308 to "
               "1e308); expected a smaller exponent");
  return Finite(op, {true, std::pow(base.v, exponent.v)}, "this power of constants");
}

// Calls itself after a sign, so signs may be repeated and may follow an operator: 2*-3 gives -6.
// Each sign costs one level of nesting, which bounds the recursion.
Folded Parser::CheckFactor(const Context& c) {
  if (IsSymbol(Peek(), "-") || IsSymbol(Peek(), "+")) {
    const Token sign = Next();
    const Nesting nesting(*this, sign);
    const Folded f = CheckFactor(c);
    return {f.known, sign.text == "-" ? -f.v : f.v};
  }
  return CheckPower(c);
}

// Works from left to right, as acc always holds what was read so far: 8/4/2 gives 2, then 1.
Folded Parser::CheckTerm(const Context& c) {
  Folded acc = CheckFactor(c);
  while (IsSymbol(Peek(), "*") || IsSymbol(Peek(), "/")) {
    const Token op = Next();
    const Folded f = CheckFactor(c);
    if (op.text == "/" && f.known && f.v == 0) FailAt(op, "division by zero");
    // Zero wins over a part that is not constant. In 1/(0*u) the parentheses thus come back as a
    // known 0, and the outer call refuses the division before GiNaC would attempt it.
    const bool zero = (acc.known && acc.v == 0) || (op.text == "*" && f.known && f.v == 0);
    if (zero && !(acc.known && f.known)) {
      acc = {true, 0.0};  // GiNaC makes 0*x and 0/x zero, and a divisor of that form a division by 0
      continue;
    }
    acc = acc.known && f.known ? Finite(op, {true, op.text == "*" ? acc.v * f.v : acc.v / f.v},
                                        "this product of constants")
                               : Folded{};
  }
  return acc;
}

// Folds only neighbours that are both constant: 1 + 2 + u holds 3 until u makes the sum unknown. u
// - u stays unknown here although GiNaC makes it 0; Parse deals with what follows from that.
Folded Parser::CheckExpr(const Context& c) {
  Folded acc = CheckTerm(c);
  while (IsSymbol(Peek(), "+") || IsSymbol(Peek(), "-")) {
    const Token op = Next();
    const Folded f = CheckTerm(c);
    acc = acc.known && f.known ? Finite(op, {true, op.text == "+" ? acc.v + f.v : acc.v - f.v},
                                        "this sum of constants")
                               : Folded{};
  }
  return acc;
}

Parser::Nesting::Nesting(Parser& parser, const Token& t) : p(parser) {
  // Counts first and compares afterwards, so level 1000 is still accepted and level 1001 is not.
  if (++p.depth_ > kMaxDepth)
    p.FailAt(t, "the expression nests more than " + std::to_string(kMaxDepth) +
                    " parentheses, signs, calls and powers; expected a flatter expression (a let "
                    "can name a part of it)");
  // depth_ falls again when the scope ends, so the deepest level has to be kept separately.
  p.reachDepth_ = std::max(p.reachDepth_, p.depth_);
}

// A constant that is not a finite double: an infinity or a NaN (a square
// root or a logarithm of a negative number is complex).
Folded Parser::Finite(const Token& at, Folded f, const std::string& what) const {
  // Looks at v alone, so it must be given known values; its callers make sure of that. It returns
  // f unchanged or does not return.
  if (std::isnan(f.v))
    FailAt(at, what + " is not a real number (a complex number cannot be evaluated)");
  if (std::isinf(f.v))
    FailAt(at, what + " is beyond the range of double precision (about 1e308)");
  return f;
}


// The order matters: GiNaC evaluates while it reads, so every limit has to be checked before
// Parse. With stopAtEquals the position stays on the '=', from which a boundary condition goes on
// to its right side.
ex Parser::Expression(const Context& c, bool stopAtEquals) {
  const std::size_t from = at_;
  usedUnknowns_ = usedT_ = usedParameter_ = false;
  depth_ = reachDepth_ = 0;
  lastFolded_ = CheckExpr(c);
  const Token& t = Peek();
  if (t.kind != Tk::End && !(stopAtEquals && IsSymbol(t, "=")))
    FailAt(t, "expected an operator (+ - * / ^) or the end of the expression, found " + Describe(t));
  // at_ now stands on the token after the expression, which Parse leaves out.
  return Parse(c, from, at_);
}

ex Parser::Parse(const Context& c, std::size_t from, std::size_t to) {
  // The source is passed on as written, from the first token up to the start of the token at to,
  // so both readers see the same characters and must agree on the grammar.
  const std::size_t b = toks_[from].begin;
  const std::size_t e = toks_[to].begin;
  const std::string text = line_->text.substr(b, e - b);
  ex value;
  try {
    // The true asks for strict reading: a name missing from names_ is an error instead of a new
    // symbol.
    GiNaC::parser p(names_, true, eqn::EquationFunctions());
    value = p(text);
  } catch (const std::exception& error) {
    std::string why = error.what();
    // Cuts a leading position from the message, up to the first ": " after the word "column",
    // because it would count within the cut text and not within the file; Fail supplies the right
    // one. Without that word the search starts at npos, finds nothing, and the message stays
    // whole.
    const std::size_t colon = why.find(": ", why.find("column"));
    if (colon != std::string::npos) why = why.substr(colon + 2);
    why = why.substr(0, why.find('\n'));
    Fail(line_->pos[b], "cannot read the expression: " + why);
  }
  RequireReal(value, line_->pos[b]);
  // Elsewhere CheckCall has refused end values and solution functions, so there is nothing to
  // replace.
  return c.ends || c.aggregates ? ReplaceSolutionTerms(value) : value;
}

// Refuses an expression in which GiNaC's simplification made a number that
// is not real (the constant parts were checked before, this is what is
// left); the graph is walked once per distinct node.
void Parser::RequireReal(const ex& e, Pos where) const {
  // Every node seen is kept (op() may make a new one, which must not be
  // freed while its address is in seen).
  std::unordered_set<const GiNaC::basic*> seen{eqn::Node(e)};
  // kept owns the expressions and stack holds indices into it, since its elements may move when it
  // grows.
  std::vector<ex> kept{e};
  std::vector<std::size_t> stack{0};
  while (!stack.empty()) {
    // A copy, not a reference: the push_back below can move the elements of kept while x is still
    // in use.
    const ex x = kept[stack.back()];
    stack.pop_back();
    // In (u - u - 1)^(1/2) the check sees no constant, but GiNaC reduces the base to -1 and the
    // power to I, which is found here.
    if (GiNaC::is_a<GiNaC::numeric>(x) && !GiNaC::ex_to<GiNaC::numeric>(x).is_real())
      Fail(where, "the expression gives a complex number, which cannot be evaluated");
    for (std::size_t i = 0; i < x.nops(); ++i) {
      const ex child = x.op(i);
      if (!seen.insert(eqn::Node(child)).second) continue;
      stack.push_back(kept.size());
      kept.push_back(child);
    }
  }
}

// left(u) -> the symbol of u's left end value (right likewise); at(e, x),
// node(e, x), maxval(e), minval(e), integral(e) -> a new symbol standing for
// the quantity, recorded in eq_.aggregates.
ex Parser::ReplaceSolutionTerms(const ex& e) {
  struct Replace : GiNaC::map_function {
    Parser& p;
    // Each distinct subexpression is replaced once: a definition used
    // twice is one node of the graph, and walked as one.
    std::unordered_map<const GiNaC::basic*, std::pair<ex, ex>> done;  // by eqn::Node
    explicit Replace(Parser& parser) : p(parser) {}
    ex operator()(const ex& x) override {
      // A node met before gives the same result again, so a solution function in a shared part is
      // recorded once and not once per use. The table lives for one expression: maxval(u) in both
      // diagram functions makes two aggregates.
      const auto hit = done.find(eqn::Node(x));
      if (hit != done.end()) return hit->second.second;
      const ex y = Replaced(x);
      // x is stored beside its result to keep the node alive; if it were freed, a later node could
      // get the same address and be given the wrong result.
      done.emplace(eqn::Node(x), std::make_pair(x, y));
      return y;
    }
    ex Replaced(const ex& x) {
      using Kind = ParsedEquations::Aggregate::Kind;
      const bool left = is_ex_the_function(x, eqn::vleft);
      if (left || is_ex_the_function(x, eqn::vright)) {
        for (int j = 0; j < p.eq_.n; ++j)
          if (x.op(0).is_equal(p.eq_.y[j])) return left ? p.eq_.yL[j] : p.eq_.yR[j];
      }
      auto record = [&](Kind kind, bool withAbscissa) -> ex {
        // No name in the file can contain '#', which starts a comment, so this name cannot be
        // mistaken for one of them.
        GiNaC::realsymbol s("#agg" + std::to_string(p.eq_.aggregates.size() + 1));
        // The inner expression is stored as it is, without replacement: CheckCall allowed no end
        // values or solution functions in it. Those without a place get 0 as abscissa.
        p.eq_.aggregates.push_back({kind, x.op(0), withAbscissa ? x.op(1) : ex(0), s});
        return s;
      };
      if (is_ex_the_function(x, eqn::vat)) return record(Kind::At, true);
      if (is_ex_the_function(x, eqn::vnode)) return record(Kind::Node, true);
      if (is_ex_the_function(x, eqn::vmaxval)) return record(Kind::Max, false);
      if (is_ex_the_function(x, eqn::vminval)) return record(Kind::Min, false);
      if (is_ex_the_function(x, eqn::vintegral)) return record(Kind::Integral, false);
      // Any other node is rebuilt from its operands, each of which comes back through operator()
      // and so through the table.
      return x.map(*this);
    }
  } replace(*this);
  return replace(e);
}

// unknowns, parameter and constant statements, wherever they stand, so that
// every other line knows all names.
void Parser::Declarations() {
  bool haveUnknowns = false, haveParameter = false;
  for (const LogicalLine& l : lines_) {
    line_ = &l;
    // Every line is split here, whatever its statement, so an unexpected character or an unusable
    // number far down is reported before a wrong word further up.
    Tokenize();
    const Token& first = Peek();
    // With a prime after it the word is an unknown: unknowns' = ... is a right-hand side, not a
    // declaration.
    if (first.kind != Tk::Name || IsSymbol(Peek(1), "'")) continue;
    if (first.text == "unknowns") {
      if (haveUnknowns) FailAt(first, "the unknowns are named twice; expected one 'unknowns' line");
      haveUnknowns = true;
      Next();
      eq_.names.clear();
      while (true) {
        const Token& t = Peek();
        eq_.names.push_back(ExpectName("the name of an unknown"));
        if (Reserved(eq_.names.back()))
          FailAt(t, "'" + t.text + "' is reserved (the abscissa t, pi or a function); expected another name");
        for (std::size_t k = 0; k + 1 < eq_.names.size(); ++k)
          if (eq_.names[k] == t.text) FailAt(t, "the unknown '" + t.text + "' is named twice");
        if (Peek().kind == Tk::End) break;
        Expect(",", "between the names of the unknowns");
      }
      // The number has to match before eq_.n is set to NDIM, because the loop below takes a name
      // for every index up to it.
      if (static_cast<int>(eq_.names.size()) != task_.NDIM)
        FailAt(first, std::to_string(eq_.names.size()) + " unknowns are named, but Dimns.dat has NDIM = " +
                          std::to_string(task_.NDIM) + "; expected " + std::to_string(task_.NDIM) + " names");
    } else if (first.text == "parameter") {
      if (haveParameter) FailAt(first, "the parameter is named twice; expected one 'parameter' line");
      haveParameter = true;
      Next();
      const Token& t = Peek();
      eq_.parameter = ExpectName("the name of the parameter");
      if (Reserved(eq_.parameter)) FailAt(t, "'" + t.text + "' is reserved; expected another name");
      ExpectEnd();
    }
  }
  if (!haveUnknowns) {
    // The short names are free text from a data file and need not be names to Tokenize: "c-1"
    // would be read as c minus 1. So each is tested, and the message offers the unknowns line as
    // the way out.
    eq_.names = task_.oboz;
    for (const auto& n : eq_.names)
      if (n.empty() || !IsNameStart(n[0]) || Reserved(n) ||
          n.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_") !=
              std::string::npos)
        throw VexaError(file_ + ": the short name '" + n +
                            "' of Comp.dat cannot name an unknown in equations; expected a line "
                            "'unknowns NAME, ...' naming the " + std::to_string(task_.NDIM) + " unknowns",
                        file_);
  }
  if (!haveParameter) {
    eq_.parameter = task_.ImyaQ;
    if (eq_.parameter.empty() || !IsNameStart(eq_.parameter[0]) || Reserved(eq_.parameter) ||
        eq_.parameter.find_first_not_of(
            "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_") != std::string::npos)
      throw VexaError(file_ + ": the parameter's name '" + eq_.parameter +
                          "' of Graph.dat cannot be used in equations; expected a line 'parameter NAME'",
                      file_);
  }
  eq_.n = task_.NDIM;
  for (int j = 0; j < eq_.n; ++j) {
    // Three symbols stand for one unknown: its value at a point and its two end values. Only the
    // first is entered in names_; ReplaceSolutionTerms brings in the others.
    eq_.y.emplace_back(eq_.names[j]);
    eq_.yL.emplace_back(eq_.names[j] + "#left");
    eq_.yR.emplace_back(eq_.names[j] + "#right");
    unknownIndex_[eq_.names[j]] = j;
    names_[eq_.names[j]] = eq_.y[j];
  }
  // Has to come before the next assignment, which would overwrite the unknown's entry in names_
  // with the parameter's symbol.
  if (unknownIndex_.count(eq_.parameter))
    throw VexaError(file_ + ": the parameter's name '" + eq_.parameter +
                        "' is also the name of an unknown; expected different names",
                    file_);
  names_[eq_.parameter] = eq_.Q;
  names_["t"] = eq_.t;
  names_["pi"] = GiNaC::Pi;

  // A second loop, because CheckName can find a clash with an unknown or the parameter only once
  // those are entered, and their lines may stand below the constant's.
  for (const LogicalLine& l : lines_) {
    line_ = &l;
    Tokenize();
    if (Peek().kind != Tk::Name || Peek().text != "constant" || IsSymbol(Peek(1), "'")) continue;
    Next();
    const Token& nameTok = Peek();
    const std::string name = ExpectName("the name of the constant");
    CheckName(nameTok, name);
    Expect("=", "after the constant's name");
    const Token& spar = Peek();
    if (spar.kind != Tk::Name || spar.text != "SPar")
      FailAt(spar, "expected SPar[index], found " + Describe(spar));
    Next();
    Expect("[", "after SPar");
    const Token& index = Peek();
    // "1.5" and "1e3" are Number tokens too, so the digits are tested before WholeIndex takes
    // them.
    if (index.kind != Tk::Number || index.text.find_first_not_of("0123456789") != std::string::npos)
      FailAt(index, "expected the index of SPar (0, 1, ...), found " + Describe(index));
    // With NPAR = 3, "2" is accepted, "3" comes back as 3 and fails the test k >= NPAR, and "30"
    // exceeds the limit and comes back as -1.
    const long k = WholeIndex(index.text, task_.NPAR);
    if (k < 0 || k >= task_.NPAR)
      FailAt(index, "SPar[" + index.text + "] is beyond the model constants: Dimns.dat has NPAR = " +
                        std::to_string(task_.NPAR) +
                        (task_.NPAR > 0 ? "; expected an index 0.." + std::to_string(task_.NPAR - 1)
                                        : "; expected no constants"));
    Next();
    Expect("]", "after the index of SPar");
    ExpectEnd();
    // constants and constantIndex grow together: entry k of one belongs to entry k of the other.
    // Two names may share an index of SPar.
    eq_.constants.emplace_back(name);
    eq_.constantIndex.push_back(static_cast<int>(k));
    constants_.insert(name);
    names_[name] = eq_.constants.back();
  }
}

void Parser::Statement() {
  // Has to be done again, because the first pass went over all lines and left the tokens of the
  // last one.
  Tokenize();
  const Token& first = Peek();
  if (first.kind != Tk::Name)
    FailAt(first, "expected a statement (u' = ..., bc, aux, let, constant, unknowns, parameter, "
                  "diagram1, diagram2, mesh, start, continuation, tolerance, step_control), found " + Describe(first));
  const std::string word = first.text;
  const Context rhsContext{"a right-hand side", true, true, true, false, false};

  // Tested before the statement words, which is what allows an unknown to be called mesh or start.
  if (IsSymbol(Peek(1), "'")) {  // u' = expression
    const auto it = unknownIndex_.find(word);
    if (it == unknownIndex_.end())
      FailAt(first, "'" + word + "' is not an unknown; expected one of " + NamesFor(Context{"", true}));
    Next();
    Next();
    if (hasRhs_[it->second]) FailAt(first, "a second right-hand side for '" + word + "'");
    Expect("=", "after " + word + "'");
    eq_.rhs[it->second] = Expression(rhsContext);
    eq_.rhsLine[it->second] = line_->pos[first.begin].line;
    hasRhs_[it->second] = true;
    return;
  }
  Next();
  if (word == "unknowns" || word == "parameter" || word == "constant") return;  // done before
  if (word == "let") {
    const Token& nameTok = Peek();
    const std::string name = ExpectName("the name of the definition");
    CheckName(nameTok, name);
    Expect("=", "after the definition's name");
    Definition d;
    // A definition may use the unknowns, t and the parameter whatever it is meant for. The flags
    // copied below let CheckPlainName refuse it later where one of these is not available.
    d.value = Expression(Context{"a definition", true, true, true, false, false});
    d.usesUnknowns = usedUnknowns_;
    d.usesT = usedT_;
    d.usesParameter = usedParameter_;
    d.depth = reachDepth_;
    d.knownConstant = lastFolded_.known;
    d.constant = lastFolded_.v;
    // Entered after its expression has been read, so let a = a + 1 fails with an unknown name
    // instead of referring to itself.
    definitions_[name] = d;
    names_[name] = d.value;
    return;
  }
  if (word == "bc") {
    // Tested before the expression is read, so the first condition too many is reported at its own
    // line.
    if (static_cast<int>(eq_.bc.size()) == eq_.n)
      FailAt(first, "more boundary conditions than the NDIM = " + std::to_string(eq_.n) +
                        " of Dimns.dat; expected " + std::to_string(eq_.n));
    const Context c{"a boundary condition", false, false, true, true, false};
    eq_.bcLine.push_back(line_->pos[first.begin].line);
    ex g = Expression(c, true);
    if (IsSymbol(Peek(), "=")) {
      Next();
      // A condition is kept as an expression that is to be zero: bc left(u) = 1 and bc left(u) - 1
      // both store left(u) - 1.
      g = g - Expression(c);
    }
    eq_.bc.push_back(g);
    return;
  }
  if (word == "aux") {
    const Token& nameTok = Peek();
    // The name is read and dropped. The functions are told apart by the order of their lines, and
    // no expression can use the name.
    ExpectName("the name of the additional function");
    Expect("=", "after the additional function's name");
    if (auxCount_ == task_.NDop)
      FailAt(nameTok, "more additional functions than the NDop = " + std::to_string(task_.NDop) +
                          " of Dimns.dat; expected " + std::to_string(task_.NDop));
    eq_.auxLine.push_back(line_->pos[first.begin].line);
    // The unknowns and the parameter are allowed, t is not.
    eq_.aux.push_back(Expression(Context{"an additional function", true, false, true, false, false}));
    ++auxCount_;
    return;
  }
  if (word == "diagram1" || word == "diagram2") {
    const int i = word == "diagram1" ? 0 : 1;
    if (eq_.diagram[i]) FailAt(first, "a second " + word);
    Expect("=", "after " + word);
    // The one place where solution functions are allowed. A diagram function is a number for a
    // whole solution, so a bare u is refused, and left(u) or maxval(u) has to be used.
    eq_.diagram[i] = Expression(Context{"a diagram function", false, false, true, true, true});
    return;
  }
  if (word == "mesh") {
    if (eq_.mesh) FailAt(first, "a second mesh");
    Expect("=", "after mesh");
    eq_.meshLine = line_->pos[first.begin].line;
    // Only t, the constants and definitions built on these can stand in a mesh; an unknown or the
    // parameter is refused.
    eq_.mesh = Expression(Context{"the mesh", false, true, false, false, false});
    return;
  }
  if (word == "start") {
    const Token& u = Peek();
    const std::string name = ExpectName("the name of an unknown");
    const auto it = unknownIndex_.find(name);
    if (it == unknownIndex_.end())
      FailAt(u, "'" + name + "' is not an unknown; expected one of " + NamesFor(Context{"", true}));
    if (eq_.start[it->second]) FailAt(u, "a second start approximation of '" + name + "'");
    Expect("=", "after the unknown's name");
    eq_.startLine[it->second] = line_->pos[first.begin].line;
    eq_.start[it->second] = Expression(Context{"a start approximation", false, true, false, false, false});
    return;
  }
  if (word == "tolerance") {
    // A value above 0 doubles as the mark that the line was given, which works because the test
    // below lets no other value in.
    if (eq_.tolerance > 0) FailAt(first, "a second tolerance");
    Expect("=", "after tolerance");
    const Token& value = Peek();
    // Anything but a number counts as 0 and so fails the same test. A sign is a token of its own,
    // which is why -1 is refused with '-' as the text found.
    const double x = value.kind == Tk::Number ? NumberValue(value) : 0;
    if (!(x > 0) || !std::isfinite(x))
      FailAt(value, "expected the tolerance as a number greater than 0 (1e-6), found " + Describe(value));
    eq_.tolerance = x;
    Next();
    ExpectEnd();
    return;
  }
  if (word == "step_control") {
    if (!eq_.stepControl.empty()) FailAt(first, "a second step_control");
    Expect("=", "after step_control");
    const Token& value = Peek();
    if (value.kind != Tk::Name || (value.text != "standard" && value.text != "newton"))
      FailAt(value, "expected the step rule standard or newton, found " + Describe(value));
    eq_.stepControl = value.text;
    Next();
    ExpectEnd();
    return;
  }
  if (word == "continuation") {
    Expect("=", "after continuation");
    const Token& u = Peek();
    const std::string name = ExpectName("the parameter or u[node]");
    if (name == eq_.parameter) {
      // Component 0 means the parameter and j + 1 the unknown with index j. With the unknowns a,
      // b, the line continuation = b[3] gives component 2 and node 3.
      eq_.continuationComponent = 0;
    } else {
      const auto it = unknownIndex_.find(name);
      if (it == unknownIndex_.end())
        FailAt(u, "expected the parameter " + eq_.parameter + " or an unknown with a node, u[3]");
      Expect("[", "after the unknown (its node: " + name + "[3])");
      const Token& node = Peek();
      if (node.kind != Tk::Number || node.text.find_first_not_of("0123456789") != std::string::npos)
        FailAt(node, "expected a node number 1, 2, ..., found " + Describe(node));
      const long i = WholeIndex(node.text, kMaxNode);
      // Catches node 0 as well as a number above kMaxNode, for which WholeIndex returns -1. The
      // upper end of the mesh is not known here, so line and column are kept along with the node.
      if (i < 1)
        FailAt(node, "the node " + node.text + " is outside the mesh; expected a node number 1, 2, ..., N5");
      eq_.continuationComponent = it->second + 1;
      eq_.continuationNode = static_cast<int>(i);
      eq_.continuationLine = line_->pos[first.begin].line;
      eq_.continuationColumn = line_->pos[node.begin].column;
      Next();
      Expect("]", "after the node number");
    }
    ExpectEnd();
    return;
  }
  FailAt(first, "expected a statement (u' = ..., bc, aux, let, constant, unknowns, parameter, "
                "diagram1, diagram2, mesh, start, continuation, tolerance, step_control), found " + Describe(first));
}

ParsedEquations Parser::Run() {
  // lastLine_ is 0 only when there was no text at all, apart from a byte order mark, which lets
  // the message tell an empty file from one of comments.
  if (lines_.empty())
    throw VexaError(file_ + ": the file " + (lastLine_ == 0 ? "is empty" : "holds no statement, only blank lines and comments") +
                        "; expected the equations: u' = ... for every unknown, bc ... for every boundary "
                        "condition",
                    file_);
  Declarations();
  // Statement writes to these by index, so they must have their size before the second pass, and
  // eq_.n is known only after Declarations.
  eq_.rhs.resize(eq_.n);
  eq_.rhsLine.resize(eq_.n);
  eq_.start.resize(eq_.n);
  eq_.startLine.resize(eq_.n);
  hasRhs_.assign(eq_.n, false);
  for (const LogicalLine& l : lines_) {
    line_ = &l;
    Statement();
  }
  // Surplus and repeated lines were refused by Statement as they came, so only missing ones are
  // left to find. Start approximations, mesh, diagram functions and tolerance may be absent
  // without an error.
  for (int j = 0; j < eq_.n; ++j)
    if (!hasRhs_[j])
      FailAtEnd("no right-hand side for the unknown '" + eq_.names[j] + "'; expected a line " +
                eq_.names[j] + "' = ...");
  if (static_cast<int>(eq_.bc.size()) < eq_.n)
    FailAtEnd(std::to_string(eq_.bc.size()) + " boundary condition" + (eq_.bc.size() == 1 ? "" : "s") +
              " for NDIM = " + std::to_string(eq_.n) + " unknowns; expected " + std::to_string(eq_.n) +
              " lines bc ...");
  if (auxCount_ < task_.NDop)
    FailAtEnd(std::to_string(auxCount_) + " additional function" + (auxCount_ == 1 ? "" : "s") +
              " for NDop = " + std::to_string(task_.NDop) + " of Dimns.dat; expected " +
              std::to_string(task_.NDop) + " lines aux NAME = ...");
  return eq_;
}

}  // namespace

// Makes a fresh Parser for each call, so nothing carries over from one file to the next. An error
// leaves as VexaError, and no partial result is returned.
ParsedEquations ParseEquations(const std::string& file, const std::string& text,
                               const ModelTask& task) {
  Parser parser(file, text, task);
  return parser.Run();
}
