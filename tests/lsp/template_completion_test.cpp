// Completion of fields, methods, variables and sub-template names in
// templates, in the half-typed states that editing leaves them in.
#include "lsp/template_completion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "marked_text.h"

namespace lsp {
namespace {

// The "@" is taken out before the call, so the completion sees the text as an editor would hold
// it, and m.offset is the byte where the mark stood.
std::vector<CompletionEntry> entries(const std::string& text_with_mark) {
  const Marked m = marked(text_with_mark);
  return template_completions("t.tmpl", m.text, m.offset);
}

// "Name detail" of each entry, in order.
std::vector<std::string> offered(const std::string& text_with_mark) {
  // Kind, replaced range and documentation are dropped here. The tables below therefore check
  // labels, details and their order, and separate tests look at the rest of an entry.
  std::vector<std::string> out;
  for (const CompletionEntry& e : entries(text_with_mark)) out.push_back(e.label + " " + e.detail);
  return out;
}

// The order counts, since the tests compare whole vectors. The same six are expected after "Ho" as
// after a bare dot: the typed prefix doesn't filter the list.
const std::vector<std::string> kNodeFields = {"Idx int",    "Hostname string",  "Ip6 string",
                                              "Ip4 string", "Ip6Nomask string", "Ip4Nomask string"};

// Ten fields and then the method Inc, so the method has index 10, which a later test reads
// directly.
const std::vector<std::string> kRootMembers = {
    "PsapDnsShortName string",    "DnsZoneDomain string", "SSHKeyName string",
    "SSHKeyString string",        "ASN string",           "Client string",
    "SbcData []nodeData",         "SbcCurrent nodeData",  "SrxData []nodeData",
    "ClusterNetPrefixIp6 string", "Inc Inc int -> int"};

// The kind is followed through the actions before the place. In the else branch of a range the dot
// is still the outer one, so the root members are expected there. Within a define the dot takes
// the kind that a template call passes in, and that call may stand before or after the definition.
TEST(FieldCompletion, TheFieldsOfTheKindAtThePlace) {
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      // Half typed, at the end of the file and before later text.
      {"{{.SbcCurrent.@", kNodeFields},
      {"host: {{.SbcCurrent.@\nzone: {{.DnsZoneDomain}}\n", kNodeFields},
      {"{{ .SbcCurrent.Ho@", kNodeFields},
      {"{{.SbcCurrent.Ho@stname}}", kNodeFields},
      {"{{.@", kRootMembers},
      {"{{$.@}}", kRootMembers},
      {"{{range .SbcData}}{{$.SbcCurrent.@", kNodeFields},
      // The dot of a range, a with and a definition.
      {"a\n{{range .SbcData}}{{.@", kNodeFields},
      {"{{range .SbcData}}{{.@\nlater: {{.Client}}\n{{end}}\n", kNodeFields},
      {"{{with .SbcCurrent}}{{.@}}{{end}}", kNodeFields},
      {"{{range .SrxData}}{{else}}{{.@}}{{end}}", kRootMembers},
      {"{{define \"p\"}}{{.@}}{{end}}{{template \"p\" .SbcCurrent}}", kNodeFields},
      {"{{template \"p\" .SbcCurrent}}{{define \"p\"}}{{.@", kNodeFields},
      // Variables.
      {"{{$x := .SbcCurrent}}{{$x.@", kNodeFields},
      {"{{range $i, $n := .SrxData}}{{$n.I@}}{{end}}", kNodeFields},
      {"{{if .SbcCurrent}}{{$n := .SbcCurrent}}{{if $n.@", kNodeFields},
      // Inside a command, and a parenthesis left open.
      {"{{printf \"%s\" .SbcCurrent.@}}", kNodeFields},
      {"{{ len (.SbcCurrent.@", kNodeFields},
      {"{{ .Client | printf \"%s-%s\" $.SbcCurrent.@ }}", kNodeFields},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(offered(text), expected) << text;
}

// Each chain here ends in something without known fields: a string, a list rather than one of its
// elements, an unknown name, a parenthesised value or a method's result. The same chain in plain
// text, a comment or a quoted string isn't code at all.
TEST(FieldCompletion, NothingWhereNoRecordIsKnown) {
  for (const char* text : {"{{.Client.@}}", "{{.SbcData.@}}", "{{.Nope.@}}", "{{$nope.@}}",
                           "{{ (.SbcCurrent).@}}", "x .SbcCurrent.@ y", "{{/* .SbcCurrent.@ */}}",
                           "{{ \".SbcCurrent.@\" }}", "{{ printf.@ }}", "{{$.Inc.@}}"}) {
    EXPECT_TRUE(entries(text).empty()) << text;
  }
}

TEST(FieldCompletion, EachEntryReplacesTheNameTypedSoFar) {
  const std::vector<CompletionEntry> found = entries("{{.SbcCurrent.Ho@}}");
  // ASSERT rather than EXPECT, because the next line indexes the vector and must not run on a
  // shorter one.
  ASSERT_EQ(found.size(), 6U);
  const CompletionEntry& host = found[1];
  EXPECT_EQ(host.label, "Hostname");
  EXPECT_EQ(host.kind, CompletionKind::Field);
  // "{{" takes bytes 0 and 1, ".SbcCurrent." bytes 2 to 13, so "Ho" is [14, 16). The dot stays
  // outside the range; otherwise accepting the entry would delete it.
  EXPECT_EQ(host.replace, (ByteRange{14, 16}));
  EXPECT_EQ(host.new_text, "Hostname");
  EXPECT_EQ(host.documentation,
            "the node's host name: sbc0- or sbc1-, psap:dns:name, a dot and DnsZoneDomain for an "
            "SBC node; srx1 or srx2 for an SRX node");
  const std::vector<CompletionEntry> root = entries("{{.@");
  ASSERT_EQ(root.size(), 11U);
  EXPECT_EQ(root[0].documentation, "psap:dns:name, the site's short DNS name");
  EXPECT_EQ(root[10].kind, CompletionKind::Method);
  EXPECT_EQ(root[10].documentation, "Inc N gives the integer N plus one");
}

// An inner $x hides the outer one, so the name is listed once, with the inner kind. $y is gone
// after the end of its if. "$" comes last and has the kind of the whole data, which within a
// definition is the argument of the call, here []nodeData.
TEST(VariableCompletion, TheVariablesInScopeInnermostFirst) {
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"{{$x := 1}}{{range $i, $n := .SbcData}}{{ $@",
       {"$n nodeData", "$i int", "$x int", "$ psapData"}},
      {"{{$x := 1}}{{range $x := .SbcData}}{{$@}}{{end}}", {"$x nodeData", "$ psapData"}},
      {"{{$x := 1}}{{ @", {"$x int", "$ psapData"}},
      {"{{$x := 1}}{{ printf \"%d\" @}}", {"$x int", "$ psapData"}},
      {"{{if .Client}}{{$y := 2}}{{end}}{{$@", {"$ psapData"}},
      {"{{define \"p\"}}{{$@}}{{end}}{{template \"p\" .SrxData}}", {"$ []nodeData"}},
      {"{{ pr@", {}},  // the language's words are offered by the server itself
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(offered(text), expected) << text;
  // The first line is 33 bytes and the line feed is byte 33, so the second "{{" starts at 34 and
  // "$h" is [36, 38). The dollar sign belongs to the replaced range because new_text carries it
  // too. "$" itself is the second entry, although it doesn't start with "$h".
  const std::vector<CompletionEntry> found = entries("{{$host := .SbcCurrent.Hostname}}\n{{$h@");
  ASSERT_EQ(found.size(), 2U);
  EXPECT_EQ(found[0].kind, CompletionKind::Variable);
  EXPECT_EQ(found[0].documentation, "Declared on line 1.");
  EXPECT_EQ(found[0].replace, (ByteRange{36, 38}));
  EXPECT_EQ(found[0].new_text, "$host");
}

// Names are offered in the first string after template or block, and not in a string given to
// printf or in a second string. In the second case the open quote must end at the line feed, or it
// would swallow the definition that follows.
TEST(TemplateNameCompletion, TheDefinedNames) {
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"{{define \"a\"}}{{end}}{{block \"b\" .}}{{end}}{{template \"@", {"a define", "b block"}},
      // Definitions after the place are read too.
      {"{{template \"@\n{{define \"later\"}}{{end}}\n", {"later define"}},
      {"{{template \"p@\"}}{{define \"peer\"}}x{{end}}", {"peer define"}},
      {"{{define \"x\"}}{{end}}{{block \"@", {"x define"}},
      {"{{define \"x\"}}{{end}}{{ printf \"@", {}},
      {"{{define \"x\"}}{{end}}{{ template \"x\" \"@", {}},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(offered(text), expected) << text;
}

