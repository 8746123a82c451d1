// Which variables a template may read at the point being parsed. A variable
// is visible from its declaration (or assignment) to the end of the
// enclosing if, with or range, or of the template or definition that holds
// it; a definition body starts with only $ visible. Every operation is O(1)
// (popping is O(1) per popped variable), whatever the number of variables.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tmpl {

class VariableScope {
 public:
  // Variables are known by small integer ids; id 0 is $.
  static constexpr int kDollar = 0;

  struct Body {
    std::uint32_t outer_body;
    std::size_t mark;
  };

  // Starts a definition body, in which only $ is visible.
  Body enter_body();
  // Ends the body started by `body`: its variables go, the outer ones return.
  void leave_body(const Body& body);

  void declare(int id);
  bool visible(int id) const;

  std::size_t mark() const { return entries_.size(); }
  // Forgets every variable declared since `mark`.
  void pop_to(std::size_t mark);

 private:
  struct Entry {
    int id;
    std::uint32_t body;
    std::int64_t previous;  // the entry this one hides, or -1
  };
  std::vector<Entry> entries_;
  std::vector<std::int64_t> latest_;  // per id: its newest live entry, or -1
  std::uint32_t body_ = 0;
  std::uint32_t next_body_ = 1;
};

}  // namespace tmpl
