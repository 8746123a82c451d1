// The difference of two texts as a unified diff, the form that `diff -u`
// prints and `patch` reads: a "--- " line naming the old text, a "+++ "
// line naming the new one, then hunks of changed lines with three lines of
// context, each hunk headed "@@ -OLD_START,OLD_COUNT +NEW_START,NEW_COUNT @@".
// A last line without a line break is followed by
// "\ No newline at end of file".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "check/line_diff.h"

namespace check {

// Lines of context around each change.
inline constexpr std::size_t kDiffContextLines = 3;

// Lines of either text between the first and the last line that differ
// which are compared one by one. Their list takes 16 bytes a line: two
// texts of a million lines, 32 MiB.
inline constexpr std::size_t kMaxDiffLines = 1'000'000;

struct DiffBounds {
  std::size_t max_lines = kMaxDiffLines;
  std::uint64_t max_work = kMaxDiffWork;
};

// What stands after "--- " and "+++ ".
struct DiffLabels {
  std::string old_label;
  std::string new_label;
};

// The unified diff that turns `old_text` into `new_text`; empty when they
// are equal. When the part that differs holds more than bounds.max_lines
// lines, or comparing it would take more than bounds.max_work steps, the
// headers are followed by one line that says where the texts begin to
// differ and which bound was passed, instead of hunks.
// The two header lines: "--- OLD_LABEL\n+++ NEW_LABEL\n".
std::string diff_headers(const DiffLabels& labels);

std::string unified_diff(std::string_view old_text, std::string_view new_text,
                         const DiffLabels& labels, const DiffBounds& bounds = {});

}  // namespace check
