/*
 * Sets up a libyaml parser over the caller's bytes, and deletes it on destruction only if the
 * setup succeeded.
 */
#include "sitedata/yaml_parser.h"

namespace sitedata {

YamlParser::YamlParser(std::string_view bytes) : ready_(yaml_parser_initialize(&parser_) != 0) {
  if (!ready_) return;
  yaml_parser_set_input_string(&parser_, reinterpret_cast<const unsigned char*>(bytes.data()),
                               bytes.size());
}

YamlParser::~YamlParser() {
  if (ready_) yaml_parser_delete(&parser_);
}

}  // namespace sitedata
