// Reading an equations file (Model.eqn) into symbolic expressions.
//
// The file is read line by line: '#' starts a comment, a line ending in '\'
// continues on the next one. Each statement's expressions are first checked
// by a small grammar pass that knows every token's line and column (so a
// message can say where and what was expected), then parsed by GiNaC's
// parser with a table of the names allowed in that place. The statements:
//
//   unknowns u, v                names of y1..yNDIM (default: Comp.dat's)
//   parameter lam                the parameter's name (default: Graph.dat's)
//   constant k = SPar[0]         a name for a model constant of Model.dat
//   let E = exp(u)               a definition used by the lines below it
//   u' = v                       right-hand side of one unknown
//   bc left(u) = 0               boundary condition on the end values
//   aux rate = lam*exp(u)        additional function (VYCHVD), in order
//   diagram1 = node(u, 0.5)      diagram functions (VychBi)
//   mesh = t^2                   start mesh D[i] = mesh at t = (i-1)/Ndel
//   start u = 0.1*sin(pi*t)      start approximation of one unknown
//   continuation = lam | u[3]    start continuation unknown (I9, J9)
//   tolerance = 1e-6             the accuracy the run follows (as --tol)
//   step_control = newton        the step rule: standard or newton (as --step-control)
//
// Every error is a VexaError "FILE, line L, column C: what; expected ...".
#pragma once

#include <ginac/ginac.h>

#include <optional>
#include <string>
#include <vector>

#include "model/Model.h"

struct ParsedEquations {
  int n = 0;                                 // NDIM
  std::vector<std::string> names;            // [0..n-1]: the unknowns' names
  std::string parameter;                     // the parameter's name
  GiNaC::realsymbol t{"#t"}, Q{"#Q"};        // the abscissa and the parameter
  std::vector<GiNaC::realsymbol> y, yL, yR;  // [0..n-1]: unknowns, left and right end values
  std::vector<GiNaC::realsymbol> constants;  // named model constants
  std::vector<int> constantIndex;            // their SPar indices
  std::vector<GiNaC::ex> rhs;                // [0..n-1]: f_k(t, y, Q)
  std::vector<GiNaC::ex> bc;                 // [0..n-1]: g_r(yL, yR, Q)
  std::vector<GiNaC::ex> aux;                // [0..NDop-1]: additional functions of (y, Q)
  std::vector<int> rhsLine, bcLine, auxLine;  // the lines of those statements

  // A quantity of a whole solution inside a diagram function.
  struct Aggregate {
    enum Kind { At, Node, Max, Min, Integral } kind;
    GiNaC::ex inner;  // expression of (t, y, Q) at the points
    GiNaC::ex where;  // the abscissa of At and Node (of the constants only)
    GiNaC::realsymbol symbol;
  };
  std::vector<Aggregate> aggregates;
  std::optional<GiNaC::ex> diagram[2];  // of (yL, yR, Q, the aggregates' symbols)

  std::optional<GiNaC::ex> mesh;                // of t in [0, 1]
  std::vector<std::optional<GiNaC::ex>> start;  // [0..n-1]: of t
  int meshLine = 0;
  std::vector<int> startLine;
  double tolerance = 0;                         // "tolerance = X": the accuracy to follow (0: none)
  std::string stepControl;                      // "step_control = NAME": standard, newton ("": none)
  int continuationComponent = -1;               // -1: not given; 0: the parameter; j: y_j
  int continuationNode = 0;                     // node of y_j
  int continuationLine = 0, continuationColumn = 0;  // where that node is written
};

// Parses text (the contents of the file called file in messages) against
// the task's dimensions and names. Raises VexaError.
ParsedEquations ParseEquations(const std::string& file, const std::string& text,
                               const ModelTask& task);
