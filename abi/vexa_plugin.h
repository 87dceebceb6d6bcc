/*
 * vexa_plugin.h - the C interface between VEXA and a task's model plug-in.
 *
 * A task plug-in is a shared library named "Special" with the platform's
 * suffix (Special.so, Special.dll, Special.dylib) in the task's folder. VEXA
 * loads it by explicit path when a run starts, resolves the eight entry points
 * below by name (refusing the plug-in if any one is missing), checks the
 * optional VexaPluginAbi, and unloads the library when the run ends.
 *
 * Rules that hold for every entry point:
 *  - All calls come from one thread, the host's, one at a time.
 *  - Arrays arrive as views of the host's own storage. VexaTD.len and
 *    VexaTV.rows / VexaTV.cols are the only bounds: a plug-in never reads or
 *    writes outside them, never frees, reallocates or keeps a view (or a
 *    pointer into it) after the call returns.
 *  - Indices start at 1 (element 0 of a TD and row 0 / column 0 of a TV are
 *    never used), except SPar, which is used from 0 to len-1.
 *  - Every real a plug-in writes must be finite. The host stops the run with a
 *    message naming the entry point when it finds a NaN or an infinity.
 *  - A plug-in writes only into the arguments passed by pointer (and only the
 *    elements named for that entry point).
 *
 * This header compiles as C99 and as C++ with -Wall -Wextra -pedantic.
 */
#ifndef VEXA_PLUGIN_H
#define VEXA_PLUGIN_H

#include <stdint.h>

/*
 * VEXA_PLUGIN_ABI: the version of this interface. It is raised whenever the
 * layout of VexaTD / VexaTV, an argument list or the meaning of an argument
 * changes, so that an old plug-in is refused with a message instead of being
 * called with the wrong arguments. Adding a new optional entry point does not
 * raise it. A plug-in reports the version it was built against from
 * VexaPluginAbi(); a plug-in without that entry point is taken as version 1.
 */
#define VEXA_PLUGIN_ABI 1

/*
 * VEXA_EXPORT marks the entry points a plug-in exports. On Windows it is
 * __declspec(dllexport) for MinGW and MSVC alike (the host only declares the
 * entry points, it never defines them, so the same header serves both sides);
 * elsewhere it gives default visibility to a library built with hidden
 * visibility.
 */
#if defined(_WIN32)
#  define VEXA_EXPORT __declspec(dllexport)
#elif defined(__GNUC__)
#  define VEXA_EXPORT __attribute__((visibility("default")))
#else
#  define VEXA_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* A one-dimensional real array: at[0..len-1], used from 1 (SPar from 0). */
typedef struct VexaTD {
    double *at;
    int32_t len;
} VexaTD;

/* A two-dimensional real array of rows x cols: at[i][j], both used from 1. */
typedef struct VexaTV {
    double **at;
    int32_t rows;
    int32_t cols;
} VexaTV;

/*
 * Renam: called once per run after the data files are read, before anything
 * else. May read SPar; writes nothing the host reads back.
 */
VEXA_EXPORT void Renam(VexaTD SPar);

/*
 * InpNst: called once per run before the first Newton iteration. May replace
 * the mesh D[1..*N5] (strictly increasing), the initial approximation
 * V[1..*N5][1..NDIM], the interval count *Ndel with *N5 = *Ndel+1 and
 * *N6 = 2 * *N5 (1 <= *Ndel <= Nmax; D->len and V->rows bound what fits), and
 * the start continuation unknown (*I9, *J9): a node value (1 <= *I9 <= *N5,
 * 1 <= *J9 <= NDIM) or the parameter (*I9 = *Ndel+2, *J9 = 0). It may also
 * leave all of them as the data files set them.
 */
VEXA_EXPORT void InpNst(int32_t IPRD, int32_t NDIM, int32_t *Ndel, int32_t *N5, int32_t *N6,
                        int32_t *I9, int32_t *J9, VexaTD SPar, VexaTD *D, VexaTV *V);

/*
 * Bond: boundary conditions g(y(left), y(right), QMOD) = 0 and their
 * derivatives at the current iterate, whose end values are V[1][1..NDIM] and
 * V[N5][1..NDIM]. For r = 1..NDIM write
 *   BoundaryRows[r][1..NDIM]      dg_r / dy(left end)
 *   BoundaryRows[r][NDIM+1..N2]   dg_r / dy(right end)
 *   BoundaryRows[r][N2+1]         dg_r / dQMOD
 *   BoundaryRows[r][N2+2]         g_r
 * The parameter itself is not passed here: a task whose boundary conditions
 * depend on it takes their derivatives numerically from BoList (JN = 2 or 3).
 */
VEXA_EXPORT void Bond(int32_t NDIM, int32_t N2, int32_t N5, VexaTV V, VexaTD SPar,
                      VexaTV *BoundaryRows);

/*
 * BoList: one boundary condition, *g = g_r(X), for numerical differentiation.
 * X[1..NDIM] left-end values, X[NDIM+1..2*NDIM] right-end values,
 * X[2*NDIM+1] the parameter.
 */
