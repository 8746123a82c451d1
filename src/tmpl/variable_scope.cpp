/*
 * Keeps declarations on a stack and, per id, the index of the newest one, so lookups need no
 * search and popping restores what was hidden.
 */
#include "tmpl/variable_scope.h"

namespace tmpl {

VariableScope::Body VariableScope::enter_body() {
  Body body{body_, mark()};
  body_ = next_body_++;
  declare(kDollar);
  return body;
}

void VariableScope::leave_body(const Body& body) {
  pop_to(body.mark);
  body_ = body.outer_body;
}

void VariableScope::declare(int id) {
  auto index = static_cast<std::size_t>(id);
  if (index >= latest_.size()) latest_.resize(index + 1, -1);
  // If id 3 is declared at entries 1 and 4, entry 4 remembers 1, and pop_to(4) makes 1 the latest
  // again.
  entries_.push_back(Entry{id, body_, latest_[index]});
  latest_[index] = static_cast<std::int64_t>(entries_.size() - 1);
}

bool VariableScope::visible(int id) const {
  auto index = static_cast<std::size_t>(id);
  if (index >= latest_.size() || latest_[index] < 0) return false;
  return entries_[static_cast<std::size_t>(latest_[index])].body == body_;
}

void VariableScope::pop_to(std::size_t mark) {
  while (entries_.size() > mark) {
    const Entry& entry = entries_.back();
    latest_[static_cast<std::size_t>(entry.id)] = entry.previous;
    entries_.pop_back();
  }
}

}  // namespace tmpl
