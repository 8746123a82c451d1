// Site data files that decode, and the record they give.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "record_dump.h"
#include "sitedata/site_data.h"

namespace sitedata {
namespace {

// One row of a table of inputs that must decode. The record is compared through its printed form,
// so a row states just the fields that the input sets.
struct ValueCase {
  const char* name;
  // A std::string because the UTF-16 inputs contain NUL bytes and need their length kept.
  std::string yaml;
  // Fields appear in a fixed order and not in that of the input. Empty texts, empty lists and
  // false flags are left out, so "" stands for a record with nothing set, and a false flag looks
  // the same as an absent one. In an address pair a missing half is printed as "-".
  std::string expected;  // testing::dump of the record
};

// A row that fails to decode ends the table, because the fatal assertion returns from this
// function. A record that differs is noted and the next row still runs.
void expect_decodes(const std::vector<ValueCase>& cases) {
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = decode(c.yaml);
    // Must come before value() is read, since a failed result holds an error and no record. The
    // error text is added so that the log tells why the decoder refused the input.
    ASSERT_TRUE(result.ok()) << result.error().text;
    EXPECT_EQ(testing::dump(result.value()), c.expected);
  }
}

// A file that uses each key the decoder knows. The flags are spelled in different ways on purpose
// of coverage: plain true and True, the words yes and Y, a quoted "on", and one false. Addresses
// such as fd00:10::/64 need no quotes, because a colon separates key and value only when a blank
// or line break follows it.
const char* const kFullFile = R"(# site 17
psap:dns:name: psap17
psap:dns:domain: example.net
psap:asn: 65017
ssh:key:name: ops
ssh:key:string: ssh-ed25519 AAAAC3Nza ops@host
cluster:net:prefix:ip6: fd00:10::/64
sbc:network:
  - ip6: fd00:10::11/64
    ip4: 10.0.0.11/24
  - ip6: fd00:10::12/64
    ip4: 10.0.0.12/24
srx:network:
  - ip6: fd00:10::1
    ip4: 10.0.0.1
  - ip6: fd00:10::2
    ip4: 10.0.0.2
sbc:labels:
  zel:hostname: sbc
  zel:component: voice
  zel:client: acme
  zel:owner: noc
  zel:stage: prod
  zel:app:envoy: true
  zel:app:frr: True
  zel:app:msq: yes
  zel:app:rtpengine: "on"
  zel:app:kamailio: false
  zel:app:dns: Y
)";

// Checks that each key lands in its own field, which is why nearly all values differ. The flags
// cannot be told apart by value, so kamailio is false and must be missing from the expected text,
// while the other five are printed as true.
TEST(Decode, FillsEveryFieldOfACompleteFile) {
  expect_decodes({{"complete file", kFullFile,
                   "PsapDNSName=psap17; PsapDNSDomain=example.net; PsapAsn=65017; "
                   "SSHKeyName=ops; SSHKeyString=ssh-ed25519 AAAAC3Nza ops@host; "
                   "ClusterNetPrefixIP6=fd00:10::/64; "
                   "SbcNetwork=[fd00:10::11/64 10.0.0.11/24 | fd00:10::12/64 10.0.0.12/24]; "
                   "SrxNetwork=[fd00:10::1 10.0.0.1 | fd00:10::2 10.0.0.2]; ZelHostname=sbc; "
                   "ZelComponent=voice; ZelClient=acme; ZelOwner=noc; ZelStage=prod; "
                   "ZelAppEnvoy=true; ZelAppFrr=true; ZelAppMsq=true; ZelAppRtpengine=true; "
                   "ZelAppDNS=true"}});
}

