// The problem state: the variables through which every computing part of
// VEXA communicates, under the names that the data and result files show.
// One object lives as long as the program (the main window or vexa-batch owns
// it); every run re-sizes its arrays, keeping what remains, and sets its start
// values again. Operations are free functions taking it by reference.
//
// Index conventions: a TD sized n+1 is used 1..n (element 0 never read), a TV
// sized [r+1][c+1] is used [1..r][1..c]; SPar alone is used 0..NPAR-1. Shapes
// below are allocation sizes.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/TextFile.h"
#include "state/Arrays.h"
#include "state/FixedText.h"

// Capacities of the data model; input beyond them is refused when it is read.
inline constexpr int MaxNDIM = 9;          // unknown functions (10 name slots 0..9)
inline constexpr int MaxNDop = 9;          // additional functions
inline constexpr int MaxProfiles = 6;      // MGr1 + MGrD: six profile slots
inline constexpr int MaxDiagram = 2;       // MGrB: two diagram histories
inline constexpr int MaxColHeads = 40;     // column-heading slots 1..40
inline constexpr int MaxNmax = 200000;     // largest mesh-interval budget accepted
inline constexpr int MaxEStep = 1000000;   // largest diagram history accepted
inline constexpr int MaxNPAR = 100000;     // largest number of model constants accepted
inline constexpr int PaletteSize = 20;     // colour indices 1..20
// The largest NDIM of a problem state: a task's, or 2*NDIM+2 for the
// extended problem of a fold curve (fold/FoldModel.h).
inline constexpr int MaxStateNDIM = 2 * MaxNDIM + 2;
// Name slots of the components: the task's 1..NDIM, and 1..2*NDIM+2 for the
// extended problem of a fold curve.
inline constexpr int NameSlots = MaxStateNDIM + 1;

// Values of ISTOP.
enum StopCode : int {
  StopNone = 0,
  StopStartNotConv = 2,
  StopStepIter = 3,
  StopHmin = 4,
  StopStartOutside = 5,
  StopStepRegion = 7,
  StopUser = 8,
  StopZeroDivisor = 9,
  StopNonFinite = 10,
  StopModelFault = 11,
};

// Each stop code with the message the final report shows (none for the codes
// with an empty message; StopDetail follows the message of codes 9 and 10;
// any code not listed shows no message), whether it is a normal end of a
// branch (vexa-batch exits 0), and its cause.
struct StopCodeEntry {
  StopCode code;
  const char* message;
  bool normalEnd;
  const char* cause;
};
inline constexpr StopCodeEntry StopCodeTable[] = {
    {StopNone, "", true, "no stop (also after a normal end at the step budget)"},
    {StopStartNotConv, " Stop: I1=0, I0=N9", false,
     "starting point not converged within N9 iterations"},
    {StopStepIter, " Stop: ITER, abs(H7)<E1*H5", false,
     "step fell to abs(H7) <= E1*H5 (iterations or step test)"},
    {StopHmin, " Stop: H < HMIN", false, "numerical differentiation reached HMIN"},
    {StopStartOutside, " Stop: IREG=1, I1=0", false,
     "converged starting point outside the region"},
    {StopStepRegion, " Stop: IREG, abs(H7)<E1*H5", true,
     "step fell to abs(H7) <= E1*H5 leaving the region (the edge of the region)"},
    {StopUser, "", true, "user answered No to \"Continue calculations?\""},
    {StopZeroDivisor, " Stop: zero divisor", false,
     "a divisor of the step processing was zero (StopDetail says which)"},
    {StopNonFinite, " Stop: non-finite value", false,
     "a step, or an accepted point's plug-in output, was not finite (StopDetail says which)"},
    {StopModelFault, "", false,
     "the model ended the run: an exception escaped an entry point, or the worker process running "
     "it ended (a fatal signal, exit(), killed); the error message says which"},
};

// True for the codes of StopCodeTable that end a branch normally.
inline bool NormalEnd(int code) {
  for (const StopCodeEntry& entry : StopCodeTable)
    if (entry.code == code) return entry.normalEnd;
  return false;
}

