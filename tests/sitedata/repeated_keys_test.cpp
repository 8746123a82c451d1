/*
 * Checks how RepeatedKeys reports equal keys: as (later, earlier) pairs of positions, handed one
 * at a time to a callback that can stop the listing, with the number of pairs left as the result.
 * The helpers turn plain texts into key occurrences and collect what the callback receives. Short
 * inputs are tried beside ones of more than 40 keys, and a last case has far too many pairs to
 * list.
 */
#include "sitedata/repeated_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace sitedata {
namespace {

using Pairs = std::vector<std::pair<std::size_t, std::size_t>>;

std::vector<KeyOccurrence> occurrences(const std::vector<std::string>& texts) {
  std::vector<KeyOccurrence> keys;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    // The second member counts from 1, while the pairs the tests expect hold positions from 0.
    keys.push_back({texts[i], static_cast<std::uint32_t>(i + 1)});
  }
  return keys;
}

// The first `limit` pairs listed, and the count of those left.
struct Listed {
  Pairs pairs;
  std::uint64_t left = 0;
};

Listed list_repetitions(const std::vector<std::string>& texts, std::size_t limit) {
  std::vector<KeyOccurrence> keys = occurrences(texts);
  Listed listed;
  listed.left = RepeatedKeys(keys).list([&](const Repetition& r) {
    // The pair refused here is not stored and still counts as left: three equal keys with a limit
    // of 1 give the pair {1, 0} and 2 left.
    if (listed.pairs.size() == limit) return false;
    listed.pairs.emplace_back(r.later, r.earlier);
    return true;
  });
  return listed;
}

Pairs repetitions_of(const std::vector<std::string>& texts) {
  // The limit must stay above the number of pairs in any input passed here, or the list would be
  // cut without notice.
  return list_repetitions(texts, 1000).pairs;
}

// Puts k0 to k39 first, so key kN sits at position N and the tail starts at 40. A tail of k3, k3
// therefore repeats position 3 at 40 and 41.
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

// The earlier position decides the order first: A B B A gives {3, 0} before {2, 1}, although the B
// pair is complete sooner.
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

TEST(FindRepetitions, AnyTellsWhetherAKeyRepeats) {
  std::vector<std::string> distinct = many_distinct_keys_then({});
  std::vector<std::string> repeated = many_distinct_keys_then({"k39"});
  EXPECT_FALSE(RepeatedKeys(occurrences(distinct)).any());
  EXPECT_TRUE(RepeatedKeys(occurrences(repeated)).any());
  EXPECT_TRUE(RepeatedKeys(occurrences({"a", "a"})).any());
}

// Listing stops where the caller says; the pairs left are counted exactly,
// whichever pair listing stopped at.
TEST(FindRepetitions, CountsThePairsLeftAfterListingStops) {
  const std::vector<std::vector<std::string>> key_sets = {
      {"a", "a", "a"},
      {"A", "B", "B", "A"},
      {"a", "b", "a", "c", "b", "a", "a", "c"},
      many_distinct_keys_then({"k3", "x", "k3", "x", "x", "k7"}),
  };
  for (const auto& keys : key_sets) {
    Pairs all = repetitions_of(keys);
    // Both ends matter: at 0 the first pair is already refused, and at all.size() no pair is
    // refused and none is left.
    for (std::size_t limit = 0; limit <= all.size(); ++limit) {
      Listed listed = list_repetitions(keys, limit);
      EXPECT_EQ(listed.pairs, Pairs(all.begin(), all.begin() + static_cast<long>(limit)));
      EXPECT_EQ(listed.left, all.size() - limit) << "after " << limit << " of " << all.size();
    }
  }
}

TEST(FindRepetitions, CountsWithoutListingQuadraticallyManyPairs) {
  std::vector<std::string> keys(200000, "same");
  // Both positions lie beyond the three pairs listed, so those stay {1, 0}, {2, 0} and {3, 0}.
  keys[100] = "other";
  keys[150000] = "other";
  // 199998 equal keys give 199998 * 199997 / 2 pairs, the two others one.
  Listed listed = list_repetitions(keys, 3);
  EXPECT_EQ(listed.pairs, (Pairs{{1, 0}, {2, 0}, {3, 0}}));
  // The first factor is 64 bits wide because the product, 39999000006, does not fit in 32 bits.
  EXPECT_EQ(listed.left, std::uint64_t{199998} * 199997 / 2 + 1 - 3);
}

}  // namespace
}  // namespace sitedata
