// Actions such as {{.Name}} are read in one scan of their text rather than
// token by token. Both ways must compile to the same code and fail with the
// same text, whatever blanks, trim markers, names and scopes surround them.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tmpl/detail/compiler.h"
#include "tmpl/detail/lexer.h"
#include "tmpl/detail/template_set.h"

namespace tmpl::detail {
namespace {

// Everything a load gives, flattened for comparison: the error, or the
// code, the pool, the variable links and the definitions.
std::string compiled(const std::string& text, bool scan) {
  base::Result<std::shared_ptr<const TemplateSet>> loaded =
      build_template_set("t.tmpl", text, scan ? ChainReading::OneScan : ChainReading::TokenByToken);
  if (!loaded) return "error: " + loaded.error().text;
  const TemplateSet& set = *loaded.value();
  std::string out(reinterpret_cast<const char*>(set.code.data()), set.code.size());
  out += "|pool:" + set.pool + "|links:";
  for (const ChainLink& link : set.links) {
    out += std::to_string(link.slot) + "," + std::to_string(link.next) + ";";
  }
  for (const Definition& d : set.definitions) {
    out += "|" + d.name + ":" + std::to_string(d.entry) + "," + std::to_string(d.slots) + "," +
           std::to_string(d.pos);
  }
  return out + "|main:" + std::to_string(set.main);
}

struct ScanCase {
  const char* what;
  std::string text;
};

void PrintTo(const ScanCase& c, std::ostream* os) {
  *os << c.what;
}

class PrintChainTest : public testing::TestWithParam<ScanCase> {};

TEST_P(PrintChainTest, CompilesAsTokenByToken) {
  const std::string& text = GetParam().text;
  EXPECT_EQ(compiled(text, true), compiled(text, false)) << text;
}

const ScanCase kCases[] = {
    {"dot", "a{{.}}b"},
    {"field", "{{.Name}}"},
    {"field chain", "{{.A.B.C}}\n{{.A.B}}"},
    {"names with digits, underscores and UTF-8", "{{._a1.b_2.\xc3\xa9t\xc3\xa9}}"},
    {"blanks around", "{{ .A }}{{\t.B\n}}{{\r\n.C\r\n}}"},
    {"trim markers", "a \n{{- .A -}}\n b {{.B -}} c {{- .C}}"},
    {"trim marker after several blanks", "{{.A  \n -}} x"},
    {"trim marker on a new line", "a {{-\n.X\n-}} b"},
    {"variable", "{{$x := 1}}{{$x}}{{$}}"},
    {"variable chain", "{{$x := .}}{{$x.A.B}}{{$.A}}"},
    {"dot in a range and a with", "{{range .L}}{{.}}{{.A}}{{end}}{{with .W}}{{.}}{{end}}"},
    {"range variables", "{{range $i, $e := .L}}{{$i}}{{$e.Name}}{{end}}"},
    {"variables hidden in nested scopes",
     "{{$x := 1}}{{if .C}}{{$x := 2}}{{$x}}{{end}}{{$x}}{{range .L}}{{$x}}{{end}}"},
    {"in a definition", "{{define \"d\"}}{{.A}}{{$}}{{end}}{{template \"d\" .}}"},
    {"a definition of one chain is not empty",
     "{{define \"d\"}}{{.A}}{{end}}{{define \"d\"}}x{{end}}"},
    {"a main template of one chain is not empty", "{{define \"t.tmpl\"}}x{{end}} {{$}} "},
    {"in a block", "{{block \"b\" .}}{{.A.B}}{{end}}"},
    {"more than a chain", "{{.A .B}}{{.A | print}}{{.A}}{{(.A).B}}{{.A.B 1}}"},
    {"a dot that ends a chain", "{{.A.}}"},
    {"two dots", "{{..A}}"},
    {"a number after a name", "{{.A.1}}"},
    {"a number", "{{.5}}"},
    {"dash without blank", "{{.A-}}"},
    {"dash with blank but no delimiter", "{{.A - }}"},
    {"undefined variable", "a\n{{$nope}}"},
    {"undefined variable with a chain", "{{$nope.A}}"},
    {"variable declared in a scope that ended", "{{if 1}}{{$x := 1}}{{end}}{{$x}}"},
    {"unclosed action", "{{.A"},
    {"unclosed action after blanks", "{{.A  "},
    {"one closing brace", "{{.A}"},
    {"comment next to a chain", "{{/* c */}}{{.A}}{{- /* d */ -}}{{.B}}"},
    {"text that looks like an action", "{ {.A}} {{.A}}}"},
    {"assignment after a variable", "{{$x := 1}}{{$x = 2}}{{$x}}"},
    {"keyword after the chain", "{{.A end}}"},
    {"a chain in a pipeline after else", "{{if .A}}{{.A}}{{else}}{{.B}}{{end}}"},
};
INSTANTIATE_TEST_SUITE_P(Actions, PrintChainTest, testing::ValuesIn(kCases));

// Which actions the scan takes: the cases above would compare the token by
// token way with itself if it took none.
struct Scanned {
  const char* action;  // after its opening delimiter
  bool taken;
};

TEST(PrintChainScanTest, TakesOnlyLoneChains) {
  const Scanned cases[] = {
      {".}}", true},      {".A.B}}", true},      {" $x.A -}}", true},   {"$}}", true},
      {".A .B}}", false}, {".A|print}}", false}, {"print .A}}", false}, {".A.}}", false},
      {".1}}", false},    {".A-}}", false},      {"(.A)}}", false},     {".A", false},
      {" -}}", false},    {"\"a\"}}", false},
  };
  for (const Scanned& c : cases) {
    const std::string text = std::string("{{") + c.action;
    Lexer lexer(text);
    ASSERT_EQ(lexer.next().kind, TokenKind::LeftDelim);
    EXPECT_EQ(lexer.scan_print_chain().has_value(), c.taken) << c.action;
  }
}

}  // namespace
}  // namespace tmpl::detail
