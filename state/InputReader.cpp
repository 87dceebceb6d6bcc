/*
 * Loads a task's data files into the problem state and echoes the values as labelled lines, those
 * of Methd.dat to Param.rsl and the others to s.CheckFile, which the caller must have opened. The
 * files are read in a fixed order because later ones need earlier values: the dimensions of
 * Dimns.dat count and bound what follows, and Ndel, E1 and E3 of Methd.dat shape the mesh and the
 * checks on Stand.dat. Limits are tested right after reading, while the reader still knows the
 * line for the message. A VexaError ends the reading and leaves the state partly filled.
 */
#include "state/InputReader.h"

#include <charconv>
#include <cmath>
#include <string>
#include <utility>

#include "platform/Error.h"
#include "state/ResultFiles.h"

namespace {

// Echo lines: the label, then the value (integers plain, reals in 23 characters).
void Echo(TextWriter& f, const std::string& label, int32_t v) {
  f.WriteLine(label + std::to_string(v));
}
void Echo(TextWriter& f, const std::string& label, double v) { f.WriteLine(label + FormatReal(v)); }
void Echo(TextWriter& f, const std::string& label, const std::string& text) {
  f.WriteLine(label + text);
}
// The tail carries the closing bracket and the spacing: name Ncr1, index 2 and tail "]  = " give
// "Ncr1[2]  = ". Error messages pass a bare "]" as the tail.
std::string Indexed(const char* name, int i, const char* tail) {
  return std::string(name) + "[" + std::to_string(i) + tail;
}
void Headings(TextWriter& f, std::initializer_list<const char*> lines) {
  for (const char* line : lines) f.WriteLine(line);
}

// Refuses value (just read by r) unless lo <= value <= hi.
void Limit(const TextReader& r, const char* name, int64_t value, int64_t lo, int64_t hi,
           const std::string& why = {}) {
  // Both bounds are inclusive. Callers pass INT32_MIN as lo where there is no lower limit, and the
  // message names only the bound that was broken.
  if (value >= lo && value <= hi) return;
  std::string range = value < lo ? "at least " + std::to_string(lo) : "at most " + std::to_string(hi);
  throw VexaError(r.Name() + ", line " + std::to_string(r.LastLine()) + ": " + name + " = " +
                      std::to_string(value) + " is out of range: it must be " + range +
                      (why.empty() ? std::string() : " (" + why + ")"),
                  r.Name(), r.LastLine(), std::to_string(value));
}

// Newton passes a step or a starting point may be given (N8, N9): the pass
// counter I0 counts up to them.
constexpr int32_t MaxIterations = 10000;

// A real as short as it reads back: 0, -0.001, 1e+300.
std::string ShortReal(double x) {
  char buffer[32];
  // Without a precision argument to_chars writes the shortest text that reads back to the same
  // double, and that always fits in 32 characters.
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, x);
  return ec == std::errc() ? std::string(buffer, end) : std::string("?");
}

// What the step rules need of a real method value. A value outside it lets
// a rule run without end: a tolerance that no correction meets, a smallest
// step that halving never reaches, a step that is not a number.
enum class RealRule { Finite, Positive, NotNegative };

// Refuses value (just read by r) unless it is finite and, by rule, > 0 or >= 0.
void RequireReal(const TextReader& r, const std::string& name, double value, RealRule rule,
                 const char* why) {
  // The finiteness test comes first for every rule, so infinities and NaN are refused even under
  // Finite. Zero passes NotNegative but not Positive.
  const bool sound = std::isfinite(value) && (rule == RealRule::Finite ||
                                              (rule == RealRule::Positive && value > 0) ||
                                              (rule == RealRule::NotNegative && value >= 0));
  if (sound) return;
  const char* range = rule == RealRule::Positive      ? "a finite number greater than 0"
                      : rule == RealRule::NotNegative ? "a finite number of at least 0"
                                                      : "a finite number";
  throw VexaError(r.Name() + ", line " + std::to_string(r.LastLine()) + ": " + name + " = " +
                      ShortReal(value) + " is out of range: it must be " + range + " (" + why + ")",
                  r.Name(), r.LastLine(), ShortReal(value));
}

