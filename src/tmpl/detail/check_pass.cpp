/*
 * Replays the recorded events of one body in order and hands each to the statement, command or
 * operand code that interprets it. The constructor seeds the state with the dot the body is called
 * with, and run() then steps through the events once. Whatever can fail is gathered by position in
 * reported_, so that verdicts from several steps of one expression become one, and flush_reports()
 * passes them to the sink. dead_ is shared by the steps and decides whether a finding counts as
 * reachable.
 */
#include "tmpl/detail/check_pass.h"

#include <algorithm>
#include <unordered_set>

namespace tmpl::detail {

CheckPass::CheckPass(const CheckedTemplate& tmpl, const CheckBody& body, const Shape& dot,
                     PassSink& sink)
    : tmpl_(tmpl), body_(body), sink_(sink), dot_(dot), root_dot_(dot) {
  // At least one slot, even for a body that declares none, because slot 0 is written below.
  const std::size_t slots = std::max<std::size_t>(body.slots, 1);
  slots_.resize(slots);
  seen_.resize(slots, 0);
  place_.resize(slots, 0);
  slots_[0] = SlotState{Defined::Set, dot};  // $
}

void CheckPass::run() {
  for (const CheckStep& each : body_.steps) step(each);
  flush_reports();
}

// Each kind of event to the part of the pass that reads it; what its
// fields hold, check_ir.h tells.
void CheckPass::step(const CheckStep& step) {
  switch (step.kind) {
    case CheckEvent::Text:
      return;
    case CheckEvent::Action:
      return action_begin(step);
    case CheckEvent::ActionEnd:
      return action_end();
    case CheckEvent::Branch:
    case CheckEvent::Range:
      return construct_begin(step);
    case CheckEvent::Arm:
      return arm_begin(step);
    case CheckEvent::ArmBody:
      return arm_body(step.flag != 0, step.a != 0);
    case CheckEvent::BranchElse:
      return branch_else(step);
    case CheckEvent::BranchEnd:
      return branch_end(step);
    case CheckEvent::RangeBody:
      return range_body(step);
    case CheckEvent::RangeElse:
      return range_else(step);
    case CheckEvent::RangeEnd:
      return range_end(step);
    case CheckEvent::Call:
      return call_begin(step);
    case CheckEvent::CallEnd:
      return call_end(step.flag);
    case CheckEvent::LoopControl:
      return loop_control(step);
    case CheckEvent::Pipeline:
      return pipeline_begin(step);
    case CheckEvent::PipelineEnd:
      return pipeline_end();
    case CheckEvent::Command:
      return command_begin(step);
    case CheckEvent::CommandEnd:
      return command_end();
    case CheckEvent::Operand:
      return operand(step);
    case CheckEvent::Paren:
      return paren_begin(step);
    case CheckEvent::ParenEnd:
      return paren_end(step);
  }
}

void CheckPass::note_action(std::uint32_t span, std::uint32_t visible) {
  if (!sink_.analysing()) return;
  std::vector<PassSink::Visible> variables;
  std::unordered_set<std::uint32_t> names;
  bool more = false;
  const std::vector<VariableScopes::Entry>& entries = tmpl_.scopes.entries();
  for (std::uint32_t at = visible; at != VariableScopes::kNone; at = entries[at].prev) {
    // The walk follows prev links, so the first entry met for a name hides any later one of that
    // name.
    if (!names.insert(entries[at].name).second) continue;
    if (variables.size() == kMaxShownVariables) {
      // Set only when a further distinct name turns up, so a list of exactly kMaxShownVariables is
      // not marked as cut short.
      more = true;
      break;
    }
    variables.push_back(PassSink::Visible{
        at, read_variable(tmpl_.scopes.value_link(entries[at].link), 0, 0, false)});
  }
  sink_.action(span, dot_, variables, more);
}

// ---- findings ----

void CheckPass::report(std::uint32_t pos, Element::Kind element, const Verdict& verdict,
                       std::string suggestion, std::string hint) {
  for (auto& [at, reported] : reported_) {
    if (at != pos) continue;
    // Read before then() merges the new verdict in: element, suggestion and hint are replaced only
    // if this verdict is what first gave a description. Reachability stays as the first report had
    // it.
    const bool described = reported.verdict.described();
    reported.verdict.then(verdict);
    if (!described && reported.verdict.described()) {
      reported.element = element;
      reported.suggestion = std::move(suggestion);
      reported.hint = std::move(hint);
    }
    return;
  }
  reported_.emplace_back(
      pos, Reported{dead_ == 0, element, verdict, std::move(suggestion), std::move(hint)});
  // With a pipeline open, later steps may still add to this position, so the entry waits.
  if (pipes_.empty()) flush_reports();
}

void CheckPass::flush_reports() {
  for (auto& [pos, reported] : reported_) {
    const Verdict& verdict = reported.verdict;
    if (verdict.checks() != 0) sink_.may_fail(pos, verdict.checks());
    // A failure that is only possible ends here, known to the sink through may_fail() alone.
    if (!verdict.certain()) continue;
    PassSink::Found found;
    found.live = reported.live;
    found.pos = pos;
    found.element = reported.element;
    found.check = verdict.check();
    found.message = verdict.description();
    if (verdict.check() == Check::Field) {
      found.suggestion = std::move(reported.suggestion);
      found.hint = std::move(reported.hint);
    }
    sink_.found(std::move(found));
  }
  reported_.clear();
}

void CheckPass::set_dead(bool& holds, bool dead) {
  // Each region adds at most one to dead_, however often it is marked. With two nested dead
  // regions dead_ is 2, and reviving the inner one leaves 1, so the code stays unreachable.
  if (holds == dead) return;
  holds = dead;
  if (dead) {
    ++dead_;
  } else {
    --dead_;
  }
}

// Goes straight to the sink, without merging by position or a may_fail() call, and so can arrive
// before reports still being gathered.
void CheckPass::warn(std::uint32_t pos, Element::Kind element, Check check, std::string message) {
  PassSink::Found found;
  found.live = dead_ == 0;
  found.pos = pos;
  found.element = element;
  found.check = check;
  found.message = std::move(message);
  sink_.found(std::move(found));
}

}  // namespace tmpl::detail
