/*
 * Turns the text of a site data file into diagnostics in two stages: decoding, then deriving the
 * model from the decoded data. The second stage runs only when the first succeeds, so a file shows
 * either decode problems or at most one model refusal. Both stages lead to line numbers, which the
 * table from yaml_line_starts turns into byte ranges.
 */
#include "lsp/site_diagnostics.h"

#include <algorithm>
#include <string>

#include "base/out_of_memory.h"
#include "model/model.h"
#include "sitedata/site_data.h"
#include "sitedata/site_keys.h"

namespace lsp {
namespace {

// The code of every site data diagnostic, the check's name in psapgen-check.
constexpr const char* kSiteDataCode = "site-data";

// The bytes of the line break at `at`, or 0.
std::size_t break_length(std::string_view text, std::size_t at) {
  // The pair "\r\n" is tested before a lone '\r'; otherwise it would count as two breaks and shift
  // every later line number by one.
  const std::string_view rest = text.substr(at);
  if (rest.starts_with("\r\n")) return 2;
  if (rest.starts_with('\r') || rest.starts_with('\n')) return 1;
  if (rest.starts_with("\xC2\x85")) return 2;
  if (rest.starts_with("\xE2\x80\xA8") || rest.starts_with("\xE2\x80\xA9")) return 3;
  return 0;
}

// The text of the line that begins at `start`, without its indentation.
ByteRange line_text(std::string_view text, std::size_t start) {
  std::size_t end = start;
  while (end < text.size() && break_length(text, end) == 0) ++end;
  std::size_t begin = start;
  while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
  return ByteRange{begin, end};
}

Diagnostic on_line(std::string_view text, const std::vector<std::size_t>& starts, std::size_t line,
                   std::string code, std::string message) {
  const std::size_t start = line == 0 ? starts.front() : starts[std::min(line, starts.size()) - 1];
  Diagnostic d;
  d.range = line_text(text, start);
  d.code = std::move(code);
  d.message = std::move(message);
  return d;
}

std::vector<Diagnostic> diagnose(std::string_view text) {
  std::vector<Diagnostic> diagnostics;
  const std::vector<std::size_t> starts = yaml_line_starts(text);
  base::Result<sitedata::yamlDataStruct> site = sitedata::decode(text);
  if (!site) {
    for (sitedata::DecodeProblem& problem : sitedata::decode_problems(site.error())) {
      diagnostics.push_back(
          on_line(text, starts, problem.line, kSiteDataCode, std::move(problem.message)));
    }
    return diagnostics;
  }
  base::Result<model::psapData> derived = model::derive(site.value());
  if (!derived) {
    const std::size_t line = sitedata::first_key_line(text, model::refused_key(derived.error()));
    diagnostics.push_back(on_line(text, starts, line, kSiteDataCode, derived.error().text));
  }
  return diagnostics;
}

}  // namespace

std::vector<std::size_t> yaml_line_starts(std::string_view text) {
  std::vector<std::size_t> starts{0};
  for (std::size_t at = 0; at < text.size();) {
    // In "a\r\nb" the 'a' is stepped over, then the two-byte break, giving starts 0 and 3. A break
    // at the very end adds a start equal to text.size(), an empty last line.
    const std::size_t length = break_length(text, at);
    at += length == 0 ? 1 : length;
    if (length > 0) starts.push_back(at);
  }
  return starts;
}

base::Result<std::vector<Diagnostic>> site_diagnostics(std::string_view text) {
  return base::catching_out_of_memory(
      "checking the site data",
      [&]() -> base::Result<std::vector<Diagnostic>> { return diagnose(text); });
}

}  // namespace lsp
