// The tokens of a template: runs of text outside actions, and the words and
// signs inside {{ }}.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tmpl::detail {

enum class TokenKind : unsigned char {
  Text,          // text outside actions, already trimmed by trim markers
  LeftDelim,     // {{ (with its trim marker, if any)
  RightDelim,    // }} (with its trim marker, if any)
  EndOfInput,    // the end of the template
  Error,         // a lexical error; `text` is its description
  Field,         // .Name
  Variable,      // $ or $name
  Identifier,    // a function name
  Dot,           // .
  Bool,          // true, false
  Number,        // 42, -3, 0x1F, 1.5e3, ...
  CharConstant,  // 'a'
  String,        // "quoted"
  RawString,     // `raw`
  Declare,       // :=
  Assign,        // =
  Comma,         // , (between the two variables of a range)
  Pipe,          // |
  LeftParen,     // (
  RightParen,    // )
  // Keywords.
  Block,
  Break,
  Continue,
  Define,
  Else,
  End,
  If,
  Nil,
  Range,
  Template,
  With,
};

struct Token {
  TokenKind kind = TokenKind::EndOfInput;
  bool space_before = false;  // inside an action: white space precedes the token
  std::uint32_t pos = 0;      // byte offset of the token in the template text
  std::string_view text;      // the token as written (see TokenKind for Text and Error)
};

}  // namespace tmpl::detail
