/*
 * Builds canonical text from parser events, each appended to the body on top of a stack, so a
 * nested definition does not mix with the one around it. A second stack counts the operands of
 * each open pipeline, which decides where blanks go. canonical_form() runs a parser over this
 * backend and returns the kept definitions.
 */
#include "tmpl/detail/writer.h"

#include "tmpl/detail/escape.h"

namespace tmpl::detail {

void Writer::define_begin(const Token&, const std::string&) {
  bodies_.emplace_back();
}

void Writer::definition_end(const std::string& name, std::size_t, DefinitionChoice choice) {
  std::string body = std::move(bodies_.back());
  // The bottom body stays, so that out() has a string to write to.
  if (bodies_.size() > 1) bodies_.pop_back();
  if (choice != DefinitionChoice::Ignored) definitions_[name] = std::move(body);
}

void Writer::call_begin(const Token&, const std::string& name) {
  call_name_ = name;
  out() += "{{template ";
  append_quoted(out(), name);
}

void Writer::pipeline_begin(PipeContext context, const Declarations& decls) {
  // call_begin() stops right after the quoted name, so the blank comes from here; openers such as
  // "{{if " bring their own.
  if (context == PipeContext::TemplateClause || context == PipeContext::BlockClause) {
    out() += ' ';
  }
  operands_.push_back(0);
  if (decls.count == 0) return;
  for (std::size_t i = 0; i < decls.count; ++i) {
    if (i > 0) out() += ", ";
    out() += decls.variables[i].text;
  }
  out() += decls.is_assign ? " = " : " := ";
}

void Writer::command_begin(std::size_t, bool has_final) {
  if (has_final) out() += " | ";
  // Lets a command be written with no pipeline opened first.
  if (operands_.empty()) operands_.push_back(0);
  operands_.back() = 0;
}

// The count is tested before it goes up: the first operand gets no blank, later ones do. A
// parenthesis counts as one operand of the command around it.
void Writer::separate() {
  if (operands_.back()++ > 0) out() += ' ';
}

void Writer::operand(const Operand& operand) {
  separate();
  switch (operand.type) {
    case Operand::Type::Field:
      out() += operand.steps;
      return;
    case Operand::Type::Variable:
    case Operand::Type::Identifier:
      out() += operand.token.text;
      out() += operand.steps;
      return;
    default:
      out() += operand.token.text;
      return;
  }
}

void Writer::paren_begin(const Token&, bool) {
  separate();
  out() += '(';
}

void Writer::paren_end(std::string_view steps, std::size_t) {
  out() += ')';
  out() += steps;
}

base::Result<std::map<std::string, std::string>> canonical_form(std::string_view name,
                                                                std::string_view text) {
  Writer writer;
  Parser<Writer> parser(name, text, writer);
  if (base::Status parsed = parser.parse_template(); !parsed) return parsed.error();
  return writer.definitions();
}

}  // namespace tmpl::detail
