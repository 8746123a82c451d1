/*
 * Turns errors from decoding a site data file or deriving its model into entries, keeping the
 * decoder's order of problems.
 */
#include "check/site_problems.h"

#include "model/model.h"
#include "sitedata/site_data.h"
#include "sitedata/site_keys.h"

namespace check {
std::vector<Entry> decode_problem_entries(const std::string& path, const base::Error& error) {
  std::vector<Entry> entries;
  for (sitedata::DecodeProblem& problem : sitedata::decode_problems(error)) {
    entries.push_back(plain_entry(path, kCheckSiteData, std::move(problem.message), problem.line));
  }
  return entries;
}

Entry refusal_entry(const std::string& path, std::string_view bytes, const base::Error& refusal) {
  // The error carries no line of its own, so the key is looked up in the file's text; 0 leaves the
  // entry without a line.
  const std::uint32_t line = sitedata::first_key_line(bytes, model::refused_key(refusal));
  return plain_entry(path, kCheckSiteData, refusal.text, line);
}

}  // namespace check
