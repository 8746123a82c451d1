// The evaluator: walks a loaded template's tree against a value and writes
// the text and printed values to a Sink as it goes. One Evaluator serves one
// rendering; the tree itself is shared and never changed (field lookups
// leave only self-checking hints in it), so any number of renderings of one
// template may run at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "tmpl/large_stack.h"
#include "tmpl/template.h"
#include "tmpl/template_set.h"
#include "tmpl/tree.h"
#include "tmpl/value.h"

namespace tmpl {

// Sub-template calls may nest this deep; one more fails.
inline constexpr int kMaxTemplateDepth = 100000;

class Evaluator {
 public:
  // Recursion stops with an error once it would go past `stack`, and the
  // rendering once it has walked `max_steps` nodes.
  Evaluator(const detail::TemplateSet& set, Sink& sink, const StackLimit& stack,
            std::uint64_t max_steps);

  // Renders the main template with `data` as dot and $, then flushes the
  // sink (also after a failure).
  base::Status run(const Value& data);

 private:
  // How walking a list ended: normally, by {{break}} or {{continue}} (which
  // the nearest range consumes), or by an error (kept in error_).
  enum class Flow { Normal, Break, Continue, Failed };

  struct Variable {
    int id;
    Value value;
  };

  // Walking the tree (eval.cpp).
  Flow walk_list(const Value& dot, const ListNode& list);
  Flow walk_action(const Value& dot, const ActionNode& action);
  Flow walk_branch(const Value& dot, const BranchNode& branch);
  Flow walk_range(const Value& dot, const RangeNode& range);
  Flow walk_range_items(const RangeNode& range, const ListData& items, std::size_t decl_slot);
  Flow walk_template_call(const Value& dot, const TemplateNode& call);
  Flow fail(base::Error error);
  bool stack_exhausted() const;

  // Output (eval.cpp).
  bool emit(std::string_view text);
  bool after_append();
  bool write_buffer();

  // Expressions (eval_expr.cpp).
  base::Result<Value> eval_pipe(const Value& dot, const PipeNode& pipe);
  base::Result<Value> eval_commands(const Value& dot, const PipeNode& pipe);
  base::Status bind_declarations(const PipeNode& pipe, const Value& value);
  base::Result<Value> eval_command(const Value& dot, const CommandNode& command,
                                   const Value* final);
  base::Result<Value> eval_arg(const Value& dot, const Node& arg);
  base::Result<Value> eval_operand(const Value& dot, const Node& operand);
  base::Result<Value> eval_chain_steps(const Value& dot, const Node& at, const Value& receiver,
                                       std::span<const FieldStep> steps,
                                       std::span<const Node* const> args, const Value* final);
  base::Result<Value> call_method(const Value& dot, const Node& at, const Value& receiver,
                                  const Method& method, std::span<const Node* const> args,
                                  const Value* final);
  base::Result<Value> method_arg(const Value& dot, const Node& arg, Kind param);
  base::Result<Value> call_builtin(const Value& dot, const IdentifierNode& fn,
                                   std::span<const Node* const> args, const Value* final);
  base::Result<Value> call_and_or(const Value& dot, const IdentifierNode& fn,
                                  std::span<const Node* const> args, const Value* final);

  // Variables (eval_expr.cpp).
  const Value* find_variable(int id) const;
  Value* find_variable(int id);
  base::Result<Value> variable_value(const VariableNode& variable) const;

  // The full error text for a failure at `at`.
  base::Error error_at(const Node& at, std::string_view description) const;

  const detail::TemplateSet& set_;
  Sink& sink_;
  StackLimit stack_;
  const Definition* executing_ = nullptr;
  int depth_ = 0;
  const std::uint64_t max_steps_;
  std::uint64_t steps_left_;
  std::vector<Variable> variables_;
  std::size_t frame_base_ = 0;    // the first variable of the template being executed
  std::vector<Value> call_args_;  // arguments of calls in progress, innermost last
  std::string buffer_;
  std::optional<base::Error> error_;
};

}  // namespace tmpl
