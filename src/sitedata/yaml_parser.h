// A libyaml parser over a byte buffer: set up, and torn down when it goes.
// Both the event parser and the %TAG directive scan read through one.
#pragma once

#include <yaml.h>

#include <string_view>

namespace sitedata {

// What libyaml's allocation failures become.
inline constexpr std::string_view kYamlOutOfMemory = "yaml: out of memory";

class YamlParser {
 public:
  // `bytes` must outlive the parser.
  explicit YamlParser(std::string_view bytes);
  ~YamlParser();
  YamlParser(const YamlParser&) = delete;
  YamlParser& operator=(const YamlParser&) = delete;

  // False when libyaml could not set up its buffers (memory ran out): such
  // a parser would hand out empty events and tokens for ever, so it must
  // not be read.
  bool ready() const { return ready_; }

  yaml_parser_t& get() { return parser_; }
  const yaml_parser_t& get() const { return parser_; }

 private:
  yaml_parser_t parser_;
  bool ready_;
};

}  // namespace sitedata
