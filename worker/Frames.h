// The framed messages between a run's worker process and its supervisor.
// A frame is a 4-byte little-endian length n, then n bytes: one byte of
// message type and its payload, one CBOR item (an array; platform/Cbor.h).
//
//   worker -> supervisor                      supervisor -> worker
//   Hello    [protocol]                       Answer  [Answer as 0 Yes, 1 No, 2 Other]
//   Text     [stream 1|2, bytes]              Reply   [text]      (to Input)
//   Draw     [op, op, ...]  (picture/CanvasOps) Ack     []          (to Message, Error)
//   Confirm  [text]            -> Answer      Stop    []
//   Message  [text]            -> Ack
//   Error    [text]            -> Ack
//   Input    [caption, prompt, default] -> Reply
//   Table    [MGrB, Zagol]  (the data are read; once)
//   Progress [ISTEP, QMOD, I0, I9, J9, parameter name, BifQ, BifY1, BifY2]
//            (every accepted point, with its diagram entry ISTEP+1)
//   Where    [entry point or null, ISTEP]   (answer to Stop, at once)
//   Fault    [kind, entry point or null, detail]  (just before a fatal end)
//   Done     [exit status]   (the run is over; the worker exits next)
//
// With Table and the Progress frames the supervisor holds what the final
// report of the run needs (Check.rsl's stop line, Bif2_.rsl's table), and
// writes it should the worker end before it does (WorkerSession).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

enum class Msg : uint8_t {
  Hello = 1,
  Text = 2,
  Draw = 3,
  Confirm = 4,
  Message = 5,
  Error = 6,
  Input = 7,
  Progress = 8,
  Where = 9,
  Fault = 10,
  Done = 11,
  Table = 12,
  Answer = 32,
  Reply = 33,
  Ack = 34,
  Stop = 35,
};

constexpr int kProtocol = 2;
// A frame longer than this is taken for a broken stream.
constexpr uint32_t kMaxFrame = 256u << 20;

struct Frame {
  Msg type{};
  std::string payload;  // one CBOR item
};

// The bytes of a frame with this type and payload.
std::string EncodeFrame(Msg type, std::string_view payload);

// Collects bytes as they arrive and hands out whole frames.
class FrameDecoder {
 public:
  void Feed(const char* data, std::size_t n) { buffer_.append(data, n); }
  // The next whole frame, if one is there. Raises CborError for a length
  // beyond kMaxFrame or an empty frame.
  std::optional<Frame> Next();
  bool Empty() const { return buffer_.size() == start_; }

 private:
  std::string buffer_;
  std::size_t start_ = 0;
};
