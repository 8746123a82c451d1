// Documents through the server: which are checked and as what, diagnostics
// published on open and change and cleared on close, positions in the
// agreed encoding, and the settings that change what a document is.
#include <gtest/gtest.h>

#include <string>

#include "lsp/document_kind.h"
#include "server_fixture.h"

namespace lsp {
namespace {

// Whole conversations are played against a server in a ServerFixture, and each step is judged by
// the messages it alone caused, since the fixture empties its collection before every send. The
// server keeps documents and settings between steps, so the order of the steps in a test matters,
// and initialize comes first. Most tests read the diagnostics through published, which keeps the
// last publication it finds. The classifier test at the end needs no server and calls
// holds_site_key directly.
Json position(int line, int character) {
  return Json{{"line", line}, {"character", character}};
}

Json range(int l1, int c1, int l2, int c2) {
  return Json{{"start", position(l1, c1)}, {"end", position(l2, c2)}};
}

// The first diagnostic published, as {range, message, code}.
Json first_diagnostic(const std::vector<Json>& messages) {
  const Json params = published(messages);
  // The null test has to come first, because reading a key of a const null Json throws. A null
  // result therefore stands both for nothing published and for an empty list.
  if (params.is_null() || params["diagnostics"].empty()) return Json();
  const Json& d = params["diagnostics"][0];
  return Json{{"range", d["range"]}, {"message", d["message"]}, {"code", d["code"]}};
}

TEST(Documents, TemplateLoadFailureIsPublishedInTheAgreedEncoding) {
  // "é" is one UTF-16 code unit and two bytes; "😀" two units and four bytes.
  const std::string text = "ok\n\xC3\xA9\xF0\x9F\x98\x80 {{ .Client\n";
  ServerFixture utf16;
  // The client offers no encodings here, so UTF-16, the protocol's default, applies.
  utf16.initialize();
  EXPECT_EQ(
      first_diagnostic(utf16.open("file:///t/a.tmpl", "gotmpl", text)),
      (Json{{"range", range(1, 4, 1, 14)}, {"message", "unclosed action"}, {"code", "load"}}));
  ServerFixture utf8;
  utf8.initialize({{"general", {{"positionEncodings", {"utf-8"}}}}});
  EXPECT_EQ(first_diagnostic(utf8.open("file:///t/a.tmpl", "gotmpl", text))["range"],
            range(1, 7, 1, 17));
}

TEST(Documents, PublishesOnOpenAndChangeAndClearsOnClose) {
  ServerFixture s;
  s.initialize();
  // The language is plaintext and the document is still checked as a template: its name against
  // the template pattern decides, not the language.
  const Json opened = published(s.open("file:///t/a.tmpl", "plaintext", "{{"));
  EXPECT_EQ(opened["uri"], "file:///t/a.tmpl");
  EXPECT_EQ(opened["version"], 1);
  EXPECT_EQ(opened["diagnostics"].size(), 1U);
  EXPECT_EQ(opened["diagnostics"][0]["source"], "psapgen");
  EXPECT_EQ(opened["diagnostics"][0]["severity"], 1);
  // The range is empty, so the text is inserted after "{{" and gives "{{.Client}}". The empty list
  // has to be sent all the same, or the editor would keep showing the old diagnostic.
  const Json changed = published(
      s.notify("textDocument/didChange",
               {{"textDocument", {{"uri", "file:///t/a.tmpl"}, {"version", 2}}},
                {"contentChanges", {{{"range", range(0, 2, 0, 2)}, {"text", ".Client}}"}}}}}));
  EXPECT_EQ(changed["version"], 2);
  EXPECT_TRUE(changed["diagnostics"].empty());
  const Json closed = published(
      s.notify("textDocument/didClose", {{"textDocument", {{"uri", "file:///t/a.tmpl"}}}}));
  // The whole params are compared, so a version in the message sent on close would fail here.
  EXPECT_EQ(closed, (Json{{"uri", "file:///t/a.tmpl"}, {"diagnostics", Json::array()}}));
}

TEST(Documents, SiteFilesAreYamlWithAPsapgenKey) {
  ServerFixture s;
  s.initialize();
  const Json site = published(s.open("file:///t/x.yml", "yaml", "psap:asn: 1\n"));
  ASSERT_EQ(site["diagnostics"].size(), 1U);
  EXPECT_EQ(site["diagnostics"][0]["code"], "site-data");
  // A YAML document that is no site file gets no message at all, not an empty list. It stays open
  // on the server, and the changes below build on that.
  EXPECT_TRUE(s.open("file:///t/other.yaml", "yaml", "name: x\n").empty());
  // The key alone is not enough either: the document also has to be YAML.
  EXPECT_TRUE(s.open("file:///t/notes.txt", "plaintext", "psap:asn: 1\n").empty());
  // A YAML document becomes a site file when a key is typed, and stops being
  // one when it goes.
  const Json typed =
      published(s.notify("textDocument/didChange",
                         {{"textDocument", {{"uri", "file:///t/other.yaml"}, {"version", 2}}},
                          {"contentChanges", {{{"text", "sbc:labels:\n"}}}}}));
  EXPECT_EQ(typed["diagnostics"].size(), 1U);
  // A document that was checked and no longer is gets one empty list without a version, the same
  // message as on close.
  const Json gone =
      published(s.notify("textDocument/didChange",
                         {{"textDocument", {{"uri", "file:///t/other.yaml"}, {"version", 3}}},
                          {"contentChanges", {{{"text", "name: y\n"}}}}}));
  EXPECT_EQ(gone, (Json{{"uri", "file:///t/other.yaml"}, {"diagnostics", Json::array()}}));
}

TEST(Documents, SettingsChooseTheDocuments) {
  ServerFixture s;
  s.initialize(Json::object(), {{"psapgen", {{"templatePattern", "*.tpl"}}}});
  // Nothing is published for a.tmpl, but the server keeps its text: the change of settings below
  // checks it without a new open.
  EXPECT_TRUE(s.open("file:///t/a.tmpl", "gotmpl", "{{").empty());
  EXPECT_EQ(published(s.open("file:///t/b.tpl", "gotmpl", "{{"))["diagnostics"].size(), 1U);
  // Back to the default: a.tmpl is now a template, b.tpl no longer is.
  const std::vector<Json> after = s.notify("workspace/didChangeConfiguration",
                                           {{"settings", {{"psapgen.templatePattern", nullptr}}}});
  // One message goes out for each document whose kind changed: a.tmpl gets its diagnostic, and
  // b.tpl has its old one cleared.
  ASSERT_EQ(after.size(), 2U);
  EXPECT_EQ(after[0]["params"]["uri"], "file:///t/a.tmpl");
  EXPECT_EQ(after[0]["params"]["diagnostics"].size(), 1U);
  EXPECT_EQ(after[1]["params"], (Json{{"uri", "file:///t/b.tpl"}, {"diagnostics", Json::array()}}));
  // A site pattern makes matching YAML documents site files whatever they hold.
  s.notify("workspace/didChangeConfiguration", {{"settings", {{"sitePattern", "sites/*.yaml"}}}});
  EXPECT_EQ(published(s.open("file:///w/sites/a.yaml", "yaml", "x: 1\n"))["diagnostics"].size(),
            1U);
  EXPECT_TRUE(s.open("file:///w/psap.yaml", "yaml", "psap:asn: 1\n").empty());
}

TEST(Documents, WrongSettingsAreShownAndLeftAlone) {
  ServerFixture s;
  s.initialize();
  const std::vector<Json> shown =
      s.notify("workspace/didChangeConfiguration",
               {{"settings", {{"psapgen", {{"templatePattern", "{x"}, {"site", 3}}}}}});
  // Each wrong setting is shown on its own. The wrong type comes first, found while the settings
  // are read, and then the pattern that does not compile.
  ASSERT_EQ(shown.size(), 2U);
  EXPECT_EQ(shown[0]["params"]["message"], "psapgen-ls: psapgen.site must be a string");
  EXPECT_EQ(shown[1]["params"]["message"],
            "psapgen-ls: pattern \"{x\": \"{\" without \"}\"; the patterns stay as they were");
  // That a.tmpl is still checked shows that the default pattern outlived the refused one.
  EXPECT_EQ(published(s.open("file:///t/a.tmpl", "gotmpl", "{{"))["diagnostics"].size(), 1U);
}

TEST(Documents, ABrokenChangeClosesTheDocument) {
  ServerFixture s;
  s.initialize();
  s.open("file:///t/a.tmpl", "gotmpl", "{{");
  // The change has a range but no text, so it cannot be applied, and from here on the server's
  // copy could differ from what the editor holds.
  const std::vector<Json> answer = s.notify(
      "textDocument/didChange", {{"textDocument", {{"uri", "file:///t/a.tmpl"}, {"version", 2}}},
                                 {"contentChanges", {{{"range", range(0, 0, 0, 0)}}}}});
  // The user is told first, and then the diagnostics are cleared, so that none stay on a document
  // that is no longer checked.
  ASSERT_EQ(answer.size(), 2U);
  EXPECT_EQ(answer[0]["params"]["message"],
            "psapgen-ls: no longer checked: file:///t/a.tmpl: a change without its text or a "
            "valid range");
  EXPECT_EQ(answer[1]["params"]["diagnostics"], Json::array());
  // Later changes of the document are ignored; opened again it is checked.
  EXPECT_TRUE(s.notify("textDocument/didChange",
                       {{"textDocument", {{"uri", "file:///t/a.tmpl"}, {"version", 3}}},
                        {"contentChanges", {{{"text", "{{"}}}}})
                  .empty());
  // Opening sends the whole text again, so the server's copy no longer depends on the lost change.
  EXPECT_FALSE(published(s.open("file:///t/a.tmpl", "gotmpl", "{{")).is_null());
}

TEST(Documents, ADocumentPastTheBoundIsShownNotChecked) {
  ServerFixture s;
  s.initialize();
  const std::vector<Json> answer =
      s.open("file:///t/big.tmpl", "gotmpl", std::string(kMaxDocumentBytes + 1, 'x'));
  // The message stands alone, without diagnostics: an empty list would look like a checked
  // document with no faults.
  ASSERT_EQ(answer.size(), 1U);
  EXPECT_EQ(answer[0]["method"], "window/showMessage");
  EXPECT_EQ(answer[0]["params"]["message"],
            "psapgen-ls: not checked: file:///t/big.tmpl: text larger than 4 MiB");
}

TEST(Features, CompletionAndHoverInTemplatesAndSiteFiles) {
  ServerFixture s;
  s.initialize();
  s.open("file:///t/a.tmpl", "gotmpl", "x: {{ printf");
  s.open("file:///t/s.yaml", "yaml", "sbc:labels:\n  zel:cl\n");
  s.open("file:///t/n.txt", "plaintext", "{{ pr");
  // Builds the params that completion, hover and definition share: a document and a place in it.
  const auto at = [](const char* uri, int line, int character) {
    return Json{{"textDocument", {{"uri", uri}}}, {"position", position(line, character)}};
  };
  const std::vector<Json> words =
      s.request(1, "textDocument/completion", at("file:///t/a.tmpl", 0, 8));
  ASSERT_EQ(words.size(), 1U);
  std::vector<std::string> labels;
  for (const Json& item : words[0]["result"]) labels.push_back(item["label"]);
  EXPECT_NE(std::find(labels.begin(), labels.end(), "printf"), labels.end());
  // The place is after "pr" of "printf", and only those two typed characters, 6 to 8, are
  // replaced. The hover further down covers the whole word, 6 to 12.
  EXPECT_EQ(words[0]["result"][0]["textEdit"]["range"], range(0, 6, 0, 8));
  const std::vector<Json> keys =
      s.request(2, "textDocument/completion", at("file:///t/s.yaml", 1, 8));
  // All eleven labels come back although "zel:cl" is typed: the list is not narrowed by what
  // stands before the place.
  EXPECT_EQ(keys[0]["result"].size(), 11U);
  EXPECT_EQ(keys[0]["result"][0]["kind"], 10);
  // A document that is neither template nor site file, and one that was never opened, are both
  // answered with an empty list and not with an error.
  EXPECT_EQ(s.request(3, "textDocument/completion", at("file:///t/n.txt", 0, 5))[0]["result"],
            Json::array());
  EXPECT_EQ(s.request(4, "textDocument/completion", at("file:///t/closed.tmpl", 0, 0))[0]["result"],
            Json::array());
  const std::vector<Json> hover = s.request(5, "textDocument/hover", at("file:///t/s.yaml", 1, 4));
  EXPECT_EQ(hover[0]["result"], Json(nullptr));  // "zel:cl" is no key psapgen reads
  const std::vector<Json> word = s.request(6, "textDocument/hover", at("file:///t/a.tmpl", 0, 7));
  EXPECT_EQ(word[0]["result"]["range"], range(0, 6, 0, 12));
  // A built-in function has no definition, a template without {{define}} no symbols.
  EXPECT_EQ(s.request(7, "textDocument/definition", at("file:///t/a.tmpl", 0, 7))[0]["result"],
            Json(nullptr));
  EXPECT_EQ(s.request(8, "textDocument/documentSymbol",
                      {{"textDocument", {{"uri", "file:///t/a.tmpl"}}}})[0]["result"],
            Json::array());
}

TEST(Classifier, TopLevelKeysBareOrQuoted) {
  EXPECT_TRUE(holds_site_key("# site\npsap:asn: 1\n"));
  EXPECT_TRUE(
      holds_site_key("\xEF\xBB\xBF"
                     "sbc:labels:\n"));
  // Single quotes, a space before the colon and "\r\n" breaks are all accepted, and the key may
  // stand on a later line.
  EXPECT_TRUE(holds_site_key("x: 1\r\n'srx:network' :\n"));
  // The last line needs no line break to count.
  EXPECT_TRUE(holds_site_key("\"ssh:key:name\": k"));
  EXPECT_FALSE(holds_site_key("  psap:asn: 1\n"));
  // Three near misses: a longer name, a colon with no space or break after it, and a quote that is
  // never closed.
  EXPECT_FALSE(holds_site_key("psap:asnx: 1\npsap:asn:x\n'psap:asn: 1\n"));
  // The known key is indented under another one, so it is not at the top level.
  EXPECT_FALSE(holds_site_key("inventory:\n  sbc:labels:\n"));
}

}  // namespace
}  // namespace lsp
