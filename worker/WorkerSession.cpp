/*
 * Holds the supervisor's side of the talk with a worker. Handle takes one decoded frame, passes it
 * to a hook or dialog or stores it, and returns the bytes to send back, empty when no answer is
 * due; a malformed frame raises CborError. The stored table, points, entry name and fault are what
 * remains when the worker dies. WriteFinalReportAfterEnd builds the missing report from them and
 * has to run before UnexpectedEnd or KilledAfterStop, whose sentences use the report state and
 * last record it sets.
 */
#include "worker/WorkerSession.h"

#include <algorithm>

#include "platform/Error.h"
#include "platform/FileIo.h"
#include "platform/ScriptedDialogs.h"
#include "report/FinalReport.h"
#include "state/ProblemState.h"
#include "state/RunContext.h"
#include "platform/Cbor.h"

// The items carry no names, so their order and number must match DecodeProgress exactly;
// kProtocol, compared at Hello, is what tells two differing layouts apart.
std::string EncodeProgress(const WorkerProgress& p) {
  CborWriter w;
  w.Array(9);
  w.Int(p.ISTEP);
  w.Double(p.QMOD);
  w.Int(p.I0);
  w.Int(p.I9);
  w.Int(p.J9);
  w.Text(p.ImyaQ);
  w.Double(p.BifQ);
  w.Double(p.BifY1);
  w.Double(p.BifY2);
  return w.Take();
}

WorkerProgress DecodeProgress(std::string_view payload) {
  CborReader r(payload);
  if (r.ArrayHeader() != 9) throw CborError("CBOR: a progress frame has nine items");
  WorkerProgress p;
  p.ISTEP = static_cast<int>(r.Int());
  p.QMOD = r.Double();
  p.I0 = static_cast<int>(r.Int());
  p.I9 = static_cast<int>(r.Int());
  p.J9 = static_cast<int>(r.Int());
  p.ImyaQ = r.Text();
  p.BifQ = r.Double();
  p.BifY1 = r.Double();
  p.BifY2 = r.Double();
  // Handle sizes and indexes rows_ with ISTEP, so a value outside 0..MaxEStep is refused before it
  // gets there.
  if (p.ISTEP < 0 || p.ISTEP > MaxEStep) throw CborError("CBOR: a progress frame's ISTEP is out of range");
  return p;
}

std::string EncodeTable(const WorkerTable& t) {
  CborWriter w;
  w.Array(2);
  w.Int(t.MGrB);
  w.Text(t.Zagol);
  return w.Take();
}

WorkerTable DecodeTable(std::string_view payload) {
  CborReader r(payload);
  if (r.ArrayHeader() != 2) throw CborError("CBOR: a table frame has two items");
  WorkerTable t;
  t.MGrB = static_cast<int>(r.Int());
  t.Zagol = r.Text();
  return t;
}

namespace {

std::string OneText(std::string_view payload) {
  CborReader r(payload);
  r.ArrayHeader();
  return r.Text();
}

// The callback writes the whole payload, array header included; the length and type are added
// here.
std::string Reply(Msg type, const std::function<void(CborWriter&)>& items) {
  CborWriter w;
  items(w);
  return EncodeFrame(type, w.Take());
}

}  // namespace

