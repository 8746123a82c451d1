// Escaping a text for another syntax: HTML, JavaScript string contents, a URL
// query component, and the double- or single-quoted literals that %q prints.
// Each function appends to `out`.
#pragma once

#include <string>
#include <string_view>

#include "tmpl/detail/text_builder.h"

namespace tmpl::detail {

// & ' < > " become &amp; &#39; &lt; &gt; &#34;, and NUL becomes U+FFFD.
void append_html_escaped(TextBuilder& out, std::string_view s);

// \ ' " and the back quote get a backslash; < > & =, control characters and
// runes that do not print become \uXXXX with upper-case hex digits. Bytes of
// invalid UTF-8 are copied as they are.
void append_js_escaped(TextBuilder& out, std::string_view s);

// Letters, digits and - _ . ~ are kept, the blank becomes +, every other byte
// %XX with upper-case hex digits.
void append_urlquery_escaped(TextBuilder& out, std::string_view s);

// `s` between double quotes, with \" and \\, the C escapes \a \b \f \n \r \t
// \v, \xXX for other control bytes and for bytes of invalid UTF-8, and \uXXXX
// or \UXXXXXXXX for runes that do not print (lower-case hex). With
// `ascii_only` every rune past ASCII is escaped too. This is the one way the
// engine quotes a text: %q, and template names in error texts.
void append_quoted(TextBuilder& out, std::string_view s, bool ascii_only = false);
void append_quoted(std::string& out, std::string_view s, bool ascii_only = false);

// `r` between single quotes, escaped like append_quoted does, with \' in
// place of \". A value that is no valid rune is quoted as U+FFFD.
void append_quoted_rune(TextBuilder& out, char32_t r, bool ascii_only);

// Whether `s` can stand between back quotes unchanged: valid UTF-8 without
// back quotes, byte order marks, DEL or control characters other than tab.
bool can_backquote(std::string_view s);

}  // namespace tmpl::detail
