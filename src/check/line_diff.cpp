#include "check/line_diff.h"

#include <cstddef>

namespace check {
namespace {

using Index = std::ptrdiff_t;

// The edits as they are found, in order, with runs of one kind merged and
// the removals of a change put before its additions.
class EditScript {
 public:
  void keep(std::size_t count) {
    if (count == 0) return;
    flush_change();
    if (!edits_.empty() && edits_.back().kind == EditKind::Keep) {
      edits_.back().count += count;
    } else {
      edits_.push_back({EditKind::Keep, count});
    }
  }
  void remove(std::size_t count) { removed_ += count; }
  void add(std::size_t count) { added_ += count; }

  std::vector<Edit> finish() && {
    flush_change();
    return std::move(edits_);
  }

 private:
  void flush_change() {
    if (removed_ > 0) edits_.push_back({EditKind::Remove, removed_});
    if (added_ > 0) edits_.push_back({EditKind::Add, added_});
    removed_ = added_ = 0;
  }

  std::vector<Edit> edits_;
  std::size_t removed_ = 0;
  std::size_t added_ = 0;
};

// A part of the edit graph: old lines [old_begin, old_end) against new
// lines [new_begin, new_end).
struct Box {
  Index old_begin, old_end, new_begin, new_end;
  Index old_size() const { return old_end - old_begin; }
  Index new_size() const { return new_end - new_begin; }
};

// A run of equal lines from (old_from, new_from) to (old_to, new_to).
struct Snake {
  Index old_from, new_from, old_to, new_to;
};

class Search {
 public:
  Search(std::span<const std::string_view> old_lines, std::span<const std::string_view> new_lines,
         std::uint64_t max_work)
      : old_(old_lines), new_(new_lines), max_work_(max_work) {
    const Index furthest = (static_cast<Index>(old_.size() + new_.size()) + 1) / 2;
    offset_ = furthest + 1;
    forward_.resize(static_cast<std::size_t>(2 * furthest + 3));
    backward_.resize(forward_.size());
  }

  // False when the work bound was passed.
  bool compare(Box box, EditScript& script) {
    const std::size_t prefix = common_prefix(box);
    box.old_begin += static_cast<Index>(prefix);
    box.new_begin += static_cast<Index>(prefix);
    const std::size_t suffix = common_suffix(box);
    box.old_end -= static_cast<Index>(suffix);
    box.new_end -= static_cast<Index>(suffix);
    script.keep(prefix);
    if (box.old_size() == 0) {
      script.add(static_cast<std::size_t>(box.new_size()));
    } else if (box.new_size() == 0) {
      script.remove(static_cast<std::size_t>(box.old_size()));
    } else {
      Snake middle{};
      if (!middle_snake(box, middle)) return false;
      if (!compare({box.old_begin, middle.old_from, box.new_begin, middle.new_from}, script)) {
        return false;
      }
      script.keep(static_cast<std::size_t>(middle.old_to - middle.old_from));
      if (!compare({middle.old_to, box.old_end, middle.new_to, box.new_end}, script)) return false;
    }
    script.keep(suffix);
    return true;
  }

 private:
  // Counts a step of the search. Equal lines at the start and the end of
  // a part are taken off first and cost no step: their work is linear.
  bool spend() { return ++work_ <= max_work_; }

  bool same(Index old_at, Index new_at) const {
    return old_[static_cast<std::size_t>(old_at)] == new_[static_cast<std::size_t>(new_at)];
  }

  std::size_t common_prefix(const Box& box) {
    std::size_t n = 0;
    while (box.old_begin + static_cast<Index>(n) < box.old_end &&
           box.new_begin + static_cast<Index>(n) < box.new_end &&
           same(box.old_begin + static_cast<Index>(n), box.new_begin + static_cast<Index>(n))) {
      ++n;
    }
    return n;
  }

  std::size_t common_suffix(const Box& box) {
    std::size_t n = 0;
    while (box.old_end - static_cast<Index>(n) > box.old_begin &&
           box.new_end - static_cast<Index>(n) > box.new_begin &&
           same(box.old_end - 1 - static_cast<Index>(n), box.new_end - 1 - static_cast<Index>(n))) {
      ++n;
    }
    return n;
  }

  Index& forward(Index diagonal) { return forward_[static_cast<std::size_t>(diagonal + offset_)]; }
  Index& backward(Index diagonal) {
    return backward_[static_cast<std::size_t>(diagonal + offset_)];
  }

  // The furthest reaching path on `diagonal` after one more edit, from the
  // paths on its two neighbours in `reach` (forward or backward).
  template <class Reach>
  static Index next_start(Reach reach, Index diagonal, Index edits) {
    if (diagonal == -edits || (diagonal != edits && reach(diagonal - 1) < reach(diagonal + 1))) {
      return reach(diagonal + 1);
    }
    return reach(diagonal - 1) + 1;
  }

  // The snake in the middle of a shortest path through `box`, whose first
  // lines differ and whose last lines differ: searched from both corners at
  // once, d edits at a time, until the two searches meet. Diagonals are
  // numbered old minus new; the backward search counts from the far corner.
  bool middle_snake(const Box& box, Snake& found) {
    const Index n = box.old_size();
    const Index m = box.new_size();
    const Index delta = n - m;
    const bool odd = (delta & 1) != 0;
    const Index furthest = (n + m + 1) / 2;
    auto reach_forward = [this](Index k) { return forward(k); };
    auto reach_backward = [this](Index k) { return backward(k); };
    forward(1) = 0;
    backward(1) = 0;
    for (Index d = 0; d <= furthest; ++d) {
      for (Index k = -d; k <= d; k += 2) {
        if (!spend()) return false;
        Index x = next_start(reach_forward, k, d);
        Index y = x - k;
        const Index x0 = x, y0 = y;
        while (x < n && y < m && same(box.old_begin + x, box.new_begin + y)) {
          if (!spend()) return false;
          ++x, ++y;
        }
        forward(k) = x;
        if (odd && delta - k >= -(d - 1) && delta - k <= d - 1 && x + backward(delta - k) >= n) {
          found = {box.old_begin + x0, box.new_begin + y0, box.old_begin + x, box.new_begin + y};
          return true;
        }
      }
      for (Index k = -d; k <= d; k += 2) {
        if (!spend()) return false;
        Index x = next_start(reach_backward, k, d);
        Index y = x - k;
        const Index x0 = x, y0 = y;
        while (x < n && y < m && same(box.old_end - 1 - x, box.new_end - 1 - y)) {
          if (!spend()) return false;
          ++x, ++y;
        }
        backward(k) = x;
        if (!odd && delta - k >= -d && delta - k <= d && x + forward(delta - k) >= n) {
          found = {box.old_end - x, box.new_end - y, box.old_end - x0, box.new_end - y0};
          return true;
        }
      }
    }
    // Not reached: the searches meet after at most n + m edits in all.
    return false;
  }

  std::span<const std::string_view> old_;
  std::span<const std::string_view> new_;
  std::uint64_t max_work_;
  std::uint64_t work_ = 0;
  Index offset_ = 0;
  std::vector<Index> forward_;
  std::vector<Index> backward_;
};

}  // namespace

std::optional<std::vector<Edit>> line_edits(std::span<const std::string_view> old_lines,
                                            std::span<const std::string_view> new_lines,
                                            std::uint64_t max_work) {
  Search search(old_lines, new_lines, max_work);
  EditScript script;
  const Box whole{0, static_cast<Index>(old_lines.size()), 0, static_cast<Index>(new_lines.size())};
  if (!search.compare(whole, script)) return std::nullopt;
  return std::move(script).finish();
}

}  // namespace check