// An input without content is a success and not an error, whether it has no document at all, an
// empty one or a null one. The word null counts as null at the top level, while another scalar
// such as hello is refused there.
TEST(Decode, EmptyAndNullDocumentsGiveAnEmptyRecord) {
  expect_decodes({
      {"empty file", "", ""},
      {"blank lines and comments", "\n\n# nothing here\n   \n# more\n", ""},
      {"empty document", "---\n", ""},
      {"empty explicit document", "---\n...\n", ""},
      {"null document", "--- ~\n", ""},
      {"null word", "null\n", ""},
      {"tagged null", "!!null\n", ""},
  });
}

// Text fields take the characters of the scalar and not the number, date or flag that they could
// mean. 007 keeps its zeros, 1.50 its last digit and 0x1F its base. Going through a parsed value
// and printing it again would lose these.
TEST(Decode, TextFieldsKeepTheTextAsWritten) {
  // Block texts differ in their end: | keeps one line break, |- none and |+ also the blank lines
  // after the text. Folding turns a single line break into a blank and an empty line into a break,
  // so ssh-rsa, AAAA, an empty line and tail give "ssh-rsa AAAA\ntail". The row on allowed
  // characters uses the neighbours of refused ranges: U+00A0, U+D7FF and U+E000 around the
  // surrogates, U+FFFD, U+10000 and U+10FFFF.
  expect_decodes({
      {"number", "psap:asn: 65001\n", "PsapAsn=65001"},
      {"leading zeros", "psap:asn: 007\n", "PsapAsn=007"},
      {"underscores", "psap:asn: 1_000\n", "PsapAsn=1_000"},
      {"hex", "psap:asn: 0x1F\n", "PsapAsn=0x1F"},
      {"exponent", "psap:asn: 1e3\n", "PsapAsn=1e3"},
      {"float", "psap:asn: 1.50\n", "PsapAsn=1.50"},
      {"infinity", "psap:asn: -.inf\n", "PsapAsn=-.inf"},
      {"bool word", "psap:asn: true\n", "PsapAsn=true"},
      {"yes word", "psap:asn: yes\n", "PsapAsn=yes"},
      {"date", "psap:asn: 2001-12-14\n", "PsapAsn=2001-12-14"},
      {"date and time", "psap:asn: 2001-12-14 21:59:43.10 -5\n",
       "PsapAsn=2001-12-14 21:59:43.10 -5"},
      {"IPv6 prefix needs no quotes", "cluster:net:prefix:ip6: fd00:10::/64\n",
       "ClusterNetPrefixIP6=fd00:10::/64"},
      {"quoted IPv6 ending in a colon", "cluster:net:prefix:ip6: \"fd00::\"\n",
       "ClusterNetPrefixIP6=fd00::"},
      {"double-quoted escapes", "psap:dns:name: \"a\\tb\\u00e9\\x41\"\n",
       "PsapDNSName=a\tb\xc3\xa9"
       "A"},
      {"single quotes", "psap:dns:name: 'it''s'\n", "PsapDNSName=it's"},
      {"literal block", "ssh:key:string: |\n  line one\n  line two\n",
       "SSHKeyString=line one\nline two\n"},
      {"literal block, strip", "ssh:key:string: |-\n  line one\n  line two\n\n",
       "SSHKeyString=line one\nline two"},
      {"literal block, keep", "ssh:key:string: |+\n  a\n\n", "SSHKeyString=a\n\n"},
      {"folded block", "ssh:key:string: >\n  ssh-rsa\n  AAAA\n\n  tail\n",
       "SSHKeyString=ssh-rsa AAAA\ntail\n"},
      {"multi-line plain", "ssh:key:string: ssh-rsa\n  AAAA\n\n  tail\n",
       "SSHKeyString=ssh-rsa AAAA\ntail"},
      {"quoted continuation lines may begin with tabs", "ssh:key:string: \"ssh-rsa\n\tAAAA\"\n",
       "SSHKeyString=ssh-rsa AAAA"},
      {"UTF-8 text", "psap:dns:name: Zürich\n", "PsapDNSName=Zürich"},
      {"edges of the allowed characters",
       "psap:dns:name: \xc2\xa0|\xed\x9f\xbf|\xee\x80\x80|\xef\xbf\xbd|\xf0\x90\x80\x80|"
       "\xf4\x8f\xbf\xbf\n",
       "PsapDNSName=\xc2\xa0|\xed\x9f\xbf|\xee\x80\x80|\xef\xbf\xbd|\xf0\x90\x80\x80|"
       "\xf4\x8f\xbf\xbf"},
      {"next-line character is a line break",
       "psap:dns:name: \"a\xc2\x85"
       "b\"\n",
       "PsapDNSName=a b"},
  });
}

