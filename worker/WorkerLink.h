// The worker's end of its pipes to the supervisor: the run's dialogs, canvas
// and text output as frames (worker/Frames.h), the answers waited for, and
// a Stop from the supervisor noted for the run's next accepted point.
//
// A reader thread takes the supervisor's frames as they come: an answer is
// handed to the question waiting for it; Stop raises the stop flag and is
// answered at once with Where (the entry point being called), so that a
// supervisor that must kill a hung plug-in can still say where it hung. The
// end of the supervisor's pipe counts as a Stop, and every question then
// gets the answer that ends the run.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <streambuf>
#include <string>

#include "platform/Dialogs.h"
#include "platform/Process.h"
#include "picture/CanvasOps.h"
#include "worker/Frames.h"

class WorkerLink {
 public:
  explicit WorkerLink(PipeEnds ends) : ends_(ends) {}
  WorkerLink(const WorkerLink&) = delete;
  WorkerLink& operator=(const WorkerLink&) = delete;

  // With coalescing on (a supervisor that only shows the latest progress),
  // a Progress frame coming less than kCoalesce after the last frame written
  // waits behind the ones already waiting (each carries its point's diagram
  // entry, which the supervisor keeps for the final report); they go out in
  // one write before the next other frame, when the buffer is full,
  // kCoalesce after the last frame at the latest (a thread of its own), and
  // before the Fault frame of a fatal end. Set before Start.
  void CoalesceProgress(bool on) { coalesce_ = on; }
  static constexpr std::chrono::milliseconds kCoalesce{20};

  // Sends Hello and starts the reader thread (and, with coalescing, the
  // thread that sends a waiting progress); detached: they may still be
  // blocked when the process exits.
  void Start();
  // Sends the progress of an accepted point (a Progress payload).
  void SendProgress(const std::string& payload);
  // Sends a frame after the text and drawing not yet sent; thread-safe.
  void Send(Msg type, const std::string& payload);
  // After the last frame (Done): the thread that sends a waiting progress
  // ends now, the reader thread at the end of the supervisor's pipe, so that
  // neither is left for the end of the process to stop (which waits for
  // every thread, each woken on its own processor).
  void Finish();
  // Waits for the supervisor's next answer (Answer, Reply or Ack); nothing
  // when its pipe has closed.
  std::optional<Frame> AwaitReply();
  bool StopRequested() const { return stop_.load(); }

  // Text written to the run's output streams (stream 1 out, 2 error).
  void AddText(int stream, const char* data, std::size_t n);
  // Sends the text and drawing not yet sent, as Send does before its frame.
  void FlushText();
  // The canvas whose operations travel with the next frame sent; a held
  // canvas's only with frames other than Progress (Present sends nothing).
  void SetCanvas(CanvasRecorder* canvas, bool held = false) {
    canvas_ = canvas;
    canvasHeld_ = held;
  }
  intptr_t OutHandle() const { return ends_.out; }

 private:
  using Clock = std::chrono::steady_clock;

  void ReadLoop();
  void SendWaitingLoop();  // the waiting progress out when it is due
  void FlushLocked(bool drawing = true);  // text, then drawing, as frames; mutex_ held
  void WriteLocked(Msg type, const std::string& payload);  // after the waiting progress
  void WriteFrameLocked(const std::string& frame);          // an encoded frame as it stands
  // The waiting progress, if any, to the pipe; mutex_ held or from a fatal end.
  void WriteWaitingProgress();
  static void WriteWaitingProgressOfTheLink();  // for the fatal-end handlers

  PipeEnds ends_;
  std::mutex mutex_;  // one frame at a time on the pipe, and the text buffers
  std::string text_;
  int textStream_ = 1;
  CanvasRecorder* canvas_ = nullptr;
  bool canvasHeld_ = false;
  std::atomic<bool> stop_{false};
  bool coalesce_ = false;
  Clock::time_point lastWrite_{};  // under mutex_
  // The encoded Progress frames waiting to be sent (waitingSize_ bytes, 0:
  // none), in a fixed buffer so that a signal handler can send them.
  char waiting_[16384] = {};
  std::atomic<std::size_t> waitingSize_{0};
  std::condition_variable waitingSet_;  // with mutex_
  bool timing_ = false;  // the sending thread waits for a due time (under mutex_)
  bool finished_ = false;  // Finish was called (under mutex_)
  std::mutex replyMutex_;
  std::condition_variable replyReady_;
  std::deque<Frame> replies_;
  bool closed_ = false;  // under replyMutex_
};

// The run's dialogs as questions to the supervisor.
class RemoteDialogs : public Dialogs {
 public:
  explicit RemoteDialogs(WorkerLink& link) : link_(link) {}
  Answer Confirm(const std::string& text) override;
  void Message(const std::string& text) override;
  void Error(const std::string& text) override;
  std::string Input(const std::string& caption, const std::string& prompt,
                    const std::string& defaultText) override;

 private:
  WorkerLink& link_;
};

// The run's canvas: operations recorded, sent with every Present (and with
// any other frame, so that the supervisor always sees them in order). For a
// picture saved only at the end (held), the operations are kept, what later
// ones hide dropped, and sent with the next frame other than Progress (at
// the latest with Done).
class RemoteCanvas : public CanvasRecorder {
 public:
  explicit RemoteCanvas(WorkerLink& link, bool held = false)
      : CanvasRecorder(held), link_(link), held_(held) {
    link_.SetCanvas(this, held);
  }
  ~RemoteCanvas() override { link_.SetCanvas(nullptr); }

 protected:
  void OnPresent() override {
    if (!held_) link_.Send(Msg::Draw, {});
  }

 private:
  WorkerLink& link_;
  bool held_;
};

// An output stream buffer whose text goes to the supervisor as Text frames.
class RemoteTextBuf : public std::streambuf {
 public:
  RemoteTextBuf(WorkerLink& link, int stream) : link_(link), stream_(stream) {}

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  // A flush of the stream sends the text gathered so far.
  int sync() override;

 private:
  WorkerLink& link_;
  int stream_;
};
