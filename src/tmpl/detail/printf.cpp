// Reading printf directives: %[flags][width][.precision]verb, with '*' for
// a width or precision taken from the operands and [n] to pick an operand.
#include "tmpl/detail/printf.h"

#include <algorithm>
#include <string_view>

#include "tmpl/detail/format.h"
#include "tmpl/detail/runes.h"

namespace tmpl::detail {
namespace {

// Walks one format string, consuming operands.
class DirectiveParser {
 public:
  DirectiveParser(TextBuilder& out, std::string_view format, std::span<const Value> args)
      : out_(out), format_(format), args_(args) {}

  void run() {
    while (pos_ < format_.size()) {
      const std::size_t percent = next_percent();
      if (percent == std::string_view::npos) {
        out_.append(format_.substr(pos_));
        break;
      }
      append_literal(format_.substr(pos_, percent - pos_));
      pos_ = percent + 1;
      if (plain_directive()) continue;
      if (!directive()) break;
    }
    if (!reordered_ && next_arg_ < args_.size()) append_extra();
  }

 private:
  bool at_end() const { return pos_ >= format_.size(); }

  // The first '%' at or after pos_, or npos. The text between directives
  // is mostly a few bytes: those are looked at here, and only a longer run
  // is left to find() (a call of memchr costs as much as a dozen bytes).
  std::size_t next_percent() const {
    const std::size_t near_end = std::min(format_.size(), pos_ + 16);
    for (std::size_t at = pos_; at < near_end; ++at) {
      if (format_[at] == '%') return at;
    }
    return format_.find('%', near_end);
  }

  // Text of the format between directives: one byte, as it often is, goes
  // in without a copy of a string.
  void append_literal(std::string_view text) {
    if (text.size() == 1) {
      out_.push_back(text[0]);
    } else {
      out_.append(text);
    }
  }
  char peek() const { return format_[pos_]; }

  void parse_flags(Directive& d) {
    for (; !at_end(); ++pos_) {
      switch (peek()) {
        case '#':
          d.sharp = true;
          break;
        case '0':
          d.zero = !d.minus;  // zeros only pad on the left
          break;
        case '+':
          d.plus = true;
          break;
        case '-':
          d.minus = true;
          d.zero = false;
          break;
        case ' ':
          d.space = true;
          break;
        default:
          return;
      }
    }
  }

  // A literal number; false when it exceeds kMaxWidth (its digits are
  // consumed all the same). `present` tells whether there were digits.
  bool parse_number(int& value, bool& present) {
    value = 0;
    present = false;
    bool fits = true;
    for (; !at_end() && peek() >= '0' && peek() <= '9'; ++pos_) {
      present = true;
      if (fits) value = value * 10 + (peek() - '0');
      if (value > kMaxWidth) fits = false;
    }
    if (!fits) {
      value = 0;
      present = false;
    }
    return fits;
  }

  // "[n]" picks operand n (1-based) for what follows. Returns whether an
  // index was there.
  bool parse_arg_index() {
    if (at_end() || peek() != '[') return false;
    reordered_ = true;
    const std::size_t close = closing_bracket();
    if (close == std::string_view::npos) {
      good_index_ = false;
      ++pos_;
      return false;
    }
    const std::string_view digits = format_.substr(pos_ + 1, close - pos_ - 1);
    pos_ = close + 1;
    std::size_t index = 0;
    bool ok = !digits.empty() && digits.size() <= 7;
    for (const char c : digits) {
      if (c < '0' || c > '9') ok = false;
      if (ok) index = index * 10 + static_cast<std::size_t>(c - '0');
    }
    if (ok && index >= 1 && index <= args_.size()) {
      next_arg_ = index - 1;
    } else {
      good_index_ = false;
    }
    return ok;
  }

  // The first ']' at or after pos_. Remembers where it was found, so that a
  // format full of "%[" without "]" is still read in linear time.
  std::size_t closing_bracket() {
    if (close_ == std::string_view::npos ? pos_ < searched_from_ : pos_ > close_) {
      close_ = format_.find(']', pos_);
      searched_from_ = pos_;
    }
    return close_;
  }

  // An int operand for '*'; false when missing, not an integer or too large.
  bool int_from_arg(int& value) {
    if (next_arg_ >= args_.size()) return false;
    const Value& arg = args_[next_arg_++];
    std::int64_t n = 0;
    if (arg.kind() == Kind::Int) {
      n = arg.as_int();
    } else if (arg.kind() == Kind::Byte) {
      n = arg.as_byte();
    } else {
      return false;
    }
    if (n > kMaxWidth || n < -kMaxWidth) return false;
    value = static_cast<int>(n);
    return true;
  }

