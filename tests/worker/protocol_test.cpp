// The worker's messages: CBOR items as RFC 8949 (appendix A) writes them,
// frames cut anywhere by the pipe, and a run's drawing replayed exactly.
#include <gtest/gtest.h>

#include <cmath>

#include "picture/RecordingCanvas.h"
#include "support/TaskRun.h"
#include "picture/CanvasOps.h"
#include "platform/Cbor.h"
#include "worker/Frames.h"

namespace {

// Checks the worker's messages from the bytes up: CBOR items against known encodings, frames fed
// to a decoder in small pieces, and a drawing sent through its recorded form. Hex and Unhex let
// the expected bytes stand as readable text. The last test runs the same task twice, once straight
// into a RecordingCanvas and once into a CanvasRecorder whose bytes are replayed into a second
// RecordingCanvas, and SameOps compares the two lists.
std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string h;
  // The unsigned type matters: where char is signed, a byte such as 0xfb would be negative and c
  // >> 4 would index before the digits.
  for (unsigned char c : bytes) {
    h.push_back(digits[c >> 4]);
    h.push_back(digits[c & 15]);
  }
  return h;
}

// Takes two digits at a time, so "1818" gives the bytes 0x18 0x18; an odd last digit is dropped
// and an empty string gives no bytes.
std::string Unhex(const std::string& hex) {
  std::string b;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) b.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return b;
}

TEST(Cbor, WritesAndReadsTheItemsOfTheStandardsExamples) {
  // The values straddle the changes of width: 23 still fits in the first byte, 24 needs one more
  // (18 18). A negative n is stored as -1 - n, so -100 becomes 99, hex 63, behind the head 38.
  struct Case {
    int64_t value;
    const char* hex;
  } integers[] = {{0, "00"},           {23, "17"},          {24, "1818"},        {100, "1864"},
                  {1000, "1903e8"},    {1000000, "1a000f4240"}, {1000000000000, "1b000000e8d4a51000"},
                  {-1, "20"},          {-100, "3863"},      {-1000, "3903e7"}};
  for (const Case& c : integers) {
    CborWriter w;
    w.Int(c.value);
    EXPECT_EQ(Hex(w.Data()), c.hex) << c.value;
    const std::string bytes = Unhex(c.hex);
    CborReader r(bytes);
    EXPECT_EQ(r.Int(), c.value);
    EXPECT_TRUE(r.AtEnd());
  }
  CborWriter w;
  w.Array(3);
  w.Text("IETF");
  w.Double(1.1);
  w.Bool(true);
  w.Null();
  w.Bytes(std::string("\x01\x02\x03\x04", 4));
  EXPECT_EQ(Hex(w.Data()), "83" "6449455446" "fb3ff199999999999a" "f5" "f6" "4401020304");
  CborReader r(w.Data());
  EXPECT_EQ(r.ArrayHeader(), 3u);
  EXPECT_EQ(r.Text(), "IETF");
  EXPECT_EQ(r.Double(), 1.1);
  EXPECT_TRUE(r.Bool());
  EXPECT_TRUE(r.IsNull());
  // IsNull only looks at the item; Skip has to consume it before the byte string can be read.
  r.Skip();
  EXPECT_EQ(r.Bytes(), std::string("\x01\x02\x03\x04", 4));

  // Floats of other widths, as another encoder may send them.
  struct Float {
    const char* hex;
    double value;
  } floats[] = {{"f93c00", 1.0}, {"f97bff", 65504.0}, {"f90001", 5.960464477539063e-8},
                {"fa47c35000", 100000.0}, {"f9c400", -4.0}, {"fb7e37e43c8800759c", 1.0e300}};
  // The heads f9, fa and fb mark 16, 32 and 64 bit floats. The comparison is exact, since widening
  // to double loses nothing: f97bff is the largest finite half, f90001 the smallest, 2^-24.
  for (const Float& f : floats) {
    const std::string bytes = Unhex(f.hex);
    CborReader fr(bytes);
    EXPECT_EQ(fr.Double(), f.value) << f.hex;
  }
}