// Refuses a reference step whose smallest (E1*step) or largest (E3*step)
// multiple is not finite: the step tests could never end with it.
void RequireFiniteMultiples(const TextReader& r, const std::string& name, double step, double E1,
                            double E3) {
  // Two finite numbers can still overflow: E3 = 1e10 and a step of 1e300 give 1e310, beyond the
  // range of a double, and are refused here.
  for (const auto& [factor, label] : {std::pair{E1, "E1"}, std::pair{E3, "E3"}}) {
    if (std::isfinite(factor * step)) continue;
    throw VexaError(r.Name() + ", line " + std::to_string(r.LastLine()) + ": " + label + " * " +
                        name + " = " + ShortReal(factor) + " * " + ShortReal(step) +
                        " is not a finite number: the step tests need E1 and E3 times every "
                        "reference step to be finite",
                    r.Name(), r.LastLine(), ShortReal(step));
  }
}

// Limit throws before the return, so a colour outside the palette is never stored in the state.
int32_t ReadColour(TextReader& r, const char* name) {
  const int32_t c = r.ReadInteger();
  Limit(r, name, c, 1, PaletteSize, "a colour index of the palette 1..20");
  return c;
}

void ReadGlobal(ProblemState& s) {
  TextReader r(WorkFile(s, "Global.dat"), "Global.dat");
  auto& f = s.CheckFile;
  r.SkipLines(2);
  Headings(f, {"Контроль ввода исходных данных", "------------------------------", "Общие:", "------"});
  f.WriteLine(s.TaskName);
  s.FlCol = ReadColour(r, "FlCol");
  Echo(f, "FlCol    = ", s.FlCol);
  s.BcCol = ReadColour(r, "BcCol");
  Echo(f, "BcCol    = ", s.BcCol);
  s.SNCol = ReadColour(r, "SNCol");
  Echo(f, "SNCol    = ", s.SNCol);
}

// One group of Graph.dat: an optional number, then caption, lower and upper bound.
template <typename Caption>
void ReadCurveTexts(TextReader& r, TextWriter& f, int i, const char* names[3], Caption& caption,
                    Caption& lower, Caption& upper) {
  // The order caption, lower, upper is the order in the file and in names. The bounds are kept as
  // texts, not as numbers.
  caption[i] = r.ReadText(12);
  Echo(f, Indexed(names[0], i, "] = "), caption[i].str());
  lower[i] = r.ReadText(12);
  Echo(f, Indexed(names[1], i, "] = "), lower[i].str());
  upper[i] = r.ReadText(12);
  Echo(f, Indexed(names[2], i, "] = "), upper[i].str());
}

void ReadGraph(ProblemState& s) {
  TextReader r(WorkFile(s, "Graph.dat"), "Graph.dat");
  auto& f = s.CheckFile;
  r.SkipLines(2);
  Headings(f, {"Графика:", "--------"});
  s.ImyaQ = r.ReadText(5);
  Echo(f, "ImyaQ    = ", s.ImyaQ.str());

  const int32_t mgr1 = r.ReadInteger();
  // Zero or a negative count passes and means no curves, as the loop below then does not run. The
  // upper limit is tested before the loop indexes the arrays with it.
  Limit(r, "MGr1", mgr1, INT32_MIN, MaxProfiles, "six profile curves at most");
  s.MGr1 = mgr1;
  Echo(f, "MGr1     = ", s.MGr1);
  const char* profileNames[3] = {"Name1", "Ymin1", "Ymax1"};
  for (int i = 1; i <= s.MGr1; ++i) {
    s.Ncr1[i] = r.ReadInteger();
    Echo(f, Indexed("Ncr1", i, "]  = "), s.Ncr1[i]);
    ReadCurveTexts(r, f, i, profileNames, s.Name1, s.Ymin1, s.Ymax1);
  }

  const int32_t mgrb = r.ReadInteger();
  Limit(r, "MGrB", mgrb, INT32_MIN, MaxDiagram, "two diagram functions at most");
  s.MGrB = mgrb;
  Echo(f, "MGrB     = ", s.MGrB);
  const char* diagramNames[3] = {"NameB", "YminB", "YmaxB"};
  // Unlike the two groups of profile curves, these entries have no curve number in front of their
  // texts.
  for (int i = 1; i <= s.MGrB; ++i) ReadCurveTexts(r, f, i, diagramNames, s.NameB, s.YminB, s.YmaxB);

  const int32_t mgrd = r.ReadInteger();
  // Both kinds of profile curve share the six places: MGr1 = 4 leaves at most 2 for MGrD. A
  // negative MGr1 counts as 0; subtracting it directly would allow more than six.
  const int32_t used = s.MGr1 > 0 ? s.MGr1 : 0;
  Limit(r, "MGrD", mgrd, INT32_MIN, MaxProfiles - used,
        "MGr1 + MGrD: six profile curves at most");
  s.MGrD = mgrd;
  Echo(f, "MGrD     = ", s.MGrD);
  const char* additionalNames[3] = {"NameD", "YminD", "YmaxD"};
  for (int i = 1; i <= s.MGrD; ++i) {
    s.Ndr1[i] = r.ReadInteger();
    Echo(f, Indexed("Ndr1", i, "]  = "), s.Ndr1[i]);
    ReadCurveTexts(r, f, i, additionalNames, s.NameD, s.YminD, s.YmaxD);
  }

  // Joins the parameter's name and both diagram names into one table heading, so it must follow
  // their reading. Both names go in whatever MGrB is; one that was not read keeps what the state
  // already held.
  s.Zagol = "     ISTEP        " + s.ImyaQ.str() + std::string(12, ' ') + s.NameB[1].str() +
            std::string(6, ' ') + s.NameB[2].str();
  Echo(f, " Zagol  = ", s.Zagol.str());
}

