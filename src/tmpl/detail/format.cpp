// Operands of every kind under a directive, and the printing built on them.
#include "tmpl/detail/format.h"

#include <charconv>

#include "tmpl/detail/escape.h"
#include "tmpl/detail/format_number.h"
#include "tmpl/detail/hex_digits.h"
#include "tmpl/detail/runes.h"

namespace tmpl::detail {
namespace {

// Declared ahead because the recursion is mutual: lists, records and bad-verb reports print their
// parts through format_nested, which calls back into them.
void format_nested(TextBuilder& out, const Value& v, char32_t verb, const Directive& d);

// The value is printed again under 'v' with the same directive, so width, precision and flags
// still act inside the parentheses. An absent value gets neither a type name nor '='.
void append_bad_verb(TextBuilder& out, const Value& v, char32_t verb, const Directive& d) {
  out += "%!";
  append_rune(out, verb);
  out.push_back('(');
  if (v.is_absent()) {
    out += "<nil>";
  } else {
    out += v.type_name();
    out.push_back('=');
    format_nested(out, v, 'v', d);
  }
  out.push_back(')');
}

// The text cut to the precision (in runes), padded to the width.
void append_text(TextBuilder& out, std::string_view s, const Directive& d) {
  // prefix_of_runes turns a count of runes into a length in bytes, so the cut doesn't split a
  // multi-byte character.
  if (d.prec_present) s = s.substr(0, prefix_of_runes(s, static_cast<std::size_t>(d.prec)));
  if (!d.wid_present) {
    out.append(s);
    return;
  }
  const std::size_t start = out.size();
  out.append(s);
  pad_from(out, start, d, true);
}

// The precision cuts the text before it is quoted, while the width counts the quotes too. With
// '#', precision 2 and width 6, hello becomes he in backquotes, 4 runes, with two spaces of
// padding.
void append_quoted_text(TextBuilder& out, std::string_view s, const Directive& d) {
  if (d.prec_present) s = s.substr(0, prefix_of_runes(s, static_cast<std::size_t>(d.prec)));
  const std::size_t start = out.size();
  if (d.sharp && can_backquote(s)) {
    out.push_back('`');
    out.append(s);
    out.push_back('`');
  } else {
    append_quoted(out, s, d.plus);
  }
  pad_from(out, start, d, true);
}

// Two hex digits per byte; ' ' separates bytes, '#' adds 0x (to each byte
// when separated); the precision limits the bytes encoded.
void append_hex_text(TextBuilder& out, std::string_view s, bool upper, const Directive& d) {
  // Here the precision counts bytes of the input, not runes as in append_text.
  if (d.prec_present && static_cast<std::size_t>(d.prec) < s.size()) {
    s = s.substr(0, static_cast<std::size_t>(d.prec));
  }
  const std::size_t start = out.size();
  const std::string_view digits = hex_digits(upper);
  const std::string_view prefix = upper ? "0X" : "0x";
  for (std::size_t i = 0; i < s.size(); ++i) {
    // The first byte asks about '#', later bytes about ' '. The bytes 61 and 62 give 0x6162 with
    // '#' alone, 61 62 with ' ' alone, and 0x61 0x62 with both.
    if (i == 0 ? d.sharp : d.space) {
      if (i > 0) out.push_back(' ');
      if (d.sharp) out.append(prefix);
    }
    // Without the cast, a byte of 0x80 or more could be negative where char is signed, and would
    // index outside the digits.
    const auto c = static_cast<unsigned char>(s[i]);
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 0xF]);
  }
  pad_from(out, start, d, true);
}

// `s` is the text of `v`, or the bytes of a list of bytes.
void format_text(TextBuilder& out, std::string_view s, const Value& v, char32_t verb,
                 const Directive& d) {
  switch (verb) {
    case 'v':
      if (d.sharp_v) {
        append_quoted_text(out, s, d);
      } else {
        append_text(out, s, d);
      }
      return;
    case 's':
      append_text(out, s, d);
      return;
    case 'q':
      append_quoted_text(out, s, d);
      return;
    case 'x':
    case 'X':
      append_hex_text(out, s, verb == 'X', d);
      return;
    default:
      append_bad_verb(out, v, verb, d);
      return;
  }
}

