/*
 * Resolves names to declarations while scopes open and close. A new declaration gets a lasting
 * link, chained to the enclosing declaration of its name in the same body; declared_ is a stack of
 * those still in scope, and latest_ points each name at its newest entry there. Leaving a level
 * unwinds that stack and frees its slots for reuse. Levels and bodies must close in the reverse
 * order of opening.
 */
#include "tmpl/detail/variable_scopes.h"

#include <algorithm>

namespace tmpl::detail {

void VariableScopes::begin_body() {
  bodies_.push_back(Body{next_body_id_++});
  bodies_.back().first_level = levels_.size();
  enter_level();
}

std::uint32_t VariableScopes::end_body() {
  leave_level();
  const std::uint32_t slots = bodies_.back().slots;
  bodies_.pop_back();
  return slots;
}

void VariableScopes::enter_level() {
  const Body& body = bodies_.back();
  levels_.push_back(Level{body.next_slot, body.next_slot, declared_.size(), body.head});
}

VariableScopes::Slots VariableScopes::leave_level() {
  const Level level = levels_.back();
  // Undone newest first, so that latest_ ends at what each name meant before the level.
  while (declared_.size() > level.declared_mark) {
    latest_[declared_.back().name] = declared_.back().hides;
    declared_.pop_back();
  }
  levels_.pop_back();
  Body& body = bodies_.back();
  // An enclosing level must cover the slots its inner levels used, but only within one body, as
  // each body numbers its own.
  if (levels_.size() > body.first_level) {
    levels_.back().high = std::max(levels_.back().high, level.high);
  }
  body.next_slot = level.first_slot;
  body.head = level.head_mark;
  return Slots{level.first_slot, level.high};
}

std::uint32_t VariableScopes::name_id(std::string_view name) {
  auto [it, added] = names_.try_emplace(name, static_cast<std::uint32_t>(names_.size()));
  if (added) {
    latest_.push_back(-1);
    name_texts_.emplace_back(name);
  }
  return it->second;
}

std::uint32_t VariableScopes::lookup(std::string_view name) const {
  auto it = names_.find(name);
  if (it == names_.end()) return kNone;
  const std::int64_t latest = latest_[it->second];
  if (latest < 0) return kNone;
  const Declared& declared = declared_[static_cast<std::size_t>(latest)];
  // A declaration of an enclosing body is out of reach here, even when it is the newest.
  return declared.body == bodies_.back().id ? declared.link : kNone;
}

std::uint32_t VariableScopes::declare(std::string_view name) {
  return declare(name, false);
}

void VariableScopes::declare_shadow(std::string_view name) {
  declare(name, true);
}

std::uint32_t VariableScopes::declare(std::string_view name, bool shadow) {
  const std::uint32_t id = name_id(name);
  const auto level = static_cast<std::uint32_t>(levels_.size() - 1);
  const std::int64_t latest = latest_[id];
  std::uint32_t hidden = kNone;
  if (latest >= 0) {
    const Declared& previous = declared_[static_cast<std::size_t>(latest)];
    if (previous.body == bodies_.back().id) {
      if (previous.level == level) {
        // A real declaration turns this level's shadow into a link that holds values, in the same
        // slot.
        if (!shadow) shadow_[previous.link] = false;
        return previous.link;
      }
      hidden = previous.link;
    }
  }
  const std::uint32_t slot = new_slot();
  const auto link = static_cast<std::uint32_t>(links_.size());
  // With x in slot 2 outside and slot 3 here, the new link is slot 3 followed by the outer x's
  // link.
  links_.push_back(ChainLink{slot, hidden});
  shadow_.push_back(shadow);
  value_next_.push_back(value_link(hidden));
  declared_.push_back(Declared{id, level, bodies_.back().id, link, latest});
  latest_[id] = static_cast<std::int64_t>(declared_.size() - 1);
  Body& body = bodies_.back();
  entries_.push_back(Entry{id, link, body.head});
  body.head = static_cast<std::uint32_t>(entries_.size() - 1);
  return link;
}

std::uint32_t VariableScopes::new_slot() {
  Body& body = bodies_.back();
  const std::uint32_t slot = body.next_slot++;
  // A peak, not a count of calls: two sibling levels that each take slot 2 leave it at 3.
  body.slots = std::max(body.slots, body.next_slot);
  levels_.back().high = std::max(levels_.back().high, body.next_slot);
  return slot;
}

}  // namespace tmpl::detail
