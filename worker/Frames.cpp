/*
 * Builds length-prefixed frames and cuts them back out of a byte stream that may arrive in pieces
 * of any size.
 */
#include "worker/Frames.h"

#include "platform/Cbor.h"

std::string EncodeFrame(Msg type, std::string_view payload) {
  // The length counts the type byte too: a 3-byte payload gives n = 4 and a frame of 8 bytes.
  const auto n = static_cast<uint32_t>(payload.size() + 1);
  std::string out;
  out.reserve(n + 4);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((n >> (8 * i)) & 0xff));
  out.push_back(static_cast<char>(type));
  out.append(payload);
  return out;
}

std::optional<Frame> FrameDecoder::Next() {
  const std::size_t have = buffer_.size() - start_;
  if (have < 4) return std::nullopt;
  uint32_t n = 0;
  for (int i = 3; i >= 0; --i) n = (n << 8) | static_cast<uint8_t>(buffer_[start_ + i]);
  if (n == 0 || n > kMaxFrame) throw CborError("frame of " + std::to_string(n) + " bytes");
  if (have < 4 + static_cast<std::size_t>(n)) return std::nullopt;
  Frame f;
  f.type = static_cast<Msg>(static_cast<uint8_t>(buffer_[start_ + 4]));
  f.payload.assign(buffer_, start_ + 5, n - 1);
  start_ += 4 + n;
  if (start_ == buffer_.size()) {
    buffer_.clear();
    start_ = 0;
  } else if (start_ > 1u << 16) {
    // Erasing moves the unread rest forward, so it waits for more than 64 KiB of used bytes.
    buffer_.erase(0, start_);
    start_ = 0;
  }
  return f;
}
