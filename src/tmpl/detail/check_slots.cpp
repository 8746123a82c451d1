// Variables and the slots that hold them: whether a declaration has run
// (surely, maybe, or not) where a variable is read or assigned, and the
// trail of what each way through a body wrote, undone before the next way
// and joined where the ways meet.
#include <string>
#include <vector>

#include "tmpl/detail/check_pass.h"
#include "tmpl/detail/failure_texts.h"

namespace tmpl::detail {

// ---- variables ----

// What the variable of the chain at `link` may hold; when `report`, whether
// reading it at `pos` fails.
Shape CheckPass::read_variable(std::uint32_t link, std::uint32_t pos, std::uint32_t length,
                               bool report_it) {
  Shape value;
  bool set = false;
  bool maybe = false;
  const VariableScopes& scopes = tmpl_.scopes;
  const std::vector<ChainLink>& links = scopes.links();
  // An Unset slot is passed over, a Maybe slot adds its shape and the walk goes on, and the first
  // Set slot adds its shape and ends it. With a Maybe Int before a Set Text, the result is Int or
  // Text and counts as set.
  for (std::uint32_t at = link; at != VariableScopes::kNone && !set; at = scopes.value_next(at)) {
    const SlotState& state = slots_[links[at].slot];
    if (state.defined == Defined::Unset) continue;
    value = join(value, state.shape);
    set = state.defined == Defined::Set;
    maybe = maybe || state.defined == Defined::Maybe;
  }
  if (!set && report_it) {
    Verdict verdict;
    const std::string description = failure_text::undefined_variable(text_at(pos, length));
    if (maybe) {
      verdict.maybe(Check::UndefinedVariable, description);
    } else {
      verdict.fail(Check::UndefinedVariable, description);
    }
    report(pos, Element::Kind::Operand, verdict);
  }
  if (!set && !maybe && report_it) return Shape::unknown();
  return value;
}

// An assignment with =: the first slot of the chain that holds a value
// takes it; a slot that may hold one may take it.
void CheckPass::assign(const CheckDecl& decl, const Shape& value, bool report_it) {
  const std::string description = failure_text::undefined_variable(text_at(decl.pos, decl.length));
  bool maybe = false;
  const VariableScopes& scopes = tmpl_.scopes;
  const std::vector<ChainLink>& links = scopes.links();
  for (std::uint32_t at = decl.link; at != VariableScopes::kNone; at = scopes.value_next(at)) {
    const std::uint32_t slot = links[at].slot;
    const SlotState state = slots_[slot];
    if (state.defined == Defined::Set) {
      // A Maybe slot earlier in the chain may have taken the value instead, so this slot may still
      // hold its old one: Int assigned Text becomes Int or Text after a Maybe slot, and plain Text
      // otherwise.
      set_slot(slot, SlotState{Defined::Set, maybe ? join(state.shape, value) : value});
      return;
    }
    if (state.defined == Defined::Maybe) {
      set_slot(slot, SlotState{Defined::Maybe, join(state.shape, value)});
      maybe = true;
    }
  }
  if (!report_it) return;
  Verdict verdict;
  if (maybe) {
    verdict.maybe(Check::UndeclaredAssignment, description);
  } else {
    verdict.fail(Check::UndeclaredAssignment, description);
  }
  report(decl.pos, Element::Kind::Token, verdict);
}

// An assignment searches the whole chain, while a declaration fills just the slot its link names;
// a declaration with link kNone stores nothing.
void CheckPass::bind_one(const CheckDecl& decl, const Shape& value, bool report) {
  if (decl.is_assign) {
    assign(decl, value, report);
  } else if (decl.link != VariableScopes::kNone) {
    set_slot(slot_of(decl.link), SlotState{Defined::Set, value});
  }
}

void CheckPass::bind(std::uint32_t first_decl, std::uint32_t count, const Shape& value) {
  for (std::uint32_t i = 0; i < count; ++i) bind_one(tmpl_.decls[first_decl + i], value, true);
}

// ---- slots and ways ----

void CheckPass::set_slot(std::uint32_t slot, SlotState state) {
  // The old state must be saved before it is overwritten, since undo() and capture() see only the
  // writes on the trail.
  trail_.emplace_back(slot, slots_[slot]);
  slots_[slot] = state;
}

// Gathers the present state of each slot under the limit that was written since the mark, once per
// slot. A new epoch number voids the older marks in seen_ without clearing them. Call it before
// undo(), which takes those writes off the trail.
CheckPass::Capture CheckPass::capture(std::size_t mark, std::uint32_t below) {
  ++epoch_;
  Capture written;
  for (std::size_t i = mark; i < trail_.size(); ++i) {
    const std::uint32_t slot = trail_[i].first;
    if (slot >= below || seen_[slot] == epoch_) continue;
    seen_[slot] = epoch_;
    written.emplace_back(slot, slots_[slot]);
  }
  return written;
}

void CheckPass::undo(std::size_t mark) {
  while (trail_.size() > mark) {
    // Newest first, so a slot written twice ends with its oldest saved state.
    slots_[trail_.back().first] = trail_.back().second;
    trail_.pop_back();
  }
}

// The slots must already be back at the state before the ways parted, for that state stands in
// wherever a way did not write a slot. with_base adds one more way that wrote nothing.
void CheckPass::merge(const std::vector<Capture>& paths, bool with_base) {
  ++epoch_;
  std::vector<std::uint32_t> touched;
  for (const Capture& path : paths) {
    for (const auto& written : path) {
      if (seen_[written.first] == epoch_) continue;
      seen_[written.first] = epoch_;
      place_[written.first] = static_cast<std::uint32_t>(touched.size());
      touched.push_back(written.first);
    }
  }
  if (touched.empty()) return;
  std::vector<SlotState> joined(touched.size());
  std::vector<bool> any(touched.size(), with_base);
  if (with_base) {
    for (std::size_t i = 0; i < touched.size(); ++i) joined[i] = slots_[touched[i]];
  }
  auto fold = [&](std::size_t i, const SlotState& state) {
    joined[i] = any[i] ? join_states(joined[i], state) : state;
    any[i] = true;
  };
  for (const Capture& path : paths) {
    ++epoch_;
    for (const auto& written : path) {
      seen_[written.first] = epoch_;
      fold(place_[written.first], written.second);
    }
    // A slot this way did not write keeps its earlier state: Set Int before, and Set Text in one
    // of two ways, gives Set with Int or Text.
    for (std::size_t i = 0; i < touched.size(); ++i) {
      if (seen_[touched[i]] != epoch_) fold(i, slots_[touched[i]]);
    }
  }
  // Stored only now, as the folding above reads the earlier states from slots_, and through
  // set_slot(), so that the construct around this one can capture and undo them.
  for (std::size_t i = 0; i < touched.size(); ++i) set_slot(touched[i], joined[i]);
}

// Set needs both sides Set, and an Unset side adds no shape: Set Int with Unset gives Maybe Int.
CheckPass::SlotState CheckPass::join_states(const SlotState& a, const SlotState& b) {
  if (a.defined == Defined::Unset && b.defined == Defined::Unset) return a;
  SlotState joined;
  joined.defined =
      a.defined == Defined::Set && b.defined == Defined::Set ? Defined::Set : Defined::Maybe;
  if (a.defined != Defined::Unset) joined.shape = a.shape;
  if (b.defined != Defined::Unset) joined.shape = join(joined.shape, b.shape);
  return joined;
}

}  // namespace tmpl::detail
