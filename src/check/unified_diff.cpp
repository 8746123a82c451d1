#include "check/unified_diff.h"

#include <algorithm>
#include <optional>
#include <span>
#include <vector>

namespace check {
namespace {

// The line that starts at `at`, with its line break if it has one.
std::string_view line_at(std::string_view text, std::size_t at) {
  const std::size_t end = text.find('\n', at);
  return text.substr(at, end == std::string_view::npos ? std::string_view::npos : end + 1 - at);
}

// The last line of `text`, with its line break if it has one.
std::string_view last_line(std::string_view text) {
  if (text.size() < 2) return text;
  const std::size_t before = text.rfind('\n', text.size() - 2);
  return text.substr(before == std::string_view::npos ? 0 : before + 1);
}

// Where the line before the one that starts at `at` (> 0) starts.
std::size_t previous_line_start(std::string_view text, std::size_t at) {
  if (at < 2) return 0;
  const std::size_t before = text.rfind('\n', at - 2);
  return before == std::string_view::npos ? 0 : before + 1;
}

std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  for (std::size_t at = 0; at < text.size();) {
    lines.push_back(line_at(text, at));
    at += lines.back().size();
  }
  return lines;
}

// The part of both texts that the hunks can show: the lines from the first
// that differs to the last that differs, with up to kDiffContextLines equal
// lines on either side. `first_line` is the 1-based number of its first line
// in both texts (the lines before it are the same in both).
struct Window {
  std::string_view old_part;
  std::string_view new_part;
  std::size_t first_line = 1;
  std::size_t first_differing_line = 1;
  std::size_t differing_old_lines = 0;  // the lines in it without the context
  std::size_t differing_new_lines = 0;
};

std::size_t line_count(std::string_view text) {
  const auto breaks = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  return breaks + (text.empty() || text.ends_with('\n') ? 0 : 1);
}

Window window_of(std::string_view old_text, std::string_view new_text) {
  // Equal lines at the start: at the same offsets in both texts.
  std::size_t prefix_bytes = 0;
  std::size_t prefix_lines = 0;
  while (prefix_bytes < old_text.size() && prefix_bytes < new_text.size()) {
    const std::string_view line = line_at(old_text, prefix_bytes);
    if (line != line_at(new_text, prefix_bytes)) break;
    prefix_bytes += line.size();
    ++prefix_lines;
  }
  // Equal lines at the end, after the equal start.
  std::string_view old_rest = old_text.substr(prefix_bytes);
  std::string_view new_rest = new_text.substr(prefix_bytes);
  std::size_t suffix_lines = 0;
  while (!old_rest.empty() && !new_rest.empty()) {
    const std::string_view line = last_line(old_rest);
    if (line != last_line(new_rest)) break;
    old_rest.remove_suffix(line.size());
    new_rest.remove_suffix(line.size());
    ++suffix_lines;
  }
  Window window;
  window.first_differing_line = prefix_lines + 1;
  window.differing_old_lines = line_count(old_rest);
  window.differing_new_lines = line_count(new_rest);
  // Context before: the same bytes in both.
  std::size_t begin = prefix_bytes;
  std::size_t before = 0;
  for (; before < kDiffContextLines && begin > 0; ++before) {
    begin = previous_line_start(old_text, begin);
  }
  // Context after: the same lines in both, at different offsets.
  std::size_t old_end = prefix_bytes + old_rest.size();
  std::size_t new_end = prefix_bytes + new_rest.size();
  for (std::size_t after = 0; after < std::min(kDiffContextLines, suffix_lines); ++after) {
    const std::size_t length = line_at(old_text, old_end).size();
    old_end += length;
    new_end += length;
  }
  window.old_part = old_text.substr(begin, old_end - begin);
  window.new_part = new_text.substr(begin, new_end - begin);
  window.first_line = prefix_lines - before + 1;
  return window;
}

// A run of changed lines: old lines [old_at, old_at + removed) replaced by
// new lines [new_at, new_at + added), counted within the window.
struct Change {
  std::size_t old_at, removed, new_at, added;
};

std::vector<Change> changes_of(const std::vector<Edit>& edits) {
  std::vector<Change> changes;
  std::size_t old_at = 0;
  std::size_t new_at = 0;
  for (const Edit& edit : edits) {
    if (edit.kind == EditKind::Keep) {
      old_at += edit.count;
      new_at += edit.count;
      continue;
    }
    if (changes.empty() || changes.back().old_at + changes.back().removed != old_at ||
        changes.back().new_at + changes.back().added != new_at) {
      changes.push_back({old_at, 0, new_at, 0});
    }
    if (edit.kind == EditKind::Remove) {
      changes.back().removed += edit.count;
      old_at += edit.count;
    } else {
      changes.back().added += edit.count;
      new_at += edit.count;
    }
  }
  return changes;
}

// "START,COUNT" as a hunk header writes a range of lines: COUNT alone is
// left out when it is 1, and an empty range names the line before it.
std::string range_text(std::size_t first_line, std::size_t count) {
  if (count == 1) return std::to_string(first_line);
  return std::to_string(count == 0 ? first_line - 1 : first_line) + "," + std::to_string(count);
}

void append_line(std::string& out, char mark, std::string_view line) {
  out += mark;
  out += line;
  if (!line.ends_with('\n')) out += "\n\\ No newline at end of file\n";
}

// Writes the hunks of `changes` over the window's lines.
class HunkWriter {
 public:
  HunkWriter(std::span<const std::string_view> old_lines,
             std::span<const std::string_view> new_lines, std::size_t first_line, std::string& out)
      : old_(old_lines), new_(new_lines), first_line_(first_line), out_(out) {}

