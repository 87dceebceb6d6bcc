// A task plug-in that exports every entry point except BoList: the Run
// command must stop at "Не найдена BoList" and open no plot window.
#include "vexa_plugin.h"

extern "C" {

VEXA_EXPORT int32_t VexaPluginAbi(void) { return VEXA_PLUGIN_ABI; }
VEXA_EXPORT void Renam(VexaTD) {}
VEXA_EXPORT void InpNst(int32_t, int32_t, int32_t*, int32_t*, int32_t*, int32_t*, int32_t*, VexaTD,
                        VexaTD*, VexaTV*) {}
VEXA_EXPORT void Bond(int32_t, int32_t, int32_t, VexaTV, VexaTD, VexaTV*) {}
VEXA_EXPORT void Jacob(int32_t, VexaTD, VexaTD, double, double, double, double, VexaTD*, VexaTD*,
                       VexaTV*) {}
VEXA_EXPORT void JaList(int32_t, VexaTD, VexaTD, double, double, double, double*) {}
VEXA_EXPORT void VYCHVD(int32_t, VexaTV, VexaTD, double, VexaTV*) {}
VEXA_EXPORT void VychBi(int32_t, int32_t, VexaTD, double, VexaTV, VexaTD, VexaTD*, VexaTD*,
                        VexaTD*) {}

}  // extern "C"
