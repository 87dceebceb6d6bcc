// The equations file as a Model. Prepare gets the file compiled for the
// task (model/equations/CompiledEquations.h): from the cache when it holds
// the file's compiled form for this task (model/equations/EquationsCache.h),
// else from the equations compiler (GiNaC, the module vexa-equations,
// model/equations/EquationsModule.h), whose result then goes into the
// cache. Both are the same bytes read by the same reader, so that a model
// from the cache computes bit for bit what a freshly compiled one does. The
// calls of the run then only evaluate tapes (no GiNaC in this class):
//
//   Jacob   f, df/dy, df/dQMOD, df/dt            (one tape, shared terms)
//   JaList  f_k                                  (one tape per k)
//   Bond    dg/d(y_L, y_R, QMOD), g              (one tape)
//   BoList  g_r                                  (one tape per r)
//   second derivatives  sum_ij d2f/dz_i dz_j a_i b_j and the same for g
//
// All tapes read one input frame (EquationsFrame): t, y[1..n], QMOD,
// y_L[1..n], y_R[1..n], the diagram functions' solution quantities and two
// direction vectors; the constants they read from SPar itself.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "model/Model.h"
#include "model/equations/CompiledEquations.h"

class EquationsModel final : public Model {
 public:
  // text: the file's contents; the compilation waits for Prepare. cache:
  // the cache's folder (EquationsCacheFolder), empty for none.
  EquationsModel(std::filesystem::path file, std::string text, std::filesystem::path cache = {});

  const char* Kind() const override { return "equations model"; }
  std::string Name() const override { return file_.filename().string(); }

  void Describe(const char* entry, const char* name, int i, int j, char* text,
                std::size_t size) const override;
  int ConstantCount() const override { return static_cast<int>(m_.constantNames.size()); }
  const char* ConstantName(int k) const override { return m_.constantNames[k].c_str(); }
  int ConstantIndex(int k) const override { return m_.constantIndex[k]; }
  double Tolerance() const override { return m_.tolerance; }
  const char* StepControl() const override { return m_.stepControl.c_str(); }

  // Compiles, or reads the compiled form from the cache; raises VexaError
  // with the file, line and column.
  void Prepare(const ModelTask& task) override;
  // After Prepare: true when the compiled form came from the cache.
  bool FromCache() const { return fromCache_; }
  // Prepares the model from the bytes of its compiled form for task (what
  // the compiler gives, an entry's payload); false, with the model not to be
  // used, when ReadCompiledEquations refuses them. Prepare's last step.
  bool PrepareFrom(std::string_view compiled, const ModelTask& task);
  void Renam(TD&) override {}
  void InpNst(int32_t IPRD, int32_t NDIM, int32_t& Ndel, int32_t& N5, int32_t& N6, int32_t& I9,
              int32_t& J9, TD& SPar, TD& D, TV& V) override;
  void Bond(int32_t NDIM, int32_t N2, int32_t N5, TV& V, double QMOD, TD& SPar,
            TV& BoundaryRows) override;
  double BoList(int32_t r, TD& X, TD& SPar) override;
  void Jacob(int32_t NDIM, TD& Y, TD& SPar, double t, double ta, double tb, double QMOD,
             TD& RhsValues, TD& RhsParDerivs, TV& RhsJacobian) override;
  double JaList(int32_t k, TD& X, TD& SPar, double t, double ta, double tb) override;
  void VYCHVD(int32_t N5, TV& Y, TD& SPar, double QMOD, TV& Sdop) override;
  void VychBi(int32_t Ndel, int32_t ISTEP, TD& D, double Q, TV& Y, TD& SPar, TD& BifQ, TD& BifY1,
              TD& BifY2) override;

  bool HasSecondDerivatives() const override { return true; }
  void RhsSecondDerivative(int32_t NDIM, TD& Y, TD& SPar, double t, double QMOD, const TD& a,
                           const TD& b, TD& out) override;
  void BondSecondDerivative(int32_t NDIM, TD& X, TD& SPar, const TD& a, const TD& b,
                            TD& out) override;

  // Instructions of all tapes (for the benchmark's report).
  int TapeSize() const;

 private:
  std::string Meaning(const std::string& entry, const std::string& name, int i, int j) const;
  // The buffers for m_'s tapes.
  void SizeBuffers();
  void SetConstants(const TD& SPar);  // the constants are read from SPar
  void SetPoint(double t, const double* y1, double Q);  // y1[1..n]
  void SetEnds(const double* left1, const double* right1, double Q);
  double Inner(const Tape& tape);
  double AggregateValue(const CompiledEquations::Aggregate& a, int N5, const TD& D, TV& Y, double Q);
  void RhsAt(double t, const double* y1, double Q, double* f);  // f[0..n-1]

  std::filesystem::path file_;
  std::string text_;
  std::filesystem::path cache_;
  bool fromCache_ = false;
  CompiledEquations m_;
  int n_ = 0;
  EquationsFrame slot_;           // m_'s frame
  const double* spar_ = nullptr;  // SPar of the current call: the constants
  std::vector<double> frame_, out_, scratch_;
};
