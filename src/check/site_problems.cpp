#include "check/site_problems.h"

#include "model/model.h"
#include "sitedata/site_data.h"
#include "sitedata/site_keys.h"

namespace check {
namespace {

Entry site_entry(const std::string& path, std::size_t line, std::string message) {
  Entry entry;
  entry.file = path;
  entry.line = line;
  entry.check = kCheckSiteData;
  entry.message = std::move(message);
  return entry;
}

}  // namespace

std::vector<Entry> decode_problem_entries(const std::string& path, const base::Error& error) {
  std::vector<Entry> entries;
  for (sitedata::DecodeProblem& problem : sitedata::decode_problems(error)) {
    entries.push_back(site_entry(path, problem.line, std::move(problem.message)));
  }
  return entries;
}

Entry refusal_entry(const std::string& path, std::string_view bytes, const base::Error& refusal) {
  const std::string key = model::refused_key(refusal);
  std::size_t line = 0;
  if (!key.empty()) {
    for (const sitedata::KeyLine& written : sitedata::key_lines(bytes)) {
      if (written.key == key) {
        line = written.line;
        break;
      }
    }
  }
  return site_entry(path, line, refusal.text);
}

}  // namespace check