class Model;

// The rule of the step after an accepted point (continuation/StepProcessing):
// Standard H7 = E2 * DeltaLast, Newton a factor of the iterations I0 the
// point took (NewtonStepFactor).
enum class StepRule : int32_t { Standard, Newton };

// The rule named name ("standard", "newton"): true and rule set, else false.
inline bool StepRuleFromName(const std::string& name, StepRule& rule) {
  if (name == "standard") rule = StepRule::Standard;
  else if (name == "newton") rule = StepRule::Newton;
  else return false;
  return true;
}

// Which model file a run loads (model/ModelChoice.h): Auto takes the plug-in
// when the task folder has one, else the equations file Model.eqn.
enum class ModelSource { Auto, Plugin, Equations };

// The state is made of parts, each a struct of its own with the fields under
// one heading; ProblemState inherits them all, so that every field keeps its
// one name (s.E0, s.V, s.StepFile) wherever it is used. A part is what a
// copy takes whole: a scratch state of the same task (estimate/
// DiscreteSolve.h's MakeScratch, the fold curve's extended run) assigns the
// parts it shares, e.g. static_cast<MethodValues&>(w) = s, and then sets what
// differs, so that a field added to a shared part reaches every scratch. The
// parts without arrays of rows or files compare with ==; Dimensions,
// MethodValues and PlotLayout hold plain values only (int32_t, double).

// The sizes of the problem: read from Dimns.dat (NPAR ... EStep) and derived
// from them (N1 ... NMF; DeriveEquationDimensions, SetMeshCount,
// DeriveCapacityDimensions below are the only places that compute those).
struct Dimensions {
  int32_t NPAR = 0;   // number of model constants in SPar
  int32_t NCOM = 0;   // read and echoed, used nowhere else
  int32_t NDIM = 0;   // number of unknown functions (equations), 1..9
  int32_t Nmax = 0;   // largest number of mesh intervals; sizes all mesh arrays
  int32_t NDop = 0;   // number of additional output functions, 0..9
  int32_t EStep = 0;  // capacity of the diagram history; the run ends at ISTEP = EStep
  int32_t N1 = 0;     // NDIM+1
  int32_t N2 = 0;     // 2*NDIM
  int32_t Ndel = 0;   // current number of mesh intervals
  int32_t N5 = 0;     // Ndel+1, number of mesh nodes
  int32_t N6 = 0;     // 2*N5
  int32_t NM5 = 0;    // Nmax+1
  int32_t NM6 = 0;    // 2*NM5
  int32_t NMF = 0;    // 3*NM5

  friend bool operator==(const Dimensions&, const Dimensions&) = default;
};
static_assert(std::is_trivially_copyable_v<Dimensions>, "plain values only");

