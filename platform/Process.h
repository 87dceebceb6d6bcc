// A child process with a pair of pipes, and the child's view of that pair:
// the supervisor of a run starts its worker with ChildProcess and talks to it
// over the pipes; the worker finds its ends in its arguments (PipeEnds).
// POSIX (posix_spawn, pipe, poll, waitpid) and Windows (CreateProcessW,
// CreatePipe, PeekNamedPipe, WaitForSingleObject) behind one interface.
//
// Order of use (supervisor): Start; Read/Write while it runs; Kill if needed;
// Wait for its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// How a process ended: by a signal (POSIX) or with an exit status.
struct ExitStatus {
  bool signaled = false;
  int code = 0;  // the signal number, or the exit status
};

// "signal 11, segmentation fault", "exit status 3", "exception 0xC0000005,
// access violation" (Windows).
std::string DescribeExit(const ExitStatus& status);

// The two pipe handles of the child, as text in its arguments ("R,W").
struct PipeEnds {
  intptr_t in = -1;   // frames from the supervisor
  intptr_t out = -1;  // frames to the supervisor
};
bool ParsePipeEnds(const std::string& text, PipeEnds& ends);
// For a worker whose frames go out on its standard output ("--frames 0,1",
// as a QProcess gives it): a handle of its own for the frames, and the
// standard output sent to the standard error from now on, so that what the
// plug-in prints never mixes with the frames.
intptr_t TakeStandardOutputForFrames();
// The handle of the standard input (for "--frames 0,1").
intptr_t StandardInputHandle();
// Writes all n bytes (blocking); false when the other end is gone.
bool PipeWrite(intptr_t handle, const char* data, std::size_t n);
// Reads at most n bytes (blocking): the count, 0 at the end, -1 on error.
long PipeRead(intptr_t handle, char* data, std::size_t n);

class ChildProcess {
 public:
  ChildProcess() = default;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  // The child changes owner; the moved-from object owns none.
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;  // after ending its own as the destructor does
  ~ChildProcess();  // kills and reaps a child still running

  // Starts program with args; the argument "--frames R,W" naming the child's
  // pipe ends is added after them. The child inherits the standard streams.
  bool Start(const std::filesystem::path& program, const std::vector<std::string>& args,
             std::string& error);
  // Starts the child as a copy of this process that runs body(args with
  // "--frames R,W") and ends with its result, named name where the system
  // shows process names: what Start of a program doing the same would do,
  // without loading that program. Only where fork() exists and this process
  // runs one thread; false with the reason otherwise (then Start it).
  bool Fork(const std::vector<std::string>& args, const char* name,
            const std::function<int(const std::vector<std::string>&)>& body, std::string& error);
  // Waits up to timeoutMs (negative: without limit) for bytes from the child:
  // the count read, 0 at the end of its output, -1 when nothing came in time
  // (or a signal interrupted the wait).
  long Read(char* data, std::size_t n, int timeoutMs);
  bool Write(const char* data, std::size_t n);
  // Closes the pipe to the child: it reads the end of its input (nothing can
  // be written to it after this).
  void CloseInput();
  void Kill();
  // Waits for the end of the child (once).
  ExitStatus Wait();
  bool Running() const { return started_ && !reaped_; }

 private:
#if !defined(_WIN32)
  void Adopt(int pid, int toChild, int fromChild);  // the child is running
#endif
  bool started_ = false, reaped_ = false;
  ExitStatus status_;
  intptr_t toChild_ = -1, fromChild_ = -1;
#if defined(_WIN32)
  void* process_ = nullptr;
#else
  int pid_ = -1;
#endif
};

// The full path of the running program (for its companions beside it).
std::filesystem::path ProgramPath();

// SIGINT and SIGTERM (Ctrl+C and Ctrl+Break on Windows) only raise a flag
// from now on; SIGPIPE is ignored (a pipe to a dead child is an error return).
void CatchStopSignals();
// The signal caught (SIGINT, SIGTERM), 0 when none.
int StopSignalCaught();
// In a worker: SIGINT and SIGTERM, which a terminal or a service manager
// sends to the whole process group, are ignored (the supervisor stops the
// run), and so is SIGPIPE; on Linux the worker also ends with its
// supervisor, however that ends.
void IgnoreInterrupt();