// The directive applies to each element, not to the list as a whole: 1 and 2 under width 3 print
// as [  1   2].
void format_list(TextBuilder& out, const Value& v, char32_t verb, const Directive& d) {
  const ListView list = v.as_list();
  // Under these four verbs a list of bytes is treated as one text, so width and precision apply to
  // the whole. Other verbs, such as 'v', take the element-by-element path below.
  if (list.elem_type == "uint8" && (verb == 's' || verb == 'q' || verb == 'x' || verb == 'X')) {
    std::string bytes;
    bytes.reserve(list.items.size());
    for (const Value& item : list.items) bytes.push_back(static_cast<char>(item.as_byte()));
    format_text(out, bytes, v, verb, d);
    return;
  }
  if (d.sharp_v) out += v.type_name();
  out.push_back(d.sharp_v ? '{' : '[');
  for (std::size_t i = 0; i < list.items.size(); ++i) {
    if (i > 0) out += d.sharp_v ? ", " : " ";
    format_nested(out, list.items[i], verb, d);
  }
  out.push_back(d.sharp_v ? '}' : ']');
}

void format_record(TextBuilder& out, const Value& v, char32_t verb, const Directive& d) {
  const RecordData& record = v.as_record();
  if (d.sharp_v) out += record.type->name;
  out.push_back('{');
  for (std::size_t i = 0; i < record.fields.size(); ++i) {
    if (i > 0) out += d.sharp_v ? ", " : " ";
    if (d.plus_v || d.sharp_v) {
      // Names and values are matched by index, so the type must list at least as many field names
      // as the record has fields. Values 1 and 2 of fields A and B print as {1 2}, or as {A:1 B:2}
      // with plus_v.
      out += record.type->fields[i];
      out.push_back(':');
    }
    format_nested(out, record.fields[i], verb, d);
  }
  out.push_back('}');
}

// A value inside a list or record (or the value of a bad-verb report): an
// absent one prints as nil whatever the verb.
void format_nested(TextBuilder& out, const Value& v, char32_t verb, const Directive& d) {
  switch (v.kind()) {
    case Kind::Absent:
      out += d.sharp_v ? "interface {}(nil)" : "<nil>";
      return;
    case Kind::Bool:
      if (verb == 't' || verb == 'v') {
        append_text(out, v.as_bool() ? "true" : "false", d);
      } else {
        append_bad_verb(out, v, verb, d);
      }
      return;
    case Kind::Int:
      // A false result means the verb doesn't suit the number. The report is appended to what is
      // already there, so the formatter must refuse before it writes anything.
      if (!format_integer(out, IntegerOperand::of_signed(v.as_int()), verb, d)) {
        append_bad_verb(out, v, verb, d);
      }
      return;
    case Kind::Byte:
      if (!format_integer(out, IntegerOperand{v.as_byte(), false}, verb, d)) {
        append_bad_verb(out, v, verb, d);
      }
      return;
    case Kind::Float:
      if (!format_float(out, v.as_float(), verb, d)) append_bad_verb(out, v, verb, d);
      return;
    case Kind::Text:
      format_text(out, v.as_text(), v, verb, d);
      return;
    case Kind::List:
      // The builder can refuse another level, and then nothing is written for this value. Each
      // successful enter_nested needs its leave_nested, so an early return between the two would
      // upset the count.
      if (!out.enter_nested()) return;
      format_list(out, v, verb, d);
      out.leave_nested();
      return;
    case Kind::Record:
      if (!out.enter_nested()) return;
      format_record(out, v, verb, d);
      out.leave_nested();
      return;
  }
}

}  // namespace

// Pads what was appended since `start`, measured in runes, and never cuts it. For ab under width
// 5, the padding is three spaces in front, three zeros with the zero flag and zero_fill, or three
// spaces behind with '-', which overrides zeros.
void pad_from(TextBuilder& out, std::size_t start, const Directive& d, bool zero_fill) {
  if (!d.wid_present) return;
  const std::size_t width = static_cast<std::size_t>(d.wid);
  const std::size_t runes = count_runes(out.view().substr(start));
  // This also keeps the unsigned subtraction below from wrapping around.
  if (runes >= width) return;
  if (d.minus) {
    out.append(width - runes, ' ');
  } else {
    out.insert(start, width - runes, zero_fill && d.zero ? '0' : ' ');
  }
}

