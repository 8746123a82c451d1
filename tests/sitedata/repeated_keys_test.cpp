#include "sitedata/repeated_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace sitedata {
namespace {

using Pairs = std::vector<std::pair<std::size_t, std::size_t>>;

Pairs repetitions_of(const std::vector<std::string>& texts, std::size_t limit = 1000) {
  std::vector<KeyOccurrence> keys;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    keys.push_back({texts[i], static_cast<std::uint32_t>(i + 1)});
  }
  Pairs out;
  for (const Repetition& r : find_repetitions(keys, limit)) out.emplace_back(r.later, r.earlier);
  return out;
}

std::vector<std::string> many_distinct_keys_then(std::vector<std::string> tail) {
  std::vector<std::string> keys;
  for (int i = 0; i < 40; ++i) keys.push_back(std::string("k").append(std::to_string(i)));
  keys.insert(keys.end(), tail.begin(), tail.end());
  return keys;
}

struct RepetitionCase {
  const char* name;
  std::vector<std::string> keys;
  Pairs expected;
};

TEST(FindRepetitions, OrdersByEarlierThenLaterOccurrence) {
  const std::vector<RepetitionCase> cases = {
      {"no keys", {}, {}},
      {"distinct", {"a", "b", "c"}, {}},
      {"one pair", {"a", "b", "a"}, {{2, 0}}},
      {"A B B A", {"A", "B", "B", "A"}, {{3, 0}, {2, 1}}},
      {"three equal keys give three reports", {"a", "a", "a"}, {{1, 0}, {2, 0}, {2, 1}}},
      {"case matters", {"a", "A"}, {}},
      {"empty key repeated", {"", ""}, {{1, 0}}},
      {"large mapping, A B B A at its end",
       many_distinct_keys_then({"A", "B", "B", "A"}),
       {{43, 40}, {42, 41}}},
      {"large mapping, three equal keys",
       many_distinct_keys_then({"k3", "k3"}),
       {{40, 3}, {41, 3}, {41, 40}}},
  };
  for (const RepetitionCase& c : cases) {
    EXPECT_EQ(repetitions_of(c.keys), c.expected) << c.name;
  }
}

TEST(FindRepetitions, StopsAtTheLimit) {
  std::vector<std::string> keys(100, "same");
  EXPECT_EQ(repetitions_of(keys, 5).size(), 5u);
}

}  // namespace
}  // namespace sitedata
