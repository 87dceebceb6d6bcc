#include "platform/Process.h"

#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <utility>

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#if defined(__linux__)
#include <sys/prctl.h>
#endif
#include <sys/wait.h>
#include <unistd.h>
// POSIX leaves this declaration to the program; Start passes it on, so that the child gets the
// same environment.
extern char** environ;
#endif

namespace {

// A signal handler may safely store to little else than a volatile sig_atomic_t. Zero means no
// stop was requested; nothing sets it back, so a stop stays visible once caught.
volatile std::sig_atomic_t gStopSignal = 0;  // the process's one signal flag

// The name of a signal in the words of the fault messages (the signals a
// model's fault raises exist on Windows too, where the C library's default
// action ends the process with exit status 3).
const char* SignalName(int sig) {
  switch (sig) {
    case SIGSEGV: return "segmentation fault";
    case SIGABRT: return "abort";
    case SIGFPE: return "floating-point exception";
    case SIGILL: return "illegal instruction";
    case SIGTERM: return "terminated";
    case SIGINT: return "interrupted";
#if !defined(_WIN32)
    case SIGBUS: return "bus error";
    case SIGKILL: return "killed";
    case SIGPIPE: return "broken pipe";
#endif
    default: return nullptr;
  }
}

}  // namespace

std::string DescribeExit(const ExitStatus& status) {
#if defined(_WIN32)
  // The unsigned cast makes a negative int comparable with the system's codes: -1073741819 becomes
  // 0xC0000005 and is reported as an access violation.
  const auto code = static_cast<unsigned long>(status.code);
  if (code >= 0xC0000000ul) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08lX", code);
    std::string text = std::string("exception ") + hex;
    if (code == 0xC0000005ul) text += ", access violation";
    if (code == 0xC00000FDul) text += ", stack overflow";
    if (code == 0xC0000094ul) text += ", integer division by zero";
    return text;
  }
  if (!status.signaled) return "exit status " + std::to_string(status.code);
  if (const char* name = SignalName(status.code)) return "signal " + std::to_string(status.code) + ", " + name;
  return "ended by a signal";
#else
  if (!status.signaled) return "exit status " + std::to_string(status.code);
  // A negative code carries no signal number, so only the fact is reported.
  if (status.code < 0) return "ended by a signal";
  std::string text = "signal " + std::to_string(status.code);
  if (const char* name = SignalName(status.code)) {
    text += ", ";
    text += name;
  } else if (const char* s = strsignal(status.code)) {
    std::string lower = s;
    // Lower case matches the wording of SignalName. The cast to unsigned char is needed because
    // tolower is undefined for negative values other than EOF.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    text += ", " + lower;
  }
  return text;
#endif
}

// Splits at the first comma and wants both halves used up whole: "5,8" gives in = 5 and out = 8,
// while "5 ,8" and "5,8x" are refused. On false, ends may already hold new values and must not be
// used.
bool ParsePipeEnds(const std::string& text, PipeEnds& ends) {
  const auto comma = text.find(',');
  if (comma == std::string::npos) return false;
  try {
    std::size_t used = 0;
    ends.in = static_cast<intptr_t>(std::stoll(text.substr(0, comma), &used));
    if (used != comma) return false;
    ends.out = static_cast<intptr_t>(std::stoll(text.substr(comma + 1), &used));
    return used == text.size() - comma - 1 && ends.in >= 0 && ends.out >= 0;
  } catch (const std::exception&) {
    // stoll throws when a half has no number or one too large for long long.
    return false;
  }
}

#if defined(_WIN32)
// ------------------------------------------------------------- Windows ----

intptr_t TakeStandardOutputForFrames() {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  HANDLE mine = nullptr;
  // The duplicate keeps the real output reachable for frames after the standard one is redirected;
  // FALSE keeps it from being inherited by child processes.
  DuplicateHandle(GetCurrentProcess(), out, GetCurrentProcess(), &mine, 0, FALSE, DUPLICATE_SAME_ACCESS);
  // Both layers are turned to the error stream, the Windows handle here and the C library's
  // descriptor below, so that ordinary prints cannot mix with the frames.
  SetStdHandle(STD_OUTPUT_HANDLE, GetStdHandle(STD_ERROR_HANDLE));
  _dup2(_fileno(stderr), _fileno(stdout));
  return reinterpret_cast<intptr_t>(mine);
}