// The worker looks only at the type, so the array is empty. Its answer is a Where frame, which
// Handle stores.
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
      // Passed on undecoded, as the sequence of operations that ReplayCanvasOps takes.
      if (hooks_.onDraw) hooks_.onDraw(f.payload);
      return {};
    case Msg::Confirm: {
      const Answer a = dialogs.Confirm(OneText(f.payload));
      return Reply(Msg::Answer, [&](CborWriter& w) {
        w.Array(1);
        // These codes must agree with RemoteDialogs::Confirm, which reads 0 as Yes, 1 as No and
        // the rest as Other.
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
      // The worker blocks until this Ack, which is made only after the dialog has returned, so the
      // run stands still meanwhile.
      return Reply(Msg::Ack, [](CborWriter& w) { w.Array(0); });
    }
    case Msg::Input: {
      CborReader r(f.payload);
      r.ArrayHeader();
      const std::string caption = r.Text(), prompt = r.Text(), initial = r.Text();
      const std::string answer = dialogs.Input(caption, prompt, initial);
      return Reply(Msg::Reply, [&](CborWriter& w) {
        w.Array(1);
        w.Text(answer);
      });
    }
    case Msg::Progress:
      last_ = DecodeProgress(f.payload);
      // The point with ISTEP = k belongs in rows_[k], so ISTEP = 4 needs five rows. The history
      // only grows: a repeated or smaller ISTEP overwrites its own row and leaves the later ones.
      if (rows_.size() <= static_cast<std::size_t>(last_->ISTEP)) rows_.resize(last_->ISTEP + 1);
      rows_[last_->ISTEP] = {last_->BifQ, last_->BifY1, last_->BifY2};
      if (hooks_.onProgress) hooks_.onProgress(*last_);
      return {};
    case Msg::Table:
      table_ = DecodeTable(f.payload);
      return {};
    case Msg::Where: {
      CborReader r(f.payload);
      r.ArrayHeader();
      // Null means that no entry was being called; a name stored earlier then stays.
      if (!r.IsNull()) entry_ = r.Text();
      return {};
    }
    case Msg::Fault: {
      CborReader r(f.payload);
      r.ArrayHeader();
      faultKind_ = r.Text();
      // The null has to be consumed, or the next read would meet it in place of the detail.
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
      done_ = true;
      return {};
    }
    default:
      // Also reached by the types meant for the worker (Answer, Reply, Ack, Stop) and by unknown
      // bytes, since FrameDecoder does not check the type.
      throw CborError("unknown frame type " + std::to_string(static_cast<int>(f.type)));
  }
}

// The step the worker was at: after the last reported point P (its own
// final report is there, or it had not read its data) or during step P+1,
// whose records may have been begun.
std::string WorkerSession::Where() const {
  std::string where;
  if (!entry_.empty()) where += " in " + entry_;
  if (report_ == EndReport::OfWorker && last_) return where + " after step " + std::to_string(last_->ISTEP);
  // The later of the two sources counts. After a last point of 4, a record of step 7 gives step 7,
  // while a record of step 4 gives step 5. A negative result names no step.
  const int step = std::max(last_ ? last_->ISTEP + 1 : -1, lastRecord_);
  if (step >= 0) where += " during step " + std::to_string(step);
  return where;
}

std::string WorkerSession::ResultsSoFar() const {
  const std::string report =
      report_ == EndReport::Written
          ? ", with the final report of a run that ended early (ISTOP = " + std::to_string(StopModelFault) + ")"
          : "";
  // Progress the worker held back (a quiet run) is lost with a process
  // that was killed; Step_.rsl then says how far the run had come.
  const int first = last_ ? last_->ISTEP + 1 : 0;
  // After a last point of 4, first is 5. A record of step 7 then means that the entries of steps 5
  // and 6 never arrived; a record of step 5 means no loss, because that step was still under way.
  const std::string lost = lastRecord_ > first ? "; the diagram entries of steps " + std::to_string(first) + " to " +
                                                     std::to_string(lastRecord_ - 1) + " of Step_.rsl were lost with the worker"
                                               : "";
  if (last_)
    return "; the results up to step " + std::to_string(last_->ISTEP) + " are in the working folder" + report + lost;
  if (!lost.empty()) return "; the records written so far are in the working folder" + report + lost;
  return "; no step was completed (the records written so far are in the working folder" + report + ")";
}

namespace {

// The number n of the last "ISTEP = n" record of Step_.rsl (looked for in
// its last MiB), or -1.
int LastStepRecord(const std::filesystem::path& file) {
  std::string tail;
  try {
    tail = ReadFileTail(file, "Step_.rsl", std::size_t(1) << 20);
  } catch (const VexaError&) {
    return -1;
  }
  // The line break in front keeps the mark from matching in the middle of a line.
  const std::string mark = "\r\nISTEP = ";
  const std::size_t at = tail.rfind(mark);
  if (at == std::string::npos) return -1;
  int n = 0, digits = 0;
  // Stopping at nine digits keeps n below 1000000000, which fits an int.
  for (std::size_t i = at + mark.size(); i < tail.size() && tail[i] >= '0' && tail[i] <= '9' && digits < 9; ++i, ++digits)
    n = n * 10 + (tail[i] - '0');
  return digits > 0 ? n : -1;
}

// True when Check.rsl's last line is the stop-code line of a final report.
bool EndsWithStopLine(const std::string& check) {
  std::size_t end = check.size();
  while (end > 0 && (check[end - 1] == '\n' || check[end - 1] == '\r')) --end;
  const std::size_t start = check.find_last_of('\n', end == 0 ? 0 : end - 1);
  const std::size_t from = start == std::string::npos ? 0 : start + 1;
  // 19 is the length of the literal, so the stop code after it may be anything. A shorter last
  // line compares unequal.
  return check.compare(from, 19, " Infost:   ISTOP = ") == 0;
}

}  // namespace

