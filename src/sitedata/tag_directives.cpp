#include "sitedata/tag_directives.h"

#include <yaml.h>

#include <string>

#include "sitedata/yaml_parser.h"

namespace sitedata {
namespace {

// A libyaml scanner over a byte buffer.
class TokenScanner {
 public:
  explicit TokenScanner(std::string_view bytes) : parser_(bytes) {}
  ~TokenScanner() {
    if (has_token_) yaml_token_delete(&token_);
  }
  TokenScanner(const TokenScanner&) = delete;
  TokenScanner& operator=(const TokenScanner&) = delete;

  bool ready() const { return parser_.ready(); }
  // Whether the scanner stopped because memory ran out.
  bool out_of_memory() const { return parser_.get().error == YAML_MEMORY_ERROR; }

  // The next token, or nullptr when the scanner fails.
  const yaml_token_t* next() {
    if (has_token_) yaml_token_delete(&token_);
    has_token_ = yaml_parser_scan(&parser_.get(), &token_) != 0;
    return has_token_ ? &token_ : nullptr;
  }

 private:
  YamlParser parser_;
  yaml_token_t token_;
  bool has_token_ = false;
};

}  // namespace

base::Status check_tag_directives(std::string_view bytes) {
  // A directive starts with '%', whose byte 0x25 is there in every encoding
  // libyaml reads (UTF-8, UTF-16 either way round). Most files have none:
  // they need no second scan.
  if (bytes.find('%') == std::string_view::npos) return {};
  TokenScanner scanner(bytes);
  if (!scanner.ready()) return base::Error{std::string(kYamlOutOfMemory)};
  std::size_t directives = 0;
  for (const yaml_token_t* token = scanner.next(); token != nullptr; token = scanner.next()) {
    switch (token->type) {
      case YAML_STREAM_START_TOKEN:
      case YAML_VERSION_DIRECTIVE_TOKEN:
        break;
      case YAML_TAG_DIRECTIVE_TOKEN:
        if (++directives > kMaxTagDirectives) {
          return base::Error{"yaml: line " + std::to_string(token->start_mark.line + 1) +
                             ": more than " + std::to_string(kMaxTagDirectives) +
                             " %TAG directives"};
        }
        break;
      default:
        return {};
    }
  }
  // Other scanner failures are the event parser's to report, with their line.
  if (scanner.out_of_memory()) return base::Error{std::string(kYamlOutOfMemory)};
  return {};
}

}  // namespace sitedata