// The method parameters (Methd.dat, the run's options) and the values of the
// continuation that the step processing carries from step to step (I9, J9,
// QMOD, H8). Plain values only, int32_t and double (a flag too, as IPAUS).
struct MethodValues {
  int32_t I9 = 0;       // node of the continuation unknown; Ndel+2: QMOD itself
  int32_t J9 = 0;       // component of the continuation unknown; 0: QMOD
  int32_t I2 = 0;       // rule for choosing the continuation unknown
  double QMOD = 0;      // current parameter value (start value from Methd.dat)
  double H9 = 0;        // reference step of QMOD before the first accepted point
  double H8 = 0;        // direction sign of the continuation (+1, -1, or 0 after a restart test)
  double HMOD = 0;      // reference step when QMOD is the continuation unknown
  double E1 = 0;        // smallest step relative to H5 (stop codes 3, 7)
  double E2 = 0;        // step factor after an accepted point
  double E3 = 0;        // largest step relative to H5
  double E4 = 0;        // threshold of the restart test
  double E0 = 0;        // Newton tolerance on CorrNorm
  int32_t N8 = 0;       // Newton iterations on one step before halving
  int32_t N9 = 0;       // Newton iterations allowed at a starting point (stop code 2)
  int32_t I7 = 0;       // component whose defect drives mesh adaptation, 1..NDIM
  int32_t N7 = 0;       // accepted points before the restart test; RestartMark value
  int32_t MSTEP = 0;    // step budget before the user is asked for more
  int32_t JN = 0;       // derivative sources: 0 analytic, 1 numeric rhs, 2 numeric bc, else both numeric
  double Dmax = 0;      // largest interval length left unsplit by mesh adaptation
  double HDIF = 0;      // start increment of numerical differentiation
  double EXD = 0;       // agreement tolerance of numerical differentiation
  double HMIN = 0;      // smallest differentiation increment (stop code 4)
  double Qsolv = 0;     // parameter value at which solutions are reported
  double Qmin = 0;      // parameter range: continuation bounds and diagram axis
  double Qmax = 0;
  double Qmods = 0;     // scale of QMOD in the choice of the continuation unknown
  int32_t IPRD = 0;     // passed to the plug-in's InpNst
  int32_t IPAUS = 0;    // non-zero: ask "Continue calculations?" at every Qsolv crossing
  double Tolerance = 0; // run option (vexa-batch --tol): accuracy the mesh follows between
                        // accepted points (IntervalIndicator); 0: none, the mesh as above
  int32_t SparseBlocks = 0;  // non-zero: the elimination kernel leaves rows whose multiplier
                             // is 0 (a fold curve's extended problem, about half zeros)
  StepRule StepControl = StepRule::Standard;  // run option (vexa-batch --step-control): the
                        // step after an accepted point, E2 * DeltaLast or by the iterations I0

  friend bool operator==(const MethodValues&, const MethodValues&) = default;
};
static_assert(std::is_trivially_copyable_v<MethodValues>, "plain values only");

// The model data of the task (Param.dat, Methd.dat): the constants and the
// values per component.
struct ModelData {
  TD SPar;  // [NPAR]; 0..NPAR-1: model constants, passed to every plug-in entry
  TD H;     // [NDIM+1]; 1..NDIM: standard step per component
  TD Ys;    // [NDIM+1]; 1..NDIM: scale per component
  TD Ql;    // [NDIM+1]; 1..NDIM: lower bound per component
  TD Qr;    // [NDIM+1]; 1..NDIM: upper bound per component

  friend bool operator==(const ModelData&, const ModelData&) = default;
};

// The mesh and the iterate on it (the start data: InpNst, a saved start).
struct MeshData {
  TD D;     // [NM6+1]; 1..N5: mesh nodes; entries past N5 are scratch
  TV V;     // [NM6+1][NDIM+1]; nodes 1..N5, components 1..NDIM: current iterate
};

// The names and plot settings of the task (Graph.dat, Comp.dat, the column
// headings): what the tables and the picture call things and what they draw.
struct PlotSettings {
  int32_t FlCol = 0;                      // palette index of the plot background
  int32_t BcCol = 0;                      // palette index of the panel fill
  int32_t SNCol = 0;                      // palette index of the frame and grid pen
  FixedText<5> ImyaQ;                     // name of the problem parameter
  int32_t MGr1 = 0;                       // components drawn as profiles
  std::array<int32_t, 7> Ncr1{};          // 1..MGr1: component of profile curve i
  std::array<FixedText<12>, 7> Name1;     // 1..MGr1: caption of profile curve i
  std::array<FixedText<12>, 7> Ymin1;     // 1..MGr1: lower axis bound (text)
  std::array<FixedText<12>, 7> Ymax1;     // 1..MGr1: upper axis bound (text)
  int32_t MGrB = 0;                       // functions on the bifurcation diagram, 0..2
  std::array<FixedText<12>, 7> NameB;     // 1..MGrB: caption of diagram function i
  std::array<FixedText<12>, 7> YminB;     // 1..MGrB: lower axis bound (text)
  std::array<FixedText<12>, 7> YmaxB;     // 1..MGrB: upper axis bound (text)
  int32_t MGrD = 0;                       // additional functions drawn as profiles
  std::array<int32_t, 7> Ndr1{};          // 1..MGrD: additional function of profile i
  std::array<FixedText<12>, 7> NameD;     // 1..MGrD: caption
  std::array<FixedText<12>, 7> YminD;     // 1..MGrD: lower axis bound (text)
  std::array<FixedText<12>, 7> YmaxD;     // 1..MGrD: upper axis bound (text)
  FixedText<70> Zagol;                    // heading of the diagram table
  std::array<FixedText<5>, NameSlots> oboz;   // 1..NDIM: short names of the components
  std::array<FixedText<5>, NameSlots> obozd;  // 1..NDop: short names of the additional functions
  std::array<FixedText<14>, 41> ColHead;  // 1..40: column headings of solution tables
  std::array<FixedText<14>, 41> ColHeadD; // 1..40: column headings of additional tables