void format_operand(TextBuilder& out, const Value& v, char32_t verb, const Directive& d) {
  // The operand printf meets most, straight to its verb.
  if (v.kind() == Kind::Int && verb != 'T') {
    if (!format_integer(out, IntegerOperand::of_signed(v.as_int()), verb, d)) {
      append_bad_verb(out, v, verb, d);
    }
    return;
  }
  if (v.is_absent()) {
    if (verb == 'v' || verb == 'T') {
      append_text(out, "<nil>", d);
    } else {
      append_bad_verb(out, v, verb, d);
    }
    return;
  }
  if (verb == 'T') {
    append_text(out, v.type_name(), d);
    return;
  }
  format_nested(out, v, verb, d);
}

void format_plain(TextBuilder& out, const Value& v, char32_t verb) {
  if (v.kind() == Kind::Text && (verb == 's' || verb == 'v')) {
    out.append(v.as_text());
    return;
  }
  if (v.kind() == Kind::Int && (verb == 'd' || verb == 'v')) {
    char buf[24];
    out.append(
        buf, static_cast<std::size_t>(std::to_chars(buf, buf + sizeof buf, v.as_int()).ptr - buf));
    return;
  }
  format_operand(out, v, verb, Directive{});
}

// Absent prints as <no value> at the top, but as <nil> inside a list or record, since those go
// through format_nested.
void print_value(TextBuilder& out, const Value& v) {
  switch (v.kind()) {
    case Kind::Absent:
      out += "<no value>";
      return;
    case Kind::Text:
      out += v.as_text();
      return;
    case Kind::Int: {
      // The longest 64-bit integer takes 20 characters with its sign, so to_chars can't run out of
      // room and its error code needs no check.
      char buf[24];
      out.append(buf, static_cast<std::size_t>(
                          std::to_chars(buf, buf + sizeof buf, v.as_int()).ptr - buf));
      return;
    }
    default:
      format_nested(out, v, 'v', Directive{});
      return;
  }
}

void format_print(TextBuilder& out, std::span<const Value> args) {
  bool previous_is_text = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const bool is_text = args[i].kind() == Kind::Text;
    // A space goes between two operands when neither is a text: 1, 2, "a", 3 print as 1 2a3.
    if (i > 0 && !is_text && !previous_is_text) out.push_back(' ');
    format_operand(out, args[i], 'v', Directive{});
    previous_is_text = is_text;
  }
}

// Unlike format_print, this puts a space between all operands, texts included, and ends with a
// newline even when there are none.
void format_println(TextBuilder& out, std::span<const Value> args) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i > 0) out.push_back(' ');
    format_operand(out, args[i], 'v', Directive{});
  }
  out.push_back('\n');
}

}  // namespace tmpl::detail

namespace tmpl::detail {

namespace {

// Follows a shown text that was cut.
constexpr std::string_view kCutMark = "...";

}  // namespace

void show_value(std::string& out, const Value& v) {
  TextBuilder printed(nullptr, kMaxShownValueBytes, nullptr);
  // Must come before the printing, so that a value too long for the limit leaves its beginning in
  // the builder. failed() then tells that something was cut.
  printed.keep_what_fits();
  print_value(printed, v);
  out.append(printed.view());
  if (printed.failed()) out.append(kCutMark);
}

void show_text(std::string& out, std::string_view text) {
  // A text of exactly kMaxShownValueBytes is shown whole and gets no mark; the mark itself comes
  // on top of the limit.
  out.append(text.substr(0, kMaxShownValueBytes));
  if (text.size() > kMaxShownValueBytes) out.append(kCutMark);
}

void print_value(std::string& out, const Value& v) {
  TextBuilder printed;
  print_value(printed, v);
  out.append(printed.view());
}

// Spacing depends on these operands alone, not on what `out` already holds, because they are
// printed to a builder of their own first.
void format_print(std::string& out, std::span<const Value> args) {
  TextBuilder printed;
  format_print(printed, args);
  out.append(printed.view());
}

void format_println(std::string& out, std::span<const Value> args) {
  TextBuilder printed;
  format_println(printed, args);
  out.append(printed.view());
}

}  // namespace tmpl::detail
