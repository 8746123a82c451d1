// Definition and document symbols of templates: from a call to its
// definition, from a field to the lines of its site keys, and the
// definitions of a file.
#include "lsp/template_navigation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "site_sample.h"

namespace lsp {
namespace {

// The targets in the template as their text, and the lines (from 1) in the
// site file as "site:N".
std::vector<std::string> targets(const Asked& asked) {
  std::vector<std::string> out;
  for (const TargetLocation& target : template_definition(asked.context())) {
    if (target.uri.empty()) {
      out.push_back(asked.text().substr(target.range.begin, target.range.end - target.range.begin) +
                    "@" + std::to_string(target.range.begin));
    } else {
      EXPECT_EQ(target.uri, "file:///w/site.yaml");
      out.push_back("site:" + std::to_string(target.line + 1));
    }
  }
  return out;
}

TEST(Definition, FromACallToItsDefinition) {
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"{{define \"peer\"}}x{{end}}{{template \"pe@er\" .}}", {"\"peer\"@9"}},
      {"{{template `peer@` .}}\n{{define `peer`}}x{{end}}", {"`peer`@31"}},
      {"{{block \"b@\" .}}x{{end}}", {"\"b\"@8"}},
      {"{{template \"nowhere@\"}}", {}},
      {"{{define \"peer\"}}x{{end}}{{template@ \"peer\" .}}", {}},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(targets(Asked(text)), expected) << text;
}

TEST(Definition, FromAFieldToItsSiteKeys) {
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"{{.PsapDns@ShortName}}", {"site:1"}},
      {"{{.SbcCurrent.Host@name}}", {"site:1"}},
      {"{{.DnsZone@Domain}}", {"site:2", "site:18"}},
      {"{{.Cli@ent}}", {"site:18"}},
      {"{{.ClusterNetPrefix@Ip6}}", {"site:6"}},
      {"{{.Sbc@Data}}", {"site:7"}},
      {"{{.SrxD@ata}}", {"site:14"}},
      // The pairs of the nodes: the first two of the lists the chain reads.
      {"{{.SbcCurrent.I@p6}}", {"site:8", "site:10"}},
      {"{{$.SbcCurrent.Ip4No@mask}}", {"site:9", "site:11"}},
      {"{{.SbcCurrent.Id@x}}", {"site:7"}},
      {"{{range .SrxData}}{{.I@p4}}{{end}}", {"site:9", "site:11", "site:15", "site:16"}},
      {"{{.SbcCurrent.IP@6}}", {}},
      {"{{$.In@c 1}}", {}},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(targets(Asked(text)), expected) << text;
  EXPECT_TRUE(targets(Asked("{{.Cli@ent}}", std::nullopt)).empty());
  EXPECT_TRUE(targets(Asked("{{.Cli@ent}}", "- not: [a site")).empty());
}

std::vector<std::string> symbols(const std::string& text) {
  std::vector<std::string> out;
  for (const SymbolEntry& symbol : template_symbols("t.tmpl", text)) {
    out.push_back(
        symbol.name + " [" + std::to_string(symbol.range.begin) + "," +
        std::to_string(symbol.range.end) + ") " +
        text.substr(symbol.selection.begin, symbol.selection.end - symbol.selection.begin));
  }
  return out;
}

TEST(DocumentSymbols, TheDefinitionsOfTheFile) {
  EXPECT_EQ(symbols("{{define \"peer\"}}x{{end}}\nnode: {{block `b` .}}y{{end}}\n"),
            (std::vector<std::string>{"peer [0,25) \"peer\"", "b [32,55) `b`"}));
  // A template that does not load: what was read, the open definition up to
  // where the text ends.
  EXPECT_EQ(symbols("{{define \"a\"}}{{end}}{{define \"b\"}}{{.Client"),
            (std::vector<std::string>{"a [0,21) \"a\"", "b [21,44) \"b\""}));
  EXPECT_TRUE(symbols("{{.Client}}").empty());
}

}  // namespace
}  // namespace lsp