  // Changes [first, last] make one hunk when the equal lines between two of
  // them are no more than twice the context.
  void write(std::span<const Change> changes) {
    std::size_t first = 0;
    while (first < changes.size()) {
      std::size_t last = first;
      while (last + 1 < changes.size() &&
             changes[last + 1].old_at - (changes[last].old_at + changes[last].removed) <=
                 2 * kDiffContextLines) {
        ++last;
      }
      write_hunk(changes.subspan(first, last - first + 1));
      first = last + 1;
    }
  }

 private:
  void write_hunk(std::span<const Change> group) {
    const Change& head = group.front();
    const Change& tail = group.back();
    const std::size_t before = std::min(kDiffContextLines, head.old_at);
    const std::size_t after =
        std::min(kDiffContextLines, old_.size() - (tail.old_at + tail.removed));
    const std::size_t old_begin = head.old_at - before;
    const std::size_t new_begin = head.new_at - before;
    const std::size_t old_count = tail.old_at + tail.removed + after - old_begin;
    const std::size_t new_count = tail.new_at + tail.added + after - new_begin;
    out_ += "@@ -" + range_text(first_line_ + old_begin, old_count) + " +" +
            range_text(first_line_ + new_begin, new_count) + " @@\n";
    std::size_t old_at = old_begin;
    for (const Change& change : group) {
      for (; old_at < change.old_at; ++old_at) append_line(out_, ' ', old_[old_at]);
      for (std::size_t i = 0; i < change.removed; ++i) {
        append_line(out_, '-', old_[change.old_at + i]);
      }
      for (std::size_t i = 0; i < change.added; ++i) {
        append_line(out_, '+', new_[change.new_at + i]);
      }
      old_at = change.old_at + change.removed;
    }
    for (; old_at < old_begin + old_count; ++old_at) append_line(out_, ' ', old_[old_at]);
  }

  std::span<const std::string_view> old_;
  std::span<const std::string_view> new_;
  std::size_t first_line_;
  std::string& out_;
};

// The line that replaces the hunks when a bound is passed.
std::string not_shown(const Window& window, const std::string& reason) {
  return "Differences from line " + std::to_string(window.first_differing_line) +
         " on not shown: " + reason + "\n";
}

}  // namespace

std::string diff_headers(const DiffLabels& labels) {
  return "--- " + labels.old_label + "\n+++ " + labels.new_label + "\n";
}

std::string unified_diff(std::string_view old_text, std::string_view new_text,
                         const DiffLabels& labels, const DiffBounds& bounds) {
  if (old_text == new_text) return {};
  std::string out = diff_headers(labels);
  const Window window = window_of(old_text, new_text);
  if (std::max(window.differing_old_lines, window.differing_new_lines) > bounds.max_lines) {
    return out +
           not_shown(window, "more than " + std::to_string(bounds.max_lines) + " lines differ");
  }
  const std::vector<std::string_view> old_lines = split_lines(window.old_part);
  const std::vector<std::string_view> new_lines = split_lines(window.new_part);
  std::optional<std::vector<Edit>> edits = line_edits(old_lines, new_lines, bounds.max_work);
  if (!edits) {
    return out + not_shown(window, "comparing them takes more than " +
                                       std::to_string(bounds.max_work) + " steps");
  }
  HunkWriter(old_lines, new_lines, window.first_line, out).write(changes_of(*edits));
  return out;
}

}  // namespace check