// Null is recognised in plain text only; quotes turn the same characters into a value. A key with
// nothing after its colon is null as well, and the next key on the following line is not taken as
// its value. Empty quotes and null print alike, so the last row cannot tell them apart.
TEST(Decode, NullLeavesATextFieldEmptyButQuotedNullIsText) {
  expect_decodes({
      {"nothing after the colon", "psap:asn:\npsap:dns:name: x\n", "PsapDNSName=x"},
      {"tilde", "psap:asn: ~\n", ""},
      {"null", "psap:asn: null\n", ""},
      {"Null", "psap:asn: Null\n", ""},
      {"NULL", "psap:asn: NULL\n", ""},
      {"double-quoted null", "psap:asn: \"null\"\n", "PsapAsn=null"},
      {"single-quoted tilde", "psap:asn: '~'\n", "PsapAsn=~"},
      {"empty quotes", "psap:asn: \"\"\n", ""},
  });
}

// A standard tag checks the text but does not rewrite it: !!int 0012 passes and stays 0012. A tag
// can also stop a word from being null, so !!str ~ and !asn null give the texts ~ and null.
// !!binary is the exception that changes the value: the field or key receives the decoded bytes,
// and line breaks within the base64 text are skipped.
TEST(Decode, TagsThatFitTheirTextChangeNothing) {
  expect_decodes({
      {"!!str", "psap:asn: !!str 12\n", "PsapAsn=12"},
      {"!!int", "psap:asn: !!int 0012\n", "PsapAsn=0012"},
      {"!!int on quoted text", "psap:asn: !!int \"12\"\n", "PsapAsn=12"},
      {"!!float on an integer", "psap:asn: !!float 1\n", "PsapAsn=1"},
      {"!!bool", "psap:asn: !!bool TRUE\n", "PsapAsn=TRUE"},
      {"!!timestamp", "psap:asn: !!timestamp 2001-12-14\n", "PsapAsn=2001-12-14"},
      {"!!null", "psap:asn: !!null ~\n", ""},
      {"!!null on empty text", "psap:asn: !!null\n", ""},
      {"verbatim standard tag", "psap:asn: !<tag:yaml.org,2002:int> 5\n", "PsapAsn=5"},
      {"tag of the file's own", "psap:asn: !asn 65001\n", "PsapAsn=65001"},
      {"custom tag on a null word", "psap:asn: !asn null\n", "PsapAsn=null"},
      {"!!str on a null word", "psap:asn: !!str ~\n", "PsapAsn=~"},
      {"non-specific tag", "psap:asn: ! 12\n", "PsapAsn=12"},
      {"!!binary", "ssh:key:string: !!binary aGVsbG8=\n", "SSHKeyString=hello"},
      {"!!binary literal block", "ssh:key:string: !!binary |\n  aGVs\n  bG8gd29y\n  bGQ=\n",
       "SSHKeyString=hello world"},
      {"!!binary key", "!!binary cHNhcDphc24=: 9\n", "PsapAsn=9"},
  });
}