void ReadDimns(ProblemState& s) {
  TextReader r(WorkFile(s, "Dimns.dat"), "Dimns.dat");
  auto& f = s.CheckFile;
  r.SkipLines(2);
  Headings(f, {"Размерности:", "------------"});
  // Reads, checks and only then echoes one number. The six calls below must stay in the order of
  // the file, as the names serve only the messages and the echo.
  auto value = [&](const char* name, const char* label, int64_t lo, int64_t hi, const char* why) {
    const int32_t v = r.ReadInteger();
    Limit(r, name, v, lo, hi, why);
    Echo(f, label, v);
    return v;
  };
  s.NPAR = value("NPAR", "NPAR  = ", 0, MaxNPAR, "number of model constants");
  // The limits span the whole int32_t range, so any value is accepted.
  s.NCOM = value("NCOM", "NCOM  = ", INT32_MIN, INT32_MAX, "");
  s.NDIM = value("NDIM", "NDIM  = ", 1, MaxNDIM, "number of equations");
  s.Nmax = value("Nmax", "Nmax  = ", 1, MaxNmax, "largest number of mesh intervals");
  s.NDop = value("NDop", "NDop  = ", 0, MaxNDop, "number of additional functions");
  s.EStep = value("EStep", "EStep = ", 0, MaxEStep, "capacity of the diagram history");
  // Needs NDIM; N1 and N2 are echoed only after it.
  DeriveEquationDimensions(s);
  Echo(f, "N1    = ", s.N1);
  Echo(f, "N2    = ", s.N2);
  // The element for step ISTEP is ISTEP + 1, as the template plug-in's VychBi writes it. Steps
  // 0..EStep thus use 1..EStep + 1, and with the unused element 0 that makes EStep + 2 elements.
  Resize(s.BifQ, s.EStep + 2);
  Resize(s.BifY1, s.EStep + 2);
  Resize(s.BifY2, s.EStep + 2);
}