  friend bool operator==(const PlotSettings&, const PlotSettings&) = default;
};

// The plot's pixel mapping, set at the start of a run from the frame's
// layout, and the last diagram point drawn.
struct PlotLayout {
  double BifScaleX = 0;                   // diagram: pixel x = BifOffsetX + BifScaleX*QMOD
  double BifOffsetX = 0;
  std::array<double, 7> BifScaleY{};      // 1..MGrB: pixel y = BifOffsetY[i] + BifScaleY[i]*value
  std::array<double, 7> BifOffsetY{};
  int32_t ProfLeft = 0;                   // left edge x of the profile plot area
  int32_t ProfRight = 0;                  // right edge x of the profile plot area
  double ProfScaleX = 0;                  // profiles: pixel x = ProfOffsetX + ProfScaleX*t
  double ProfOffsetX = 0;
  std::array<double, 7> ProfScaleY{};     // 1..6: pixel y of profile curve c
  std::array<double, 7> ProfOffsetY{};
  std::array<double, 3> BifPrev{};        // previous diagram point: [0] QMOD, [1], [2] functions

  friend bool operator==(const PlotLayout&, const PlotLayout&) = default;
};
static_assert(std::is_trivially_copyable_v<PlotLayout>, "plain values only");

// The solution of the continuation: the two latest accepted points with
// their tangents, the diagram history and the additional functions.
struct Histories {
  TV Y;             // [NM6+1][NDIM+1]; rows 1..N5 older accepted point (event slot), N5+1..N6 latest
  TV YDot;          // [NM6+1][NDIM+1]; tangents in the same two row sets as Y
  double QLast = 0;     // parameter at the latest accepted point
  double QLastDot = 0;  // parameter's tangent component there
  double QOld = 0;      // parameter at the older accepted point; event point's parameter
  TD BifQ;          // [EStep+2]; 1..ISTEP+1: diagram history, parameter
  TD BifY1;         // [EStep+2]; diagram function 1
  TD BifY2;         // [EStep+2]; diagram function 2
  TV Sdop;          // [NM5+1][NDop+1]; additional functions [node][function]
};

// The work arrays of the numerical core, sized at the start of a run by
// SizeWorkArrays (below) so that nothing is allocated while it iterates, and
// the elimination kernel's bookkeeping.
struct WorkArrays {
  TD RhsValues;          // [NDIM+1]; f(t, y, QMOD) at one point
  TD RhsParDerivs;       // [NDIM+1]; df/dQMOD at one point
  TV RhsJacobian;        // [NDIM+1][NDIM+2]; df/dy, column NDIM+1 df/dt
  TD WorkVector;         // [3*NDIM+4]; point vector; pivot row; [N2+1], [N2+2]: state/ScratchSlots.h
  TD ProbeVector;        // [2*NDIM+2]; perturbed argument of numerical differentiation
  TV BoundaryRows;       // [NDIM+1][2*NDIM+3]; dg/dy(left), dg/dy(right), dg/dQMOD, g
  TV EndValues;          // [NDIM+1][5]; f and df/dQMOD at both ends of an interval
  TV EndJacobians;       // [NDIM+1][2*NDIM+1]; df/dy at both ends of an interval
  TV IntervalJacobian;   // [NDIM+1][2*NDIM+1]; one interval's blocks
  TV IntervalBlocks;     // [NM5+1][3*NDIM*NDIM+1]; per interval: blocks, then pivot rows
  TV RhsSets;            // [NMF+1][NDIM+1]; sets of N5 rows: dPhi/dQMOD, residual/correction, column/tangent;
                         // column 1 of rows 1..N5: MeshMonitor during mesh adaptation
  TV EliminationMatrix;  // [2*NDIM+2][3*NDIM+4]; dense matrix of the elimination kernel
  int32_t PivotCount = 0;   // columns the kernel eliminates
  int32_t ColumnCount = 0;  // columns in use, right-hand sides included
  int32_t RowCount = 0;     // rows in use
  long SkippedRows = 0;     // row updates left out, since the state was made (SparseBlocks)
  long AnyShapeIntervals = 0;  // intervals eliminated by the kernel of no fixed shape (the one at I9), since made
};

