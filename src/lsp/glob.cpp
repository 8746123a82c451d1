/*
 * Compiles a file name pattern into token lists and runs them against paths. compile has expand
 * write out the braces as plain patterns, then tokens turns each of these into a list; a path
 * matches when one list fits it from first byte to last. The brace scan and tokens share set_end,
 * so they agree on where a "[...]" ends. whole_path_ is decided once for the pattern and settles
 * which part of a path is compared.
 */
#include "lsp/glob.h"

namespace lsp {
namespace {

base::Error pattern_error(std::string_view pattern, std::string_view problem) {
  return base::Error{"pattern \"" + std::string(pattern) + "\": " + std::string(problem)};
}

// The end of the "[...]" set that begins at `at`: the offset of its "]", or
// npos.
std::size_t set_end(std::string_view pattern, std::size_t at) {
  // In "[]a]" the set ends at offset 3, in "[!]a]" at 4. A backslash hides the byte after it.
  std::size_t i = at + 1;
  if (i < pattern.size() && (pattern[i] == '!' || pattern[i] == '^')) ++i;
  if (i < pattern.size() && pattern[i] == ']') ++i;  // a "]" first is one of the set
  for (; i < pattern.size(); ++i) {
    if (pattern[i] == '\\') {
      ++i;
    } else if (pattern[i] == ']') {
      return i;
    }
  }
  return std::string_view::npos;
}

// The pattern's brace alternatives spelt out, at most
// kMaxPatternAlternatives of them.
base::Status expand(std::string_view pattern, std::string_view whole,
                    std::vector<std::string>& out) {
  // Finds the first brace that is neither escaped nor in a set. Its options take its place one at
  // a time and each result is expanded again, which deals with later and nested braces:
  // "{a,b}{c,d}" becomes "a{c,d}" and "b{c,d}", then "ac", "ad", "bc", "bd". `whole` is the
  // pattern as given, for error messages.
  std::size_t open = std::string_view::npos;
  for (std::size_t i = 0; i < pattern.size() && open == std::string_view::npos; ++i) {
    if (pattern[i] == '\\') {
      ++i;
    } else if (pattern[i] == '[') {
      const std::size_t end = set_end(pattern, i);
      if (end == std::string_view::npos) return pattern_error(whole, "\"[\" without \"]\"");
      i = end;
    } else if (pattern[i] == '{') {
      open = i;
    }
  }
  if (open == std::string_view::npos) {
    // Checked before adding, so 16 alternatives fit and a 17th is an error.
    if (out.size() == kMaxPatternAlternatives) {
      return pattern_error(
          whole, "more than " + std::to_string(kMaxPatternAlternatives) + " alternatives");
    }
    out.emplace_back(pattern);
    return {};
  }
  // The options between the brace and its match, split at the commas of
  // this level.
  std::vector<std::string_view> options;
  std::size_t depth = 0;
  std::size_t from = open + 1;
  std::size_t close = std::string_view::npos;
  for (std::size_t i = open + 1; i < pattern.size() && close == std::string_view::npos; ++i) {
    const char c = pattern[i];
    if (c == '\\') {
      ++i;
    } else if (c == '[') {
      const std::size_t end = set_end(pattern, i);
      if (end == std::string_view::npos) return pattern_error(whole, "\"[\" without \"]\"");
      i = end;
    } else if (c == '{') {
      // Commas of an inner brace stay within the option: "{a,{b,c}}" has the options "a" and
      // "{b,c}".
      ++depth;
    } else if (c == '}' && depth > 0) {
      --depth;
    } else if ((c == ',' || c == '}') && depth == 0) {
      options.push_back(pattern.substr(from, i - from));
      from = i + 1;
      if (c == '}') close = i;
    }
  }
  if (close == std::string_view::npos) return pattern_error(whole, "\"{\" without \"}\"");
  const std::string_view before = pattern.substr(0, open);
  const std::string_view after = pattern.substr(close + 1);
  for (const std::string_view option : options) {
    const std::string spelt = std::string(before) + std::string(option) + std::string(after);
    if (base::Status s = expand(spelt, whole, out); !s) return s;
  }
  return {};
}

}  // namespace

base::Result<Glob> Glob::compile(std::string_view pattern) {
  if (pattern.size() > kMaxPatternBytes) {
    return pattern_error(pattern.substr(0, 32),
                         "longer than " + std::to_string(kMaxPatternBytes) + " bytes");
  }
  std::vector<std::string> spelt;
  if (base::Status s = expand(pattern, pattern, spelt); !s) return s.error();
  Glob glob;
  glob.whole_path_ = pattern.find('/') != std::string_view::npos;
  for (const std::string& alternative : spelt) {
    const bool any_start =
        glob.whole_path_ && !alternative.starts_with('/') && !alternative.starts_with("**");
    base::Result<Tokens> t = tokens(alternative, any_start);
    if (!t) return pattern_error(pattern, t.error().text);
    glob.alternatives_.push_back(std::move(t).value());
  }
  return glob;
}

base::Result<Glob::Tokens> Glob::tokens(std::string_view alternative, bool any_start) {
  Tokens out;
  // "**/": any run of whole elements, or none (Skip jumps past it).
  const auto deep_elements = [&out] {
    out.push_back(Token{Token::Kind::Skip, 0, out.size() + 3, {}});
    out.push_back(Token{Token::Kind::DeepRun, 0, 0, {}});
    out.push_back(Token{Token::Kind::Byte, '/', 0, {}});
  };
  if (any_start) deep_elements();
  for (std::size_t i = 0; i < alternative.size(); ++i) {
    const char c = alternative[i];
    if (c == '\\' && i + 1 < alternative.size()) {
      out.push_back(Token{Token::Kind::Byte, alternative[++i], 0, {}});
    } else if (c == '*' && i + 1 < alternative.size() && alternative[i + 1] == '*') {
      const bool element_start = i == 0 || alternative[i - 1] == '/';
      const std::size_t after = i + 2;
      if (element_start && after < alternative.size() && alternative[after] == '/') {
        deep_elements();
        // deep_elements has already added the "/", so the loop goes on after it.
        i = after;
      } else if (element_start && after == alternative.size()) {
        out.push_back(Token{Token::Kind::DeepRun, 0, 0, {}});
        i = after - 1;
      } else {
        // Beside other bytes of its element, as in "a**b", "**" means the same as "*".
        out.push_back(Token{Token::Kind::Run, 0, 0, {}});
        i = after - 1;
      }
    } else if (c == '*') {
      out.push_back(Token{Token::Kind::Run, 0, 0, {}});
    } else if (c == '?') {
      out.push_back(Token{Token::Kind::AnyByte, 0, 0, {}});
    } else if (c == '[') {
      const std::size_t end = set_end(alternative, i);
      if (end == std::string_view::npos) return base::Error{"\"[\" without \"]\""};
      Token set{Token::Kind::Set, 0, 0, {}};
      std::size_t j = i + 1;
      const bool negated = alternative[j] == '!' || alternative[j] == '^';
      if (negated) ++j;
      for (bool first = true; j < end; first = false) {
        if (alternative[j] == ']' && !first) break;
        char low = alternative[j];
        if (low == '\\' && j + 1 < end) low = alternative[++j];
        char high = low;
        // A "-" makes a range when another byte of the set follows it: "[a-z]" is a range, "[a-]"
        // lists "a" and "-".
        if (j + 2 < end && alternative[j + 1] == '-') {
          high = alternative[j + 2];
          if (high == '\\' && j + 3 < end) high = alternative[++j + 2];
          j += 2;
        }
        // b is an int so that a range up to 255 ends; an unsigned char would wrap to 0. A reversed
        // range such as "z-a" adds nothing.
        for (int b = static_cast<unsigned char>(low); b <= static_cast<unsigned char>(high); ++b) {
          set.set.set(static_cast<std::size_t>(b));
        }
        ++j;
      }
      if (negated) set.set.flip();
      // Must come after the flip, or "[!a]" would match "/".
      set.set.reset(static_cast<unsigned char>('/'));
      out.push_back(set);
      i = end;
    } else {
      out.push_back(Token{Token::Kind::Byte, c, 0, {}});
    }
  }
  return out;
}

bool Glob::matches(std::string_view path) const {
  if (path.size() > kMaxMatchedPathBytes) return false;
  if (!whole_path_) path = path.substr(path.rfind('/') + 1);  // npos + 1 is 0
  for (const Tokens& alternative : alternatives_) {
    if (matches(alternative, path)) return true;
  }
  return false;
}

// Runs the pattern as an automaton whose states are its tokens: time in
// proportion to the path's length times the pattern's.
bool Glob::matches(const Tokens& tokens, std::string_view path) {
  const std::size_t m = tokens.size();
  // State i is active when the tokens before i can match the bytes read so far; state m means that
  // the whole list has matched. For "*.c" (m = 3) on "a.c" the active states are {0,1} at the
  // start, then {0,1}, {0,1,2} and {0,1,3}, and state 3 at the end makes it a match.
  std::vector<char> active(m + 1, 0);
  std::vector<char> next(m + 1, 0);
  // What a state reaches matching nothing; later states only, so one pass.
  const auto close = [&tokens, m](std::vector<char>& states) {
    for (std::size_t i = 0; i < m; ++i) {
      if (states[i] == 0) continue;
      if (tokens[i].kind == Token::Kind::Run || tokens[i].kind == Token::Kind::DeepRun) {
        states[i + 1] = 1;
      } else if (tokens[i].kind == Token::Kind::Skip) {
        states[i + 1] = 1;
        states[tokens[i].skip_to] = 1;
      }
    }
  };
  active[0] = 1;
  close(active);
  for (const char c : path) {
    std::fill(next.begin(), next.end(), 0);
    bool any = false;
    for (std::size_t i = 0; i < m; ++i) {
      if (active[i] == 0) continue;
      const Token& t = tokens[i];
      switch (t.kind) {
        case Token::Kind::Byte:
          if (c == t.byte) next[i + 1] = 1;
          break;
        case Token::Kind::AnyByte:
          if (c != '/') next[i + 1] = 1;
          break;
        case Token::Kind::Set:
          if (t.set.test(static_cast<unsigned char>(c))) next[i + 1] = 1;
          break;
        case Token::Kind::Run:
          // The run stays active; close then adds the state after it.
          if (c != '/') next[i] = 1;
          break;
        case Token::Kind::DeepRun:
          next[i] = 1;
          break;
        case Token::Kind::Skip:
          // Takes no byte; close has already activated both places it leads to.
          break;
      }
    }
    close(next);
    for (const char state : next) any = any || state != 0;
    if (!any) return false;
    active.swap(next);
  }
  // State m has no token to take another byte, so it is active here only if the match ends with
  // the path.
  return active[m] != 0;
}

}  // namespace lsp