// Keys are matched by case and in full, and "psap: asn" is the key psap with the value asn. An
// unknown key is skipped without looking at its value, so wrong tags, repeated keys, bad base64
// and bad merges inside it do no harm. Null keys are skipped too, and several of them in one
// mapping do not count as a repetition.
TEST(Decode, KeysMatchExactlyAndUnknownKeysAreIgnored) {
  expect_decodes({
      {"double-quoted key", "\"psap:asn\": 1\n", "PsapAsn=1"},
      {"single-quoted key", "'psap:asn': 1\n", "PsapAsn=1"},
      {"capitals", "PSAP:ASN: 1\nPsap:asn: 2\npsap:ASN: 3\n", ""},
      {"blank after a colon splits the key", "psap: asn\n", ""},
      {"unknown top-level key", "psap:region: eu\npsap:asn: 1\n", "PsapAsn=1"},
      {"unknown label", "sbc:labels:\n  zel:app:extra: maybe\n  zel:client: c\n", "ZelClient=c"},
      {"unknown key in an address pair", "sbc:network:\n  - ip6: a\n    mac: [1, 2]\n",
       "SbcNetwork=[a -]"},
      {"null keys", "~: 1\nnull: 2\n? \n: 3\npsap:asn: 4\n", "PsapAsn=4"},
      {"value of an ignored key is not examined",
       "other: !!int abc\nmore: {a: 1, a: 2}\nlist: [!!binary '#', {b: 1, b: 2}]\n"
       "bad:merge: {<<: 5}\npsap:asn: 1\n",
       "PsapAsn=1"},
      {"an ignored key repeated inside an ignored value", "x:\n  y: 1\n  y: 2\n", ""},
      {"alias key", "k: &k psap:asn\n*k : 5\n", "PsapAsn=5"},
      {"integer and bool keys are text", "1: a\ntrue: b\npsap:asn: c\n", "PsapAsn=c"},
  });
}

// The spellings are tried over the different flags, so one row covers up to six words. Rows with
// false words expect "", which shows that they are accepted and set nothing, whereas an unknown
// word would make decode() fail.
TEST(Decode, FlagsTakeTheirWords) {
  // The word yes is taken even with !!str, since these words are matched by their text. That does
  // not carry over to true, which has to resolve as a bool.
  expect_decodes({
      {"true spellings",
       "sbc:labels: {zel:app:envoy: true, zel:app:frr: True, zel:app:msq: TRUE}\n",
       "ZelAppEnvoy=true; ZelAppFrr=true; ZelAppMsq=true"},
      {"false spellings",
       "sbc:labels: {zel:app:envoy: false, zel:app:frr: False, zel:app:msq: FALSE}\n", ""},
      {"true words, plain",
       "sbc:labels: {zel:app:envoy: y, zel:app:frr: Y, zel:app:msq: yes, "
       "zel:app:rtpengine: Yes, zel:app:kamailio: YES, zel:app:dns: on}\n",
       "ZelAppEnvoy=true; ZelAppFrr=true; ZelAppMsq=true; ZelAppRtpengine=true; "
       "ZelAppKamailio=true; ZelAppDNS=true"},
      {"true words, quoted",
       "sbc:labels: {zel:app:envoy: \"On\", zel:app:frr: 'ON', zel:app:msq: \"yes\"}\n",
       "ZelAppEnvoy=true; ZelAppFrr=true; ZelAppMsq=true"},
      {"false words",
       "sbc:labels: {zel:app:envoy: n, zel:app:frr: N, zel:app:msq: no, "
       "zel:app:rtpengine: No, zel:app:kamailio: 'NO', zel:app:dns: off}\n",
       ""},
      {"false words after true", "sbc:labels: {zel:app:dns: Off}\n", ""},
      {"OFF", "sbc:labels: {zel:app:dns: OFF}\n", ""},
      {"null leaves a flag false", "sbc:labels: {zel:app:dns: ~, zel:app:frr: }\n", ""},
      {"!!bool", "sbc:labels: {zel:app:dns: !!bool true}\n", "ZelAppDNS=true"},
      {"!!str yes", "sbc:labels: {zel:app:dns: !!str yes}\n", "ZelAppDNS=true"},
      {"tag of the file's own", "sbc:labels: {zel:app:dns: !flag on}\n", "ZelAppDNS=true"},
  });
}

