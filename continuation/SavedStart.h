// A saved solution as the start of a run.
//
//   SavedPoint        a solution of a result file's record (run/StartFile.h)
//   SavedStartOnMesh  the point carried to the run's number of intervals
//   UseSavedStart     the point as the start of the run, in place of InpNst's
#pragma once

#include "state/ProblemState.h"

// A solution saved by a run (a record of its result files), or the start
// made from one: the mesh D[1..Ndel+1], the node values Y[1..Ndel+1], the
// parameter and the unknown (I9, J9) held there (I9 = Ndel+2 for QMOD);
// H8 != 0 also sets the direction (+1: the held unknown increasing).
struct SavedPoint {
  int Ndel = 0;
  TD D;
  TV Y;
  double QMOD = 0;
  int I9 = 0, J9 = 0;
  double H8 = 0;
};

// p for the run of s (its method values read, after InpNst): unchanged when
// s.Ndel = p.Ndel; otherwise carried to s.Ndel intervals: node k = 0..Ndel
// at x = k p.Ndel / Ndel in the index of p's nodes (i = floor(x), clamped
// to p.Ndel - 1, theta = x - i), t = D[i] + theta h_i, and the scheme's own
// cubic on that interval, with the slopes f of p's ends at p.QMOD:
//   y = (2th^3 - 3th^2 + 1) y_i + (th^3 - 2th^2 + th) h f_i
//       + (3th^2 - 2th^3) y_(i+1) + (th^3 - th^2) h f_(i+1);
// a held node value moves to the nearest new node. With reverse, H8 = -s.H8.
// Raises VexaError when f cannot be evaluated.
SavedPoint SavedStartOnMesh(const ProblemState& s, const SavedPoint& p, bool reverse);

// p as the start of the run of s (after InpNst): the mesh and Ndel, V,
// QMOD, (I9, J9) and, when p.H8 != 0, H8. p.Ndel must not exceed s.Nmax.
void UseSavedStart(ProblemState& s, const SavedPoint& p);
