// A parser backend that writes what it reads back as template text in
// canonical form: one blank between operands, " | " between commands,
// ", " between declared variables, parentheses kept, trim markers and
// comments gone, {{block}} written as the {{template}} call it makes, texts
// and numbers as written. Rendering errors quote their element this way, and
// canonical_form() shows a whole template so.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "tmpl/detail/parser.h"

namespace tmpl::detail {

class Writer {
 public:
  // Parser events.
  void definition_begin() { bodies_.emplace_back(); }
  void define_begin(const Token& keyword, const std::string& name);
  void definition_end(const std::string& name, std::size_t pos, DefinitionChoice choice);
  void text(const Token& token) { out() += token.text; }
  void action_begin(const Token&) { out() += "{{"; }
  void action_end() { out() += "}}"; }
  void branch_begin(const Token&, const Token&, bool is_with) {
    out() += is_with ? "{{with " : "{{if ";
  }
  void arm_begin(const Token&, bool is_with) { out() += is_with ? "{{else with " : "{{else if "; }
  void arm_body(bool) { out() += "}}"; }
  void branch_else() { out() += "{{else}}"; }
  void branch_end() { out() += "{{end}}"; }
  void range_begin(const Token&, const Token&) { out() += "{{range "; }
  void range_body() { out() += "}}"; }
  void range_else() { out() += "{{else}}"; }
  void range_end() { out() += "{{end}}"; }
  void call_begin(const Token& left_delim, const std::string& name);
  void call_end(bool) { out() += "}}"; }
  void loop_control(const Token&, bool is_break) {
    out() += is_break ? "{{break}}" : "{{continue}}";
  }
  bool variable_visible(std::string_view) const { return true; }
  void finish() {}

  void pipeline_begin(PipeContext context, const Declarations& decls);
  void pipeline_end() { operands_.pop_back(); }
  void command_begin(std::size_t, bool has_final);
  void command_end() {}
  void operand(const Operand& operand);
  void paren_begin(const Token&, bool);
  void paren_end(std::string_view steps, std::size_t);

  // What was written: the element read again, or the main template.
  const std::string& written() const { return bodies_.front(); }
  // The name in the last template call read.
  const std::string& call_name() const { return call_name_; }
  // Each definition kept, by name (the main template under its own).
  const std::map<std::string, std::string>& definitions() const { return definitions_; }

 private:
  std::string& out() { return bodies_.back(); }
  void separate();

  std::vector<std::string> bodies_{1};
  std::vector<std::size_t> operands_;  // operands so far in the command of each open pipeline
  std::map<std::string, std::string> definitions_;
  std::string call_name_;
};

// The canonical text of each definition of the template `text` (the main
// template under `name`), or its load error.
base::Result<std::map<std::string, std::string>> canonical_form(std::string_view name,
                                                                std::string_view text);

}  // namespace tmpl::detail