// A null item is left out and does not leave a gap, while an empty mapping stays as a pair with
// both halves empty: [~, null] gives no list at all, [{}, {ip4: x}] gives "- -" and "- x". Code
// that pairs items by position has to count after the nulls are gone. The same key in two pairs is
// no repetition, since keys are compared within one mapping.
TEST(Decode, ListsDropNullItemsAndKeepFileOrder) {
  expect_decodes({
      {"tilde first", "sbc:network:\n  - ~\n  - ip6: a\n  - ip6: b\n", "SbcNetwork=[a - | b -]"},
      {"empty dash", "sbc:network:\n  -\n  - ip4: a\n", "SbcNetwork=[- a]"},
      {"null in the middle", "sbc:network: [{ip6: a}, null, {ip6: b}]\n", "SbcNetwork=[a - | b -]"},
      {"three items", "srx:network: [{ip6: a}, {ip6: b}, {ip6: c}]\n",
       "SrxNetwork=[a - | b - | c -]"},
      {"missing keys stay empty", "sbc:network: [{}, {ip4: x}]\n", "SbcNetwork=[- - | - x]"},
      {"null list", "sbc:network: ~\n", ""},
      {"empty list", "sbc:network: []\n", ""},
      {"only null items", "sbc:network: [~, null]\n", ""},
      {"same key in two pairs", "sbc:network:\n- ip6: a\n- ip6: b\n", "SbcNetwork=[a - | b -]"},
      {"pair value tagged", "sbc:network: [{ip6: !!str 1}]\n", "SbcNetwork=[1 -]"},
  });
}

// Null is treated like an empty mapping and leaves the labels untouched. Other scalars are
// refused.
TEST(Decode, LabelsMappingMayBeNull) {
  expect_decodes({
      {"tilde", "sbc:labels: ~\npsap:asn: 1\n", "PsapAsn=1"},
      {"empty value", "sbc:labels:\npsap:asn: 1\n", "PsapAsn=1"},
      {"empty mapping", "sbc:labels: {}\n", ""},
  });
}

// Reading ends with the first document, so the text after the next --- or ... is not parsed:
// broken brackets and unknown aliases there go unnoticed, and a psap:asn there neither overrides
// the first nor counts as a repetition. Directives before the first document are read. The %TAG
// row gives !e!x a meaning of the file's own, which leaves the text 1 as it is.
TEST(Decode, OnlyTheFirstDocumentIsRead) {
  expect_decodes({
      {"later document's keys do not count", "psap:asn: 1\n---\npsap:asn: 2\npsap:dns:name: n\n",
       "PsapAsn=1"},
      {"syntax error in a later document",
       "psap:asn: 1\n---\npsap:dns:name: n\nkey: [unclosed\nmore: {\n", "PsapAsn=1"},
      {"after an explicit end", "psap:asn: 1\n...\n--- \n{[}\n", "PsapAsn=1"},
      {"unknown alias in a later document", "psap:asn: 1\n---\nx: 1\ny: *nowhere\n", "PsapAsn=1"},
      {"%YAML 1.1 with a document start", "%YAML 1.1\n---\npsap:asn: 1\n", "PsapAsn=1"},
      {"other directive", "%TAG !e! tag:example.com,2000:\n---\npsap:asn: !e!x 1\n", "PsapAsn=1"},
  });
}

