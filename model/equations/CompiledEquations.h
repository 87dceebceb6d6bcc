// An equations file compiled for one task: the tapes of every quantity the
// run asks for (model/equations/Tape.h) and what the messages and the start
// need of the file. The equations module (GiNaC) makes it
// (model/equations/EquationsCompiler.h) and hands it over as bytes,
// WriteCompiledEquations; the program reads those bytes back,
// ReadCompiledEquations, from the module or from the cache
// (model/equations/EquationsCache.h) and evaluates them
// (EquationsModel) without GiNaC.
//
// The tapes and their outputs (n = NDIM, ndop = NDop):
//   jacob       f[n], df/dy[n][n] (row k: df_k/dy_1..n), df/dQMOD[n], df/dt[n]
//   rhsValues   f[n];            rhs[k]   f_k
//   bond        per r: dg_r/dx[2n+1] (x = y_L, y_R, QMOD), g_r
//   bc[r]       g_r
//   rhs2, bond2 sum_ij d2f/dz_i dz_j a_i b_j [n], the same for g [n]
//   aux         the additional functions [ndop]
//   diagram     the two diagram functions; mesh: D(t); start[j]: y_j(t)
//   aggregates  inner: the quantity at a point, where: its abscissa
//
// All tapes read one input frame (EquationsFrame) and the model constants
// from SPar itself.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "model/Model.h"
#include "model/equations/Tape.h"

// The input frame of the tapes: t, y[1..n], QMOD, y_L[1..n], y_R[1..n], the
// aggregates' values, then two direction vectors a, b of 2n+1 entries.
struct EquationsFrame {
  int q = 0, left = 0, right = 0, aggregates = 0, a = 0, b = 0, size = 0;
};
inline EquationsFrame FrameOf(int n, int aggregates) {
  EquationsFrame f;
  f.q = n + 1;
  f.left = n + 2;
  f.right = f.left + n;
  f.aggregates = f.right + n;
  f.a = f.aggregates + aggregates;
  f.b = f.a + 2 * n + 1;
  f.size = f.b + 2 * n + 1;
  return f;
}

// A quantity of a whole solution inside a diagram function.
enum class AggregateKind { At, Node, Max, Min, Integral };

struct CompiledEquations {
  int n = 0, ndop = 0;
  Tape jacob, rhsValues, bond, aux, diagram, mesh, rhs2, bond2;
  std::vector<Tape> rhs, bc, start;  // [0..n-1]
  struct Aggregate {
    AggregateKind kind = AggregateKind::At;
    Tape inner, where;
  };
  std::vector<Aggregate> aggregates;  // aggregate i's value is at frame slot aggregates + i
  std::vector<bool> hasStart;         // [0..n-1]: the file gives y_j's start
  bool hasMesh = false;
  int continuationComponent = -1;     // -1: not given; 0: the parameter; j: y_j
  int continuationNode = 0;           // node of y_j
  double tolerance = 0;               // "tolerance = X" (0: none)
  std::string stepControl;            // "step_control = NAME" ("": none)
  // For messages: where the statements stand, the names of the unknowns
  // and of the parameter.
  int continuationLine = 0, continuationColumn = 0, meshLine = 0;
  std::vector<int> startLine, rhsLine, bcLine;  // [0..n-1]
  std::vector<int> auxLine;                     // [0..ndop-1]
  std::vector<std::string> names;               // [0..n-1]
  std::string parameter;
  std::vector<std::string> constantNames;  // in the order of the file
  std::vector<int> constantIndex;          // their indices into SPar

  EquationsFrame Frame() const { return FrameOf(n, static_cast<int>(aggregates.size())); }
};

// The bytes of c (platform/Bytes.h's fields: the counts, every tape, the lines and
// names).
std::string WriteCompiledEquations(const CompiledEquations& c);
// c from bytes that WriteCompiledEquations made for task; false for bytes
// that are anything else: cut short or too long, a count or an index out
// of range, a tape with another number of outputs than the list above, a
// task of other dimensions.
bool ReadCompiledEquations(std::string_view bytes, const ModelTask& task, CompiledEquations& c);
