/*
 * Cuts the incoming byte stream into messages with a four-state machine, and frames outgoing
 * bodies. feed hands its bytes to the current state's method, which returns how many it took and
 * may change state_, so a message may be split at any byte. A good header section leads to Body,
 * or to Skipping when the length is over the limit; Body turns to Skipping when memory runs out. A
 * broken header section leads to Searching, which finds the next length field and resumes in
 * Header.
 */
#include "lsp/framing.h"

#include <algorithm>
#include <charconv>
#include <new>
#include <optional>
#include <stdexcept>

namespace lsp {
namespace {

constexpr std::string_view kLengthField = "content-length";
// How much of a wrong Content-Length value a problem shows.
constexpr std::size_t kShownValueBytes = 40;

char lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool same_letters(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return lower(x) == lower(y); });
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  // Lines are split at "\n", so the "\r" of a "\r\n" ending is still at the back here.
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
    s.remove_suffix(1);
  }
  return s;
}

// The Content-Length of a header section, or what is wrong with it.
struct LengthField {
  std::optional<std::size_t> length;
  std::string problem;
};

// A repeated field is accepted when its number agrees: "5" and "05" do, "5" and "6" are a
// conflict.
LengthField length_field(std::string_view section) {
  LengthField field;
  bool seen = false;
  while (!section.empty()) {
    const std::size_t end = section.find('\n');
    const std::string_view line = section.substr(0, end);
    section = end == std::string_view::npos ? std::string_view() : section.substr(end + 1);
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos ||
        !same_letters(trimmed(line.substr(0, colon)), kLengthField)) {
      continue;  // another field, or a line that is no field: neither counts
    }
    const std::string_view value = trimmed(line.substr(colon + 1));
    std::size_t length = 0;
    const auto [stop, error] = std::from_chars(value.data(), value.data() + value.size(), length);
    // from_chars takes no sign here and stops at the first non-digit, so an empty value, "-1",
    // "12x" and a number too large for size_t all end up in this branch.
    if (error != std::errc() || stop != value.data() + value.size()) {
      return {std::nullopt, "invalid Content-Length \"" +
                                std::string(value.substr(0, kShownValueBytes)) +
                                (value.size() > kShownValueBytes ? "...\"" : "\"")};
    }
    if (seen && field.length != length) return {std::nullopt, "conflicting Content-Length fields"};
    seen = true;
    field.length = length;
  }
  if (!seen) field.problem = "missing Content-Length";
  return field;
}

}  // namespace

void MessageReader::feed(std::string_view bytes, FramedInput& out) {
  // Each pass takes a byte or changes state: take_body returns 0 here only after switching to
  // Skipping, which then gets the same bytes.
  while (!bytes.empty()) {
    std::size_t used = 0;
    switch (state_) {
      case State::Header:
        used = take_header(bytes, out);
        break;
      case State::Body:
        used = take_body(bytes, out);
        break;
      case State::Skipping:
        used = skip_body(bytes, out);
        break;
      case State::Searching:
        used = search(bytes);
        break;
    }
    bytes.remove_prefix(used);
  }
}

bool MessageReader::inside_message() const {
  // Blank lines leave header_ empty, so a stream that ends between messages is not cut short.
  return (state_ == State::Header && !header_.empty()) || state_ == State::Body ||
         state_ == State::Skipping;
}

std::size_t MessageReader::take_header(std::string_view bytes, FramedInput& out) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    // Blank lines between messages are no header section.
    if (header_.empty() && (c == '\n' || c == '\r')) continue;
    header_.push_back(c);
    if (c == '\n' && (header_.ends_with("\n\n") || header_.ends_with("\n\r\n"))) {
      header_complete(out);
      return i + 1;
    }
    if (header_.size() > kMaxHeaderBytes) {
      header_.clear();
      state_ = State::Searching;
      out.broken_header("header section longer than " + std::to_string(kMaxHeaderBytes) + " bytes");
      return i + 1;
    }
  }
  return bytes.size();
}

void MessageReader::header_complete(FramedInput& out) {
  const LengthField field = length_field(header_);
  // Emptied for both outcomes: Searching uses header_ as its partial match, and the next section
  // must start from nothing.
  header_.clear();
  if (!field.length) {
    state_ = State::Searching;
    out.broken_header(field.problem);
    return;
  }
  length_ = *field.length;
  if (length_ > kMaxMessageBytes) {
    start_skipping(Refusal::TooLarge, length_);
    return;
  }
  body_.clear();
  state_ = State::Body;
  // feed calls nothing until more bytes come, so an empty body is delivered here rather than with
  // the next message.
  if (length_ == 0) take_body({}, out);
}

// The body grows as its bytes arrive, so that a header alone never makes
// the reader take memory; when memory runs out the rest is dropped.
std::size_t MessageReader::take_body(std::string_view bytes, FramedInput& out) {
  // body_ never outgrows length_, so the subtraction cannot wrap. With 10 of 25 bytes held and 40
  // arriving, 15 are taken and 25 stay for the next header.
  const std::size_t used = std::min(bytes.size(), length_ - body_.size());
  try {
    body_.append(bytes.substr(0, used));
  } catch (const std::bad_alloc&) {
    start_skipping(Refusal::OutOfMemory, length_);
    return 0;
  } catch (const std::length_error&) {
    start_skipping(Refusal::OutOfMemory, length_);
    return 0;
  }
  if (body_.size() == length_) {
    state_ = State::Header;
    std::string body = std::move(body_);
    body_ = std::string();
    out.message(std::move(body));
  }
  return used;
}

// Drops the rest of the body, keeping its first bytes (those already read
// among them).
void MessageReader::start_skipping(Refusal why, std::size_t length) {
  head_ = body_.substr(0, std::min(body_.size(), kRefusedHeadBytes));
  // If memory ran out with 600 of 1000 bytes held, 400 are left to drop. For a message that is too
  // large, body_ is empty and the whole length is left.
  left_ = length - body_.size();
  // Swapping with a temporary gives the buffer back; clear() could keep its capacity.
  std::string().swap(body_);
  state_ = State::Skipping;
  refusal_ = why;
  length_ = length;
  reported_ = false;
}

std::size_t MessageReader::skip_body(std::string_view bytes, FramedInput& out) {
  const std::size_t used = std::min(bytes.size(), left_);
  if (head_.size() < kRefusedHeadBytes) {
    head_.append(bytes.substr(0, std::min(used, kRefusedHeadBytes - head_.size())));
  }
  left_ -= used;
  if (left_ == 0) state_ = State::Header;
  // Reported as soon as the head is full, without waiting for the rest; a shorter body is reported
  // at its end. reported_ keeps later pieces from repeating it.
  if (!reported_ && (head_.size() == kRefusedHeadBytes || left_ == 0)) {
    reported_ = true;
    out.refused(refusal_, length_, head_);
  }
  return used;
}

// "content-length" has no letter c but its first, so a failed match starts
// again at the byte that failed it.
std::size_t MessageReader::search(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = lower(bytes[i]);
    if (c == kLengthField[header_.size()]) {
      header_.push_back(bytes[i]);
    } else {
      header_.clear();
      if (c == kLengthField.front()) header_.push_back(bytes[i]);
    }
    if (header_.size() == kLengthField.size()) {
      // header_ keeps the matched name, so take_header goes on with the rest of the line as if the
      // section began there.
      state_ = State::Header;
      return i + 1;
    }
  }
  return bytes.size();
}

std::string frame(std::string_view body) {
  std::string framed = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
  framed.append(body);
  return framed;
}

}  // namespace lsp
