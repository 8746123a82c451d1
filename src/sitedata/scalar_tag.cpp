/*
 * Works out YAML tags from text by matching characters by hand, with no state kept between calls.
 * `resolve_plain` tries the forms in a fixed order, from null words to timestamps, and falls back
 * to text. `fits_tag` runs the same resolution to test an explicit tag, so tagged and untagged
 * scalars follow one set of rules. The number and time matchers pass a position `i` along the text
 * and succeed only when the whole text is used up.
 */
#include "sitedata/scalar_tag.h"

#include <array>

namespace sitedata {
namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}
bool is_octal(char c) {
  return c >= '0' && c <= '7';
}
bool is_binary(char c) {
  return c == '0' || c == '1';
}
bool is_hex(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool is_null_word(std::string_view t) {
  return t.empty() || t == "~" || t == "null" || t == "Null" || t == "NULL";
}

bool is_bool_word(std::string_view t) {
  return t == "true" || t == "True" || t == "TRUE" || t == "false" || t == "False" || t == "FALSE";
}

std::string_view without_sign(std::string_view t) {
  if (!t.empty() && (t[0] == '+' || t[0] == '-')) t.remove_prefix(1);
  return t;
}

// Digits of one kind mixed with underscores, at least one digit.
template <class IsDigit>
bool digits_with_underscores(std::string_view t, IsDigit is_digit_of_kind) {
  // Rejects texts such as `_` that hold no digit at all, which is how `0x` and `0x_` fail to be
  // integers.
  bool any_digit = false;
  for (char c : t) {
    if (is_digit_of_kind(c)) {
      any_digit = true;
    } else if (c != '_') {
      return false;
    }
  }
  return any_digit;
}

bool is_int(std::string_view text) {
  std::string_view t = without_sign(text);
  if (t.empty()) return false;
  // A leading zero selects the base from the second character. In the default case the zero is
  // dropped and the rest must be octal: `017` passes, while `08` fails here and is later taken as
  // a float. A lone `0` skips this branch and counts as decimal.
  if (t.size() > 1 && t[0] == '0') {
    std::string_view rest = t.substr(2);
    switch (t[1]) {
      case 'x':
        return digits_with_underscores(rest, is_hex);
      case 'o':
        return digits_with_underscores(rest, is_octal);
      case 'b':
        return digits_with_underscores(rest, is_binary);
      default:
        return digits_with_underscores(t.substr(1), is_octal);
    }
  }
  // The first character must be a digit, so `1_000` is an integer and `+_1` is not.
  return is_digit(t[0]) && digits_with_underscores(t, is_digit);
}

bool is_special_float(std::string_view text) {
  if (text == ".nan" || text == ".NaN" || text == ".NAN") return true;
  std::string_view t = without_sign(text);
  return t == ".inf" || t == ".Inf" || t == ".INF";
}

// [-+]? (digits ('.' digits?)? | '.' digits) ([eE] [-+]? [0-9]+)?, where
// digits may hold underscores after the first digit.
bool is_decimal_float(std::string_view text) {
  std::string_view t = without_sign(text);
  std::size_t i = 0;
  // Counts digits on both sides of the point, so `5.` and `.5` pass while `.` and `-.e5` fail.
  std::size_t mantissa_digits = 0;
  auto take_digits = [&](bool allow_underscore) {
    while (i < t.size() && (is_digit(t[i]) || (allow_underscore && t[i] == '_'))) {
      if (is_digit(t[i])) ++mantissa_digits;
      ++i;
    }
  };
  if (i < t.size() && is_digit(t[i])) take_digits(true);
  if (i < t.size() && t[i] == '.') {
    ++i;
    if (i < t.size() && is_digit(t[i])) take_digits(true);
  }
  if (mantissa_digits == 0) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    std::size_t exponent_start = i;
    while (i < t.size() && is_digit(t[i])) ++i;
    // An exponent mark needs at least one digit after it: `1e3` passes, `1e` and `1e+` do not.
    if (i == exponent_start) return false;
  }
  // Leftover characters reject the text, as with the second point in `1.2.3`.
  return i == t.size();
}

// Reads one to `max_digits` digits as a number; false when there are none.
bool read_number(std::string_view t, std::size_t& i, std::size_t min_digits, std::size_t max_digits,
                 int& value) {
  // Moves `i` past the digits it reads even when there are too few of them, so callers give up on
  // false instead of trying another form from there. At most four digits are asked for, which
  // keeps `value` far from overflow.
  std::size_t start = i;
  value = 0;
  while (i < t.size() && i - start < max_digits && is_digit(t[i]))
    value = value * 10 + (t[i++] - '0');
  return i - start >= min_digits;
}

bool expect(std::string_view t, std::size_t& i, char c) {
  if (i < t.size() && t[i] == c) {
    ++i;
    return true;
  }
  return false;
}

// `month` must be 1 to 12, because it indexes the table. Century years are leap only when
// divisible by 400: February has 29 days in 2000 and 28 in 1900.
int days_in_month(int year, int month) {
  static constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[static_cast<std::size_t>(month - 1)];
}

void skip_blanks(std::string_view t, std::size_t& i) {
  while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
}

