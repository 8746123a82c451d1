// What the server asks of the analysis of templates and how it sends the
// answers: the context it gives (name, place, the site file and its open
// text), and results placed in the agreed encoding.
#include "lsp/template_features.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server_fixture.h"

namespace lsp {
namespace {

// Answers each question with one canned result and remembers what it was
// asked.
class CannedAnalysis final : public TemplateFeatures {
 public:
  // The range is built from the offset asked about, so the position in the server's answer shows
  // the conversion from bytes back to UTF-16 units.
  std::vector<CompletionEntry> complete(const TemplateContext& at) override {
    remember(at);
    return {CompletionEntry{"Hostname", CompletionKind::Field, "text", "the node's host name",
                            ByteRange{at.offset, at.offset}, "Hostname"}};
  }
  // Four bytes from the place: asked at byte 18, the range ends at byte 22, which is character 21
  // on the test's line.
  std::optional<HoverText> hover(const TemplateContext& at) override {
    remember(at);
    return HoverText{ByteRange{at.offset, at.offset + 4}, "**Hostname** text"};
  }
  // The two forms of a target. An empty URI stands for the template asked about, with a byte range
  // to convert; the other names its file and gives a line counted from 0.
  std::vector<TargetLocation> definition(const TemplateContext& at) override {
    remember(at);
    return {TargetLocation{"", ByteRange{0, 2}, 0}, TargetLocation{"file:///w/site.yaml", {}, 7}};
  }
  std::vector<SymbolEntry> document_symbols(const TemplateContext& at) override {
    remember(at);
    return {SymbolEntry{"peer", ByteRange{0, 12}, ByteRange{9, 13}}};
  }

  // Holds its own strings, so the record can be read after the call that it describes has
  // returned.
  struct Asked {
    std::string name;
    std::size_t offset;
    std::optional<std::string> site_path;
    std::optional<std::string> site_text;
  };
  // In order of the calls, so entry 0 belongs to the request with id 1.
  std::vector<Asked> asked;

 private:
  // A missing site text stays nullopt instead of becoming an empty string, which lets the test
  // tell "no site given" from "site is empty".
  void remember(const TemplateContext& at) {
    asked.push_back({at.name, at.offset, at.site_path,
                     at.site_text ? std::optional<std::string>(*at.site_text) : std::nullopt});
  }
};

// A message with an id is a JSON-RPC request and gets a response with its result; the didOpen
// message below has no id and is a notification.
Json request(int id, const std::string& method, Json params) {
  return Json{{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", std::move(params)}};
}

Json open(const std::string& uri, const std::string& language, const std::string& text) {
  return Json{{"jsonrpc", "2.0"},
              {"method", "textDocument/didOpen"},
              {"params",
               {{"textDocument",
                 {{"uri", uri}, {"languageId", language}, {"version", 1}, {"text", text}}}}}};
}

// Line and character count from 0, and the character is in UTF-16 code units, as the protocol has
// it by default.
Json place(const std::string& uri, int line, int character) {
  return Json{{"textDocument", {{"uri", uri}}},
              {"position", {{"line", line}, {"character", character}}}};
}

TEST(TemplateFeatures, TheServerAsksTheAnalysisAndPlacesItsAnswers) {
  Collected out;
  CannedAnalysis analysis;
  Server server(out, analysis, "1");
  // The order matters: initialize comes first and names the site file, then both documents are
  // opened, so the requests below find their text.
  server.message(request(0, "initialize",
                         {{"capabilities", Json::object()},
                          {"initializationOptions", {{"psapgen", {{"site", "/w/site.yaml"}}}}}})
                     .dump());
  // "é" is one UTF-16 code unit and two bytes.
  server.message(open("file:///w/t/sbc.tmpl", "gotmpl", "é {{.SbcCurrent.Host}}").dump());
  // The same path as the site option. This open text is what the analysis must receive as
  // site_text.
  server.message(open("file:///w/site.yaml", "yaml", "psap:asn: 1\n").dump());
  // Drops what the setup sent, so that messages 0 to 3 below are the answers to requests 1 to 4.
  out.messages.clear();

  server.message(
      request(1, "textDocument/completion", place("file:///w/t/sbc.tmpl", 0, 17)).dump());
  server.message(request(2, "textDocument/hover", place("file:///w/t/sbc.tmpl", 0, 17)).dump());
  server.message(request(3, "textDocument/definition", place("file:///w/t/sbc.tmpl", 0, 2)).dump());
  server.message(request(4, "textDocument/documentSymbol",
                         {{"textDocument", {{"uri", "file:///w/t/sbc.tmpl"}}}})
                     .dump());
  ASSERT_EQ(out.messages.size(), 4U);

  const Json& items = out.messages[0]["result"];
  ASSERT_EQ(items.size(), 1U);  // no keyword or function after ".SbcCurrent."
  EXPECT_EQ(items[0]["label"], "Hostname");
  EXPECT_EQ(items[0]["kind"], 5);
  // Character 17 went in, became byte 18 for the analysis, and must come back as 17.
  EXPECT_EQ(items[0]["textEdit"]["range"]["start"], (Json{{"line", 0}, {"character", 17}}));
  EXPECT_EQ(out.messages[1]["result"]["range"]["end"], (Json{{"line", 0}, {"character", 21}}));
  EXPECT_EQ(out.messages[2]["result"], (Json{{{"uri", "file:///w/t/sbc.tmpl"},
                                              {"range",
                                               {{"start", {{"line", 0}, {"character", 0}}},
                                                {"end", {{"line", 0}, {"character", 1}}}}}},
                                             {{"uri", "file:///w/site.yaml"},
                                              {"range",
                                               {{"start", {{"line", 7}, {"character", 0}}},
                                                {"end", {{"line", 7}, {"character", 0}}}}}}}));
  // Symbol kind 12 is Function in the protocol.
  EXPECT_EQ(out.messages[3]["result"][0]["name"], "peer");
  EXPECT_EQ(out.messages[3]["result"][0]["kind"], 12);

  ASSERT_EQ(analysis.asked.size(), 4U);
  EXPECT_EQ(analysis.asked[0].name, "sbc.tmpl");
  EXPECT_EQ(analysis.asked[0].offset, 18U);              // bytes, for 17 UTF-16 code units
  EXPECT_EQ(analysis.asked[0].site_path, std::nullopt);  // completion needs no values
  // Hover and definition are given the site file, unlike completion, and with it the text that the
  // client has open.
  EXPECT_EQ(analysis.asked[1].site_path, "/w/site.yaml");
  EXPECT_EQ(analysis.asked[1].site_text, "psap:asn: 1\n");
  EXPECT_EQ(analysis.asked[2].site_path, "/w/site.yaml");
}

}  // namespace
}  // namespace lsp
