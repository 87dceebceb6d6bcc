#include "worker/WorkerLink.h"

#include <cstring>
#include <thread>

#include "platform/Cbor.h"
#include "worker/EntryTrace.h"
#include "worker/FatalEnd.h"

namespace {
WorkerLink* gLink = nullptr;  // the process's link, for the fatal-end handlers
}  // namespace

void WorkerLink::Start() {
  CborWriter w;
  w.Array(1);
  w.UInt(kProtocol);
  Send(Msg::Hello, w.Take());
  if (coalesce_) {
    gLink = this;
    SetBeforeFault(WriteWaitingProgressOfTheLink);
  }
  // The reader starts the sending thread, so that the run's thread starts
  // one thread only (some 50 microseconds each); a progress that waits
  // before the sender runs is found by its first look.
  std::thread([this] {
    if (coalesce_) std::thread([this] { SendWaitingLoop(); }).detach();
    ReadLoop();
  }).detach();
}

// Takes no lock, because a fatal-end handler may interrupt a thread that already holds mutex_. The
// exchange to 0 makes a second caller find nothing to write.
void WorkerLink::WriteWaitingProgress() {
  // Taken whole by one writer only: the thread that sends it when due, the
  // next frame, or a fatal end.
  if (const std::size_t n = waitingSize_.exchange(0)) PipeWrite(ends_.out, waiting_, n);
}

void WorkerLink::WriteWaitingProgressOfTheLink() {
  if (gLink) gLink->WriteWaitingProgress();
}

// The waiting progress is older than this frame, so it goes first and the supervisor sees both in
// order.
void WorkerLink::WriteLocked(Msg type, const std::string& payload) {
  WriteWaitingProgress();
  WriteFrameLocked(EncodeFrame(type, payload));
}

void WorkerLink::WriteFrameLocked(const std::string& frame) {
  PipeWrite(ends_.out, frame.data(), frame.size());
  lastWrite_ = Clock::now();
}

void WorkerLink::SendProgress(const std::string& payload) {
  std::lock_guard lock(mutex_);
  FlushLocked(!canvasHeld_);
  const std::string frame = EncodeFrame(Msg::Progress, payload);
  const std::size_t held = waitingSize_.load();
  if (!coalesce_ || held + frame.size() > sizeof waiting_ || Clock::now() - lastWrite_ >= kCoalesce) {
    WriteWaitingProgress();  // the earlier points first
    WriteFrameLocked(frame);
    return;
  }
  // Added behind the frames that wait; a handler sends the frames the size
  // counted before or after, never a half-copied one.
  std::memcpy(waiting_ + held, frame.data(), frame.size());
  waitingSize_.store(held + frame.size());
  if (!timing_) waitingSet_.notify_one();  // a timing thread looks again when due
}

void WorkerLink::Finish() {
  std::lock_guard lock(mutex_);
  finished_ = true;
  waitingSet_.notify_one();
}

void WorkerLink::SendWaitingLoop() {
  std::unique_lock lock(mutex_);
  while (true) {
    timing_ = false;
    waitingSet_.wait(lock, [&] { return waitingSize_.load() > 0 || finished_; });
    if (finished_) return;  // after Done, whose frame sent what waited
    // Woken once per waiting progress: newer ones replace it without waking
    // this thread, which looks again when the first is due.
    timing_ = true;
    const Clock::time_point due = lastWrite_ + kCoalesce;
    if (Clock::now() < due) {
      waitingSet_.wait_until(lock, due);
      continue;  // sent meanwhile, or still waiting: looked at again
    }
    WriteWaitingProgress();
    lastWrite_ = Clock::now();
  }
}

// The caller holds mutex_. Text goes before drawing, and empty ones send no frame.
void WorkerLink::FlushLocked(bool drawing) {
  if (!text_.empty()) {
    CborWriter w;
    w.Array(2);
    w.UInt(static_cast<uint64_t>(textStream_));
    w.Bytes(text_);
    text_.clear();
    WriteLocked(Msg::Text, w.Take());
  }
  if (drawing && canvas_ && !canvas_->Empty()) WriteLocked(Msg::Draw, canvas_->Take());
}

void WorkerLink::Send(Msg type, const std::string& payload) {
  std::lock_guard lock(mutex_);
  FlushLocked();
  // A Draw of its own only pushes out what is recorded (done just above).
  if (type != Msg::Draw) WriteLocked(type, payload);
}

void WorkerLink::FlushText() {
  std::lock_guard lock(mutex_);
  FlushLocked();
}

