/*
 * Runs decode_base64 over a table of accepted and refused texts and compares each result with the
 * exact bytes or with no value.
 */
#include "sitedata/base64.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace sitedata {
namespace {

// nullopt means the text must be refused; an empty string is a real result, as for the empty text.
struct Base64Case {
  std::string text;
  std::optional<std::string> bytes;
};

TEST(DecodeBase64, AcceptsOnlyPaddedStandardBase64) {
  // Four characters carry three bytes and each closing "=" takes one away: aGVsbG8= has 8
  // characters and one "=", so 6 less 1 gives 5 bytes.
  const std::vector<Base64Case> cases = {
      {"", ""},
      {"aGVsbG8=", "hello"},
      {"aGVsbA==", "hell"},
      {"aGVs", "hel"},
      {"aGVs\nbG8=\n", "hello"},
      {"aGVs\r\nbG8=", "hello"},
      {"+/+/", std::string("\xfb\xff\xbf")},
      {"AA==", std::string(1, '\0')},
      {"aGVsbG8", std::nullopt},    // padding missing
      {"aGVsbA=", std::nullopt},    // padding short
      {"aGVs bG8=", std::nullopt},  // blanks are not skipped
      {"aGVsbG8=aGVs", std::nullopt},
      {"aG=sbG8=", std::nullopt},
      {"aG=s", std::nullopt},  // padding before a character, in the last group
      {"a===", std::nullopt},
      {"====", std::nullopt},
      {"aGVsbG8-", std::nullopt},  // URL alphabet
      {"aGVsbG8_", std::nullopt},
      {"a", std::nullopt},
  };
  for (const Base64Case& c : cases) {
    EXPECT_EQ(decode_base64(c.text), c.bytes) << "text: " << c.text;
  }
}

}  // namespace
}  // namespace sitedata
