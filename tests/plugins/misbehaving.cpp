// A plug-in that misbehaves as SPar[0] says, at its first call after Renam:
// 1 crashes (SIGSEGV), 2 never returns. Any other value is the trivial model.
// For the tests of callers that must survive such a plug-in.
#include <csignal>
#include <thread>

#define ABI_VERSION VEXA_PLUGIN_ABI
#define OMIT_INPNST
#include "TrivialModel.h"

extern "C" VEXA_EXPORT void InpNst(int32_t, int32_t, int32_t*, int32_t*, int32_t*, int32_t*,
                                   int32_t*, VexaTD SPar, VexaTD*, VexaTV*) {
  const int fault = SPar.len > 0 ? static_cast<int>(SPar.at[0]) : 0;
  if (fault == 1) std::raise(SIGSEGV);
  while (fault == 2) std::this_thread::sleep_for(std::chrono::seconds(1));
}
