// File name patterns, as the settings give them: "*.tmpl",
// "sites/**/*.{yaml,yml}".
//
//   *       any run of bytes within one element of the path (no "/")
//   ?       one byte other than "/"
//   **      as a whole element: any run of elements ("**/" may stand for none)
//   [abc]   one of the bytes listed, with ranges (a-z); [!abc] or [^abc]: none of them
//   {a,b}   either alternative (they may nest)
//   \c      the byte c itself
//
// A pattern without "/" is matched against the last element of a document's
// path; one with "/" against the whole path, and unless it begins with "/"
// or "**", against any end of the path that is whole elements
// ("templates/*.tmpl" matches /srv/templates/sbc.tmpl).
#pragma once

#include <bitset>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace lsp {

// The longest pattern taken, and the most alternatives its braces may give.
inline constexpr std::size_t kMaxPatternBytes = 256;
inline constexpr std::size_t kMaxPatternAlternatives = 16;
// A path longer than this (the system's PATH_MAX) names no file and matches
// no pattern.
inline constexpr std::size_t kMaxMatchedPathBytes = 4096;

class Glob {
 public:
  // Errors: the pattern is too long, has an unclosed "{" or "[", or too many
  // alternatives.
  static base::Result<Glob> compile(std::string_view pattern);
  bool matches(std::string_view path) const;

 private:
  struct Token {
    enum class Kind : unsigned char { Byte, AnyByte, Set, Run, DeepRun, Skip };
    Kind kind = Kind::Byte;
    char byte = 0;
    std::size_t skip_to = 0;  // Skip: the token it may jump to, matching nothing
    std::bitset<256> set;     // Set
  };
  using Tokens = std::vector<Token>;
  static base::Result<Tokens> tokens(std::string_view alternative, bool any_start);
  static bool matches(const Tokens& tokens, std::string_view path);

  std::vector<Tokens> alternatives_;
  bool whole_path_ = false;
};

}  // namespace lsp
