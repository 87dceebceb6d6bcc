// A Newton pass (assembly, with mesh adaptation after a restart, and the
// block solve with the tangent) allocates nothing: the global allocation
// functions of this test executable count while gCounting is set and behave
// as the standard ones otherwise.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <new>
#include <string>

#include "numeric/BlockElimination.h"
#include "numeric/Collocation.h"
#include "numeric/NumericFixture.h"
#if VEXA_WITH_EQUATIONS
#include "model/equations/EquationsModel.h"
#endif

namespace {
bool gCounting = false;
long gAllocations = 0;

void* Allocate(std::size_t n) {
  if (gCounting) ++gAllocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t n) { return Allocate(n); }
void* operator new[](std::size_t n) { return Allocate(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
// The nothrow forms too (the temporary buffers of std::stable_sort), so that
// every form of delete meets memory of its own allocator.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  if (gCounting) ++gAllocations;
  return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t& tag) noexcept { return operator new(n, tag); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

// Bratu with N = 2 as static entry points: y1' = y2, y2' = -lam e^y1,
// y1(0) = 0, y1(1) = 0.
void BratuJacob(int32_t, VexaTD Y, VexaTD, double, double, double, double lam, VexaTD* F,
                VexaTD* Fq, VexaTV* A) {
  const double e = std::exp(Y.at[1]);
  F->at[1] = Y.at[2];
  F->at[2] = -lam * e;
  Fq->at[1] = 0;
  Fq->at[2] = -e;
  A->at[1][1] = 0;
  A->at[1][2] = 1;
  A->at[1][3] = 0;
  A->at[2][1] = -lam * e;
  A->at[2][2] = 0;
  A->at[2][3] = 0;
}
void BratuJaList(int32_t k, VexaTD X, VexaTD, double, double, double, double* fk) {
  *fk = k == 1 ? X.at[2] : -X.at[3] * std::exp(X.at[1]);
}
void BratuBond(int32_t, int32_t N2, int32_t N5, VexaTV V, VexaTD, VexaTV* B) {
  for (int r = 1; r <= 2; ++r)
    for (int c = 1; c <= N2 + 2; ++c) B->at[r][c] = 0;
  B->at[1][1] = 1;
  B->at[1][N2 + 2] = V.at[1][1];
  B->at[2][3] = 1;
  B->at[2][N2 + 2] = V.at[N5][1];
}
void BratuBoList(int32_t r, VexaTD X, VexaTD, double* g) { *g = r == 1 ? X.at[1] : X.at[3]; }

TEST(Allocation, NewtonPassAllocatesNothing) {
  struct Case {
    const char* what;
    int jn, i9, j9;
    bool restart;
    bool equations = false;  // the same model from equations (when built with them)
  } cases[] = {
      {"analytic, QMOD fixed", 0, 12, 0, false},
      {"numeric, node value fixed", 3, 6, 1, false},
      {"analytic, mesh adapted first", 0, 11, 2, true},
      {"numeric, mesh adapted first", 3, 1, 2, true},
      {"equations, analytic, mesh adapted first", 0, 11, 2, true, true},
      {"equations, numeric", 3, 6, 1, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProblemState s;
    RunContext rc;
    numfix::Dimension(s, rc, 2, 40, 10);
    s.LoadedModel = MakeEntryPointModel(
        {.Bond = BratuBond, .BoList = BratuBoList, .Jacob = BratuJacob, .JaList = BratuJaList});
    if (c.equations) {
#if VEXA_WITH_EQUATIONS
      auto model = std::make_shared<EquationsModel>(
          "Model.eqn", "unknowns u, du\nparameter lam\nu' = du\ndu' = -lam*exp(u)\n"
                       "bc left(u) = 0\nbc right(u) = 0\n");
      model->Prepare(ModelTask{2, 0, 0, {}, {}, ""});
      s.LoadedModel = model;
#else
      continue;
#endif
    }
    s.JN = c.jn;
    s.HDIF = 1e-4;
    s.EXD = 1e-6;
    s.HMIN = 1e-12;
    s.I7 = 1;
    s.Dmax = 0.05;  // adaptation splits every interval
    s.N7 = c.restart ? 0 : 5;
    s.I9 = c.i9;
    s.J9 = c.j9;
    s.QMOD = 2;
    s.SolutionCount = 2;
    for (int j = 1; j <= s.N5; ++j) {
      s.V[j][1] = s.D[j] * (1 - s.D[j]);
      s.V[j][2] = 1 - 2 * s.D[j];
    }
    gAllocations = 0;
    gCounting = true;
    AssembleSystem(s);
    SolveBlockSystem(s);
    gCounting = false;
    EXPECT_EQ(gAllocations, 0);
    EXPECT_EQ(s.ISTOP, 0);
    // The counter sees an allocation that really happens.
    gCounting = true;
    Resize(s.SPar, 1000);
    gCounting = false;
    EXPECT_EQ(gAllocations, 1);
    if (c.restart) {
      EXPECT_GE(s.Ndel, 20);
    } else {
      EXPECT_EQ(s.Ndel, 10);
    }
  }
}

}  // namespace
