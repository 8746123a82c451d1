// The variables of a template while it loads: which declaration a name
// stands for at each point. The compiler gives references their chains of
// slots by these rules, and the static checks follow the same chains.
//
// Each scope level (a definition body, an if or with with all its arms, a
// range) has at most one slot per name; a reference gets the chain of the
// slots of its name from the innermost level out, and at run time the first
// slot of the chain that holds a value is the variable. That is the variable
// whose declaration last ran: a declaration that did not run (in an arm not
// taken, after `and` stopped early) leaves its slot empty, and slots are
// emptied when their construct ends. Slots are numbered per body and reused
// once their level has ended; the compiler takes more of them for its own
// use (the dot, a range's state) with new_slot().
//
// An assignment with = declares its name at its level too, in a slot that no
// value ever reaches (the value goes to the variable the name meant before):
// a shadow. The chains that values follow skip shadows, so that a name
// assigned in each of many nested constructs has a chain of its declarations
// only.
//
// Names are kept as they are given, as views: they must stay where they are
// (in the template's text) for as long as the scopes do.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "tmpl/detail/chain_link.h"

namespace tmpl::detail {

class VariableScopes {
 public:
  static constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

  // A declaration as the analysis lists visible variables: innermost first
  // by following `prev`.
  struct Entry {
    std::uint32_t name;
    std::uint32_t link;
    std::uint32_t prev;
  };
  // The slots [from, to) of a level that ended.
  struct Slots {
    std::uint32_t from;
    std::uint32_t to;
  };

  // A body begins with its own level and no variable; $ is declared by
  // the caller, after the slots it keeps for itself.
  void begin_body();
  // Ends the body begun last; gives the number of slots it used.
  std::uint32_t end_body();
  void enter_level();
  Slots leave_level();
  // A slot of the innermost level that no name has.
  std::uint32_t new_slot();

  // The link a reference to `name` gets, or kNone when no declaration is in
  // scope.
  std::uint32_t lookup(std::string_view name) const;
  // Declares `name` at the current level; gives its link (the same one when
  // it was declared at this level before, which then holds values too).
  std::uint32_t declare(std::string_view name);
  // The same for an assignment's name: a shadow, unless the name was
  // declared at this level before.
  void declare_shadow(std::string_view name);
  std::uint32_t slot_of(std::uint32_t link) const { return links_[link].slot; }
  // Where the values of the chain from `link` begin: the first link that is
  // no shadow, or kNone; and the one after `link` in a chain of values.
  std::uint32_t value_link(std::uint32_t link) const {
    return link == kNone || !shadow_[link] ? link : value_next_[link];
  }
  std::uint32_t value_next(std::uint32_t link) const { return value_next_[link]; }
  // The slot the next declaration would take.
  std::uint32_t next_slot() const { return bodies_.back().next_slot; }
  // One past the highest slot used by the innermost level so far.
  std::uint32_t level_high() const { return levels_.back().high; }

  // Every declaration's link, the chain of slots that a reference follows.
  const std::vector<ChainLink>& links() const { return links_; }
  const std::vector<Entry>& entries() const { return entries_; }
  // The newest visible declaration (follow Entry::prev), or kNone.
  std::uint32_t visible() const { return bodies_.empty() ? kNone : bodies_.back().head; }
  std::string_view name(std::uint32_t id) const { return name_texts_[id]; }

 private:
  struct Body {
    std::uint32_t id;
    std::uint32_t next_slot = 0;
    std::uint32_t slots = 0;
    std::size_t first_level = 0;
    std::uint32_t head = kNone;
  };
  struct Level {
    std::uint32_t first_slot;
    std::uint32_t high;
    std::size_t declared_mark;
    std::uint32_t head_mark;
  };
  struct Declared {
    std::uint32_t name;
    std::uint32_t level;
    std::uint32_t body;
    std::uint32_t link;
    std::int64_t hides;  // the entry of declared_ it hides in latest_, or -1
  };

  std::uint32_t name_id(std::string_view name);
  std::uint32_t declare(std::string_view name, bool shadow);

  std::vector<Body> bodies_;
  std::vector<Level> levels_;
  std::vector<Declared> declared_;
  std::vector<std::int64_t> latest_;  // per name: its newest entry in declared_, or -1
  std::unordered_map<std::string_view, std::uint32_t> names_;
  std::vector<std::string_view> name_texts_;
  std::vector<ChainLink> links_;
  std::vector<bool> shadow_;               // per link
  std::vector<std::uint32_t> value_next_;  // per link: the next link of its chain that is no shadow
  std::vector<Entry> entries_;
  std::uint32_t next_body_id_ = 0;
};

}  // namespace tmpl::detail
