// The equations file as a Model. Prepare parses the file against the task's
// data files (with GiNaC) and compiles every quantity the run asks for into
// tapes (model/equations/Tape.h), the derivatives as tangents on the tapes
// (model/equations/Compile.h); the calls of the run then only evaluate
// tapes:
//
//   Jacob   f, df/dy, df/dQMOD, df/dt            (one tape, shared terms)
//   JaList  f_k                                  (one tape per k)
//   Bond    dg/d(y_L, y_R, QMOD), g              (one tape)
//   BoList  g_r                                  (one tape per r)
//   second derivatives  sum_ij d2f/dz_i dz_j a_i b_j and the same for g
//
// All tapes read one input frame: t, y[1..n], QMOD, y_L[1..n], y_R[1..n],
// the diagram functions' solution quantities and two direction vectors; the
// constants they read from SPar itself.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "model/Model.h"
#include "model/equations/Compile.h"
#include "model/equations/Tape.h"

struct ParsedEquations;

class EquationsModel final : public Model {
 public:
  // text: the file's contents; parsing waits for Prepare.
  EquationsModel(std::filesystem::path file, std::string text);

  const char* Kind() const override { return "equations model"; }
  std::string Name() const override { return file_.filename().string(); }

  void Describe(const char* entry, const char* name, int i, int j, char* text,
                std::size_t size) const override;
  int ConstantCount() const override { return static_cast<int>(constantNames_.size()); }
  const char* ConstantName(int k) const override { return constantNames_[k].c_str(); }
  int ConstantIndex(int k) const override { return constantIndex_[k]; }
  double Tolerance() const override { return tolerance_; }
  const char* StepControl() const override { return stepControl_.c_str(); }

  // Parses and compiles; raises VexaError with the file, line and column.
  void Prepare(const ModelTask& task) override;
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
  struct Aggregate {
    int kind;
    Tape inner, where;
    int slot;
  };

  std::string Meaning(const std::string& entry, const std::string& name, int i, int j) const;
  // The tapes of every quantity of eq.
  void Compile(ParsedEquations& eq, const ModelTask& task);
  // The input slot of the boundary variable x_i, i = 0..2n (y_L, y_R, QMOD).
  int BoundarySlot(int i) const;
  Tape SecondDerivatives(const std::vector<GiNaC::ex>& e, int first, int count, const SlotMap& slots,
                         const FixedMap& fixed, const CompileBudget& budget) const;
  void SetConstants(const TD& SPar);  // the constants are read from SPar
  void SetPoint(double t, const double* y1, double Q);  // y1[1..n]
  void SetEnds(const double* left1, const double* right1, double Q);
  double Inner(const Tape& tape);
  double AggregateValue(const Aggregate& a, int N5, const TD& D, TV& Y, double Q);
  void RhsAt(double t, const double* y1, double Q, double* f);  // f[0..n-1]

  std::filesystem::path file_;
  std::string text_;
  int n_ = 0, ndop_ = 0;
  const double* spar_ = nullptr;  // SPar of the current call: the constants
  int slotQ_ = 0, slotLeft_ = 0, slotRight_ = 0, slotA_ = 0, slotB_ = 0;
  Tape jacob_, rhsValues_, bond_, aux_, diagram_, mesh_, rhs2_, bond2_;
  std::vector<Tape> rhs_, bc_, start_;
  std::vector<bool> hasStart_;
  bool hasMesh_ = false;
  int continuationComponent_ = -1, continuationNode_ = 0;
  double tolerance_ = 0;
  std::string stepControl_;
  int continuationLine_ = 0, continuationColumn_ = 0, meshLine_ = 0;
  std::vector<int> startLine_;
  std::vector<Aggregate> aggregates_;
  std::vector<double> frame_, out_, scratch_;
  // For messages: the names of the unknowns and the parameter, the lines of
  // the right-hand sides, boundary conditions and additional functions.
  std::vector<std::string> names_;
  std::string parameter_;
  std::vector<int> rhsLine_, bcLine_, auxLine_;
  std::vector<std::string> constantNames_;  // in the order of the file
  std::vector<int> constantIndex_;
};
