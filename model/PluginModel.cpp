/*
 * Forwards each model operation to a C entry point, handing over views of the host's arrays, so
 * what the plug-in writes lands in the host's storage without a copy back. Single results come
 * back through a local variable instead. The second derivatives are the exception on the input
 * side: point and directions are first gathered in scratch members that successive calls share, so
 * calls on one model must not overlap.
 */
#include "model/PluginModel.h"

#include <string_view>

PluginModel::~PluginModel() {
  // A model made from linked entry points has a null handle and also no loader, so this test
  // guards both.
  if (handle_) loader_->Unload(handle_);
}

bool PluginModel::Provides(const char* entry) const {
  // A string_view compares the characters; comparing the two pointers would not.
  const std::string_view name = entry;
  const struct {
    const char* name;
    bool there;
  } entries[] = {{"Renam", e_.Renam != nullptr},   {"Bond", e_.Bond != nullptr},
                 {"BoList", e_.BoList != nullptr}, {"Jacob", e_.Jacob != nullptr},
                 {"JaList", e_.JaList != nullptr}, {"VYCHVD", e_.VYCHVD != nullptr},
                 {"VychBi", e_.VychBi != nullptr}, {"InpNst", e_.InpNst != nullptr}};
  for (const auto& e : entries)
    if (name == e.name) return e.there;
  // An unknown name counts as not provided. The optional second derivatives are not in the table
  // either; HasSecondDerivatives answers for them.
  return false;
}

void PluginModel::Renam(TD& SPar) { e_.Renam(ViewOf(SPar)); }

void PluginModel::InpNst(int32_t IPRD, int32_t NDIM, int32_t& Ndel, int32_t& N5, int32_t& N6,
                         int32_t& I9, int32_t& J9, TD& SPar, TD& D, TV& V) {
  VexaTD d = ViewOf(D);
  VexaTV v = V.View();
  e_.InpNst(IPRD, NDIM, &Ndel, &N5, &N6, &I9, &J9, ViewOf(SPar), &d, &v);
}

void PluginModel::Bond(int32_t NDIM, int32_t N2, int32_t N5, TV& V, double /*QMOD*/, TD& SPar,
                       TV& BoundaryRows) {
  VexaTV rows = BoundaryRows.View();
  e_.Bond(NDIM, N2, N5, V.View(), ViewOf(SPar), &rows);
}

double PluginModel::BoList(int32_t r, TD& X, TD& SPar) {
  // Starts at 0, so an entry point that writes nothing yields 0 rather than an undefined value.
  double g = 0;
  e_.BoList(r, ViewOf(X), ViewOf(SPar), &g);
  return g;
}

void PluginModel::Jacob(int32_t NDIM, TD& Y, TD& SPar, double t, double ta, double tb,
                        double QMOD, TD& RhsValues, TD& RhsParDerivs, TV& RhsJacobian) {
  VexaTD values = ViewOf(RhsValues);
  VexaTD parDerivs = ViewOf(RhsParDerivs);
  VexaTV jacobian = RhsJacobian.View();
  e_.Jacob(NDIM, ViewOf(Y), ViewOf(SPar), t, ta, tb, QMOD, &values, &parDerivs, &jacobian);
}

double PluginModel::JaList(int32_t k, TD& X, TD& SPar, double t, double ta, double tb) {
  double fk = 0;
  e_.JaList(k, ViewOf(X), ViewOf(SPar), t, ta, tb, &fk);
  return fk;
}

void PluginModel::VYCHVD(int32_t N5, TV& Y, TD& SPar, double QMOD, TV& Sdop) {
  VexaTV sdop = Sdop.View();
  e_.VYCHVD(N5, Y.View(), ViewOf(SPar), QMOD, &sdop);
}

void PluginModel::VychBi(int32_t Ndel, int32_t ISTEP, TD& D, double Q, TV& Y, TD& SPar, TD& BifQ,
                         TD& BifY1, TD& BifY2) {
  VexaTD q = ViewOf(BifQ), y1 = ViewOf(BifY1), y2 = ViewOf(BifY2);
  e_.VychBi(Ndel, ISTEP, ViewOf(D), Q, Y.View(), ViewOf(SPar), &q, &y1, &y2);
}

void PluginModel::Second(int32_t which, int32_t NDIM, int count, TD& SPar, double t, const TD& a,
                         const TD& b, TD& out) {
  // One more than count because index 0 stays unused and the entries run from 1 to count.
  Resize(a_, count + 1);
  Resize(b_, count + 1);
  for (int j = 1; j <= count; ++j) {
    a_[j] = a[j];
    b_[j] = b[j];
  }
  VexaTD o = ViewOf(out);
  e_.SecondDerivatives(which, NDIM, ViewOf(x_), ViewOf(SPar), t, ViewOf(a_), ViewOf(b_), &o);
}

void PluginModel::RhsSecondDerivative(int32_t NDIM, TD& Y, TD& SPar, double t, double QMOD,
                                      const TD& a, const TD& b, TD& out) {
  Resize(x_, NDIM + 2);
  for (int j = 1; j <= NDIM; ++j) x_[j] = Y[j];
  // The parameter follows the unknowns: with NDIM = 3 it is x_[4], and the directions have 4
  // entries too.
  x_[NDIM + 1] = QMOD;
  Second(1, NDIM, NDIM + 1, SPar, t, a, b, out);
}

void PluginModel::BondSecondDerivative(int32_t NDIM, TD& X, TD& SPar, const TD& a, const TD& b,
                                       TD& out) {
  Resize(x_, 2 * NDIM + 2);
  // With NDIM = 3: 1..3 left end, 4..6 right end, 7 the parameter. Boundary rows have no abscissa,
  // so t is passed as 0.
  for (int j = 1; j <= 2 * NDIM + 1; ++j) x_[j] = X[j];
  Second(2, NDIM, 2 * NDIM + 1, SPar, 0.0, a, b, out);
}
