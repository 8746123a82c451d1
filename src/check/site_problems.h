// What is wrong with a site data file, as entries at the lines of the file
// that they are about: psapgen's own texts, one entry per problem.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "check/entry.h"

namespace check {

// One entry per problem of the decode error `error` of the file at `path`
// (sitedata::decode_problems): "PATH:LINE: error: MESSAGE", or without the
// line where the problem names none.
std::vector<Entry> decode_problem_entries(const std::string& path, const base::Error& error);

// The model's refusal of the site data `bytes` of the file at `path`, at the
// line of the key it is about (the first place the key is written), or
// without a line when the file does not write the key.
Entry refusal_entry(const std::string& path, std::string_view bytes, const base::Error& refusal);

}  // namespace check
