/*
 * Turns the bytes of a site data file into a record, and a failed decode's error text into
 * separate problems with line numbers. Decoding reads the first document into a tree, then fills
 * the record from it; a failure in either step is returned as an error. Splitting works on the
 * error text alone, so it relies on the wording and layout that the decoder's messages use.
 */
#include "sitedata/site_data.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <new>
#include <string_view>

#include "sitedata/document_reader.h"
#include "sitedata/record_decoder.h"
#include "sitedata/record_fields.h"
#include "sitedata/unmarshal_failures.h"

namespace sitedata {
namespace {

// Reads "line N: " at the start of `text`: N, with `text` moved past it, or 0.
std::uint32_t take_line(std::string_view& text) {
  constexpr std::string_view kLine = "line ";
  if (!text.starts_with(kLine)) return 0;
  std::string_view rest = text.substr(kLine.size());
  std::uint32_t line = 0;
  auto [end, failed] = std::from_chars(rest.data(), rest.data() + rest.size(), line);
  std::string_view after(end, static_cast<std::size_t>(rest.data() + rest.size() - end));
  if (failed != std::errc() || !after.starts_with(": ")) return 0;
  text = after.substr(2);
  return line;
}

}  // namespace

base::Result<yamlDataStruct> decode(std::string_view bytes) {
  static constexpr auto kTopLevelKeys = top_level_keys();
  try {
    auto document = read_first_document(bytes, kTopLevelKeys);
    if (!document) return document.error();
    return decode_record(document.value());
  } catch (const std::bad_alloc&) {
    // Everything the decode allocated is released by now.
    return base::Error{"yaml: out of memory"};
  }
}

std::vector<DecodeProblem> decode_problems(const base::Error& error) {
  constexpr std::string_view kPrefix = "yaml: ";
  std::string_view text = error.text;
  std::vector<DecodeProblem> problems;
  if (!text.starts_with(kReportHeading) || !text.substr(kReportHeading.size()).starts_with('\n')) {
    if (text.starts_with(kPrefix)) text.remove_prefix(kPrefix.size());
    std::uint32_t line = take_line(text);
    problems.push_back({line, std::string(text)});
    return problems;
  }
  text.remove_prefix(kReportHeading.size() + 1);
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view entry = text.substr(0, end);
    // A final newline adds no problem, since the rest is then empty and the loop ends.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (entry.starts_with("  ")) entry.remove_prefix(2);
    std::uint32_t line = take_line(entry);
    problems.push_back({line, std::string(entry)});
  }
  return problems;
}

}  // namespace sitedata
