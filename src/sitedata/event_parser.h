// A libyaml event parser over a byte buffer, with libyaml's failures turned
// into "yaml: ..." texts.
#pragma once

#include <yaml.h>

#include <string>
#include <string_view>

#include "base/result.h"
#include "sitedata/yaml_parser.h"

namespace sitedata {

class EventParser {
 public:
  // `bytes` must outlive the parser.
  explicit EventParser(std::string_view bytes);
  ~EventParser();
  EventParser(const EventParser&) = delete;
  EventParser& operator=(const EventParser&) = delete;

  // Parses the next event. The event stays valid until the next call.
  // When the parser could not be set up, every call gives kYamlOutOfMemory.
  base::Result<const yaml_event_t*> next();

 private:
  YamlParser parser_;
  yaml_event_t event_;
  bool has_event_ = false;
};

// The text for the failure that libyaml recorded in `parser`: reader
// (character and encoding) failures as "yaml: <problem>", scanner and parser
// failures as "yaml: line N: <problem>".
std::string describe_parser_error(const yaml_parser_t& parser);

}  // namespace sitedata
