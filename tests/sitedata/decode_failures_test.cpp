// Site data files that fail to decode, and the exact error text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sitedata/site_data.h"

namespace sitedata {
namespace {

// Feeds decode() YAML texts that must be refused and compares the whole error text. Each test
// hands a table of cases to expect_failures(), which decodes them one by one with no state carried
// over. Two forms of error run through the tables. Problems that let decoding go on are gathered
// under one heading, which unmarshal() puts in front of the expected lines. Problems that end the
// read give a single message without that heading, and it replaces what had been gathered before.
struct FailureCase {
  const char* name;
  // A std::string rather than a C string because some inputs contain NUL bytes; such a case must
  // pass its length to the constructor.
  std::string yaml;
  std::string error;
};

void expect_failures(const std::vector<FailureCase>& cases) {
  for (const FailureCase& c : cases) {
    // The checks below stand on the same lines for each case, so the name is what tells which one
    // failed.
    SCOPED_TRACE(c.name);
    auto result = decode(c.yaml);
    // Leaves the function when an input decodes after all, since there is then no error to read;
    // the cases after it do not run. A wrong text, checked next, lets the loop go on.
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().text, c.error);
  }
}

// Expects the problem lines as they appear in the error: each indented by two spaces, separated by
// a line break, with none after the last.
std::string unmarshal(const std::string& lines) {
  return "yaml: unmarshal errors:\n" + lines;
}

// A refused scalar is described by the tag it resolves to and its source text without quotes.
// Quoting turns true into a !!str, and so does an explicit !!str. A !!binary value is shown as the
// base64 text in the file, not as its bytes.
TEST(DecodeFailure, FlagsRejectOtherValues) {
  expect_failures({
      {"maybe", "sbc:labels:\n  zel:app:envoy: maybe\n",
       unmarshal("  line 2: cannot unmarshal !!str `maybe` into bool")},
      {"true in quotes", "sbc:labels:\n  zel:app:envoy: \"true\"\n",
       unmarshal("  line 2: cannot unmarshal !!str `true` into bool")},
      {"False in single quotes", "sbc:labels: {zel:app:frr: 'False'}\n",
       unmarshal("  line 1: cannot unmarshal !!str `False` into bool")},
      {"number", "sbc:labels:\n  zel:app:dns: 1\n",
       unmarshal("  line 2: cannot unmarshal !!int `1` into bool")},
      {"float", "sbc:labels: {zel:app:dns: 0.5}\n",
       unmarshal("  line 1: cannot unmarshal !!float `0.5` into bool")},
      {"date", "sbc:labels: {zel:app:dns: 2001-12-14}\n",
       unmarshal("  line 1: cannot unmarshal !!timestamp `2001-12-14` into bool")},
      {"other spelling", "sbc:labels: {zel:app:dns: yES}\n",
       unmarshal("  line 1: cannot unmarshal !!str `yES` into bool")},
      {"!!str true", "sbc:labels: {zel:app:dns: !!str true}\n",
       unmarshal("  line 1: cannot unmarshal !!str `true` into bool")},
      {"!!binary", "sbc:labels: {zel:app:dns: !!binary eWVz}\n",
       unmarshal("  line 1: cannot unmarshal !!binary `eWVz` into bool")},
      {"mapping", "sbc:labels:\n  zel:app:dns:\n    a: 1\n",
       unmarshal("  line 3: cannot unmarshal !!map into bool")},
      {"list", "sbc:labels:\n  zel:app:dns: [yes]\n",
       unmarshal("  line 2: cannot unmarshal !!seq into bool")},
  });
}

// The end of each message names the target: a text, a whole list, one item of it, the labels or
// the top level. A number does fit a text, so psap:asn: 1 causes no failure in the other tables.
TEST(DecodeFailure, ShapesThatDoNotFit) {
  expect_failures({
      {"list for a text", "psap:asn: [1]\n",
       unmarshal("  line 1: cannot unmarshal !!seq into string")},
      {"block list for a text", "psap:asn:\n  - 1\n",
       unmarshal("  line 2: cannot unmarshal !!seq into string")},
      {"mapping for a text", "ssh:key:name:\n  a: b\n",
       unmarshal("  line 2: cannot unmarshal !!map into string")},
      {"scalar for a list", "sbc:network: fd00::1\n",
       unmarshal("  line 1: cannot unmarshal !!str `fd00::1` into []AddressPair")},
      {"number for a list", "srx:network: 12\n",
       unmarshal("  line 1: cannot unmarshal !!int `12` into []AddressPair")},
      {"mapping for a list", "sbc:network:\n  ip6: a\n",
       unmarshal("  line 2: cannot unmarshal !!map into []AddressPair")},
      {"scalar item", "sbc:network:\n  - ip6: a\n  - oops\n",
       unmarshal("  line 3: cannot unmarshal !!str `oops` into AddressPair")},
      {"list item", "sbc:network:\n  - [a, b]\n",
       unmarshal("  line 2: cannot unmarshal !!seq into AddressPair")},
      {"scalar for labels", "sbc:labels: acme\n",
       unmarshal("  line 1: cannot unmarshal !!str `acme` into Labels")},
      {"list for labels", "sbc:labels: [a]\n",
       unmarshal("  line 1: cannot unmarshal !!seq into Labels")},
      {"top level list", "- psap:asn: 1\n",
       unmarshal("  line 1: cannot unmarshal !!seq into yamlDataStruct")},
      {"top level scalar", "hello\n",
       unmarshal("  line 1: cannot unmarshal !!str `hello` into yamlDataStruct")},
      {"top level number after a comment", "# c\n42\n",
       unmarshal("  line 2: cannot unmarshal !!int `42` into yamlDataStruct")},
      {"mapping key", "? {a: 1}\n: x\n", unmarshal("  line 1: cannot unmarshal !!map into string")},
      {"list key", "? [a]\n: x\n", unmarshal("  line 1: cannot unmarshal !!seq into string")},
      {"text in a pair", "sbc:network:\n  - ip6: [a]\n",
       unmarshal("  line 2: cannot unmarshal !!seq into string")},
      {"alias reported where the anchored value begins",
       "x:\n  - 0\n  - &x\n    - 1\npsap:asn: *x\n",
       unmarshal("  line 3: cannot unmarshal !!seq into string")},
  });
}

// Up to ten bytes are printed whole; a longer text becomes its first seven bytes plus three dots.
// Character borders are ignored: six ä take 12 bytes in UTF-8, so three ä and the first byte of
// the fourth are kept, and the error text is then not valid UTF-8.
TEST(DecodeFailure, LongValuesAreCut) {
  expect_failures({
      {"ten bytes are kept", "sbc:labels: {zel:app:dns: abcdefghij}\n",
       unmarshal("  line 1: cannot unmarshal !!str `abcdefghij` into bool")},
      {"eleven bytes are cut", "sbc:labels: {zel:app:dns: abcdefghijk}\n",
       unmarshal("  line 1: cannot unmarshal !!str `abcdefg...` into bool")},
      {"cut counts bytes", "sbc:labels: {zel:app:dns: ääääää}\n",
       unmarshal("  line 1: cannot unmarshal !!str `äää\xc3...` into bool")},
  });
}

// A field that fails does not keep its siblings from being decoded. The order is that of the walk
// through the document, which goes down into a value before the next key. The lines are not
// sorted: a merge can put an earlier line after a later one, as the table of repeated keys shows.
TEST(DecodeFailure, TypeFailuresAreCollectedInTheOrderMet) {
  expect_failures({
      {"a flag and then a text",
       "psap:asn: 1\nsbc:labels:\n  zel:app:envoy: maybe\n  zel:client: c\n"
       "ssh:key:name: [a]\n",
       unmarshal("  line 3: cannot unmarshal !!str `maybe` into bool\n"
                 "  line 5: cannot unmarshal !!seq into string")},
      {"nested levels in file order",
       "sbc:network:\n  - ip6: [x]\n    ip4: {a: 1}\n  - 5\nsbc:labels:\n  zel:app:frr: 2\n"
       "psap:asn: {}\n",
       unmarshal("  line 2: cannot unmarshal !!seq into string\n"
                 "  line 3: cannot unmarshal !!map into string\n"
                 "  line 4: cannot unmarshal !!int `5` into AddressPair\n"
                 "  line 6: cannot unmarshal !!int `2` into bool\n"
                 "  line 7: cannot unmarshal !!map into string")},
      {"decode goes on after a failure", "psap:asn: [1]\nsbc:labels: x\nsrx:network: y\n",
       unmarshal("  line 1: cannot unmarshal !!seq into string\n"
                 "  line 2: cannot unmarshal !!str `x` into Labels\n"
                 "  line 3: cannot unmarshal !!str `y` into []AddressPair")},
  });
}

TEST(DecodeFailure, RepeatedKeysAreReportedForEveryEarlierOccurrence) {
  expect_failures({
      {"top level", "psap:asn: 1\npsap:dns:name: x\npsap:asn: 2\n",
       unmarshal("  line 3: mapping key \"psap:asn\" already defined at line 1")},
      {"quoted and plain are one key", "psap:asn: 1\n\"psap:asn\": 2\n",
       unmarshal("  line 2: mapping key \"psap:asn\" already defined at line 1")},
      {"unknown keys too", "other: 1\nother: 2\n",
       unmarshal("  line 2: mapping key \"other\" already defined at line 1")},
      {"three occurrences", "a: 1\na: 2\na: 3\n",
       unmarshal("  line 2: mapping key \"a\" already defined at line 1\n"
                 "  line 3: mapping key \"a\" already defined at line 1\n"
                 "  line 3: mapping key \"a\" already defined at line 2")},
      {"A B B A", "A: 1\nB: 2\nB: 3\nA: 4\n",
       unmarshal("  line 4: mapping key \"A\" already defined at line 1\n"
                 "  line 3: mapping key \"B\" already defined at line 2")},
      {"in labels", "sbc:labels:\n  zel:client: a\n  zel:client: b\n",
       unmarshal("  line 3: mapping key \"zel:client\" already defined at line 2")},
      {"a key written as an alias stands on its own line", "k: &k psap:asn\npsap:asn: 1\n*k : 2\n",
       unmarshal("  line 3: mapping key \"psap:asn\" already defined at line 2")},
      {"so does an earlier one", "k: &k psap:asn\n*k : 1\npsap:asn: 2\n",
       unmarshal("  line 3: mapping key \"psap:asn\" already defined at line 2")},
      {"both written as aliases", "k: &k psap:asn\n*k : 1\n*k : 2\n",
       unmarshal("  line 3: mapping key \"psap:asn\" already defined at line 2")},
      {"a !!binary key is its bytes", "? !!binary cHNhcDphc24=\n: 1\npsap:asn: 2\n",
       unmarshal("  line 3: mapping key \"psap:asn\" already defined at line 1")},
      {"so is a later one", "psap:asn: 1\n? !!binary cHNhcDphc24=\n: 2\n",
       unmarshal("  line 2: mapping key \"psap:asn\" already defined at line 1")},
      {"key text is quoted", "? \"a\\\"b\"\n: 1\n'a\"b': 2\n",
       unmarshal("  line 3: mapping key \"a\\\"b\" already defined at line 1")},
      {"line breaks in a key stay on the key's line",
       "? \"a\\nb\\rc\"\n: 1\n? \"a\\nb\\rc\"\n: 2\n",
       unmarshal("  line 3: mapping key \"a\\nb\\rc\" already defined at line 1")},
      {"tabs and control bytes in a key are escaped",
       "? \"a\\tb\\x01\\x7f\"\n: 1\n? \"a\\tb\\x01\\x7f\"\n: 2\n",
       unmarshal("  line 3: mapping key \"a\\tb\\x01\\x7f\" already defined at line 1")},
      {"a mapping with a repeated key is not decoded",
       "sbc:labels:\n  zel:app:envoy: maybe\n  zel:owner: a\n  zel:owner: b\n",
       unmarshal("  line 4: mapping key \"zel:owner\" already defined at line 3")},
      {"the pair with a repeated key only",
       "sbc:network:\n  - ip6: a\n    ip6: b\n    ip4: [x]\n  - ip6: [y]\n",
       unmarshal("  line 3: mapping key \"ip6\" already defined at line 2\n"
                 "  line 5: cannot unmarshal !!seq into string")},
      {"mapping where a text is expected: repetitions only", "psap:asn:\n  a: 1\n  a: 2\n",
       unmarshal("  line 3: mapping key \"a\" already defined at line 2")},
      {"mapping where a flag is expected: repetitions only",
       "sbc:labels:\n  zel:app:dns: {x: 1, x: 2}\n",
       unmarshal("  line 2: mapping key \"x\" already defined at line 2")},
      {"mapping where a list is expected: repetitions only", "sbc:network:\n  ip6: a\n  ip6: b\n",
       unmarshal("  line 3: mapping key \"ip6\" already defined at line 2")},
      {"repeated keys after type failures",
       "sbc:labels:\n  zel:app:dns: maybe\nsbc:network:\n  - ip4: a\n    ip4: b\n",
       unmarshal("  line 2: cannot unmarshal !!str `maybe` into bool\n"
                 "  line 5: mapping key \"ip4\" already defined at line 4")},
      {"a merged mapping with a repeated key adds nothing",
       "m: &m {ip4: a, ip4: b, ip6: c}\nsbc:network:\n  - <<: *m\n    ip6: [own]\n",
       unmarshal("  line 4: cannot unmarshal !!seq into string\n"
                 "  line 1: mapping key \"ip4\" already defined at line 1")},
      {"nor is it examined for type failures",
       "m: &m {ip6: a, ip6: b, ip4: [x]}\nsbc:network:\n  - <<: *m\n",
       unmarshal("  line 1: mapping key \"ip6\" already defined at line 1")},
  });
}

// A mismatch between an explicit tag and its text gives no line and names the tag the text has
// without the explicit one. For example, 2001-02-30 is no real date, so it counts as !!str and
// cannot be a !!timestamp. A tag that fits its text leads to an ordinary gathered failure instead,
// as with !!str true in the table of flags.
TEST(DecodeFailure, TagsThatDoNotFitStopAtOnce) {
  // The ten-byte cut applies here too. Base64 has to be complete: aGVsbG8 has seven characters and
  // lacks the = that would make it a multiple of four.
  expect_failures({
      {"!!int", "psap:asn: !!int abc\n", "yaml: cannot decode !!str `abc` as a !!int"},
      {"!!int on a float", "psap:asn: !!int 1.5\n", "yaml: cannot decode !!float `1.5` as a !!int"},
      {"!!float", "psap:asn: !!float 1.2.3\n", "yaml: cannot decode !!str `1.2.3` as a !!float"},
      {"!!bool yes", "sbc:labels: {zel:app:dns: !!bool yes}\n",
       "yaml: cannot decode !!str `yes` as a !!bool"},
      {"!!null", "psap:asn: !!null x\n", "yaml: cannot decode !!str `x` as a !!null"},
      {"!!timestamp", "psap:asn: !!timestamp 2001-02-30\n",
       "yaml: cannot decode !!str `2001-02-30` as a !!timestamp"},
      {"!!map on a scalar", "psap:asn: !!map x\n", "yaml: cannot decode !!str `x` as a !!map"},
      {"long text is cut", "psap:asn: !!int abcdefghijk\n",
       "yaml: cannot decode !!str `abcdefg...` as a !!int"},
      {"key", "!!int abc: 1\n", "yaml: cannot decode !!str `abc` as a !!int"},
      {"list item", "sbc:network: [!!int x]\n", "yaml: cannot decode !!str `x` as a !!int"},
      {"value for a list", "sbc:network: !!bool 1\n", "yaml: cannot decode !!int `1` as a !!bool"},
      {"reported alone after collected failures",
       "psap:asn: [1]\nsbc:labels: {zel:app:dns: maybe}\nssh:key:name: !!int x\n",
       "yaml: cannot decode !!str `x` as a !!int"},
      {"invalid base64", "ssh:key:string: !!binary aGVsbG8\n",
       "yaml: cannot decode !!binary `aGVsbG8`: not valid base64"},
      {"base64 with blanks", "ssh:key:string: !!binary \"aGVs bG8=\"\n",
       "yaml: cannot decode !!binary `aGVs bG8=`: not valid base64"},
  });
}

TEST(DecodeFailure, SyntaxAndCharacterFailuresStopAtOnce) {
  // An input with a NUL needs its exact length, 20 for the comment case: 12 bytes on the first
  // line and 8 on the second. A literal is split after a hex escape when the next character is a
  // hex digit too, as the compiler would otherwise read both as one escape.
  expect_failures({
      {"tab indentation", "sbc:labels:\n\tzel:client: a\n",
       "yaml: line 2: found character that cannot start any token"},
      {"tab after a list dash", "sbc:network:\n-\tip6: a\n",
       "yaml: line 2: found character that cannot start any token"},
      {"unquoted value ending in a colon", "sbc:network:\n  - ip6: fd00::\n    ip4: 1.2.3.4\n",
       "yaml: line 2: mapping values are not allowed in this context"},
      {"bad indentation", "sbc:labels:\n    zel:client: a\n  zel:owner: b\n",
       "yaml: line 3: did not find expected key"},
      {"key without a colon", "psap:asn: 1\njust words\npsap:dns:name: x\n",
       "yaml: line 2: could not find expected ':'"},
      {"unclosed quote", "psap:asn: \"1\n", "yaml: line 2: found unexpected end of stream"},
      {"syntax error after type failures",
       "psap:asn: [1]\nsbc:labels: {zel:app:dns: maybe}\nx: [\n",
       "yaml: line 4: did not find expected node content"},
      {"NUL in a comment", std::string("psap:asn: 1\n# a \0 b\n", 20),
       "yaml: control characters are not allowed"},
      {"control character in a value",
       "psap:asn: a\x01"
       "b\n",
       "yaml: control characters are not allowed"},
      {"control character in an ignored value", "other: \x1b[0m\n",
       "yaml: control characters are not allowed"},
      {"DEL", "psap:asn: a\x7f\n", "yaml: control characters are not allowed"},
      {"invalid UTF-8", "psap:asn: \xff\n", "yaml: invalid leading UTF-8 octet"},
      {"C1 control character", "psap:asn: a\xc2\x80\n", "yaml: control characters are not allowed"},
      {"U+FFFE", "psap:asn: a\xef\xbf\xbe\n", "yaml: control characters are not allowed"},
      {"beyond U+10FFFF", "psap:asn: a\xf4\x90\x80\x80\n", "yaml: invalid Unicode character"},
      {"overlong UTF-8", "psap:asn: a\xc0\xaf\n", "yaml: invalid length of a UTF-8 sequence"},
      {"invalid UTF-8 in a comment", "# \xfe\npsap:asn: 1\n", "yaml: invalid leading UTF-8 octet"},
      {"truncated UTF-8", "psap:asn: \xc3", "yaml: incomplete UTF-8 octet sequence"},
      {"UTF-8 surrogate", "psap:asn: \xed\xa0\x80\n", "yaml: invalid Unicode character"},
      {"unpaired UTF-16 surrogate",
       std::string("\xff\xfe\x00\xd8"
                   "a\0",
                   6),
       "yaml: expected low surrogate area"},
      {"odd-length UTF-16",
       std::string("\xff\xfe"
                   "a",
                   3),
       "yaml: incomplete UTF-16 character"},
      {"%YAML 1.2", "%YAML 1.2\n---\npsap:asn: 1\n",
       "yaml: line 1: found incompatible YAML document (version 1.2, expected 1.1)"},
      {"%YAML 2.0", "%YAML 2.0\n---\npsap:asn: 1\n",
       "yaml: line 1: found incompatible YAML document"},
      {"%YAML 1.1 without a document start", "%YAML 1.1\npsap:asn: 1\n",
       "yaml: line 2: did not find expected <document start>"},
      // The first document ends only at "...", a next "---" or the end of
      // the file: what follows its root node otherwise is still in it.
      {"key after an indented root", "  psap:asn: 1\npsap:asn: [2]\n",
       "yaml: line 2: did not find expected <document start>"},
      {"text after a flow root", "{psap:asn: 1} x\n",
       "yaml: line 1: did not find expected <document start>"},
      {"key after a scalar root", "'a'\npsap:asn: 1\n",
       "yaml: line 2: did not find expected <document start>"},
      {"syntax error after the root", "{psap:asn: 1}\n]\n",
       "yaml: line 2: did not find expected <document start>"},
  });
}

// An alias can refer only to an anchor that stands before it, and unknown aliases are found even
// under keys decode() does not use. A node that contains itself has to be refused, because
// following its alias would never end.
TEST(DecodeFailure, AliasAndMergeFailuresStopAtOnce) {
  // For a merge, null does not count as an empty mapping, and a list inside the list is not
  // flattened. An alias is judged by what it refers to: *m for a mapping is accepted in the table
  // of repeated keys, *s for a scalar is refused here.
  expect_failures({
      {"unknown alias", "psap:asn: *nope\n", "yaml: unknown anchor 'nope' referenced"},
      {"unknown alias under an ignored key", "other: [*nope]\npsap:asn: 1\n",
       "yaml: unknown anchor 'nope' referenced"},
      {"alias before its anchor", "psap:asn: *a\nother: &a 1\n",
       "yaml: unknown anchor 'a' referenced"},
      {"list containing itself", "sbc:network: &n [*n]\n",
       "yaml: anchor 'n' value contains itself"},
      {"mapping containing itself", "sbc:labels: &l {zel:client: *l}\n",
       "yaml: anchor 'l' value contains itself"},
      {"merge of itself", "sbc:labels: &l {<<: *l}\n", "yaml: anchor 'l' value contains itself"},
      {"self-containing node inside an ignored value, reached from a decoded key",
       "x:\n  - &n [*n]\nsbc:network: *n\n", "yaml: anchor 'n' value contains itself"},
      {"unknown alias deep inside an ignored value", "x: {a: [1, {b: *nope}]}\n",
       "yaml: unknown anchor 'nope' referenced"},
      {"self-containing node reached through another alias", "x: &x [*x]\nsbc:network: *x\n",
       "yaml: anchor 'x' value contains itself"},
      {"merge of a scalar", "<<: 5\n",
       "yaml: merge key << needs a mapping or a list of mappings as its value"},
      {"merge of null", "sbc:labels: {<<: ~}\n",
       "yaml: merge key << needs a mapping or a list of mappings as its value"},
      {"merge of a list holding a scalar", "sbc:labels: {<<: [{zel:client: a}, b]}\n",
       "yaml: merge key << needs a mapping or a list of mappings as its value"},
      {"merge of a list holding a list", "sbc:labels: {<<: [[{zel:client: a}]]}\n",
       "yaml: merge key << needs a mapping or a list of mappings as its value"},
      {"merge of an alias to a scalar", "s: &s x\nsbc:labels: {<<: *s}\n",
       "yaml: merge key << needs a mapping or a list of mappings as its value"},
  });
}

}  // namespace
}  // namespace sitedata
