/*
 * Renders a template by walking its node lists recursively, gathering output in a buffer that goes
 * to the sink in pieces. Each walk returns a Flow: Break and Continue travel up to the nearest
 * range, and Failed unwinds everything while error_ keeps the reason. Variables live on one stack,
 * cut back to a mark when the construct that declared them ends. run() sets up the main template
 * and its $ before the walk, and error_at() relies on executing_ naming the template being walked.
 */
#include "tmpl/eval.h"

#include <utility>

#include "tmpl/format.h"
#include "tmpl/large_stack.h"
#include "tmpl/text_position.h"

namespace tmpl {
namespace {

// Output is gathered in a buffer and handed to the sink in pieces of about
// this size; longer texts go to the sink directly.
constexpr std::size_t kBufferBytes = 32 * 1024;
constexpr std::size_t kDirectWriteBytes = 4 * 1024;

}  // namespace

Evaluator::Evaluator(const detail::TemplateSet& set, Sink& sink, const StackLimit& stack,
                     std::uint64_t max_steps)
    : set_(set), sink_(sink), stack_(stack), max_steps_(max_steps), steps_left_(max_steps) {}

base::Status Evaluator::run(const Value& data) {
  // emit() adds less than 4096 bytes to a buffer holding less than 32768, so its appends fit in
  // this room without reallocating.
  buffer_.reserve(kBufferBytes + kDirectWriteBytes);
  executing_ = set_.main;
  variables_.push_back(Variable{0, data});
  Flow flow = walk_list(data, *set_.main->body);
  if (flow != Flow::Failed) write_buffer();
  if (!error_) {
    if (base::Status flushed = sink_.flush(); !flushed) return flushed;
    return {};
  }
  // Output produced before the failure still goes out. The results are dropped because the first
  // error is the one to report.
  if (!buffer_.empty()) (void)sink_.write(buffer_);
  (void)sink_.flush();
  return *error_;
}

Evaluator::Flow Evaluator::walk_list(const Value& dot, const ListNode& list) {
  for (const Node* item : list.items) {
    // With a limit of 3, three nodes run and the fourth fails. The count is shared by all lists of
    // the rendering, so loops and recursive calls use it up too.
    if (steps_left_-- == 0) {
      return fail(error_at(*item, "rendering exceeded " + std::to_string(max_steps_) +
                                      " steps (runaway recursion or loops?)"));
    }
    Flow flow = Flow::Normal;
    switch (item->type) {
      case NodeType::Text:
        if (!emit(static_cast<const TextNode*>(item)->text)) return Flow::Failed;
        continue;
      case NodeType::Action:
        flow = walk_action(dot, *static_cast<const ActionNode*>(item));
        break;
      case NodeType::Branch:
        flow = walk_branch(dot, *static_cast<const BranchNode*>(item));
        break;
      case NodeType::Range:
        flow = walk_range(dot, *static_cast<const RangeNode*>(item));
        break;
      case NodeType::Template:
        flow = walk_template_call(dot, *static_cast<const TemplateNode*>(item));
        break;
      case NodeType::Break:
        return Flow::Break;
      case NodeType::Continue:
        return Flow::Continue;
      default:
        return fail(error_at(*item, "unexpected node in a list"));
    }
    // Break, Continue and Failed all skip the rest of this list; the caller decides what they
    // mean.
    if (flow != Flow::Normal) return flow;
  }
  return Flow::Normal;
}

Evaluator::Flow Evaluator::walk_action(const Value& dot, const ActionNode& action) {
  base::Result<Value> value = eval_pipe(dot, *action.pipe);
  if (!value) return fail(value.error());
  // A pipeline that declares or assigns variables prints nothing.
  if (!action.pipe->decl.empty()) return Flow::Normal;
  print_value(buffer_, value.value());
  return after_append() ? Flow::Normal : Flow::Failed;
}

// The first arm whose pipeline is true runs (a with arm with dot set to the
// value); otherwise the else list. Variables declared on the way live until
// the end of the whole construct.
Evaluator::Flow Evaluator::walk_branch(const Value& dot, const BranchNode& branch) {
  // Branches, ranges and template calls re-enter walk_list(), so each checks the stack before
  // going deeper.
  if (stack_exhausted()) {
    return fail(
        error_at(*branch.arms.front().pipe->cmds.front(), "nesting too deep for the stack"));
  }
  std::size_t mark = variables_.size();
  Flow flow = Flow::Normal;
  bool taken = false;
  for (const BranchNode::Arm& arm : branch.arms) {
    base::Result<Value> value = eval_pipe(dot, *arm.pipe);
    if (!value) return fail(value.error());
    if (value.value().truth()) {
      flow = walk_list(arm.is_with ? value.value() : dot, *arm.body);
      taken = true;
      break;
    }
  }
  if (!taken && branch.else_body != nullptr) flow = walk_list(dot, *branch.else_body);
  variables_.resize(mark);
  return flow;
}

// Evaluates the pipeline once, then walks the body per element, or the else list when the value is
// absent or an empty list. Other kinds are an error. A break inside the else list is returned, so
// it acts on an enclosing range.
Evaluator::Flow Evaluator::walk_range(const Value& dot, const RangeNode& range) {
  if (stack_exhausted()) {
    return fail(error_at(*range.pipe->cmds.front(), "nesting too deep for the stack"));
  }
  std::size_t mark = variables_.size();
  base::Result<Value> value = eval_commands(dot, *range.pipe);
  if (!value) return fail(value.error());
  const Value& over = value.value();
  if (over.kind() != Kind::List && !over.is_absent()) {
    std::string description = "range can't iterate over ";
    print_value(description, over);
    return fail(error_at(*range.pipe->cmds.back(), description));
  }
  // Taken before the declarations are bound, so it is the index of the first variable this range
  // declares.
  std::size_t decl_slot = variables_.size();
  if (base::Status bound = bind_declarations(*range.pipe, over); !bound) {
    return fail(bound.error());
  }
  Flow flow = Flow::Normal;
  if (over.is_absent() || over.as_list().items.empty()) {
    if (range.else_body != nullptr) flow = walk_list(dot, *range.else_body);
  } else {
    flow = walk_range_items(range, over.as_list(), decl_slot);
  }
  variables_.resize(mark);
  return flow;
}

// One pass per element, each starting with only the variables that were
// there before it; `decl_slot` is where the range's own variables are.
Evaluator::Flow Evaluator::walk_range_items(const RangeNode& range, const ListData& items,
                                            std::size_t decl_slot) {
  const PipeNode& pipe = *range.pipe;
  // Taken after binding, so cutting back to it keeps the range's own variables: with 3 variables
  // outside and 2 declared, decl_slot is 3 and this is 5.
  std::size_t pass_mark = variables_.size();
  for (std::size_t i = 0; i < items.items.size(); ++i) {
    const Value& element = items.items[i];
    if (!pipe.decl.empty()) {
      Value position = Value::integer(static_cast<std::int64_t>(i));
      std::size_t count = pipe.decl.size();
      for (std::size_t d = 0; d < count; ++d) {
        // With two variables the first gets the 0-based index and the second the element, so the
        // second pass over "a", "b" binds 1 and "b". A single variable gets the element.
        const Value& bound = (count == 2 && d == 0) ? position : element;
        if (pipe.is_assign) {
          Value* slot = find_variable(pipe.decl[d]->id);
          if (slot == nullptr) {
            return fail(
                error_at(*pipe.decl[d], "undefined variable: " + std::string(pipe.decl[d]->name)));
          }
          *slot = bound;
        } else {
          variables_[decl_slot + d].value = bound;
        }
      }
    }
    Flow flow = walk_list(element, *range.body);
    variables_.resize(pass_mark);
    if (flow == Flow::Failed) return flow;
    // Continue needs no case of its own: the body's list has already stopped, and the loop goes on
    // to the next element.
    if (flow == Flow::Break) break;
  }
  return Flow::Normal;
}

// A call runs the named template with dot and $ set to the passed value
// (absent when none), and with none of the caller's variables.
Evaluator::Flow Evaluator::walk_template_call(const Value& dot, const TemplateNode& call) {
  Value argument;
  if (call.pipe != nullptr) {
    base::Result<Value> value = eval_pipe(dot, *call.pipe);
    if (!value) return fail(value.error());
    argument = std::move(value).value();
  }
  // Tested only after the argument is evaluated, so an error in the argument is reported first.
  if (call.target == nullptr) {
    std::string description = "no such template ";
    write_quoted(description, call.name);
    return fail(error_at(call, description));
  }
  if (depth_ >= kMaxTemplateDepth) {
    return fail(error_at(
        call, "exceeded maximum template depth (" + std::to_string(kMaxTemplateDepth) + ")"));
  }
  if (stack_exhausted()) return fail(error_at(call, "nesting too deep for the stack"));
  // The checks above come before this switch, so their errors name the calling template, where the
  // call stands.
  const Definition* caller = std::exchange(executing_, call.target);
  // If the caller has 3 variables in place, the new frame starts at 3 and its $ takes that slot;
  // the resize below cuts back to 3. That resize must come before frame_base_ is restored.
  std::size_t caller_frame = std::exchange(frame_base_, variables_.size());
  ++depth_;
  variables_.push_back(Variable{0, argument});
  Flow flow = walk_list(argument, *call.target->body);
  variables_.resize(frame_base_);
  --depth_;
  frame_base_ = caller_frame;
  executing_ = caller;
  // A break or continue does not cross a call, so it cannot end a loop of the caller.
  return flow == Flow::Failed ? flow : Flow::Normal;
}

// Keeps the first error, so failures met while unwinding do not replace the cause.
Evaluator::Flow Evaluator::fail(base::Error error) {
  if (!error_) error_ = std::move(error);
  return Flow::Failed;
}

bool Evaluator::stack_exhausted() const {
  return stack_.exhausted();
}

bool Evaluator::emit(std::string_view text) {
  if (text.size() < kDirectWriteBytes) {
    buffer_.append(text);
    return after_append();
  }
  // Buffered text comes earlier in the output, so it must go out before this direct write.
  if (!write_buffer()) return false;
  if (base::Status written = sink_.write(text); !written) {
    fail(written.error());
    return false;
  }
  return true;
}

bool Evaluator::after_append() {
  return buffer_.size() < kBufferBytes || write_buffer();
}

bool Evaluator::write_buffer() {
  if (buffer_.empty()) return true;
  base::Status written = sink_.write(buffer_);
  // Cleared even when the write failed, so that run() does not send the same bytes again.
  buffer_.clear();
  if (!written) {
    fail(written.error());
    return false;
  }
  return true;
}

// Gives the file name, line, column, running template and quoted element, then the description.
// `at` must belong to the template in executing_, or the message names the wrong one.
base::Error Evaluator::error_at(const Node& at, std::string_view description) const {
  TextPosition where = locate(set_.text, at.pos);
  std::string text = "template: " + set_.name + ":" + std::to_string(where.line) + ":" +
                     std::to_string(where.column) + ": executing ";
  write_quoted(text, executing_->name);
  text += " at <";
  if (at.type == NodeType::Pipe) text += '(';
  write_node(text, at);
  if (at.type == NodeType::Pipe) text += ')';
  text += ">: ";
  text += description;
  return base::Error{std::move(text)};
}

}  // namespace tmpl
