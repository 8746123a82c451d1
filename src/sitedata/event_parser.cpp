#include "sitedata/event_parser.h"

#include <string_view>

namespace sitedata {

EventParser::EventParser(std::string_view bytes) : parser_(bytes) {}

EventParser::~EventParser() {
  if (has_event_) yaml_event_delete(&event_);
}

base::Result<const yaml_event_t*> EventParser::next() {
  if (!parser_.ready()) return base::Error{std::string(kYamlOutOfMemory)};
  if (has_event_) {
    yaml_event_delete(&event_);
    has_event_ = false;
  }
  if (!yaml_parser_parse(&parser_.get(), &event_)) {
    return base::Error{describe_parser_error(parser_.get())};
  }
  has_event_ = true;
  // libyaml gives an empty event, and success, once it has stopped: taking
  // that as an event would read the same nothing for ever.
  if (event_.type == YAML_NO_EVENT) return base::Error{describe_parser_error(parser_.get())};
  return &event_;
}

std::string describe_parser_error(const yaml_parser_t& parser) {
  std::string_view problem = parser.problem != nullptr ? parser.problem : "";
  switch (parser.error) {
    case YAML_MEMORY_ERROR:
      return std::string(kYamlOutOfMemory);
    case YAML_READER_ERROR:
      return "yaml: " + std::string(problem);
    case YAML_SCANNER_ERROR:
    case YAML_PARSER_ERROR: {
      // A key that never finds its ':' is best shown where the key starts;
      // libyaml notices the fault only further on.
      yaml_mark_t mark = parser.problem_mark;
      if (parser.context != nullptr && parser.context_mark.line < mark.line &&
          problem == "could not find expected ':'") {
        mark = parser.context_mark;
      }
      return "yaml: line " + std::to_string(mark.line + 1) + ": " + std::string(problem);
    }
    default:
      break;
  }
  return problem.empty() ? "yaml: unknown parser failure" : "yaml: " + std::string(problem);
}

}  // namespace sitedata
