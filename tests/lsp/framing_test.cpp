// The message reader on a stream cut into pieces anywhere: whole messages
// come out in order, broken headers are reported and skipped, and a message
// past the size bound is refused without losing step with the stream.
#include "lsp/framing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lsp {
namespace {

// What the reader delivered, one line per event.
class Recorder final : public FramedInput {
 public:
  // The three kinds of event go into one list, so a test also checks the order in which messages
  // and problems were delivered.
  void message(std::string body) override { events.push_back("message " + body); }
  // Only the size of the head and its first 8 bytes are recorded, which keeps the expected lines
  // short. The text is copied because the head is a view.
  void refused(Refusal why, std::size_t length, std::string_view head) override {
    events.push_back(std::string(why == Refusal::TooLarge ? "too large " : "no memory ") +
                     std::to_string(length) + " head " + std::to_string(head.size()) + " " +
                     std::string(head.substr(0, 8)));
  }
  void broken_header(std::string_view problem) override {
    events.push_back("broken " + std::string(problem));
  }
  std::vector<std::string> events;
};

// One reader takes all the pieces, so whatever it holds of an unfinished header or body carries
// over from one feed to the next. Each call starts with a new reader.
std::vector<std::string> read_pieces(const std::vector<std::string>& pieces) {
  MessageReader reader;
  Recorder out;
  for (const std::string& piece : pieces) reader.feed(piece, out);
  return out.events;
}

// The pieces are what each read returned, cut at will; the events are what must come out of them,
// in order.
struct FramingCase {
  const char* name;
  std::vector<std::string> pieces;
  std::vector<std::string> events;
};

class Framing : public testing::TestWithParam<FramingCase> {};

TEST_P(Framing, DeliversWhatTheStreamHolds) {
  EXPECT_EQ(read_pieces(GetParam().pieces), GetParam().events);
}

// Field names match in any case, spaces around the length are dropped, and a line without a colon
// is ignored. Two equal lengths are accepted, two different ones are not. A length must be digits
// that fit a number: "12x", "-1", an empty one and one of 23 digits are all invalid. After a
// broken header the size of the body is unknown, so the reader looks for the next Content-Length,
// even when that name is cut between two reads, and takes up the stream there. A length of 0 is a
// message with an empty body.
INSTANTIATE_TEST_SUITE_P(
    Streams, Framing,
    testing::Values(
        FramingCase{"OneMessage", {"Content-Length: 2\r\n\r\n{}"}, {"message {}"}},
        FramingCase{
            "SeveralInOneRead",
            {"Content-Length: 1\r\n\r\naContent-Length: 2\r\n\r\nbcContent-Length: 0\r\n\r\n"},
            {"message a", "message bc", "message "}},
        FramingCase{"HeaderSplitAcrossReads",
                    {"Content-Le", "ngth: 3\r", "\n", "\r\nabc"},
                    {"message abc"}},
        FramingCase{"BodyCutAcrossReads",
                    {"Content-Length: 6\r\n\r\nab", "cd", "efContent-Length: 1\r\n\r\n", "g"},
                    {"message abcdef", "message g"}},
        FramingCase{"OtherFieldsIgnored",
                    {"Content-Type: application/vscode-jsonrpc; charset=utf-8\r\n"
                     "content-length:   4  \r\nX-Whatever\r\n\r\nbody"},
                    {"message body"}},
        FramingCase{"BareLineFeeds", {"Content-Length: 2\n\nhi"}, {"message hi"}},
        FramingCase{"BlankLinesBetweenMessages",
                    {"Content-Length: 1\r\n\r\na\r\n\r\nContent-Length: 1\r\n\r\nb"},
                    {"message a", "message b"}},
        FramingCase{"SameLengthTwice",
                    {"Content-Length: 2\r\nContent-Length: 2\r\n\r\nok"},
                    {"message ok"}},
        FramingCase{"MissingLength",
                    {"Content-Type: x\r\n\r\n{\"a\":1}Content-Length: 2\r\n\r\nok"},
                    {"broken missing Content-Length", "message ok"}},
        FramingCase{"WrongLength",
                    {"Content-Length: 12x\r\n\r\nbodyContent-Length: 2\r\n\r\nok"},
                    {"broken invalid Content-Length \"12x\"", "message ok"}},
        FramingCase{"NegativeLength",
                    {"Content-Length: -1\r\n\r\nContent-Length: 2\r\n\r\nok"},
                    {"broken invalid Content-Length \"-1\"", "message ok"}},
        FramingCase{"LengthPastEveryNumber",
                    {"Content-Length: 99999999999999999999999\r\n\r\nContent-Length: 2\r\n\r\nok"},
                    {"broken invalid Content-Length \"99999999999999999999999\"", "message ok"}},
        FramingCase{"EmptyLength",
                    {"Content-Length:\r\n\r\nContent-Length: 2\r\n\r\nok"},
                    {"broken invalid Content-Length \"\"", "message ok"}},
        FramingCase{
            "ConflictingLengths",
            {"Content-Length: 2\r\nContent-Length: 3\r\n\r\nabcContent-Length: 2\r\n\r\nok"},
            {"broken conflicting Content-Length fields", "message ok"}},
        FramingCase{"SearchAcrossReads",
                    {"junk\r\n\r\nxx Conte", "nt-LENGTH: 2\r\n\r\nok"},
                    {"broken missing Content-Length", "message ok"}}),
    [](const testing::TestParamInfo<FramingCase>& p) { return p.param.name; });

// Every cut of a stream of two messages gives the same two messages.
TEST(Framing, AnyCutGivesTheSameMessages) {
  const std::string stream =
      "Content-Length: 7\r\n\r\n{\"a\":1}Content-Type: x\r\nContent-Length: 3\r\n\r\n[1]";
  // Both ends are included, so an empty first piece and an empty second piece are tried too. The
  // cuts also fall inside "\r\n\r\n", inside the number and between the two messages.
  for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
    EXPECT_EQ(read_pieces({stream.substr(0, cut), stream.substr(cut)}),
              (std::vector<std::string>{"message {\"a\":1}", "message [1]"}))
        << "cut at " << cut;
  }
}

