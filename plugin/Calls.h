// Calls of the task's model with the argument lists of the model interface.
// Every call site of the computation goes through these, so that the model
// reached (model/Model.h: the plug-in or the equations), the arrays passed
// and the checks made on what comes back are in one place.
#pragma once

#include <memory>

#include "model/Model.h"
#include "state/ProblemState.h"

// Renam(SPar), after telling the model the task's dimensions and names
// (Model::Prepare, which may raise VexaError).
void CallRenam(ProblemState& s);
// InpNst(IPRD, NDIM, Ndel, N5, N6, I9, J9, SPar, D, V).
void CallInpNst(ProblemState& s);
// Bond(NDIM, N2, N5, V, SPar, BoundaryRows); the model is also told QMOD.
void CallBond(ProblemState& s);
// BoList(r, X, SPar, g): returns g_r(X).
double CallBoList(ProblemState& s, int r, TD& X);
// Jacob(NDIM, Y, SPar, t, ta, tb, QMOD, RhsValues, RhsParDerivs, RhsJacobian).
void CallJacob(ProblemState& s, TD& Y, double t, double ta, double tb);
// JaList(k, X, SPar, t, ta, tb, fk): returns f_k(t, X).
double CallJaList(ProblemState& s, int k, TD& X, double t, double ta, double tb);
// VYCHVD(N5, Y, SPar, q, Sdop).
void CallVYCHVD(ProblemState& s, TV& Y, double q);
// VychBi(Ndel, ISTEP, D, Q, Y, SPar, BifQ, BifY1, BifY2).
void CallVychBi(ProblemState& s, double Q, TV& Y);

// The model of s as an object to keep or to wrap (an extended system built
// on it): LoadedModel, or a PluginModel over the entry-point slots of s.
// Allocates; for set-up, not for the iterations.
std::shared_ptr<Model> ModelOf(ProblemState& s);