intptr_t StandardInputHandle() { return reinterpret_cast<intptr_t>(GetStdHandle(STD_INPUT_HANDLE)); }

bool PipeWrite(intptr_t handle, const char* data, std::size_t n) {
  while (n > 0) {
    DWORD written = 0;
    // WriteFile counts in 32 bits, so large data goes out in pieces of at most 2^30 bytes; 3 GiB
    // takes at least three calls.
    const DWORD chunk = n > 1u << 30 ? 1u << 30 : static_cast<DWORD>(n);
    if (!WriteFile(reinterpret_cast<HANDLE>(handle), data, chunk, &written, nullptr)) return false;
    data += written;
    n -= written;
  }
  return true;
}

long PipeRead(intptr_t handle, char* data, std::size_t n) {
  DWORD got = 0;
  const DWORD chunk = n > 1u << 30 ? 1u << 30 : static_cast<DWORD>(n);
  // A broken pipe means that the writer has closed its end. It is returned as 0, the end of data,
  // as read does on POSIX; other failures give -1.
  if (!ReadFile(reinterpret_cast<HANDLE>(handle), data, chunk, &got, nullptr))
    return GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
  return static_cast<long>(got);
}

namespace {
// One argument quoted for CommandLineToArgvW.
std::wstring Quote(const std::wstring& arg) {
  // An empty argument must be quoted too, or it would vanish from the command line.
  if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) return arg;
  std::wstring out = L"\"";
  std::size_t slashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++slashes;
      continue;
    }
    out.append(c == L'"' ? 2 * slashes + 1 : slashes, L'\\');
    slashes = 0;
    out.push_back(c);
  }
  out.append(2 * slashes, L'\\');
  return out + L"\"";
}
BOOL WINAPI OnConsoleEvent(DWORD type) {
  if (type == CTRL_C_EVENT || type == CTRL_BREAK_EVENT || type == CTRL_CLOSE_EVENT) {
    // The values are the numbers of SIGINT and SIGTERM, as on POSIX. For Ctrl+C and Ctrl+Break,
    // TRUE keeps the default handler from ending the process.
    gStopSignal = type == CTRL_C_EVENT ? 2 : 15;
    return TRUE;
  }
  return FALSE;
}
}  // namespace