EndReport WorkerSession::WriteFinalReportAfterEnd(const std::filesystem::path& workDir, std::string& error) {
  // Reset first, so that a failure below leaves None and the messages claim no report.
  report_ = EndReport::None;
  // Without a Table frame there is no MGrB or Zagol to write a report with.
  if (!table_) return report_;
  ProblemState s;
  s.WorkDir = workDir;
  try {
    // A report the worker finished itself is left alone, as another would repeat it. Step_.rsl is
    // not searched in this case.
    if (EndsWithStopLine(ReadFileBytes(WorkFile(s, "Check.rsl"), "Check.rsl"))) return report_ = EndReport::OfWorker;
    lastRecord_ = LastStepRecord(WorkFile(s, "Step_.rsl"));
    // The counters as the run driver has them after a fault during step
    // P+1: entries 1..P+1 of the diagram history complete.
    const int completed = static_cast<int>(rows_.size());
    s.MGrB = table_->MGrB;
    s.Zagol = table_->Zagol;
    s.ISTEP = completed;
    s.ISTOP = StopModelFault;
    Resize(s.BifQ, completed + 2);
    Resize(s.BifY1, completed + 2);
    Resize(s.BifY2, completed + 2);
    // The diagram history counts from 1 and rows_ from 0: the point with ISTEP = 4 lies in
    // rows_[4] and becomes entry 5. If it is the highest, completed is 5, which is also the number
    // of the step that was under way.
    for (int k = 1; k <= completed; ++k) {
      s.BifQ[k] = rows_[k - 1][0];
      s.BifY1[k] = rows_[k - 1][1];
      s.BifY2[k] = rows_[k - 1][2];
    }
    RunContext rc;
    rc.CompletedPoints = completed;
    ScriptedDialogs quiet;  // StopModelFault has no message box
    rc.dialogs = &quiet;
    s.CheckFile.Append(WorkFile(s, "Check.rsl"), "Check.rsl");
    s.Bif2File.Append(WorkFile(s, "Bif2_.rsl"), "Bif2_.rsl");
    WriteFinalReport(s, rc);
    s.CheckFile.Close();
    s.Bif2File.Close();
  } catch (const VexaError& e) {
    error = std::string("the final report could not be added: ") + e.what();
    return report_;
  }
  return report_ = EndReport::Written;
}

std::string WorkerSession::UnexpectedEnd(const ExitStatus& status) const {
  // A worker that reported a fatal signal ended by it, also where the C
  // library ends a raised signal with an exit status (Windows: 3).
  const int sig = FaultSignal();
  std::string what = DescribeExit(sig > 0 && !status.signaled ? ExitStatus{true, sig} : status);
  // The worker's terminate handler aborts after sending the frame, so the status alone would show
  // only the abort; the exception's own text goes in front of it.
  if (faultKind_ == "exception" && !faultDetail_.empty())
    what = "an exception escaped: " + Escaped(faultDetail_) + "; " + what;
  // The plug-in is named as the cause only if a Where or Fault frame gave an entry point.
  const char* who = entry_.empty() ? "The run's worker process ended the run" : "The model plug-in ended the run";
  return std::string(who) + " (" + what + ")" + Where() + ResultsSoFar();
}

std::string WorkerSession::KilledAfterStop(int graceSeconds) const {
  return "The model plug-in did not stop within " + std::to_string(graceSeconds) +
         " seconds and was ended" + Where() + ResultsSoFar();
}

// Reads the decimal text that the worker's signal handler sent: "11" gives 1, then 11. Another
// kind of fault, an empty detail or a character that is not a digit gives -1, which UnexpectedEnd
// takes as no signal reported.
int WorkerSession::FaultSignal() const {
  if (faultKind_ != "signal" || faultDetail_.empty()) return -1;
  int sig = 0;
  for (char c : faultDetail_) {
    if (c < '0' || c > '9') return -1;
    sig = sig * 10 + (c - '0');
  }
  return sig;
}
