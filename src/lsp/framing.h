// Messages on the byte stream between an editor and the server. Each one is
// a header section, lines of "Name: value" of which only Content-Length
// counts, ended by an empty line, and then exactly Content-Length bytes of
// JSON. Lines end with "\r\n" (a bare "\n" is taken as well).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "lsp/json_scan.h"

namespace lsp {

// The largest message body that the server takes in. A larger one is read
// and dropped in pieces as it arrives, never held whole, so that memory stays
// bounded and the server stays in step with the stream.
inline constexpr std::size_t kMaxMessageBytes = std::size_t{8} << 20;
// The largest header section. A longer one is given up as broken.
inline constexpr std::size_t kMaxHeaderBytes = 4096;
// How much of a refused body is kept: enough to find the id of a request.
inline constexpr std::size_t kRefusedHeadBytes = kIdSearchBytes;

// Why a message's body was not taken in.
enum class Refusal : unsigned char { TooLarge, OutOfMemory };

// What the reader finds on the stream, in stream order.
class FramedInput {
 public:
  virtual ~FramedInput() = default;
  // A whole message body.
  virtual void message(std::string body) = 0;
  // A message whose body was dropped unread: its length, and its first
  // kRefusedHeadBytes bytes (fewer when it is shorter).
  virtual void refused(Refusal why, std::size_t length, std::string_view head) = 0;
  // A header section without one usable Content-Length, described. The
  // reader then looks for the next "Content-Length" field on the stream.
  virtual void broken_header(std::string_view problem) = 0;
};

// Splits the stream into messages, whatever pieces it arrives in.
class MessageReader {
 public:
  // Takes the next bytes of the stream; what they complete goes to `out`.
  void feed(std::string_view bytes, FramedInput& out);
  // Whether the bytes so far end inside a message (a stream that ends here
  // cut its last message short).
  bool inside_message() const;

 private:
  enum class State : unsigned char { Header, Body, Skipping, Searching };
  std::size_t take_header(std::string_view bytes, FramedInput& out);
  std::size_t take_body(std::string_view bytes, FramedInput& out);
  std::size_t skip_body(std::string_view bytes, FramedInput& out);
  std::size_t search(std::string_view bytes);
  void header_complete(FramedInput& out);
  void start_skipping(Refusal why, std::size_t length);

  State state_ = State::Header;
  std::string header_;  // Header: the section so far; Searching: the bytes that may begin a match
  std::string body_;    // Body: the body so far
  std::size_t length_ = 0;  // Body and Skipping: the body's length
  std::size_t left_ = 0;    // Skipping: bytes still to drop
  Refusal refusal_ = Refusal::TooLarge;
  std::string head_;  // Skipping: the first bytes of the dropped body
  bool reported_ = false;
};

// `body` framed for the stream: its header section, then the body.
std::string frame(std::string_view body);

}  // namespace lsp
