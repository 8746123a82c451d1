// The shortest edit script between two lists of lines: which lines of the
// old list to keep, which to remove and which of the new list to add, so
// that the old list becomes the new one with as few changes as possible.
//
// Found by the O(ND) difference algorithm in linear space: the work grows
// with the length of the lists times the number of changes, so two long
// lists that differ everywhere would take very long. The work is counted,
// and past the bound the search gives up instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace check {

// Steps of the search (a diagonal tried or a pair of lines compared) that
// one comparison may take: a few tenths of a second. Two node files of a
// thousand lines that differ in every line need about a million.
inline constexpr std::uint64_t kMaxDiffWork = 100'000'000;

enum class EditKind : std::uint8_t { Keep, Remove, Add };

// `count` lines kept (of both lists), removed (of the old list) or added
// (of the new list). Runs come in list order, a run of each kind never
// follows one of the same kind, and within a change removals come before
// additions.
struct Edit {
  EditKind kind;
  std::size_t count;
  bool operator==(const Edit&) const = default;
};

// The edits that turn `old_lines` into `new_lines`, or nullopt when finding
// them would take more than `max_work` steps.
std::optional<std::vector<Edit>> line_edits(std::span<const std::string_view> old_lines,
                                            std::span<const std::string_view> new_lines,
                                            std::uint64_t max_work = kMaxDiffWork);

}  // namespace check
