/*
 * Turns each worker frame into a dialog call, a hook call or a stored fact, and gives back an
 * encoded answer for the four dialog questions or an empty string for the other frames. Progress,
 * Where and Fault frames leave behind the last step, the entry point and the fault details. The
 * messages for a run that ended early are built from these, so the frames received must be handled
 * before such a message is asked for. The Progress payload is written and read here too, so both
 * ends share one layout.
 */
#include "worker/WorkerSession.h"

#include "worker/Cbor.h"

std::string EncodeProgress(const WorkerProgress& p) {
  CborWriter w;
  w.Array(6);
  w.Int(p.ISTEP);
  w.Double(p.QMOD);
  w.Int(p.I0);
  w.Int(p.I9);
  w.Int(p.J9);
  w.Text(p.ImyaQ);
  return w.Take();
}

WorkerProgress DecodeProgress(std::string_view payload) {
  CborReader r(payload);
  // The items carry no names, only their order, so a change to EncodeProgress must be made here as
  // well.
  if (r.ArrayHeader() != 6) throw CborError("CBOR: a progress frame has six items");
  WorkerProgress p;
  p.ISTEP = static_cast<int>(r.Int());
  p.QMOD = r.Double();
  p.I0 = static_cast<int>(r.Int());
  p.I9 = static_cast<int>(r.Int());
  p.J9 = static_cast<int>(r.Int());
  p.ImyaQ = r.Text();
  return p;
}

namespace {

std::string OneText(std::string_view payload) {
  CborReader r(payload);
  r.ArrayHeader();
  return r.Text();
}

// The items function writes the array header itself, even for an empty answer, where it is
// Array(0).
std::string Reply(Msg type, const std::function<void(CborWriter&)>& items) {
  CborWriter w;
  items(w);
  return EncodeFrame(type, w.Take());
}

}  // namespace

std::string WorkerSession::StopFrame() { return Reply(Msg::Stop, [](CborWriter& w) { w.Array(0); }); }

std::string WorkerSession::Handle(const Frame& f) {
  Dialogs& dialogs = hooks_.dialogs;
  switch (f.type) {
    case Msg::Hello: {
      CborReader r(f.payload);
      r.ArrayHeader();
      if (r.UInt() != static_cast<uint64_t>(kProtocol)) throw CborError("the worker speaks another protocol");
      return {};
    }
    case Msg::Text: {
      CborReader r(f.payload);
      r.ArrayHeader();
      const auto stream = static_cast<int>(r.UInt());
      const std::string text = r.Bytes();
      if (hooks_.onText) hooks_.onText(stream, text);
      return {};
    }
    case Msg::Draw:
      if (hooks_.onDraw) hooks_.onDraw(f.payload);
      return {};
    case Msg::Confirm: {
      const Answer a = dialogs.Confirm(OneText(f.payload));
      return Reply(Msg::Answer, [&](CborWriter& w) {
        w.Array(1);
        // Any answer other than Yes or No goes out as 2.
        w.UInt(a == Answer::Yes ? 0 : a == Answer::No ? 1 : 2);
      });
    }
    case Msg::Message:
    case Msg::Error: {
      const std::string text = OneText(f.payload);
      if (f.type == Msg::Message)
        dialogs.Message(text);
      else
        dialogs.Error(text);
      return Reply(Msg::Ack, [](CborWriter& w) { w.Array(0); });
    }
    case Msg::Input: {
      CborReader r(f.payload);
      r.ArrayHeader();
      // The declarators are initialised from left to right, which keeps the three reads in the
      // order of the payload.
      const std::string caption = r.Text(), prompt = r.Text(), initial = r.Text();
      const std::string answer = dialogs.Input(caption, prompt, initial);
      return Reply(Msg::Reply, [&](CborWriter& w) {
        w.Array(1);
        w.Text(answer);
      });
    }
    case Msg::Progress:
      // Stored before the hook runs; a payload that does not decode throws first and leaves the
      // previous step in place.
      last_ = DecodeProgress(f.payload);
      if (hooks_.onProgress) hooks_.onProgress(*last_);
      return {};
    case Msg::Where: {
      CborReader r(f.payload);
      r.ArrayHeader();
      // A null leaves the entry point known from an earlier frame as it was.
      if (!r.IsNull()) entry_ = r.Text();
      return {};
    }
    case Msg::Fault: {
      CborReader r(f.payload);
      r.ArrayHeader();
      faultKind_ = r.Text();
      // The null has to be stepped over, or the next read would meet it instead of the detail
      // text.
      if (r.IsNull())
        r.Skip();
      else
        entry_ = r.Text();
      faultDetail_ = r.Text();
      return {};
    }
    case Msg::Done: {
      CborReader r(f.payload);
      r.ArrayHeader();
      exitCode_ = static_cast<int>(r.Int());
      // Set last, so a Done frame whose code cannot be read does not count as done.
      done_ = true;
      return {};
    }
    default:
      throw CborError("unknown frame type " + std::to_string(static_cast<int>(f.type)));
  }
}

std::string WorkerSession::Where() const {
  std::string where;
  if (!entry_.empty()) where += " in " + entry_;
  if (last_) where += " at step " + std::to_string(last_->ISTEP);
  return where;
}

std::string WorkerSession::ResultsSoFar() const {
  if (last_)
    return "; the results up to step " + std::to_string(last_->ISTEP) + " are in the working folder";
  return "; no step was completed (the records written so far are in the working folder)";
}

std::string WorkerSession::UnexpectedEnd(const ExitStatus& status) const {
  // A worker that reported a fatal signal ended by it, also where the C
  // library ends a raised signal with an exit status (Windows: 3).
  const int sig = FaultSignal();
  // With the detail "11" and a status that is not signaled, signal 11 is described; a status
  // already signaled is described as it stands.
  std::string what = DescribeExit(sig > 0 && !status.signaled ? ExitStatus{true, sig} : status);
  if (faultKind_ == "exception" && !faultDetail_.empty())
    what = "an exception escaped: " + faultDetail_ + "; " + what;
  // The plug-in is named as the cause only when a Where or Fault frame gave an entry point.
  const char* who = entry_.empty() ? "The run's worker process ended the run" : "The model plug-in ended the run";
  return std::string(who) + " (" + what + ")" + Where() + ResultsSoFar();
}

std::string WorkerSession::KilledAfterStop(int graceSeconds) const {
  return "The model plug-in did not stop within " + std::to_string(graceSeconds) +
         " seconds and was ended" + Where() + ResultsSoFar();
}

int WorkerSession::FaultSignal() const {
  if (faultKind_ != "signal" || faultDetail_.empty()) return -1;
  int sig = 0;
  for (char c : faultDetail_) {
    // One character that is not a digit rejects the whole detail, while "11" builds up as 1, then
    // 1 * 10 + 1 = 11.
    if (c < '0' || c > '9') return -1;
    sig = sig * 10 + (c - '0');
  }
  return sig;
}