VEXA_EXPORT void BoList(int32_t r, VexaTD X, VexaTD SPar, double *g);

/*
 * Jacob: the right-hand side f(t, y, QMOD) at one point y = Y[1..NDIM] with
 * abscissa t in the mesh interval [ta, tb]. For k = 1..NDIM write
 *   RhsValues[k]                f_k
 *   RhsParDerivs[k]             df_k / dQMOD
 *   RhsJacobian[k][1..NDIM]     df_k / dy_j
 *   RhsJacobian[k][NDIM+1]      df_k / dt
 */
VEXA_EXPORT void Jacob(int32_t NDIM, VexaTD Y, VexaTD SPar, double t, double ta, double tb,
                       double QMOD, VexaTD *RhsValues, VexaTD *RhsParDerivs,
                       VexaTV *RhsJacobian);

/*
 * JaList: one right-hand side, *fk = f_k(t, y, QMOD) with y = X[1..NDIM] and
 * the parameter X[NDIM+1], for numerical differentiation.
 */
VEXA_EXPORT void JaList(int32_t k, VexaTD X, VexaTD SPar, double t, double ta, double tb,
                        double *fk);

/*
 * VYCHVD: additional output functions Sdop[i][1..NDop] at the nodes
 * i = 1..N5 of the solution Y[1..N5][1..NDIM] at parameter QMOD. Called only
 * when the task declares NDop > 0.
 */
VEXA_EXPORT void VYCHVD(int32_t N5, VexaTV Y, VexaTD SPar, double QMOD, VexaTV *Sdop);

/*
 * VychBi: the diagram values of the solution Y[1..Ndel+1][1..NDIM] on the
 * mesh D at parameter Q: write entry ISTEP+1 of BifQ (usually Q), BifY1 and
 * BifY2 (the first and second diagram function).
 */
VEXA_EXPORT void VychBi(int32_t Ndel, int32_t ISTEP, VexaTD D, double Q, VexaTV Y, VexaTD SPar,
                        VexaTD *BifQ, VexaTD *BifY1, VexaTD *BifY2);

/* Optional: returns VEXA_PLUGIN_ABI as the plug-in saw it when it was built. */
VEXA_EXPORT int32_t VexaPluginAbi(void);

/*
 * VexaSecondDerivatives (optional): directional second derivatives, for the
 * fold curves of vexa-batch --fold, which otherwise take them by differences
 * of Jacob and Bond. Called only while a fold curve is followed, any number
 * of times per Newton iteration. With the argument vector X and two
 * directions A and B indexed like X, write for i = 1..NDIM
 *   out[i] = sum over j, l of d2 h_i / dX_j dX_l * A[j] * B[l]
 * where
 *   which = 1: h = f, the right-hand side at abscissa t, with
 *              X[1..NDIM] = y and X[NDIM+1] = QMOD (as in JaList);
 *   which = 2: h = g, the boundary conditions, with X[1..NDIM] the left-end
 *              values, X[NDIM+1..2*NDIM] the right-end values, X[2*NDIM+1]
 *              the parameter (as in BoList); t is 0.
 * X, A and B are read only; out->len bounds what may be written. A plug-in
 * without this entry point is loaded as before: adding it does not change
 * VEXA_PLUGIN_ABI.
 */
VEXA_EXPORT void VexaSecondDerivatives(int32_t which, int32_t NDIM, VexaTD X, VexaTD SPar,
                                       double t, VexaTD A, VexaTD B, VexaTD *out);

/* Pointer types of the entry points, as the host resolves them. */
typedef void (*VexaRenamFn)(VexaTD);
typedef void (*VexaInpNstFn)(int32_t, int32_t, int32_t *, int32_t *, int32_t *, int32_t *,
                             int32_t *, VexaTD, VexaTD *, VexaTV *);
typedef void (*VexaBondFn)(int32_t, int32_t, int32_t, VexaTV, VexaTD, VexaTV *);
typedef void (*VexaBoListFn)(int32_t, VexaTD, VexaTD, double *);
typedef void (*VexaJacobFn)(int32_t, VexaTD, VexaTD, double, double, double, double, VexaTD *,
                            VexaTD *, VexaTV *);
typedef void (*VexaJaListFn)(int32_t, VexaTD, VexaTD, double, double, double, double *);
typedef void (*VexaVYCHVDFn)(int32_t, VexaTV, VexaTD, double, VexaTV *);
typedef void (*VexaVychBiFn)(int32_t, int32_t, VexaTD, double, VexaTV, VexaTD, VexaTD *,
                             VexaTD *, VexaTD *);
typedef int32_t (*VexaPluginAbiFn)(void);
typedef void (*VexaSecondDerivativesFn)(int32_t, int32_t, VexaTD, VexaTD, double, VexaTD, VexaTD,
                                        VexaTD *);

#ifdef __cplusplus
}
#endif

#endif /* VEXA_PLUGIN_H */