// The byte-order mark selects the encoding and is not part of the first key; were it kept,
// psap:asn would not match and the record would be empty. Text fields come out as UTF-8 whatever
// the input was.
TEST(Decode, ReadsUtf8AndUtf16WithByteOrderMarks) {
  // Widens each byte to a two-byte unit with zero as its high byte, which is right for ASCII
  // alone. Inputs with other characters are therefore spelled out as bytes below.
  auto utf16 = [](const std::string& ascii, bool little_endian) {
    // The mark is written in the same byte order as the text that follows: ff fe for
    // little-endian, fe ff for big-endian.
    std::string out = little_endian ? "\xff\xfe" : "\xfe\xff";
    for (char c : ascii) {
      // The low byte comes first in little-endian text, so p becomes p, NUL; in big-endian text it
      // becomes NUL, p.
      if (little_endian) {
        out += c;
        out += '\0';
      } else {
        out += '\0';
        out += c;
      }
    }
    return out;
  };
  // The spelled-out inputs need their byte counts because of the NULs. The surrogate row has 2
  // bytes for the mark, 20 for "psap:asn: ", 4 for the pair and 2 for the line break, 28 in all.
  // The units d83d and de00 join to U+1F600, four bytes in UTF-8. The row with ü uses the unknown
  // key p, so it shows just that such a character is accepted.
  expect_decodes({
      {"UTF-8 byte-order mark", "\xef\xbb\xbfpsap:asn: 1\n", "PsapAsn=1"},
      {"UTF-16LE", utf16("psap:asn: 1\n", true), "PsapAsn=1"},
      {"UTF-16BE", utf16("psap:asn: 1\n", false), "PsapAsn=1"},
      {"UTF-16LE non-ASCII", std::string("\xff\xfep\0:\0 \0\xfc\0\n\0", 12), ""},
      {"UTF-16LE surrogate pair",
       std::string("\xff\xfe"
                   "p\0s\0a\0p\0:\0a\0s\0n\0:\0 \0"
                   "\x3d\xd8\x00\xde"
                   "\n\0",
                   28),
       "PsapAsn=\xf0\x9f\x98\x80"},
  });
}

// Anchors are collected from the whole document, also from values under unknown keys, so those
// values cannot simply be thrown away while reading. An alias takes the latest anchor of its name
// before it: after &v 1 and &v 2, *v is 2.
TEST(Decode, AliasesStandForTheirAnchoredNode) {
  // A decoded key can reach deep into an ignored value: *net finds the list below inventory, and
  // &b in turn refers to &a, giving "1 -". An alias to null acts as null, so the list drops it.
  // The self-containing list under x is accepted because no decoded key leads there.
  expect_decodes({
      {"list repeated through an alias",
       "sbc:network: &nodes\n  - ip6: a\n    ip4: b\nsrx:network: *nodes\n",
       "SbcNetwork=[a b]; SrxNetwork=[a b]"},
      {"text from an anchor under an ignored key", "defaults:\n  asn: &asn 65001\npsap:asn: *asn\n",
       "PsapAsn=65001"},
      {"a name anchored again", "a: &v 1\nb: &v 2\npsap:asn: *v\n", "PsapAsn=2"},
      {"alias to a scalar anchored in the same mapping", "psap:dns:name: &n x\npsap:asn: *n\n",
       "PsapDNSName=x; PsapAsn=x"},
      {"labels through an alias", "l: &l {zel:client: c}\nsbc:labels: *l\n", "ZelClient=c"},
      {"list items through aliases", "p: &p {ip6: a}\nsbc:network: [*p, *p]\n",
       "SbcNetwork=[a - | a -]"},
      {"null item through an alias", "n: &n ~\nsbc:network: [*n, {ip6: a}]\n", "SbcNetwork=[a -]"},
      {"alias inside its own node under an ignored key", "x: &x [1, *x]\npsap:asn: 1\n",
       "PsapAsn=1"},
      {"anchor on the document root", "&root\npsap:asn: 1\n", "PsapAsn=1"},
      {"anchor deep inside an ignored value",
       "inventory:\n  hosts:\n    - name: a\n      net: &net\n        - ip6: x\n"
       "  other: [1, {b: 2}]\nsbc:network: *net\npsap:asn: 1\n",
       "PsapAsn=1; SbcNetwork=[x -]"},
      {"anchored node in an ignored value refers to an earlier anchor",
       "x:\n  a: &a 1\n  skip: [2, 3]\n  b: &b {ip6: *a, more: [4]}\nsbc:network: [*b]\n",
       "SbcNetwork=[1 -]"},
      {"merge from inside an ignored value", "x: [&m {ip6: a}, 2]\nsbc:network: [{<<: *m}]\n",
       "SbcNetwork=[a -]"},
      {"ignored value that is an alias", "a: &a 1\nb: *a\npsap:asn: *a\n", "PsapAsn=1"},
      {"tagged top-level key is read", "!!str psap:asn: 5\n", "PsapAsn=5"},
  });
}

