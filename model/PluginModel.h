// The compiled plug-in as a Model: each operation passes the host's arrays
// as views (VexaTD, VexaTV) to the plug-in's C entry point of the same name.
// The QMOD argument of Bond is not passed: the C Bond does not take it.
//
// The model of a loaded library owns it: the library is unloaded when the
// last holder of the model lets it go (plugin/PluginLoader.h makes it). Entry
// points linked into the program (tests, benchmarks, a state set up by hand)
// make a model with nothing to unload (MakeEntryPointModel).
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "model/Model.h"
#include "abi/vexa_plugin.h"
#include "platform/Library.h"

// The eight entry points of a plug-in.
struct PluginEntries {
  VexaRenamFn Renam = nullptr;
  VexaBondFn Bond = nullptr;
  VexaBoListFn BoList = nullptr;
  VexaJacobFn Jacob = nullptr;
  VexaJaListFn JaList = nullptr;
  VexaVYCHVDFn VYCHVD = nullptr;
  VexaVychBiFn VychBi = nullptr;
  VexaInpNstFn InpNst = nullptr;
  VexaSecondDerivativesFn SecondDerivatives = nullptr;  // optional
};

class PluginModel : public Model {
 public:
  // Entry points that stay valid as long as the model (nothing to unload).
  explicit PluginModel(const PluginEntries& entries, std::string name = "Special")
      : e_(entries), name_(std::move(name)) {}
  // The entry points of the library handle, which loader loaded: the model
  // unloads it through loader when it is destroyed (loader must outlive it).
  PluginModel(const PluginEntries& entries, std::string name, LibraryLoader& loader, void* handle)
      : e_(entries), name_(std::move(name)), loader_(&loader), handle_(handle) {}
  ~PluginModel() override;
  PluginModel(const PluginModel&) = delete;
  PluginModel& operator=(const PluginModel&) = delete;

  const char* Kind() const override { return "plug-in"; }
  std::string Name() const override { return name_; }

  void Renam(TD& SPar) override;
  void InpNst(int32_t IPRD, int32_t NDIM, int32_t& Ndel, int32_t& N5, int32_t& N6, int32_t& I9,
              int32_t& J9, TD& SPar, TD& D, TV& V) override;
  void Bond(int32_t NDIM, int32_t N2, int32_t N5, TV& V, double QMOD, TD& SPar,
            TV& BoundaryRows) override;
  double BoList(int32_t r, TD& X, TD& SPar) override;
  void Jacob(int32_t NDIM, TD& Y, TD& SPar, double t, double ta, double tb, double QMOD,
             TD& RhsValues, TD& RhsParDerivs, TV& RhsJacobian) override;
  VexaJacobFn DirectJacob() const override { return e_.Jacob; }
  bool Provides(const char* entry) const override;
  double JaList(int32_t k, TD& X, TD& SPar, double t, double ta, double tb) override;
  void VYCHVD(int32_t N5, TV& Y, TD& SPar, double QMOD, TV& Sdop) override;
  void VychBi(int32_t Ndel, int32_t ISTEP, TD& D, double Q, TV& Y, TD& SPar, TD& BifQ, TD& BifY1,
              TD& BifY2) override;

  // Through VexaSecondDerivatives, when the plug-in exports it.
  bool HasSecondDerivatives() const override { return e_.SecondDerivatives != nullptr; }
  void RhsSecondDerivative(int32_t NDIM, TD& Y, TD& SPar, double t, double QMOD, const TD& a,
                           const TD& b, TD& out) override;
  void BondSecondDerivative(int32_t NDIM, TD& X, TD& SPar, const TD& a, const TD& b,
                            TD& out) override;

 private:
  // VexaSecondDerivatives(which, NDIM, x_, SPar, t, a_, b_, out) with the first
  // count entries of a and b copied into a_, b_ (x_ set by the caller).
  void Second(int32_t which, int32_t NDIM, int count, TD& SPar, double t, const TD& a,
              const TD& b, TD& out);

  PluginEntries e_;
  std::string name_;
  LibraryLoader* loader_ = nullptr;  // with handle_: the library the model owns
  void* handle_ = nullptr;
  TD x_, a_, b_;  // scratch of the second derivatives
};

// A model over entry points linked into the program, e.g.
//   s.LoadedModel = MakeEntryPointModel({.Bond = MyBond, .Jacob = MyJacob});
// The entry points the run calls must be there (JN decides which of Bond,
// BoList, Jacob, JaList the assembly calls; VYCHVD and VychBi at every
// accepted point; Renam and InpNst at the start of a run).
inline std::shared_ptr<Model> MakeEntryPointModel(const PluginEntries& entries,
                                                  std::string name = "Special") {
  return std::make_shared<PluginModel>(entries, std::move(name));
}
