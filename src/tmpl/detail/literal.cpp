/*
 * Turns the text of number, character and string literals into values, or into an error that
 * quotes what was written. Numbers go through read_number, which takes off the sign, finds the
 * base, drops underscores and hands the bare digits to read_integer or read_float; the original
 * text travels along for error messages only. Character constants and quoted texts share
 * read_escape, which tells raw bytes from runes because a quoted text stores the two differently.
 * Nothing here keeps state between calls.
 */
#include "tmpl/detail/literal.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <optional>

#include "tmpl/detail/runes.h"

namespace tmpl::detail {
namespace {

int digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  // Larger than any base used here, so is_digit_of refuses the character for all of them.
  return 99;
}

bool is_digit_of(char c, int base) {
  return digit_value(c) < base;
}

base::Error illegal(std::string_view text) {
  return base::Error{"illegal number syntax: \"" + std::string(text) + "\""};
}

base::Error out_of_range(std::string_view text) {
  return base::Error{"number out of range: \"" + std::string(text) + "\""};
}

// The base that a number's prefix names, and the prefix's length.
struct Radix {
  int base = 10;
  std::size_t prefix = 0;
};

// Only a letter prefix counts here. A number such as 017 comes back as base 10 without a prefix,
// and read_number turns it to octal later, once it is known not to be a float.
Radix radix_of(std::string_view body) {
  if (body.size() >= 2 && body[0] == '0') {
    switch (body[1]) {
      case 'x':
      case 'X':
        return {16, 2};
      case 'o':
      case 'O':
        return {8, 2};
      case 'b':
      case 'B':
        return {2, 2};
      default:
        break;
    }
  }
  return {};
}

// Removes underscores, each of which must stand between two digits (or
// between the base prefix and a digit).
std::optional<std::string> without_underscores(std::string_view body, Radix radix) {
  std::string out;
  out.reserve(body.size());
  for (std::size_t i = 0; i < body.size(); ++i) {
    if (body[i] != '_') {
      out.push_back(body[i]);
      continue;
    }
    // With 0x_1F the underscore is at index 2, equal to the prefix length, and passes although 'x'
    // is no digit. The test i > 0 stops _1 in base 10, where the prefix length is 0. A doubled
    // underscore fails, since its neighbour is no digit.
    bool after_ok = i > 0 && (is_digit_of(body[i - 1], radix.base) || i == radix.prefix);
    bool before_ok = i + 1 < body.size() && is_digit_of(body[i + 1], radix.base);
    if (!after_ok || !before_ok) return std::nullopt;
  }
  return out;
}

// Null covers three cases: no digits, a character left over, and a value beyond 64 bits.
// read_integer tells them apart.
std::optional<std::uint64_t> parse_magnitude(std::string_view digits, int base) {
  if (digits.empty()) return std::nullopt;
  std::uint64_t value = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

base::Result<NumberLiteral> read_integer(std::string_view text, bool negative,
                                         std::string_view digits, int base) {
  std::uint64_t magnitude = 0;
  if (auto parsed = parse_magnitude(digits, base)) {
    magnitude = *parsed;
  } else {
    // If each character is a valid digit, parsing can only have failed on size. An empty run, as
    // in a bare 0x, passes this loop too and needs the test after it.
    for (char c : digits) {
      if (!is_digit_of(c, base)) return illegal(text);
    }
    if (digits.empty()) return illegal(text);
    return out_of_range(text);
  }
  // The magnitude 2^63 is allowed only with a minus sign, as int64 reaches from -2^63 to 2^63 - 1.
  constexpr std::uint64_t kLimit = std::uint64_t{1} << 63;
  if (magnitude > kLimit || (!negative && magnitude == kLimit)) return out_of_range(text);
  NumberLiteral number;
  number.form = NumberLiteral::Form::Integer;
  number.whole = true;
  // The subtraction is done unsigned, where it wraps: for 2^63 it gives 2^63 again, which converts
  // to the lowest int64. Negating a signed value would overflow there.
  number.int_value =
      negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
  number.float_value = static_cast<double>(number.int_value);
  return number;
}

// `value` as an int64 when it is a whole number within int64's range: there
// the conversion is exact for whole numbers and truncates the others, so
// comparing back tells them apart.
std::optional<std::int64_t> whole_number(double value) {
  constexpr double kLimit = 9223372036854775808.0;                 // 2^63
  // This must come before the cast, which is undefined for a double outside int64's range. The
  // upper bound is exclusive because 2^63 itself does not fit.
  if (!(value >= -kLimit && value < kLimit)) return std::nullopt;  // NaN too
  const auto integer = static_cast<std::int64_t>(value);
  if (static_cast<double>(integer) != value) return std::nullopt;
  return integer;
}

// The digits come without 0x, which from_chars does not accept in hex format. 0x1.8p3 arrives as
// 1.8p3 and gives 1.5 * 8 = 12, so it is also marked whole with int_value 12, while its form stays
// Float.
base::Result<NumberLiteral> read_float(std::string_view text, bool negative,
                                       std::string_view digits, bool hex) {
  double value = 0;
  auto format = hex ? std::chars_format::hex : std::chars_format::general;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, format);
  if (ec == std::errc::result_out_of_range) return out_of_range(text);
  if (ec != std::errc() || end != digits.data() + digits.size()) return illegal(text);
  NumberLiteral number;
  number.form = NumberLiteral::Form::Float;
  number.float_value = negative ? -value : value;
  if (const std::optional<std::int64_t> whole = whole_number(number.float_value)) {
    number.whole = true;
    number.int_value = *whole;
  }
  return number;
}

// A decoded escape sequence: a byte (\x, octal) or a rune (all others).
struct Escape {
  char32_t value = 0;
  bool is_byte = false;
  std::size_t length = 0;  // bytes of the sequence, backslash included
};

// `s` starts at the backslash and may run on past the escape; the length returned tells the caller
// where to continue. Only the quote that encloses the literal may be escaped, so \" fails in a
// character constant.
std::optional<Escape> read_escape(std::string_view s, char quote) {
  if (s.size() < 2) return std::nullopt;
  auto simple = [](char32_t v) { return Escape{v, false, 2}; };
  switch (s[1]) {
    case 'a':
      return simple('\a');
    case 'b':
      return simple('\b');
    case 'f':
      return simple('\f');
    case 'n':
      return simple('\n');
    case 'r':
      return simple('\r');
    case 't':
      return simple('\t');
    case 'v':
      return simple('\v');
    case '\\':
      return simple('\\');
    case '"':
    case '\'':
      if (s[1] != quote) return std::nullopt;
      return simple(static_cast<char32_t>(s[1]));
    default:
      break;
  }
  int digits = 0;
  int base = 16;
  switch (s[1]) {
    case 'x':
      digits = 2;
      break;
    case 'u':
      digits = 4;
      break;
    case 'U':
      digits = 8;
      break;
    default:
      if (s[1] >= '0' && s[1] <= '7') {
        base = 8;
        digits = 3;
      }
      break;
  }
  if (digits == 0) return std::nullopt;
  // An octal escape has no letter: s[1] is already its first digit. \101 reads three digits from
  // index 1, giving 64 + 0 + 1 = 65 and a length of 4.
  std::size_t start = base == 8 ? 1 : 2;
  if (s.size() < start + static_cast<std::size_t>(digits)) return std::nullopt;
  char32_t value = 0;
  for (int i = 0; i < digits; ++i) {
    char c = s[start + static_cast<std::size_t>(i)];
    if (!is_digit_of(c, base)) return std::nullopt;
    value = value * static_cast<char32_t>(base) + static_cast<char32_t>(digit_value(c));
  }
  bool is_byte = s[1] == 'x' || base == 8;
  // Three octal digits can reach 511, so \377 is the last one accepted. Runes are checked next for
  // the upper limit and for surrogates, which are not characters.
  if (is_byte && value > 0xFF) return std::nullopt;
  if (!is_byte && (value > kMaxRune || (value >= 0xD800 && value <= 0xDFFF))) return std::nullopt;
  return Escape{value, is_byte, start + static_cast<std::size_t>(digits)};
}

// The escape at the start of `s` as written, for error texts.
std::string_view escape_text(std::string_view s) {
  std::size_t width = 2;
  if (s.size() > 1) {
    if (s[1] == 'x') width = 4;
    if (s[1] == 'u') width = 6;
    if (s[1] == 'U') width = 10;
    if (s[1] >= '0' && s[1] <= '7') width = 4;
  }
  std::size_t n = 2;
  while (n < s.size() && n < width && is_digit_of(s[n], 16)) ++n;
  return s.substr(0, std::min(n, s.size()));
}

}  // namespace