// Own keys win over merged ones wherever << stands in the mapping, and an own null wins too,
// leaving the field empty. In a list of merges the first mapping that has a key supplies it.
// Merging the same mapping twice is not a repetition of keys.
TEST(Decode, MergeKeysMergeMappings) {
  // Each merged mapping is completed with its own merges before the next in the list is
  // considered. m2 has no ip6 of its own but takes "deep" from m1, and that beats "three" from m3,
  // which comes later. In the row before it, m2 has ip6 itself, so "two" beats the "one" of m1,
  // while ip4 still comes through from m1 as "four". A quoted "<<" is an unknown key and is
  // ignored.
  expect_decodes({
      {"merge an alias", "base: &b {ip4: 10.0.0.1}\nsbc:network: [{<<: *b, ip6: a}]\n",
       "SbcNetwork=[a 10.0.0.1]"},
      {"own keys win, before or after the merge",
       "sbc:network:\n- {ip6: own, <<: {ip6: merged, ip4: m}}\n- {<<: {ip6: merged}, ip6: own}\n",
       "SbcNetwork=[own m | own -]"},
      {"own null wins", "sbc:network: [{ip6: ~, <<: {ip6: merged}}]\n", "SbcNetwork=[- -]"},
      {"first merged mapping wins", "sbc:network: [{<<: [{ip6: first}, {ip6: second, ip4: s}]}]\n",
       "SbcNetwork=[first s]"},
      {"list of aliases",
       "a: &a {zel:client: A}\nb: &b {zel:client: B, zel:owner: O}\nsbc:labels: {<<: [*a, *b]}\n",
       "ZelClient=A; ZelOwner=O"},
      {"merged mapping merges further",
       "m1: &m1 {ip4: four, ip6: one}\nm2: &m2 {<<: *m1, ip6: two}\n"
       "sbc:network: [{<<: *m2}]\n",
       "SbcNetwork=[two four]"},
      {"a merged mapping's own keys win over what it merges, but not over the first merge",
       "m1: &m1 {ip6: deep}\nm2: &m2 {<<: *m1}\nm3: &m3 {ip6: three}\n"
       "sbc:network: [{<<: [*m2, *m3]}]\n",
       "SbcNetwork=[deep -]"},
      {"merge at the top level",
       "defaults: &d {psap:asn: 1, psap:dns:name: n}\n<<: *d\npsap:asn: 2\n",
       "PsapDNSName=n; PsapAsn=2"},
      {"merged lists and labels",
       "d: &d\n  sbc:network: [{ip6: a}]\n  sbc:labels: {zel:client: c}\n<<: *d\n",
       "SbcNetwork=[a -]; ZelClient=c"},
      {"quoted << is an ordinary key", "\"<<\": {psap:asn: 1}\n", ""},
      {"merge tag", "!!merge <<: {psap:asn: 1}\n", "PsapAsn=1"},
      {"same mapping merged twice", "m: &m {ip6: a}\nsbc:network: [{<<: [*m, *m]}]\n",
       "SbcNetwork=[a -]"},
  });
}

}  // namespace
}  // namespace sitedata
