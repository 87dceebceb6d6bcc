#include "worker/EntryTrace.h"

#include <atomic>
#include <cstring>

#include "abi/vexa_plugin.h"

namespace {

constexpr const char* kEntries[] = {"Renam", "InpNst", "Bond", "BoList",
                                    "Jacob", "JaList", "VYCHVD", "VychBi"};
constexpr int kEntryCount = 8;

void* gReal[kEntryCount] = {};                 // the plug-in's own entry points
std::atomic<const char*> gCurrent{nullptr};    // the entry being called

// Plain loads and stores (no locked exchange): the name is read by this
// thread's signal handlers and, for a Stop, by the reader thread, which
// needs no ordering with the rest of the computation.
struct EntryScope {
  const char* previous;
  explicit EntryScope(const char* name) : previous(gCurrent.load(std::memory_order_relaxed)) {
    gCurrent.store(name, std::memory_order_relaxed);
  }
  ~EntryScope() { gCurrent.store(previous, std::memory_order_relaxed); }
};

// The trampoline of entry I with the entry's own signature.
template <int I, typename R, typename... A>
R Trampoline(A... a) {
  EntryScope scope(kEntries[I]);
  return reinterpret_cast<R (*)(A...)>(gReal[I])(a...);
}

template <int I, typename R, typename... A>
void* TrampolineFor(R (*)(A...)) {
  return reinterpret_cast<void*>(&Trampoline<I, R, A...>);
}

void* TrampolineOf(int i) {
  switch (i) {
    case 0: return TrampolineFor<0>(VexaRenamFn{});
    case 1: return TrampolineFor<1>(VexaInpNstFn{});
    case 2: return TrampolineFor<2>(VexaBondFn{});
    case 3: return TrampolineFor<3>(VexaBoListFn{});
    case 4: return TrampolineFor<4>(VexaJacobFn{});
    case 5: return TrampolineFor<5>(VexaJaListFn{});
    case 6: return TrampolineFor<6>(VexaVYCHVDFn{});
    case 7: return TrampolineFor<7>(VexaVychBiFn{});
  }
  return nullptr;
}

}  // namespace

void* TracingLoader::Resolve(void* handle, const char* name) {
  void* real = inner_.Resolve(handle, name);
  if (!real) return nullptr;
  for (int i = 0; i < kEntryCount; ++i)
    if (std::strcmp(name, kEntries[i]) == 0) {
      gReal[i] = real;
      return TrampolineOf(i);
    }
  return real;
}

const char* CurrentEntry() { return gCurrent.load(std::memory_order_relaxed); }