// The label is the plain name, while new_text keeps the backslash, since a bare quote would end
// the string early. The range [37, 37) is empty: nothing is typed after the quote yet, so
// accepting the entry just inserts.
TEST(TemplateNameCompletion, TheNameAsTheQuotedTextWritesIt) {
  const std::vector<CompletionEntry> open = entries("{{define \"a\\\"b\"}}{{end}}\n{{template \"@");
  ASSERT_EQ(open.size(), 1U);
  EXPECT_EQ(open[0].label, "a\"b");
  EXPECT_EQ(open[0].new_text, "a\\\"b");
  EXPECT_EQ(open[0].kind, CompletionKind::Reference);
  EXPECT_EQ(open[0].documentation, "Defined on line 1.");
  EXPECT_EQ(open[0].replace, (ByteRange{37, 37}));
  // Within a closed name, the whole name is replaced.
  const std::vector<CompletionEntry> closed =
      entries("{{define \"peer\"}}{{end}}{{template `pe@x`}}");
  ASSERT_EQ(closed.size(), 1U);
  // The opening backquote is byte 35, so "pex" is [36, 39). Both quotes stay outside, and the "x"
  // after the cursor is replaced too, or "peer" would be followed by a leftover letter.
  EXPECT_EQ(closed[0].replace, (ByteRange{36, 39}));
  EXPECT_EQ(closed[0].new_text, "peer");
}

}  // namespace
}  // namespace lsp