// hh:mm:ss(.fraction)? followed by an optional zone: Z or +hh(:mm)?.
bool is_time_of_day(std::string_view t, std::size_t& i) {
  int hour = 0, minute = 0, second = 0;
  if (!read_number(t, i, 1, 2, hour) || !expect(t, i, ':') || !read_number(t, i, 2, 2, minute) ||
      !expect(t, i, ':') || !read_number(t, i, 2, 2, second)) {
    return false;
  }
  // Second 60 is accepted to allow for a leap second.
  if (hour > 23 || minute > 59 || second > 60) return false;
  if (expect(t, i, '.')) {
    while (i < t.size() && is_digit(t[i])) ++i;
  }
  skip_blanks(t, i);
  // The zone may be left out, and `Z` must be the last character. Past this line `i` is inside the
  // text, so reading `t[i]` is in range.
  if (i == t.size() || expect(t, i, 'Z')) return i == t.size();
  if (t[i] != '+' && t[i] != '-') return false;
  ++i;
  int zone_hour = 0, zone_minute = 0;
  if (!read_number(t, i, 1, 2, zone_hour)) return false;
  // Minutes are optional, but a colon commits to two digits: `+05` and `+5:30` pass, `+05:3` does
  // not.
  if (expect(t, i, ':') && !read_number(t, i, 2, 2, zone_minute)) return false;
  return i == t.size() && zone_hour <= 23 && zone_minute <= 59;
}

// yyyy-mm-dd, or yyyy-m-d followed by T, t or blanks and a time of day.
bool is_timestamp(std::string_view t) {
  std::size_t i = 0;
  int year = 0, month = 0, day = 0;
  if (!read_number(t, i, 4, 4, year) || !expect(t, i, '-')) return false;
  std::size_t month_start = i;
  if (!read_number(t, i, 1, 2, month) || !expect(t, i, '-')) return false;
  std::size_t day_start = i;
  if (!read_number(t, i, 1, 2, day)) return false;
  // The month is tested first, so `days_in_month` is never called with one outside its table.
  if (month < 1 || month > 12 || day < 1 || day > days_in_month(year, month)) return false;
  // A date on its own needs two-digit month and day. The first difference is 3 because it includes
  // the dash: `2024-01-05` passes, while `2024-1-5` gives 2 and is a timestamp only with a time
  // after it.
  if (i == t.size()) return day_start - month_start == 3 && i - day_start == 2;
  if (t[i] == 'T' || t[i] == 't') {
    ++i;
  } else if (t[i] == ' ' || t[i] == '\t') {
    skip_blanks(t, i);
  } else {
    return false;
  }
  return is_time_of_day(t, i);
}

}  // namespace

std::string_view tag_name(Tag tag) {
  switch (tag) {
    case Tag::kInt:
      return "!!int";
    case Tag::kFloat:
      return "!!float";
    case Tag::kBool:
      return "!!bool";
    case Tag::kNull:
      return "!!null";
    case Tag::kTimestamp:
      return "!!timestamp";
    case Tag::kBinary:
      return "!!binary";
    case Tag::kMap:
      return "!!map";
    case Tag::kSeq:
      return "!!seq";
    case Tag::kMerge:
      return "!!merge";
    case Tag::kNone:
    case Tag::kStr:
    case Tag::kCustom:
      break;
  }
  return "!!str";
}

Tag tag_from_uri(std::string_view uri) {
  constexpr std::string_view kStandardPrefix = "tag:yaml.org,2002:";
  // Taking `substr` from the start is valid even when `uri` is shorter than the prefix; the
  // comparison then fails.
  if (uri.substr(0, kStandardPrefix.size()) != kStandardPrefix) return Tag::kCustom;
  std::string_view name = uri.substr(kStandardPrefix.size());
  struct Named {
    std::string_view name;
    Tag tag;
  };
  static constexpr std::array<Named, 10> kStandard = {{
      {"str", Tag::kStr},
      {"int", Tag::kInt},
      {"float", Tag::kFloat},
      {"bool", Tag::kBool},
      {"null", Tag::kNull},
      {"timestamp", Tag::kTimestamp},
      {"binary", Tag::kBinary},
      {"map", Tag::kMap},
      {"seq", Tag::kSeq},
      {"merge", Tag::kMerge},
  }};
  for (const Named& standard : kStandard) {
    if (standard.name == name) return standard.tag;
  }
  // An unknown name under the standard prefix is treated like a tag of the file's own.
  return Tag::kCustom;
}

Tag resolve_plain(std::string_view text) {
  // Comes first because it also catches the empty text, which has no first character to read
  // below.
  if (is_null_word(text)) return Tag::kNull;
  if (is_bool_word(text)) return Tag::kBool;
  // Everything below starts with a sign, a digit or a point.
  char first = text[0];
  if (first != '+' && first != '-' && first != '.' && !is_digit(first)) return Tag::kStr;
  // Integers go before floats because the float form also accepts bare digits: `12` matches both
  // and has to come out as an integer.
  if (is_int(text)) return Tag::kInt;
  if (is_decimal_float(text) || is_special_float(text)) return Tag::kFloat;
  if (is_timestamp(text)) return Tag::kTimestamp;
  return Tag::kStr;
}

bool fits_tag(Tag tag, std::string_view text) {
  switch (tag) {
    case Tag::kNone:
    case Tag::kStr:
    case Tag::kCustom:
    case Tag::kBinary:
      return true;
    case Tag::kFloat: {
      Tag resolved = resolve_plain(text);
      return resolved == Tag::kFloat || resolved == Tag::kInt;
    }
    case Tag::kInt:
    case Tag::kBool:
    case Tag::kNull:
    case Tag::kTimestamp:
      return resolve_plain(text) == tag;
    case Tag::kMap:
    case Tag::kSeq:
    case Tag::kMerge:
      break;
  }
  return false;
}

}  // namespace sitedata