base::Result<NumberLiteral> read_number(std::string_view text) {
  std::string_view body = text;
  bool negative = false;
  if (!body.empty() && (body[0] == '+' || body[0] == '-')) {
    negative = body[0] == '-';
    body.remove_prefix(1);
  }
  Radix radix = radix_of(body);
  std::optional<std::string> cleaned = without_underscores(body, radix);
  if (!cleaned) return illegal(text);
  // The prefix is still in place after cleaning, as no underscore can stand inside it.
  std::string_view digits = std::string_view(*cleaned).substr(radix.prefix);
  // Hexadecimal is settled before the decimal float test because 'e' is a digit here: 0x1e is 30.
  // A point without a p exponent, as in 0x1.8, is refused.
  if (radix.base == 16) {
    bool is_float = digits.find_first_of(".pP") != std::string_view::npos;
    if (!is_float) return read_integer(text, negative, digits, 16);
    if (digits.find_first_of("pP") == std::string_view::npos) return illegal(text);
    if (!digits.empty() && (digits[0] == 'p' || digits[0] == 'P')) return illegal(text);
    return read_float(text, negative, digits, true);
  }
  if (radix.base != 10) return read_integer(text, negative, digits, radix.base);
  if (digits.find_first_of(".eE") != std::string_view::npos) {
    return read_float(text, negative, digits, false);
  }
  // Comes after the float test, so 01.5 is still 1.5. 017 is 15, 08 is illegal, and a single 0
  // stays decimal.
  if (digits.size() > 1 && digits[0] == '0') return read_integer(text, negative, digits, 8);
  return read_integer(text, negative, digits, 10);
}

