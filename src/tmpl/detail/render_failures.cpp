// The texts of the evaluator's failures, and the error that a failed
// rendering gives: "template: NAME:LINE:COL: executing "T" at <ELEMENT>: ...".
#include "tmpl/detail/escape.h"
#include "tmpl/detail/evaluator.h"
#include "tmpl/detail/failure_texts.h"
#include "tmpl/detail/format.h"
#include "tmpl/detail/text_position.h"

namespace tmpl::detail {
namespace {

// A value of the wrong kind for a parameter of `kind`.
std::string wrong_kind(const Value& value, Kind kind) {
  if (value.is_absent()) return failure_text::absent_for(kind);
  return failure_text::wrong_type_for(kind, value.type_name());
}

}  // namespace

void Evaluator::fail_range_over(Element at, const Value& over) {
  std::string shown;
  show_value(shown, over);
  fail(at, failure_text::range_over(shown));
}

// `at` is reported; `written` is the variable as the template writes it.
void Evaluator::fail_undefined_variable(Element written, Element at) {
  fail(at, failure_text::undefined_variable(element_text(set_.text, written)));
}

void Evaluator::fail_nil_argument(Element at, std::size_t index) {
  fail(at, failure_text::nil_for(pending_.back().method->params[index]));
}

void Evaluator::fail_not_function(Element at) {
  fail(at, "can't give argument to non-function " + element_text(set_.text, at));
}

void Evaluator::fail_no_arguments(Element at) {
  fail(at, failure_text::arg_count(element_text(set_.text, at), 1, 0, true));
}

void Evaluator::fail_no_template(Element at) {
  fail(at, failure_text::no_template(called_name(set_.text, at.pos())));
}

void Evaluator::fail_depth(Element at) {
  fail(at, "exceeded maximum template depth (" + std::to_string(kMaxTemplateDepth) + ")");
}

void Evaluator::fail_not_method(Element at, std::string_view name) {
  fail(at, failure_text::not_a_method(name));
}

void Evaluator::fail_arg_count(Element at, const Method& method, std::size_t given) {
  fail(at, failure_text::arg_count(method.name, method.params.size(), given));
}

void Evaluator::fail_no_field(Element at, std::string_view name, const Value& value) {
  fail(at, failure_text::no_field(name, value.type_name()));
}

bool Evaluator::fail_wrong_kind(Element at, const Value& value, Kind kind) {
  fail(at, wrong_kind(value, kind));
  return false;
}

bool Evaluator::fail_wrong_constant(Element at, Kind kind, std::string_view found) {
  fail(at, failure_text::wrong_constant(kind, found));
  return false;
}

// printf's format written as an argument is not a text. The texts are those
// of a method's parameter given a value of another kind.
void Evaluator::fail_format(std::uint32_t pos, FormatArg form) {
  if (form == FormatArg::Value) {
    fail(Element{Element::Kind::Operand, pos}, wrong_kind(stack_.top(), Kind::Text));
    return;
  }
  const Element at{Element::Kind::Token, pos};
  fail(at, form == FormatArg::Nil
               ? failure_text::nil_for(Kind::Text)
               : failure_text::wrong_constant(Kind::Text, element_text(set_.text, at)));
}

// ---- bounds ----

bool Evaluator::step_bound_failed(Element at) {
  if (steps_left_ == 0) {
    fail(at, "rendering exceeded " + std::to_string(limits_.max_steps) +
                 " steps (runaway recursion or loops?)");
    return false;
  }
  return build_failed(at, BuildFailure::Work);
}

bool Evaluator::build_failed(Element at, BuildFailure failure) {
  switch (failure) {
    case BuildFailure::Memory:
      fail(at, "rendering exceeded its memory budget of " + std::to_string(limits_.max_memory) +
                   " bytes (texts built and calls in progress)");
      break;
    case BuildFailure::Work:
      fail(at, "rendering exceeded " + std::to_string(limits_.max_work) +
                   " units of work (bytes built and written, steps walked)");
      break;
    case BuildFailure::Stack:
      fail(at, "values nested too deep for the stack");
      break;
    case BuildFailure::OutOfMemory:
    case BuildFailure::None:
      fail(at, "out of memory");
      break;
  }
  return false;
}

// ---- the error ----

void Evaluator::fail(Element at, std::string_view description) {
  if (failed_) return;
  const TextPosition where = locate(set_.text, at.pos());
  const Definition& executing =
      set_.definitions[frames_.empty() ? set_.main : frames_.back().definition];
  std::string text = "template: " + set_.name + ":" + std::to_string(where.line) + ":" +
                     std::to_string(where.column) + ": executing ";
  append_quoted(text, executing.name);
  text += " at <";
  text += element_text(set_.text, at);
  text += ">: ";
  text += description;
  fail_with(base::Error{std::move(text)});
}

// Writing the error text needs memory too; when even that fails, the text
// made ready at the start stands in.
void Evaluator::fail_out_of_memory() {
  try {
    fail(current_, "out of memory");
  } catch (const std::exception&) {
    failed_ = true;
    error_ = std::move(out_of_memory_);
  }
}

void Evaluator::fail_with(base::Error error) {
  if (failed_) return;
  failed_ = true;
  error_ = std::move(error);
}

}  // namespace tmpl::detail