// Needs Nmax and NDIM of Dimns.dat for its limits. The statements follow the order of the numbers
// in the file, so moving one assigns values to the wrong fields.
void ReadMethd(ProblemState& s) {
  TextReader r(WorkFile(s, "Methd.dat"), "Methd.dat");
  r.SkipLines(2);
  TextWriter p;
  p.Open(WorkFile(s, "Param.rsl"), "Param.rsl");
  p.WriteLine(ResultHeader(s));
  p.WriteLine();
  p.WriteLine(" Параметры метода: ");
  p.WriteLine("-------------------");
  auto integer = [&](int32_t& v, const char* label) {
    v = r.ReadInteger();
    Echo(p, label, v);
  };
  auto real = [&](double& v, const char* label) {
    v = r.ReadReal();
    Echo(p, label, v);
  };
  {
    // Read into a local, so that a refused Ndel does not reach the state; I7 below is handled in
    // the same way.
    const int32_t ndel = r.ReadInteger();
    Limit(r, "Ndel", ndel, 1, s.Nmax, "1 <= Ndel <= Nmax of Dimns.dat");
    s.Ndel = ndel;
    Echo(p, "Ndel  = ", s.Ndel);
  }
  // I9 and J9 are taken unchecked here, because N5 is not derived yet; CheckContinuationUnknown
  // judges the pair.
  integer(s.I9, "I9    = ");
  integer(s.J9, "J9    = ");
  integer(s.I2, "I2    = ");
  // The values the step rules need to end are checked as they are read.
  auto checked = [&](double& v, const char* label, const char* name, RealRule rule,
                     const char* why) {
    // The value is already stored and echoed when the rule is tested, so after a refusal the state
    // holds the bad number.
    real(v, label);
    RequireReal(r, name, v, rule, why);
  };
  auto budget = [&](int32_t& v, const char* label, const char* name, const char* why) {
    integer(v, label);
    // Only the upper end is limited; zero and negative counts pass.
    Limit(r, name, v, INT32_MIN, MaxIterations, why);
  };
  real(s.QMOD, "QMOD  = ");
  checked(s.H9, "H9    = ", "H9", RealRule::NotNegative, "the first step's size; H8 gives its direction");
  real(s.H8, "H8    = ");
  checked(s.HMOD, "HMOD  = ", "HMOD", RealRule::NotNegative, "the parameter's reference step");
  checked(s.E1, "E1    = ", "E1", RealRule::Positive, "the smallest step relative to H5 ends the halving of the step");
  checked(s.E2, "E2    = ", "E2", RealRule::Finite, "the step factor");
  checked(s.E3, "E3    = ", "E3", RealRule::Finite, "the largest step relative to H5");
  // Has to wait until E1 and E3 are read, which come after H9 and HMOD in the file. A refusal
  // therefore gives the line of E3, the last number read.
  RequireFiniteMultiples(r, "H9", s.H9, s.E1, s.E3);
  RequireFiniteMultiples(r, "HMOD", s.HMOD, s.E1, s.E3);
  real(s.E4, "E4    = ");
  checked(s.E0, "E0    = ", "E0", RealRule::Positive, "the Newton tolerance: a correction must be able to fall below it");
  budget(s.N8, "N8    = ", "N8", "Newton iterations per step");
  budget(s.N9, "N9    = ", "N9", "Newton iterations at a starting point");
  {
    const int32_t i7 = r.ReadInteger();
    Limit(r, "I7", i7, 1, s.NDIM, "a component 1..NDIM");
    s.I7 = i7;
    Echo(p, "I7    = ", s.I7);
  }
  integer(s.N7, "N7    = ");
  integer(s.MSTEP, "MSTEP = ");
  integer(s.JN, "JN    = ");
  real(s.Dmax, "Dmax  = ");
  real(s.HDIF, "HDIF  = ");
  real(s.EXD, "EXD   = ");
  real(s.HMIN, "HMIN  = ");
  real(s.Qsolv, "Qsolv = ");
  real(s.Qmin, "Qmin  = ");
  real(s.Qmax, "Qmax  = ");
  real(s.Qmods, "Qmods = ");
  integer(s.IPRD, "IPRD  = ");
  integer(s.IPAUS, "IPAUS = ");
  p.Close();
}

void ReadModel(ProblemState& s) {
  TextReader r(WorkFile(s, "Model.dat"), "Model.dat");
  auto& f = s.CheckFile;
  r.SkipLines(2);
  // Exactly NPAR elements, without the usual extra one, because SPar is used from index 0. With
  // NPAR = 0 it is empty and only the heading is echoed.
  Resize(s.SPar, s.NPAR);
  Headings(f, {"Модель:", "-------"});
  for (int k = 0; k < s.NPAR; ++k) {
    s.SPar[k] = r.ReadReal();
    Echo(f, Indexed("SPar", k, "] = "), s.SPar[k]);
  }
}

// N5 ... NMF, the uniform mesh D[i] = (i-1)/Ndel and its echo.
void DeriveMesh(ProblemState& s) {
  auto& f = s.CheckFile;
  // This and the next call set the mesh and capacity dimensions from Ndel and the values of
  // Dimns.dat, so they must precede the echo and the sizing of D.
  SetMeshCount(s, s.Ndel);
  DeriveCapacityDimensions(s);
  Echo(f, "N5    = ", s.N5);
  Echo(f, "N6    = ", s.N6);
  Echo(f, "NM5   = ", s.NM5);
  Echo(f, "NM6   = ", s.NM6);
  Echo(f, "NMF   = ", s.NMF);
  // Sized by the capacity NM6 and not by the current N5, plus one for the unused element 0.
  Resize(s.D, s.NM6 + 1);
  Headings(f, {"Исходная сетка:", "---------------"});
  for (int i = 1; i <= s.N5; ++i) {
    // The casts matter: integer division would give 0 for every node before the last. With Ndel =
    // 4, i = 1, 3 and 5 give 0, 0.5 and 1.
    s.D[i] = static_cast<double>(i - 1) / static_cast<double>(s.Ndel);
    Echo(f, "D[I]  = ", s.D[i]);
  }
}