bool ChildProcess::Start(const std::filesystem::path& program, const std::vector<std::string>& args,
                         std::string& error) {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE childIn = nullptr, parentOut = nullptr, parentIn = nullptr, childOut = nullptr;
  if (!CreatePipe(&childIn, &parentOut, &sa, 0) || !CreatePipe(&parentIn, &childOut, &sa, 0)) {
    error = "cannot create a pipe (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  SetHandleInformation(parentOut, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(parentIn, HANDLE_FLAG_INHERIT, 0);
  // --frames first, so that a "--" ending the options of args does not take it for a task's name.
  std::wstring line = Quote(program.wstring()) + L" --frames " +
                      std::to_wstring(reinterpret_cast<intptr_t>(childIn)) + L"," +
                      std::to_wstring(reinterpret_cast<intptr_t>(childOut));
  for (const std::string& a : args) line += L" " + Quote(std::filesystem::path(std::u8string(a.begin(), a.end())).wstring());
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  const BOOL ok = CreateProcessW(program.wstring().c_str(), line.data(), nullptr, nullptr, TRUE, 0,
                                 nullptr, nullptr, &si, &pi);
  CloseHandle(childIn);
  CloseHandle(childOut);
  if (!ok) {
    error = "cannot start " + program.string() + " (error " + std::to_string(GetLastError()) + ")";
    CloseHandle(parentOut);
    CloseHandle(parentIn);
    return false;
  }
  CloseHandle(pi.hThread);
  process_ = pi.hProcess;
  toChild_ = reinterpret_cast<intptr_t>(parentOut);
  fromChild_ = reinterpret_cast<intptr_t>(parentIn);
  started_ = true;
  return true;
}

bool ChildProcess::Fork(const std::vector<std::string>&, const char*,
                        const std::function<int(const std::vector<std::string>&)>&, std::string& error) {
  error = "a process cannot be copied on this system";
  return false;
}

long ChildProcess::Read(char* data, std::size_t n, int timeoutMs) {
  const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(timeoutMs < 0 ? 0 : timeoutMs);
  // The pipe is polled every 2 ms because ReadFile would block without a time limit. Data is
  // looked for before the deadline, so timeoutMs = 0 still delivers what is waiting; a negative
  // value waits until data, the pipe's end or a stop signal.
  while (true) {
    DWORD avail = 0;
    if (!PeekNamedPipe(reinterpret_cast<HANDLE>(fromChild_), nullptr, 0, nullptr, &avail, nullptr))
      return 0;  // the child's end is closed
    if (avail > 0) return PipeRead(fromChild_, data, n < avail ? n : avail);
    if (gStopSignal || (timeoutMs >= 0 && GetTickCount64() >= deadline)) return -1;
    Sleep(2);
  }
}

bool ChildProcess::Write(const char* data, std::size_t n) { return PipeWrite(toChild_, data, n); }

void ChildProcess::CloseInput() {
  if (toChild_ != -1) CloseHandle(reinterpret_cast<HANDLE>(toChild_));
  toChild_ = -1;
}

void ChildProcess::Kill() {
  // The code given here becomes the child's exit status; being above 0xC0000000, it is worded by
  // DescribeExit as an exception.
  if (Running()) TerminateProcess(static_cast<HANDLE>(process_), 0xC000013Aul);
}

ExitStatus ChildProcess::Wait() {
  if (!started_ || reaped_) return status_;
  WaitForSingleObject(static_cast<HANDLE>(process_), INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(static_cast<HANDLE>(process_), &code);
  status_ = {false, static_cast<int>(code)};
  CloseHandle(static_cast<HANDLE>(process_));
  CloseInput();
  CloseHandle(reinterpret_cast<HANDLE>(fromChild_));
  reaped_ = true;
  return status_;
}

std::filesystem::path ProgramPath() {
  // Large enough for the longest path Windows allows, so the name is not cut. On failure n is 0
  // and the path is empty.
  std::wstring buf(32768, L'\0');
  const DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
  buf.resize(n);
  return std::filesystem::path(buf);
}

void CatchStopSignals() { SetConsoleCtrlHandler(OnConsoleEvent, TRUE); }
// A null handler with TRUE makes the process ignore Ctrl+C, but not Ctrl+Break.
void IgnoreInterrupt() { SetConsoleCtrlHandler(nullptr, TRUE); }

#else
// --------------------------------------------------------------- POSIX ----

intptr_t TakeStandardOutputForFrames() {
  // Text already buffered must leave through the old descriptor before 1 is pointed at the error
  // stream.
  std::fflush(stdout);
  // Asks for a free descriptor from 3 up, clear of the standard three; it closes on exec, so a
  // program started later does not hold the frame pipe open.
  const int mine = ::fcntl(1, F_DUPFD_CLOEXEC, 3);
  ::dup2(2, 1);
  return mine;
}

intptr_t StandardInputHandle() { return 0; }

bool PipeWrite(intptr_t handle, const char* data, std::size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(static_cast<int>(handle), data, n);
    // A signal arrived before any byte was written, so the call is repeated. A short write moves
    // data and n on, and the loop sends the rest.
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    data += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

long PipeRead(intptr_t handle, char* data, std::size_t n) {
  while (true) {
    const ssize_t r = ::read(static_cast<int>(handle), data, n);
    if (r < 0 && errno == EINTR) continue;
    // May be fewer than n bytes; 0 is the end of data and -1 an error.
    return static_cast<long>(r);
  }
}

namespace {

// The two pipes between a supervisor and its child: down (supervisor ->
// child) and up (child -> supervisor); the supervisor's ends are closed on
// exec. False with the reason when one cannot be made.
bool MakeChildPipes(int down[2], int up[2], std::string& error) {
  // down[0] and up[1] stay open across exec, because a spawned program must find them under the
  // numbers in --frames. If the second pipe fails the first is closed, so false leaves nothing
  // open.
  if (::pipe(down) != 0) {
    error = std::string("cannot create a pipe: ") + std::strerror(errno);
    return false;
  }
  if (::pipe(up) != 0) {
    error = std::string("cannot create a pipe: ") + std::strerror(errno);
    ::close(down[0]);
    ::close(down[1]);
    return false;
  }
  ::fcntl(down[1], F_SETFD, FD_CLOEXEC);
  ::fcntl(up[0], F_SETFD, FD_CLOEXEC);
  return true;
}

// "--frames R,W" for the child's ends, then args (first, so that a "--"
// ending the options of args does not take it for a task's name).
std::vector<std::string> WithFrames(const std::vector<std::string>& args, int in, int out) {
  std::vector<std::string> all = {"--frames", std::to_string(in) + "," + std::to_string(out)};
  all.insert(all.end(), args.begin(), args.end());
  return all;
}

// Whether this process runs one thread only (a copy made by fork() has only
// the thread that made it: with others, a lock one of them held would stay
// held in the copy). Known on Linux with the GNU C library (whose on_exit
// a copied worker needs, see worker/FatalEnd.h); elsewhere the answer is no.
bool SingleThreaded() {
#if defined(__linux__) && defined(__GLIBC__)
  std::FILE* f = std::fopen("/proc/self/stat", "r");
  if (!f) return false;
  char buffer[1024];
  const std::size_t n = std::fread(buffer, 1, sizeof buffer - 1, f);
  std::fclose(f);
  buffer[n] = '\0';
  // Field 20 (num_threads) counts from the ')' that ends field 2 (comm).
  const char* p = std::strrchr(buffer, ')');
  // The last ')' is used because the name in field 2 may itself contain spaces and brackets. From
  // there 18 steps, one for each of fields 3 to 20, end at the space before field 20; a line that
  // is too short gives null and the answer no.
  for (int field = 2; p && field < 20; ++field) p = std::strchr(p + 1, ' ');
  return p && std::atoi(p + 1) == 1;
#else
  return false;
#endif
}

}  // namespace

// Takes over the child and the supervisor's two pipe ends, which Wait later closes.
void ChildProcess::Adopt(int pid, int toChild, int fromChild) {
  pid_ = pid;
  toChild_ = toChild;
  fromChild_ = fromChild;
  started_ = true;
}

bool ChildProcess::Start(const std::filesystem::path& program, const std::vector<std::string>& args,
                         std::string& error) {
  int down[2], up[2];
  if (!MakeChildPipes(down, up, error)) return false;
  std::vector<std::string> all = WithFrames(args, down[0], up[1]);
  all.insert(all.begin(), program.string());
  // argv points into the strings of all, which must stay unchanged until posix_spawn has returned.
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  // The error number is returned in rc, not left in errno. The supervisor then closes its copies
  // of the child's ends: with up[1] still open here, Read would never see the end of data.
  const int rc = ::posix_spawn(&pid, all[0].c_str(), nullptr, nullptr, argv.data(), environ);
  ::close(down[0]);
  ::close(up[1]);
  if (rc != 0) {
    error = "cannot start " + program.string() + ": " + std::strerror(rc);
    ::close(down[1]);
    ::close(up[0]);
    return false;
  }
  Adopt(pid, down[1], up[0]);
  return true;
}

bool ChildProcess::Fork(const std::vector<std::string>& args, const char* name,
                        const std::function<int(const std::vector<std::string>&)>& body, std::string& error) {
  if (!SingleThreaded()) {
    error = "the process runs more than one thread";
    return false;
  }
  int down[2], up[2];
  if (!MakeChildPipes(down, up, error)) return false;
  const std::vector<std::string> all = WithFrames(args, down[0], up[1]);
  std::fflush(nullptr);  // nothing buffered is written twice
  const pid_t pid = ::fork();
  if (pid < 0) {
    error = std::string("cannot start a process: ") + std::strerror(errno);
    for (int fd : {down[0], down[1], up[0], up[1]}) ::close(fd);
    return false;
  }
  if (pid == 0) {
    ::close(down[1]);
    ::close(up[0]);
    // As a new program would start: caught signals back to their defaults
    // (ignored ones stay ignored).
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
#if defined(__linux__)
    ::prctl(PR_SET_NAME, name, 0, 0, 0);
#else
    (void)name;
#endif
    ::_exit(body(all));
  }
  ::close(down[0]);
  ::close(up[1]);
  Adopt(pid, down[1], up[0]);
  return true;
}

long ChildProcess::Read(char* data, std::size_t n, int timeoutMs) {
  pollfd p{static_cast<int>(fromChild_), POLLIN, 0};
  // A negative timeoutMs waits without limit. A closed pipe also counts as ready, so the read
  // below gives 0 once the remaining data has been taken.
  const int r = ::poll(&p, 1, timeoutMs);
  if (r <= 0) return -1;  // time is up, or a signal came
  const ssize_t got = ::read(static_cast<int>(fromChild_), data, n);
  // Here -1 means nothing yet and the caller may try again; other errors are reported as 0, like
  // the end of the child's data.
  if (got < 0) return errno == EINTR || errno == EAGAIN ? -1 : 0;
  return static_cast<long>(got);
}

bool ChildProcess::Write(const char* data, std::size_t n) { return PipeWrite(toChild_, data, n); }

void ChildProcess::CloseInput() {
  if (toChild_ != -1) ::close(static_cast<int>(toChild_));
  toChild_ = -1;
}

void ChildProcess::Kill() {
  // A pid may be given to another process once its child is reaped, so the signal depends on
  // Running.
  if (Running()) ::kill(pid_, SIGKILL);
}

ExitStatus ChildProcess::Wait() {
  if (!started_ || reaped_) return status_;
  int st = 0;
  while (::waitpid(pid_, &st, 0) < 0 && errno == EINTR) {
  }
  status_ = WIFSIGNALED(st) ? ExitStatus{true, WTERMSIG(st)} : ExitStatus{false, WEXITSTATUS(st)};
  CloseInput();
  ::close(static_cast<int>(fromChild_));
  reaped_ = true;
  return status_;
}

std::filesystem::path ProgramPath() {
  std::error_code ec;
  // Where this link cannot be read, the result is an empty path and nothing is thrown.
  const auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : p;
}

namespace {
void OnStopSignal(int sig) { gStopSignal = sig; }
}  // namespace

void CatchStopSignals() {
  struct sigaction sa {};
  sa.sa_handler = OnStopSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: a waiting poll returns at once
  ::sigaction(SIGINT, &sa, nullptr);
  ::sigaction(SIGTERM, &sa, nullptr);
  // Writing to a child that has gone then fails, and PipeWrite returns false, where the signal
  // would have ended the supervisor.
  std::signal(SIGPIPE, SIG_IGN);
}

void IgnoreInterrupt() {
#if defined(__linux__)
  // A supervisor killed outright (SIGKILL) takes its worker with it, so
  // that a hung plug-in never outlives it.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
  // Ctrl+C reaches the whole foreground group; ignoring it leaves the stop to the supervisor,
  // whose Kill sends SIGKILL, which cannot be ignored.
  std::signal(SIGINT, SIG_IGN);
  std::signal(SIGTERM, SIG_IGN);  // sent to the whole group by timeout(1), service managers
  std::signal(SIGPIPE, SIG_IGN);  // a supervisor gone is a failed write, then a stop
}

#endif

ChildProcess::~ChildProcess() {
  // Kill comes first because Wait has no time limit and a hung child would block it; Wait then
  // reaps the child and closes the pipes.
  if (Running()) {
    Kill();
    Wait();
  }
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept { *this = std::move(other); }

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this == &other) return *this;
  if (Running()) {
    Kill();
    Wait();
  }
  started_ = std::exchange(other.started_, false);
  reaped_ = std::exchange(other.reaped_, false);
  status_ = other.status_;
  toChild_ = std::exchange(other.toChild_, -1);
  fromChild_ = std::exchange(other.fromChild_, -1);
#if defined(_WIN32)
  process_ = std::exchange(other.process_, nullptr);
#else
  pid_ = std::exchange(other.pid_, -1);
#endif
  return *this;
}

// Gives 0 until a stop is caught, then the number of the latest signal.
int StopSignalCaught() { return gStopSignal; }
