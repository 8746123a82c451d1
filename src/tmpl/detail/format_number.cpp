// Integer and float operands under a printf directive.
#include "tmpl/detail/format_number.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>
#include <system_error>

#include "tmpl/detail/escape.h"
#include "tmpl/detail/hex_digits.h"
#include "tmpl/detail/runes.h"

namespace tmpl::detail {
namespace {

// How an integer verb lays out its digits.
struct IntegerLayout {
  unsigned base = 10;        // 2, 8, 10 or 16
  bool upper = false;        // upper-case hex digits and 0X
  bool base_prefix = false;  // 0b, 0x, or a leading 0 for octal ('#')
  bool octal_o = false;      // 0o before octal digits (%O)
};

// Returns 0 when no sign is due, which callers test as false. '+' goes before a blank, so "%+ d"
// of 5 gives "+5".
char sign_for(bool negative, const Directive& d) {
  if (negative) return '-';
  if (d.plus) return '+';
  if (d.space) return ' ';
  return 0;
}

// `u` in `base` (2, 8, 10 or 16), written at the end of `buf`.
std::string_view digits_of(char (&buf)[64], std::uint64_t u, unsigned base, bool upper) {
  // Decimal digits start at buf[0], while the other bases fill the buffer from its end, so only
  // the returned view tells where the digits are. The 64 characters are just enough for a 64-bit
  // value in base 2.
  if (base == 10) {
    const std::size_t len = static_cast<std::size_t>(std::to_chars(buf, buf + 64, u).ptr - buf);
    return {buf, len};
  }
  const std::string_view digit_set = hex_digits(upper);
  // A digit takes 4, 3 or 1 bits, so masking gives the low digit and shifting brings up the next:
  // 10 in base 8 gives 10 & 7 = 2, then 10 >> 3 = 1, read as "12".
  const int shift = base == 16 ? 4 : base == 8 ? 3 : 1;
  const std::uint64_t mask = base - 1;
  int first = 64;
  do {
    buf[--first] = digit_set[u & mask];
    u >>= shift;
  } while (u != 0);
  return {buf + first, static_cast<std::size_t>(64 - first)};
}

// The number laid out by `layout`, with at least `prec` digits (or the width
// in zeros), its sign and prefixes, padded with spaces.
void append_integer(TextBuilder& out, IntegerOperand n, IntegerLayout layout, const Directive& d) {
  const bool negative = n.is_signed && static_cast<std::int64_t>(n.bits) < 0;
  // Negating in unsigned arithmetic also works for the lowest int64, whose magnitude 2^63 does not
  // fit a signed 64-bit integer.
  std::uint64_t u = negative ? 0 - n.bits : n.bits;
  const unsigned base = layout.base;
  const bool upper = layout.upper;
  int prec = 0;
  if (d.prec_present) {
    prec = d.prec;
    if (prec == 0 && u == 0) {  // "%.0d" prints nothing for zero but the padding
      if (d.wid_present) out.append(static_cast<std::size_t>(d.wid), ' ');
      return;
    }
  } else if (d.zero && d.wid_present) {
    // Zero filling is turned into a precision, less one place for the sign: "%06d" of -42 has prec
    // 5, so three zeros and "-00042". Base prefixes are not taken off and come on top of the
    // width. An explicit precision rules this out, and "%08.3d" of 7 gets "007" behind five
    // blanks.
    prec = d.wid;
    if (negative || d.plus || d.space) --prec;
  }

  char digits[64];
  const std::string_view number = digits_of(digits, u, base, upper);
  // Compared as int because prec is -1 for a zero-filled width of 0 with a sign; as a size_t that
  // would ask for a huge run of zeros.
  const std::size_t zeros =
      prec > static_cast<int>(number.size()) ? static_cast<std::size_t>(prec) - number.size() : 0;

  // Four characters at most: a sign, "0o" and the leading 0 that '#' adds, as in "-0o010" for
  // "%#O" of -8.
  char prefix[5];
  std::size_t prefix_len = 0;
  if (const char sign = sign_for(negative, d)) prefix[prefix_len++] = sign;
  if (layout.octal_o) {
    prefix[prefix_len++] = '0';
    prefix[prefix_len++] = 'o';
  }
  if (layout.base_prefix) {
    if (base == 2) {
      prefix[prefix_len++] = '0';
      prefix[prefix_len++] = 'b';
    } else if (base == 16) {
      prefix[prefix_len++] = '0';
      prefix[prefix_len++] = upper ? 'X' : 'x';
    } else if (base == 8 && zeros == 0 && number[0] != '0') {
      // Left out when a 0 already leads, from the precision or because the value is 0: 8 gives
      // "010", 0 gives "0", and 8 with precision 4 gives "0010".
      prefix[prefix_len++] = '0';
    }
  }

  const std::size_t total = prefix_len + zeros + number.size();
  const std::size_t padding = d.wid_present && static_cast<std::size_t>(d.wid) > total
                                  ? static_cast<std::size_t>(d.wid) - total
                                  : 0;
  if (padding != 0 && !d.minus) out.append(padding, ' ');
  if (prefix_len != 0) out.append(prefix, prefix_len);
  if (zeros != 0) out.append(zeros, '0');
  out.append(number);
  if (padding != 0 && d.minus) out.append(padding, ' ');
}

// All 64 bits are compared before narrowing; 0x100000041 would otherwise turn into 0x41. Negative
// operands arrive as huge two's complement values and become kRuneError too.
char32_t as_rune(std::uint64_t bits) {
  return bits > kMaxRune ? kRuneError : static_cast<char32_t>(bits);
}

void append_char(TextBuilder& out, std::uint64_t bits, const Directive& d) {
  const std::size_t start = out.size();
  append_rune(out, as_rune(bits));
  pad_from(out, start, d, true);
}

void append_quoted_char(TextBuilder& out, std::uint64_t bits, const Directive& d) {
  const std::size_t start = out.size();
  const char32_t r = as_rune(bits);
  if (d.sharp && is_printable(r)) {
    out.push_back('\'');
    append_rune(out, r);
    out.push_back('\'');
  } else {
    append_quoted_rune(out, r, d.plus);
  }
  pad_from(out, start, d, true);
}

// "U+0041", with at least `prec` hex digits, and " 'A'" after it for '#'.
void append_code_point(TextBuilder& out, std::uint64_t bits, const Directive& d) {
  const std::size_t start = out.size();
  out += "U+";
  // Sixteen hex digits hold any 64-bit value. Nothing is clamped here, so a negative operand shows
  // its two's complement, unlike in append_char().
  char digits[16];
  int first = 16;
  std::uint64_t u = bits;
  do {
    digits[--first] = hex_digits(true)[u & 0xF];
    u >>= 4;
  } while (u != 0);
  // A precision can only raise the minimum of four: 0x41 has two digits and gets two zeros.
  const int min_digits = d.prec_present && d.prec > 4 ? d.prec : 4;
  if (16 - first < min_digits) out.append(static_cast<std::size_t>(min_digits - (16 - first)), '0');
  out.append(digits + first, static_cast<std::size_t>(16 - first));
  if (d.sharp && bits <= kMaxRune && is_printable(static_cast<char32_t>(bits))) {
    out += " '";
    append_rune(out, static_cast<char32_t>(bits));
    out.push_back('\'');
  }
  pad_from(out, start, d, false);
}

// ---- floats ----

struct FloatParts {
  std::uint64_t mantissa;  // with the implicit leading bit for normal numbers
  int exponent;            // value = mantissa * 2^(exponent - 52)
};

// The sign bit is masked away, so v and -v split alike. 1.0 has the stored exponent 1023 and
// yields mantissa 2^52 and exponent 0.
FloatParts split_float(double v) {
  const auto bits = std::bit_cast<std::uint64_t>(v);
  std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
  int exponent = static_cast<int>((bits >> 52) & 0x7FF);
  if (exponent == 0) {
    // A stored exponent of 0 has no implicit leading bit but the scale of a stored 1, so zero and
    // subnormals return -1022.
    exponent = 1;  // subnormal
  } else {
    mantissa |= std::uint64_t{1} << 52;
  }
  return {mantissa, exponent - 1023};
}

std::size_t append_decimal(char* p, std::int64_t n) {
  return static_cast<std::size_t>(std::to_chars(p, p + 24, n).ptr - p);
}

// "4503599627370496p-52": the mantissa in decimal and a power of two.
std::size_t format_binary_exponent(char* buf, double v) {
  const FloatParts parts = split_float(v);
  char* p = buf;
  p = std::to_chars(p, p + 24, parts.mantissa).ptr;
  *p++ = 'p';
  // The mantissa is printed as an integer, which puts the power of two 52 lower: 1.0 is 2^52 times
  // 2^-52.
  const int exponent = parts.exponent - 52;
  if (exponent >= 0) *p++ = '+';
  p += append_decimal(p, exponent);
  return static_cast<std::size_t>(p - buf);
}

// "0x1.8p+00": one leading hex digit, the fraction (all of it when prec < 0,
// else rounded half to even to prec digits) and a two-digit binary exponent.
std::size_t format_hex_float(char* buf, double v, int prec, bool upper) {
  FloatParts parts = split_float(v);
  std::uint64_t mant = parts.mantissa;
  int exponent = parts.exponent;
  // Zero would otherwise show the -1022 that split_float() returns for it, instead of "0x0p+00".
  if (mant == 0) exponent = 0;
  mant <<= 60 - 52;  // the leading 1, if any, at bit 60
  // Only subnormals need these shifts, each paid for by the exponent, until the leading 1 is at
  // bit 60. 2^-1074 starts at exponent -1022 and takes 52 of them.
  while (mant != 0 && (mant & (std::uint64_t{1} << 60)) == 0) {
    mant <<= 1;
    --exponent;
  }
  // The 60 bits below the leading one make 15 hex digits, so from precision 15 on nothing is
  // dropped.
  if (prec >= 0 && prec < 15) {
    const int shift = prec * 4;
    // `dropped` holds the lost bits, scaled so that one half is 2^59. Joining in the last kept bit
    // lets a tie exceed one half only when that bit is set: 1.5 at precision 0 drops exactly 2^59
    // and keeps 1, so it rounds to 2, which the carry step turns into "0x1p+01".
    const std::uint64_t dropped = (mant << shift) & ((std::uint64_t{1} << 60) - 1);
    mant >>= 60 - shift;
    if ((dropped | (mant & 1)) > (std::uint64_t{1} << 59)) ++mant;
    mant <<= 60 - shift;
    if (mant & (std::uint64_t{1} << 61)) {  // rounding carried into a new leading digit
      mant >>= 1;
      ++exponent;
    }
  }
  const std::string_view hex = hex_digits(upper);
  char* p = buf;
  *p++ = '0';
  *p++ = upper ? 'X' : 'x';
  *p++ = static_cast<char>('0' + ((mant >> 60) & 1));
  // The leading digit is shifted out, and from here on the next digit to write is at bits 60 to
  // 63.
  mant <<= 4;
  if (prec < 0 && mant != 0) {
    *p++ = '.';
    for (; mant != 0; mant <<= 4) *p++ = hex[(mant >> 60) & 0xF];
  } else if (prec > 0) {
    *p++ = '.';
    for (int i = 0; i < prec; ++i, mant <<= 4) *p++ = hex[(mant >> 60) & 0xF];
  }
  *p++ = upper ? 'P' : 'p';
  *p++ = exponent < 0 ? '-' : '+';
  const int magnitude = exponent < 0 ? -exponent : exponent;
  if (magnitude < 10) *p++ = '0';
  p += append_decimal(p, magnitude);
  return static_cast<std::size_t>(p - buf);
}

// The fewest digits that read back as `v`, laid out as %e when the decimal
// exponent is below -4 or at least 6, else as %f.
std::size_t format_shortest(char* buf, std::size_t cap, double v) {
  // The scientific form comes first because its exponent picks the layout; the fixed form then
  // overwrites it. 100000 comes as "1e+05", exponent 5, and is redone as "100000", while 1000000
  // has exponent 6 and stays "1e+06".
  const auto sci = std::to_chars(buf, buf + cap, v, std::chars_format::scientific);
  const char* e =
      static_cast<const char*>(std::memchr(buf, 'e', static_cast<std::size_t>(sci.ptr - buf)));
  int exponent = 0;
  if (e != nullptr) {
    const char* digits = e + 1;
    const bool negative = *digits == '-';
    // from_chars() accepts no leading '+', so the sign is stepped over and applied by hand.
    if (*digits == '-' || *digits == '+') ++digits;
    std::from_chars(digits, sci.ptr, exponent);
    if (negative) exponent = -exponent;
  }
  if (exponent < -4 || exponent >= 6) return static_cast<std::size_t>(sci.ptr - buf);
  return static_cast<std::size_t>(std::to_chars(buf, buf + cap, v, std::chars_format::fixed).ptr -
                                  buf);
}

// Formats the non-negative, finite `v` by `verb` (one of b e E f g G x X)
// into buf.
std::size_t format_magnitude(char* buf, std::size_t cap, double v, char verb, int prec) {
  const bool upper = verb == 'E' || verb == 'G' || verb == 'X';
  std::size_t len = 0;
  switch (verb) {
    case 'b':
      return format_binary_exponent(buf, v);
    case 'x':
    case 'X':
      return format_hex_float(buf, v, prec, upper);
    case 'g':
    case 'G':
      len = prec < 0
                ? format_shortest(buf, cap, v)
                : static_cast<std::size_t>(
                      std::to_chars(buf, buf + cap, v, std::chars_format::general, prec).ptr - buf);
      break;
    case 'e':
    case 'E':
      len = static_cast<std::size_t>(
          std::to_chars(buf, buf + cap, v, std::chars_format::scientific, prec).ptr - buf);
      break;
    default:
      len = static_cast<std::size_t>(
          std::to_chars(buf, buf + cap, v, std::chars_format::fixed, prec).ptr - buf);
      break;
  }
  if (upper) {
    for (std::size_t i = 0; i < len; ++i) {
      if (buf[i] == 'e') buf[i] = 'E';
    }
  }
  return len;
}

// What '#' adds to a formatted number: a decimal point if it has none, and
// for %g and %x the trailing zeros up to the precision (6 when unset).
struct AlternateForm {
  std::size_t mantissa_len;  // the number before its exponent
  bool add_point;
  std::size_t zeros;
};

AlternateForm alternate_form(std::string_view num, char verb, int prec) {
  const bool hex = verb == 'x' || verb == 'X';
  // Starts as the significant digits wanted, drops by one for each digit from the first nonzero
  // one on, and ends as the zeros still to add: "3.5" under "%#g" leaves 6 - 2 = 4 and becomes
  // "3.50000". For e and f it starts at 0, so only a point can be added.
  int digits = 0;
  if (verb == 'g' || verb == 'G' || hex) digits = prec < 0 ? 6 : prec;
  std::size_t i = hex ? 2 : 0;  // after "0x"
  std::size_t mantissa_len = num.size();
  bool has_point = false;
  bool seen_nonzero = false;
  for (; i < num.size(); ++i) {
    const char c = num[i];
    if (c == '.') {
      has_point = true;
    } else if (c == 'p' || c == 'P' || (!hex && (c == 'e' || c == 'E'))) {
      mantissa_len = i;
      break;
    } else {
      if (c != '0') seen_nonzero = true;
      if (seen_nonzero) --digits;
    }
  }
  if (!has_point && mantissa_len == 1 && num[0] == '0') --digits;  // a lone 0 is one digit
  return {mantissa_len, !has_point, digits > 0 ? static_cast<std::size_t>(digits) : 0};
}

// NaN carries a sign only when a flag asks for one, while an infinity has '-', '+' or a blank in
// front. Neither is padded with zeros, even under the '0' flag.
void append_non_finite(TextBuilder& out, double v, const Directive& d) {
  const std::size_t start = out.size();
  if (std::isnan(v)) {
    if (d.plus) {
      out.push_back('+');
    } else if (d.space) {
      out.push_back(' ');
    }
    out += "NaN";
  } else {
    out.push_back(v < 0 ? '-' : (d.space && !d.plus ? ' ' : '+'));
    out += "Inf";
  }
  pad_from(out, start, d, false);
}

void append_float(TextBuilder& out, double v, char verb, int prec, const Directive& d) {
  if (!std::isfinite(v)) {
    append_non_finite(out, v, d);
    return;
  }
  // signbit() also sees a negative zero, which compares equal to 0, so -0.0 keeps its '-'.
  const bool negative = std::signbit(v);
  // The 400 extra places cover the 309 integer digits of the largest double in %f. Precisions up
  // to 112 stay in `small`; `num` views the chosen buffer, so both must live until it is appended.
  const std::size_t cap = static_cast<std::size_t>(prec > 0 ? prec : 0) + 400;
  char small[512];
  std::string large;
  char* buf = small;
  if (cap > sizeof small) {
    large.resize(cap);
    buf = large.data();
  }
  const std::string_view num(buf, format_magnitude(buf, cap, std::fabs(v), verb, prec));

  const std::size_t start = out.size();
  const char sign = sign_for(negative, d);
  if (sign) out.push_back(sign);
  if (d.sharp && verb != 'b') {
    const AlternateForm alt = alternate_form(num, verb, prec);
    out.append(num.substr(0, alt.mantissa_len));
    if (alt.add_point) out.push_back('.');
    out.append(alt.zeros, '0');
    out.append(num.substr(alt.mantissa_len));
  } else {
    out.append(num);
  }
  const std::size_t len = out.size() - start;
  if (!d.wid_present || static_cast<std::size_t>(d.wid) <= len) return;
  const std::size_t padding = static_cast<std::size_t>(d.wid) - len;
  // '-' is tested first and so wins over '0'. Zeros go behind the sign: -3.5 under "%08.2f" is
  // "-3.50", and three zeros make it "-0003.50".
  if (d.minus) {
    out.append(padding, ' ');
  } else if (d.zero) {
    out.insert(start + (sign ? 1 : 0), padding, '0');
  } else {
    out.insert(start, padding, ' ');
  }
}

}  // namespace

// An unknown verb returns false before anything is appended, so the caller can still write its own
// text.
bool format_integer(TextBuilder& out, IntegerOperand n, char32_t verb, const Directive& d) {
  switch (verb) {
    case 'v':
      // Under %#v an unsigned 255 prints as "0xff", while a signed one stays decimal.
      if (d.sharp_v && !n.is_signed) {
        append_integer(out, n, IntegerLayout{.base = 16, .base_prefix = true}, d);
      } else {
        append_integer(out, n, IntegerLayout{}, d);
      }
      return true;
    case 'd':
      append_integer(out, n, IntegerLayout{}, d);
      return true;
    case 'b':
      append_integer(out, n, IntegerLayout{.base = 2, .base_prefix = d.sharp}, d);
      return true;
    case 'o':
    case 'O':
      append_integer(out, n,
                     IntegerLayout{.base = 8, .base_prefix = d.sharp, .octal_o = verb == 'O'}, d);
      return true;
    case 'x':
    case 'X':
      append_integer(out, n,
                     IntegerLayout{.base = 16, .upper = verb == 'X', .base_prefix = d.sharp}, d);
      return true;
    case 'c':
      append_char(out, n.bits, d);
      return true;
    case 'q':
      append_quoted_char(out, n.bits, d);
      return true;
    case 'U':
      append_code_point(out, n.bits, d);
      return true;
    default:
      return false;
  }
}

bool format_float(TextBuilder& out, double v, char32_t verb, const Directive& d) {
  char layout = 0;
  // A negative precision means unset: g then takes the shortest digits and x all of them, while e
  // and f start from 6 instead.
  int prec = -1;
  switch (verb) {
    case 'v':
      layout = 'g';
      break;
    case 'b':
    case 'g':
    case 'G':
    case 'x':
    case 'X':
      layout = static_cast<char>(verb);
      break;
    case 'e':
    case 'E':
    case 'f':
      layout = static_cast<char>(verb);
      prec = 6;
      break;
    case 'F':
      layout = 'f';
      prec = 6;
      break;
    default:
      return false;
  }
  if (d.prec_present) prec = d.prec;
  append_float(out, v, layout, prec, d);
  return true;
}

}  // namespace tmpl::detail