// Runs after DeriveMesh, which supplies N5 and NM6, and after ReadMethd, whose E1 and E3 the step
// checks use.
void ReadStand(ProblemState& s) {
  TextReader r(WorkFile(s, "Stand.dat"), "Stand.dat");
  auto& f = s.CheckFile;
  r.SkipLines(3);
  Headings(f, {"Стандарт:", "--------- ", "Начальное приближение:", "----------------------"});
  s.V.Resize(s.NM6 + 1, s.NDIM + 1);
  for (int j = 1; j <= s.NDIM; ++j) {
    s.V[1][j] = r.ReadReal();
    Echo(f, "V[1," + std::to_string(j) + "] = ", s.V[1][j]);
  }
  // The file gives values for one node only; they are copied to all N5 nodes, so the initial
  // approximation is constant along the mesh.
  for (int i = 1; i <= s.N5; ++i)
    for (int j = 1; j <= s.NDIM; ++j) s.V[i][j] = s.V[1][j];
  // Reads one section of NDIM reals after the single line that separates it from the one before.
  // Only the reference steps set steps, which turns on the sign and overflow checks.
  auto section = [&](TD& a, const char* name, const char* heading, const char* rule,
                     bool steps = false) {
    r.SkipLines(1);
    Headings(f, {heading, rule});
    Resize(a, s.NDIM + 1);
    for (int j = 1; j <= s.NDIM; ++j) {
      a[j] = r.ReadReal();
      Echo(f, Indexed(name, j, "] = "), a[j]);
      if (steps) {
        RequireReal(r, Indexed(name, j, "]"), a[j], RealRule::NotNegative,
                    "a component's reference step; H8 gives the direction");
        RequireFiniteMultiples(r, Indexed(name, j, "]"), a[j], s.E1, s.E3);
      }
    }
  };
  // The order H, Ys, Ql, Qr is that of the file. Together with the approximation above they are
  // the five sections that WalkStand counts in DataLayout.cpp.
  section(s.H, "H", "Стандартные шаги:", "-----------------", true);
  section(s.Ys, "Ys", "Масштабы:", "---------");
  section(s.Ql, "Ql", "Левые границы:", "--------------");
  section(s.Qr, "Qr", "Правые границы:", "---------------");
}

// Takes NDIM names and then NDop names, each by its place in the file; WalkComp walks the same sum
// of both.
void ReadComp(ProblemState& s) {
  TextReader r(WorkFile(s, "Comp.dat"), "Comp.dat");
  auto& f = s.CheckFile;
  r.SkipLines(2);
  Headings(f, {"Обозначения:", "------------"});
  for (int j = 1; j <= s.NDIM; ++j) {
    s.oboz[j] = r.ReadText(5);
    Echo(f, Indexed("oboz", j, "] = "), s.oboz[j].str());
  }
  for (int k = 1; k <= s.NDop; ++k) {
    s.obozd[k] = r.ReadText(5);
    Echo(f, Indexed("obozd", k, "] = "), s.obozd[k].str());
  }
}

}  // namespace

void ReadInput(ProblemState& s) {
  ReadGlobal(s);
  ReadGraph(s);
  ReadDimns(s);
  ReadMethd(s);
  ReadModel(s);
  DeriveMesh(s);
  ReadStand(s);
  ReadComp(s);
  // Pushes the echo out while the check file stays open; after an error this line is not reached.
  s.CheckFile.Flush();
}

// Accepts a node value or the parameter and raises for any other pair; source opens the message.
// With Ndel = 4, N5 = 5 and NDIM = 2, the pair I9 = 3, J9 = 1 is a node and I9 = 6, J9 = 0 the
// parameter, while I9 = 6, J9 = 1 is refused. ReadInput does not call it, so the caller must, once
// N5 is set.
void CheckContinuationUnknown(const ProblemState& s, const std::string& source) {
  const bool node = s.I9 >= 1 && s.I9 <= s.N5 && s.J9 >= 1 && s.J9 <= s.NDIM;
  const bool parameter = s.I9 == s.Ndel + 2 && s.J9 == 0;
  if (node || parameter) return;
  throw VexaError(source + ": the continuation unknown I9 = " + std::to_string(s.I9) +
                  ", J9 = " + std::to_string(s.J9) +
                  " is neither a node value (1 <= I9 <= N5 = " + std::to_string(s.N5) +
                  ", 1 <= J9 <= NDIM = " + std::to_string(s.NDIM) +
                  ") nor the parameter (I9 = Ndel+2 = " + std::to_string(s.Ndel + 2) +
                  ", J9 = 0)");
}