// The counters and flags of a run.
struct Counters {
  int32_t ISTOP = 0;          // stop code (StopCode); positive ends the run
  int32_t NextAction = 0;     // 0 leave the run loop; 1..5 run another pass
  int32_t I0 = 0;             // Newton iterations on the current point
  int32_t I1 = 0;             // accepted points since the start or the last restart
  int32_t ISTEP = 0;          // accepted steps; filled entries of the diagram history
  int32_t ISOLV = 0;          // solutions reported at Qsolv
  int32_t IBIF = 0;           // turning points reported
  int32_t IBP = 0;            // branch points reported
  int32_t JacobianSign = 1;   // sign of det of the last block solve's matrix (rows and
                              // columns in their natural order, the held unknown's column out)
  int32_t SolutionCount = 1;  // 1 Newton correction only; 2 also the tangent
  int32_t RestartMark = 0;    // N7 after a restart, 0 after each accepted point
  int32_t IDir = 0;           // node of the direction indicator
  int32_t JDir = 0;           // component of the direction indicator; 0: QMOD
  double CorrNorm = 0;        // scaled max-norm of the last Newton correction
  int32_t AddSteps = 0;       // steps the user added at the step budget
  std::string StopDetail;     // what stop codes 9 and 10 found, or why a start failed (2); shown with the message
  std::string RegionExit;     // stop codes 5, 7: the bound the last prediction crossed (StopReason)

  friend bool operator==(const Counters&, const Counters&) = default;
};

// The result files a run writes while it runs (state/ResultFiles.h lists
// them with their names); open only during a run.
struct ResultWriters {
  TextWriter CheckFile;  // "Check.rsl": input echo, stop-code line
  TextWriter StepFile;   // "Step_.rsl": solution at each accepted step
  TextWriter SolvFile;   // "Solv_.rsl": solutions at Qsolv
  TextWriter Bif1File;   // "Bif1_.rsl": solutions at turning points
  TextWriter Bif2File;   // "Bif2_.rsl": table of the diagram history
  TextWriter GrafFile;   // "Graf_.rsl": profile snapshot of the latest point
  TextWriter ContFile;   // "Cont_.rsl": data for a later continuation
  TextWriter SdopFile;   // "Sdop_.rsl": additional functions at each step
  TextWriter SoldFile;   // "Sold_.rsl": additional functions at Qsolv
  TextWriter EstimFile;  // "Estim_.rsl": error estimates of the events
  TextWriter BranchFile; // "Branch_.rsl": solutions at the branch points
};

// The task and its model, which the caller of a run provides and a run
// keeps (StartClean).
struct TaskModel {
  std::string TaskName;            // selected task = its folder below WorkDir (UTF-8)
  std::filesystem::path WorkDir;   // the working folder: every data and result file is here
  // The model of the run: the loaded plug-in (model/PluginModel.h, which
  // owns the library), the equations, or a model set up by hand from entry
  // points (MakeEntryPointModel). Every call of the model goes through it
  // (plugin/Calls.h); empty: no model loaded.
  std::shared_ptr<Model> LoadedModel;
  ModelSource ModelFrom = ModelSource::Auto;  // which model file the load step takes

  friend bool operator==(const TaskModel&, const TaskModel&) = default;
};

