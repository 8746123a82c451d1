// The element that a rendering error quotes, written back as template text
// in canonical form (.SbcCurrent.IP6, (len .X), {{template "r" .Next}}). The
// code keeps only where an element starts; its text is read again from the
// template when an error needs it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tmpl::detail {

class Element {
 public:
  enum class Kind : std::uint8_t {
    Text,     // template text: `length` bytes as they stand
    Token,    // one token as written: a constant, a function name, a declared variable
    Operand,  // an operand with its field names: .A.B, $x.A, (pipeline).A, (pipeline)
    Command,  // an operand and its arguments
    Action,   // an action's opening up to its pipeline: {{template "x" .}}, {{if .X}}
  };
  constexpr Element(Kind kind, std::uint32_t pos, std::uint32_t length = 0)
      : where_(std::uint64_t{pos} | std::uint64_t{length} << 32), kind_(kind) {}

  Kind kind() const { return kind_; }
  std::uint32_t pos() const { return static_cast<std::uint32_t>(where_); }
  std::uint32_t length() const { return static_cast<std::uint32_t>(where_ >> 32); }

 private:
  // The position and the length in one word, and the kind apart: an Element
  // is made on every instruction of a rendering and passed as two words.
  std::uint64_t where_;
  Kind kind_;
};

// `element` of the template `text` written back.
std::string element_text(std::string_view text, Element element);

// The name that the template call at `pos` calls.
std::string called_name(std::string_view text, std::size_t pos);

}  // namespace tmpl::detail