TEST(Cbor, RefusesWhatDoesNotRead) {
  // None of these holds an integer followed by a text: 18 lacks its argument byte, 6449 announces
  // four characters and has one, and 5b...10 announces 16 bytes with none behind it.
  for (const char* hex : {"", "18", "6449", "1f", "5b0000000000000010", "60"}) {
    SCOPED_TRACE(hex);
    const std::string bytes = Unhex(hex);
    CborReader r(bytes);
    EXPECT_THROW({
      r.Int();
      r.Text();
    }, CborError);
  }
  const std::string text = Unhex("6449455446");
  CborReader wrong(text);
  EXPECT_THROW(wrong.UInt(), CborError);
}

TEST(Frames, ComeOutWholeHoweverThePipeCutsThem) {
  // The literals are split before "abc" because a, b and c are hex digits and would otherwise be
  // taken into the \x63 escape.
  const std::string stream = EncodeFrame(Msg::Confirm, "\x81\x63" "abc") + EncodeFrame(Msg::Done, "\x81\x03") +
                             EncodeFrame(Msg::Stop, "\x80");
  for (std::size_t cut = 1; cut <= 5; ++cut) {
    FrameDecoder d;
    std::vector<Frame> frames;
    for (std::size_t at = 0; at < stream.size(); at += cut) {
      // One piece may complete no frame or several, so Next is called until it has nothing more to
      // give.
      d.Feed(stream.data() + at, std::min(cut, stream.size() - at));
      while (auto f = d.Next()) frames.push_back(*f);
    }
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].type, Msg::Confirm);
    EXPECT_EQ(frames[0].payload, "\x81\x63" "abc");
    EXPECT_EQ(frames[1].type, Msg::Done);
    EXPECT_EQ(frames[2].payload, "\x80");
    EXPECT_TRUE(d.Empty());
  }
  FrameDecoder huge;
  // These four bytes alone must make Next throw, rather than wait for more input.
  huge.Feed("\xff\xff\xff\x7f", 4);
  EXPECT_THROW(huge.Next(), CborError);
}

// A recording canvas that lets the run draw through a CanvasRecorder first.
struct ReplayedRun : TaskRun {
  CanvasRecorder recorder;
  // Stands in for TaskRun::Run, which would draw on the NullCanvas.
  RunResult RunRecorded() {
    EXPECT_TRUE(LoadPlugin(s, loader, dialogs));
    RunServices services{dialogs, recorder, locale, loader};
    return ExecuteRun(s, services);
  }
};

// Compares field by field, so a field added to CanvasOp or CanvasState goes unnoticed until it is
// listed here.
bool SameOps(const std::vector<CanvasOp>& a, const std::vector<CanvasOp>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const CanvasOp &x = a[i], &y = b[i];
    const CanvasState &p = x.state, &q = y.state;
    if (x.kind != y.kind || x.x1 != y.x1 || x.y1 != y.y1 || x.x2 != y.x2 || x.y2 != y.y2 ||
        x.text != y.text || !(p.pen == q.pen) || p.penWidth != q.penWidth || p.penStyle != q.penStyle ||
        !(p.brush == q.brush) || p.fontName != q.fontName || p.fontBold != q.fontBold ||
        p.fontHeight != q.fontHeight || !(p.fontColor == q.fontColor))
      return false;
  }
  return true;
}

TEST(CanvasOps, AReplayedRunDrawsWhatTheRunDrew) {
  TaskRun direct;
  RecordingCanvas drawn;
  ASSERT_TRUE(LoadPlugin(direct.s, direct.loader, direct.dialogs));
  RunServices services{direct.dialogs, drawn, direct.locale, direct.loader};
  ASSERT_EQ(ExecuteRun(direct.s, services).outcome, RunOutcome::Finished);

  ReplayedRun recorded;
  ASSERT_EQ(recorded.RunRecorded().outcome, RunOutcome::Finished);
  RecordingCanvas replayed;
  ReplayCanvasOps(recorded.recorder.Recorded(), replayed);
  // Two empty recordings would also be equal; this makes sure that there was a real drawing to
  // compare.
  EXPECT_GT(drawn.Ops().size(), 1000u);
  EXPECT_TRUE(SameOps(drawn.Ops(), replayed.Ops()));

  // In both inputs 82 opens an array of two items; 18 63 is the integer 99, and 06 01 leaves
  // operation 6 with a single coordinate.
  EXPECT_THROW(ReplayCanvasOps("\x82\x18\x63\x00", replayed), CborError);  // op 99
  EXPECT_THROW(ReplayCanvasOps("\x82\x06\x01", replayed), CborError);      // MoveTo without y
}

}  // namespace