// The whole state: every part above, each field under its own name.
struct ProblemState : Dimensions,
                      MethodValues,
                      ModelData,
                      MeshData,
                      PlotSettings,
                      PlotLayout,
                      Histories,
                      WorkArrays,
                      Counters,
                      ResultWriters,
                      TaskModel {};

// The derived dimensions, each computed here only.
// From NDIM: N1 = NDIM+1, N2 = 2*NDIM.
inline void DeriveEquationDimensions(ProblemState& s) {
  s.N1 = s.NDIM + 1;
  s.N2 = 2 * s.NDIM;
}
// From Ndel (the input, the plug-in's InpNst and mesh adaptation change it):
// N5 = Ndel+1 nodes, N6 = 2*N5.
inline void SetMeshCount(ProblemState& s, int Ndel) {
  s.Ndel = Ndel;
  s.N5 = Ndel + 1;
  s.N6 = 2 * s.N5;
}
// From Nmax: NM5 = Nmax+1, NM6 = 2*NM5, NMF = 3*NM5.
inline void DeriveCapacityDimensions(ProblemState& s) {
  s.NM5 = s.Nmax + 1;
  s.NM6 = 2 * s.NM5;
  s.NMF = 3 * s.NM5;
}

// Sets NDIM, Nmax, Ndel and every dimension derived from them (for tools and
// tests that set up a state without the task files).
inline void SetDimensions(ProblemState& s, int NDIM, int Nmax, int Ndel) {
  s.NDIM = NDIM;
  DeriveEquationDimensions(s);
  s.Nmax = Nmax;
  DeriveCapacityDimensions(s);
  SetMeshCount(s, Ndel);
}

// Sizes the part WorkArrays and the solution arrays Y, YDot, Sdop for the
// dimensions of s (n = NDIM), as the shapes above give them: RhsValues,
// RhsParDerivs [n+1], WorkVector [3n+4], ProbeVector [2n+2], RhsJacobian
// [n+1][n+2], IntervalJacobian, EndJacobians [n+1][2n+1], EndValues
// [n+1][5], BoundaryRows [n+1][2n+3], IntervalBlocks [NM5+1][3n^2+1],
// RhsSets [NMF+1][n+1], Y, YDot [NM6+1][n+1], Sdop [NM5+1][NDop+1],
// EliminationMatrix [2n+2][3n+4]. Values that remain are kept.
inline void SizeWorkArrays(ProblemState& s) {
  const int n = s.NDIM;
  Resize(s.RhsValues, n + 1);
  Resize(s.WorkVector, 3 * n + 4);
  Resize(s.RhsParDerivs, n + 1);
  s.IntervalBlocks.Resize(s.NM5 + 1, 3 * n * n + 1);
  s.IntervalJacobian.Resize(n + 1, 2 * n + 1);
  s.RhsSets.Resize(s.NMF + 1, n + 1);
  s.BoundaryRows.Resize(n + 1, 2 * n + 3);
  s.YDot.Resize(s.NM6 + 1, n + 1);
  s.EndJacobians.Resize(n + 1, 2 * n + 1);
  s.RhsJacobian.Resize(n + 1, n + 2);
  s.EndValues.Resize(n + 1, 5);
  s.Y.Resize(s.NM6 + 1, n + 1);
  Resize(s.ProbeVector, 2 * n + 2);
  s.Sdop.Resize(s.NM5 + 1, s.NDop + 1);
  s.EliminationMatrix.Resize(2 * n + 2, 3 * n + 4);
}

// A run starts clean: every value of s goes back to its initial one, so that
// nothing a task's files do not set comes from an earlier run. Kept is what
// the caller of a run provides, the part TaskModel (WorkDir, TaskName, the
// loaded model and the choice ModelFrom). The result files must be closed.
inline void StartClean(ProblemState& s) {
  ProblemState fresh;
  static_cast<TaskModel&>(fresh) = std::move(static_cast<TaskModel&>(s));
  s = std::move(fresh);
}

// The file name fileName in the working folder.
inline std::filesystem::path WorkFile(const ProblemState& s, const char* fileName) {
  return s.WorkDir / fileName;
}
