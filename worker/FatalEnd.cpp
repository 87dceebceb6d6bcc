#include "worker/FatalEnd.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "platform/Process.h"
#include "worker/EntryTrace.h"
#include "worker/Frames.h"

namespace {

intptr_t gOut = -1;                  // the pipe to the supervisor
std::atomic<bool> gSent{false};      // one Fault frame at most
std::atomic<bool> gRunOver{false};
std::atomic<void (*)()> gBefore{nullptr};  // see SetBeforeFault

// Appends a CBOR text (at most 255 bytes) to buf without allocating.
std::size_t PutText(char* buf, std::size_t at, const char* text) {
  std::size_t n = std::strlen(text);
  if (n > 255) n = 255;
  if (n < 24) {
    buf[at++] = static_cast<char>(0x60 | n);
  } else {
    buf[at++] = static_cast<char>(0x78);
    buf[at++] = static_cast<char>(n);
  }
  std::memcpy(buf + at, text, n);
  return at + n;
}

// The frame Fault [kind, entry or null, detail] built in a fixed buffer, so
// that a signal handler can send it.
void SendFault(const char* kind, const char* detail) {
  if (gOut < 0 || gSent.exchange(true)) return;
  if (void (*before)() = gBefore.load()) before();
  char buf[4 + 1 + 1 + 3 * 257];
  std::size_t at = 5;
  buf[at++] = static_cast<char>(0x83);  // an array of three
  at = PutText(buf, at, kind);
  if (const char* entry = CurrentEntry())
    at = PutText(buf, at, entry);
  else
    buf[at++] = static_cast<char>(0xf6);
  at = PutText(buf, at, detail);
  const auto n = static_cast<uint32_t>(at - 4);
  for (int i = 0; i < 4; ++i) buf[i] = static_cast<char>((n >> (8 * i)) & 0xff);
  buf[4] = static_cast<char>(Msg::Fault);
  PipeWrite(gOut, buf, at);
}

void OnFatalSignal(int sig) {
  char number[8] = {};
  int n = 0;
  for (int v = sig; v > 0 && n < 7; v /= 10) ++n;
  for (int i = n - 1, v = sig; i >= 0; --i, v /= 10) number[i] = static_cast<char>('0' + v % 10);
  SendFault("signal", number);
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

void OnTerminate() {
  const char* what = "an exception that is not a std::exception";
  if (const std::exception_ptr e = std::current_exception()) {
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& ex) {
      SendFault("exception", ex.what());
    } catch (...) {
      SendFault("exception", what);
    }
  } else {
    SendFault("terminate", "");
  }
  std::abort();
}

void OnExit() {
  if (!gRunOver) SendFault("exit", "");
}

#if defined(__GLIBC__)
// Registered last, so run first: what exit() does in a copied worker.
void OnExitOfCopy(int status, void*) {
  OnExit();
  std::fflush(nullptr);
  std::_Exit(status);
}
#endif

}  // namespace

void InstallFatalEndHandlers(intptr_t out, [[maybe_unused]] bool copy) {
  gOut = out;
  for (int sig : {SIGSEGV, SIGFPE, SIGILL, SIGABRT
#if defined(SIGBUS)
                  , SIGBUS
#endif
       })
    std::signal(sig, OnFatalSignal);
  std::set_terminate(OnTerminate);
  std::atexit(OnExit);
#if defined(__GLIBC__)
  if (copy) on_exit(OnExitOfCopy, nullptr);
#endif
}

void SetBeforeFault(void (*before)()) { gBefore = before; }

void MarkRunOver() { gRunOver = true; }