  // Returns whether an operand index still stands right before the verb.
  bool parse_width(Directive& d, bool after_index) {
    if (!at_end() && peek() == '*') {
      ++pos_;
      d.wid_present = int_from_arg(d.wid);
      if (!d.wid_present) {
        d.wid = 0;
        out_ += "%!(BADWIDTH)";
      }
      if (d.wid < 0) {
        d.wid = -d.wid;
        d.minus = true;
        d.zero = false;
      }
      return false;
    }
    if (!parse_number(d.wid, d.wid_present)) out_ += "%!(BADWIDTH)";
    if (after_index && d.wid_present) good_index_ = false;  // "%[3]2d"
    return after_index;
  }

  bool parse_precision(Directive& d, bool after_index) {
    ++pos_;                                // '.'
    if (after_index) good_index_ = false;  // "%[3].2d"
    after_index = parse_arg_index();
    if (!at_end() && peek() == '*') {
      ++pos_;
      d.prec_present = int_from_arg(d.prec);
      if (d.prec < 0) {
        d.prec = 0;
        d.prec_present = false;
      }
      if (!d.prec_present) out_ += "%!(BADPREC)";
      return false;
    }
    bool digits = false;
    if (!parse_number(d.prec, digits)) {
      out_ += "%!(BADPREC)";
      return after_index;
    }
    d.prec_present = true;  // "%.d" means precision 0
    return after_index;
  }

  // The common case: a lower-case letter right after '%', with an operand
  // left. Formats it and returns true; anything else is left to directive().
  bool plain_directive() {
    if (at_end() || next_arg_ >= args_.size()) return false;
    const char verb = peek();
    if (verb < 'a' || verb > 'z') return false;
    ++pos_;
    format_plain(out_, args_[next_arg_++], static_cast<unsigned char>(verb));
    return true;
  }

  // One directive after its '%'. False when the format ended inside it.
  bool directive() {
    Directive d;
    good_index_ = true;
    parse_flags(d);
    bool after_index = parse_width(d, parse_arg_index());
    if (!at_end() && peek() == '.') after_index = parse_precision(d, after_index);
    if (!after_index) parse_arg_index();
    if (at_end()) {
      out_ += "%!(NOVERB)";
      return false;
    }
    char32_t verb = static_cast<unsigned char>(peek());
    std::size_t size = 1;
    if (verb >= 0x80) {
      const DecodedRune r = decode_rune(format_.substr(pos_));
      verb = r.rune;
      size = static_cast<std::size_t>(r.size);
    }
    pos_ += size;

    if (verb == '%') {
      out_.push_back('%');
    } else if (!good_index_) {
      append_fault(verb, "BADINDEX");
    } else if (next_arg_ >= args_.size()) {
      append_fault(verb, "MISSING");
    } else {
      if (verb == 'v') {
        d.sharp_v = d.sharp;
        d.sharp = false;
        d.plus_v = d.plus;
        d.plus = false;
      }
      format_operand(out_, args_[next_arg_++], verb, d);
    }
    return true;
  }

  void append_fault(char32_t verb, std::string_view what) {
    out_ += "%!";
    append_rune(out_, verb);
    out_.push_back('(');
    out_.append(what);
    out_.push_back(')');
  }

  void append_extra() {
    out_ += "%!(EXTRA ";
    for (std::size_t i = next_arg_; i < args_.size(); ++i) {
      if (i > next_arg_) out_ += ", ";
      const Value& arg = args_[i];
      if (arg.is_absent()) {
        out_ += "<nil>";
        continue;
      }
      out_ += arg.type_name();
      out_.push_back('=');
      format_operand(out_, arg, 'v', Directive{});
    }
    out_.push_back(')');
  }

  TextBuilder& out_;
  std::string_view format_;
  std::span<const Value> args_;
  std::size_t pos_ = 0;
  std::size_t close_ = std::string_view::npos;  // see closing_bracket()
  std::size_t searched_from_ = std::string_view::npos;
  std::size_t next_arg_ = 0;
  bool reordered_ = false;
  bool good_index_ = true;
};

}  // namespace

void format_printf(TextBuilder& out, std::string_view format, std::span<const Value> args) {
  DirectiveParser(out, format, args).run();
}

void format_printf(std::string& out, std::string_view format, std::span<const Value> args) {
  TextBuilder formatted;
  format_printf(formatted, format, args);
  out.append(formatted.view());
}

}  // namespace tmpl::detail
