/*
 * Turns a position kept in the code back into the template text that an error quotes. Raw text is
 * cut out and shown, a token is lexed once more from its offset, and larger elements are parsed
 * again with a Writer taking what the parser reads in place of the compiler.
 */
#include "tmpl/detail/element.h"

#include "tmpl/detail/format.h"
#include "tmpl/detail/lexer.h"
#include "tmpl/detail/parser.h"
#include "tmpl/detail/writer.h"

namespace tmpl::detail {

std::string element_text(std::string_view text, Element element) {
  switch (element.kind()) {
    case Element::Kind::Text: {
      std::string shown;
      show_text(shown, text.substr(element.pos(), element.length()));
      return shown;
    }
    case Element::Kind::Token:
      return std::string(Lexer(text, element.pos(), true).next().text);
    default:
      break;
  }
  Writer writer;
  Parser<Writer> parser("", text, writer);
  if (element.kind() == Element::Kind::Operand) parser.reread_operand(element.pos());
  if (element.kind() == Element::Kind::Command) parser.reread_command(element.pos());
  if (element.kind() == Element::Kind::Action) parser.reread_action(element.pos());
  return writer.written();
}

std::string called_name(std::string_view text, std::size_t pos) {
  Writer writer;
  Parser<Writer> parser("", text, writer);
  parser.reread_action(pos);
  return writer.call_name();
}

}  // namespace tmpl::detail
