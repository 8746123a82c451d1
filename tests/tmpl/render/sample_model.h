// A small render model for the tests, shaped like the real one: records of
// types psapData and nodeData, psapData with the method Inc.
#pragma once

#include <ostream>
#include <string>

#include "tmpl/template.h"
#include "tmpl/value.h"

namespace tmpl::sample {

const RecordType& node_type();
const RecordType& psap_type();

Value node(std::int64_t idx, const std::string& hostname, const std::string& ip6,
           const std::string& ip4, const std::string& ip6_nomask, const std::string& ip4_nomask);

// Two SBC nodes sbc0-p.c.d and sbc1-p.c.d, two SRX nodes srx1 and srx2; the
// SBC node at `current` (0 or 1) is SbcCurrent.
Value model(int current = 0);

// A template, what rendering it against model() must write, and the error
// it must give (none when empty).
struct RenderCase {
  const char* what;
  std::string text;
  std::string output;
  std::string error;
};

inline void PrintTo(const RenderCase& c, std::ostream* os) {
  *os << c.what;
}

struct Rendered {
  std::string output;
  std::string error;
};

// Parses `text` as "t.tmpl" and renders it against `data`; a load failure
// shows as the error, prefixed with "load: ".
Rendered render_text(const std::string& text, const Value& data);

// The text of a rendering error at LINE:COL of "t.tmpl".
std::string error_at(int line, int column, const std::string& element,
                     const std::string& description, const std::string& executing = "t.tmpl");

}  // namespace tmpl::sample