TEST(Framing, HeaderSectionPastItsBoundIsGivenUpAndTheStreamFoundAgain) {
  // The value alone fills the bound, so the field name takes the section past it. The header is
  // reported once, and the search for the next Content-Length then passes over what is left of it.
  const std::string stream =
      "X-Long: " + std::string(kMaxHeaderBytes, 'x') + "\r\n\r\nContent-Length: 2\r\n\r\nok";
  EXPECT_EQ(read_pieces({stream}),
            (std::vector<std::string>{
                "broken header section longer than " + std::to_string(kMaxHeaderBytes) + " bytes",
                "message ok"}));
}

// The bound is inclusive: exactly kMaxMessageBytes is delivered, and the next test refuses one
// byte more.
TEST(Framing, MessageAtTheBoundIsTaken) {
  const std::string body(kMaxMessageBytes, 'x');
  MessageReader reader;
  Recorder out;
  reader.feed("Content-Length: " + std::to_string(body.size()) + "\r\n\r\n", out);
  reader.feed(body, out);
  ASSERT_EQ(out.events.size(), 1U);
  EXPECT_EQ(out.events[0].size(), std::string("message ").size() + kMaxMessageBytes);
}

// A body past the bound is refused as soon as its head has arrived, then
// dropped piece by piece; the message after it is read as usual.
TEST(Framing, MessagePastTheBoundIsRefusedAndSkipped) {
  const std::size_t length = kMaxMessageBytes + 1;
  MessageReader reader;
  Recorder out;
  reader.feed("Content-Length: " + std::to_string(length) + "\r\n\r\n{\"id\":7,", out);
  // The length is already known to be too large, but the refusal waits until the head is complete,
  // because the id needed to answer the request is read from it. Only 8 bytes have come so far.
  EXPECT_TRUE(out.events.empty());
  EXPECT_TRUE(reader.inside_message());
  const std::string piece(64 << 10, ' ');
  // The 8 bytes of {"id":7, were sent together with the header and are part of the length.
  std::size_t left = length - 8;
  bool refused_early = false;
  while (left > 0) {
    const std::size_t n = std::min(left, piece.size());
    reader.feed(std::string_view(piece).substr(0, n), out);
    left -= n;
    // Set only if the refusal came while part of the body was still to be sent; a reader that
    // waited for the whole body would leave it false.
    if (left > 0 && !out.events.empty()) refused_early = true;
  }
  EXPECT_TRUE(refused_early);
  // The body was counted to its last byte although it was thrown away. One byte too few or too
  // many would spoil the header that follows.
  EXPECT_FALSE(reader.inside_message());
  reader.feed("Content-Length: 2\r\n\r\nok", out);
  // Exactly one refusal, however many pieces were dropped after it, and its head has
  // kRefusedHeadBytes bytes, not just the 8 that came first.
  EXPECT_EQ(out.events,
            (std::vector<std::string>{"too large " + std::to_string(length) + " head " +
                                          std::to_string(kRefusedHeadBytes) + " {\"id\":7,",
                                      "message ok"}));
}

// A part of a header already counts as being inside a message, as does an incomplete body. The
// answer is false only before the first byte and right after the last byte of a body, where the
// stream may stop without losing anything.
TEST(Framing, TellsWhetherTheStreamStopsInsideAMessage) {
  MessageReader reader;
  Recorder out;
  EXPECT_FALSE(reader.inside_message());
  reader.feed("Content-Len", out);
  EXPECT_TRUE(reader.inside_message());
  reader.feed("gth: 3\r\n\r\nab", out);
  EXPECT_TRUE(reader.inside_message());
  reader.feed("c", out);
  EXPECT_FALSE(reader.inside_message());
}

TEST(Framing, FramesABody) {
  EXPECT_EQ(frame("{}"), "Content-Length: 2\r\n\r\n{}");
  // The length counts bytes, not characters: "é" is two bytes in UTF-8.
  EXPECT_EQ(frame("é"), "Content-Length: 2\r\n\r\né");
}

}  // namespace
}  // namespace lsp