base::Result<NumberLiteral> read_char_constant(std::string_view text) {
  auto malformed = [&] {
    return base::Error{"malformed character constant: " + std::string(text)};
  };
  // At least three bytes means the body is not empty, so body[0] below can be read.
  if (text.size() < 3 || text.front() != '\'' || text.back() != '\'') return malformed();
  std::string_view body = text.substr(1, text.size() - 2);
  char32_t value = 0;
  std::size_t length = 0;
  if (body[0] == '\\') {
    std::optional<Escape> escape = read_escape(body, '\'');
    if (!escape) return malformed();
    value = escape->value;
    length = escape->length;
  } else {
    DecodedRune rune = decode_rune(body);
    // Both conditions are needed: kRuneError decoded from more than one byte is accepted as a
    // character.
    if (rune.rune == kRuneError && rune.size == 1) return malformed();
    value = rune.rune;
    length = static_cast<std::size_t>(rune.size);
  }
  // The one rune or escape must fill the body; 'ab' has a length of 1 against 2 bytes and fails.
  if (length != body.size()) return malformed();
  NumberLiteral number;
  number.form = NumberLiteral::Form::Character;
  number.whole = true;
  number.int_value = static_cast<std::int64_t>(value);
  number.float_value = static_cast<double>(value);
  return number;
}

// The caller must pass both quotes: they are cut off unchecked. Stretches without a backslash are
// copied whole, and each escape moves `i` on by at least 2, so the loop ends.
base::Result<std::string> read_quoted(std::string_view text) {
  std::string_view body = text.substr(1, text.size() - 2);
  std::string out;
  out.reserve(body.size());
  std::size_t i = 0;
  while (i < body.size()) {
    std::size_t backslash = body.find('\\', i);
    if (backslash == std::string_view::npos) backslash = body.size();
    out.append(body.substr(i, backslash - i));
    i = backslash;
    if (i == body.size()) break;
    std::optional<Escape> escape = read_escape(body.substr(i), '"');
    if (!escape) {
      return base::Error{"invalid escape " + std::string(escape_text(body.substr(i))) +
                         " in quoted string"};
    }
    // A byte goes in unencoded, so \xff adds the single byte 0xFF even though that is not valid
    // UTF-8.
    if (escape->is_byte) {
      out.push_back(static_cast<char>(escape->value));
    } else {
      append_rune(out, escape->value);
    }
    i += escape->length;
  }
  return out;
}

// Backslashes stay as they are, and a line break written as \r\n becomes \n. As in read_quoted,
// the quotes are removed without a check.
std::string read_raw(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text.substr(1, text.size() - 2)) {
    if (c != '\r') out.push_back(c);
  }
  return out;
}

bool number_fits(Kind param, bool whole, std::int64_t int_value) {
  if (param == Kind::Float) return true;
  if (param == Kind::Int) return whole;
  // `whole` is tested first because int_value means nothing without it. 'a' (97) fits a Byte; 256
  // and 1.5 do not.
  if (param == Kind::Byte) return whole && int_value >= 0 && int_value <= 255;
  return false;
}

}  // namespace tmpl::detail