void WorkerLink::AddText(int stream, const char* data, std::size_t n) {
  std::lock_guard lock(mutex_);
  // A Text frame names a single stream, so what the other stream gathered must leave before
  // textStream_ changes.
  if (stream != textStream_ && !text_.empty()) FlushLocked();
  textStream_ = stream;
  text_.append(data, n);
}

void WorkerLink::ReadLoop() {
  FrameDecoder decoder;
  char buf[4096];
  bool open = true;
  while (open) {
    const long n = PipeRead(ends_.in, buf, sizeof buf);
    if (n <= 0) break;
    decoder.Feed(buf, static_cast<std::size_t>(n));
    try {
      while (auto f = decoder.Next()) {
        if (f->type == Msg::Stop) {
          // Handled on this thread because the run's own thread may be stuck inside an entry point
          // and unable to answer.
          stop_ = true;
          CborWriter w;
          w.Array(1);
          if (const char* entry = CurrentEntry())
            w.Text(entry);
          else
            w.Null();
          std::lock_guard lock(mutex_);
          WriteLocked(Msg::Where, w.Take());  // after the waiting progress
        } else {
          std::lock_guard lock(replyMutex_);
          replies_.push_back(std::move(*f));
          replyReady_.notify_all();
        }
      }
    } catch (const CborError&) {
      open = false;
    }
  }
  // Reached when the pipe ends or a frame is malformed. Setting closed_ wakes a dialog that would
  // otherwise wait forever for its reply.
  stop_ = true;
  std::lock_guard lock(replyMutex_);
  closed_ = true;
  replyReady_.notify_all();
}

std::optional<Frame> WorkerLink::AwaitReply() {
  std::unique_lock lock(replyMutex_);
  replyReady_.wait(lock, [&] { return !replies_.empty() || closed_; });
  // Replies queued before the pipe closed are still handed out; nullopt comes only once none is
  // left.
  if (replies_.empty()) return std::nullopt;
  Frame f = std::move(replies_.front());
  replies_.pop_front();
  return f;
}

// ------------------------------------------------------------ dialogs ----

namespace {
std::string OneText(const std::string& text) {
  CborWriter w;
  w.Array(1);
  w.Text(text);
  return w.Take();
}
}  // namespace

Answer RemoteDialogs::Confirm(const std::string& text) {
  link_.Send(Msg::Confirm, OneText(text));
  const auto reply = link_.AwaitReply();
  if (!reply || reply->type != Msg::Answer) return Answer::No;  // the supervisor is gone: end the run
  try {
    CborReader r(reply->payload);
    r.ArrayHeader();
    const uint64_t a = r.UInt();
    return a == 0 ? Answer::Yes : a == 1 ? Answer::No : Answer::Other;
  } catch (const CborError&) {
    return Answer::No;
  }
}

void RemoteDialogs::Message(const std::string& text) {
  link_.Send(Msg::Message, OneText(text));
  // The result is ignored, but the Ack must be taken: replies are matched to questions by order
  // alone, and one left in the queue would reach the next Confirm, which would then return No.
  link_.AwaitReply();
}

void RemoteDialogs::Error(const std::string& text) {
  link_.Send(Msg::Error, OneText(text));
  link_.AwaitReply();
}

std::string RemoteDialogs::Input(const std::string& caption, const std::string& prompt,
                                 const std::string& defaultText) {
  CborWriter w;
  w.Array(3);
  w.Text(caption);
  w.Text(prompt);
  w.Text(defaultText);
  link_.Send(Msg::Input, w.Take());
  const auto reply = link_.AwaitReply();
  if (!reply || reply->type != Msg::Reply) return "0";  // no more steps
  try {
    CborReader r(reply->payload);
    r.ArrayHeader();
    return r.Text();
  } catch (const CborError&) {
    return "0";
  }
}

// --------------------------------------------------------------- text ----

RemoteTextBuf::int_type RemoteTextBuf::overflow(int_type c) {
  if (c != traits_type::eof()) {
    const char ch = traits_type::to_char_type(c);
    link_.AddText(stream_, &ch, 1);
  }
  // For eof this returns some other value, since returning eof would report a failure to the
  // stream.
  return traits_type::not_eof(c);
}

std::streamsize RemoteTextBuf::xsputn(const char* s, std::streamsize n) {
  link_.AddText(stream_, s, static_cast<std::size_t>(n));
  return n;
}

int RemoteTextBuf::sync() {
  link_.FlushText();
  return 0;
}
