// The server's lifecycle and its answers to messages that are not what
// they should be: every error code, and what is dropped without a word.
#include <gtest/gtest.h>

#include "lsp/framing.h"
#include "lsp/json_scan.h"
#include "server_fixture.h"

namespace lsp {
namespace {

// Reduces an answer to its id and error code, so the tests do not depend on the wording of the
// message. Anything but exactly one message with an "error" gives a null Json, which equals no
// value built by error(): a missing answer, a second one or a success all fail the comparison.
Json error_of(const std::vector<Json>& answer) {
  if (answer.size() != 1 || !answer[0].contains("error")) return Json();
  return Json{{"id", answer[0]["id"]}, {"code", answer[0]["error"]["code"]}};
}

// The expected side of the comparison, with the same two keys as error_of. The id is a Json
// because an id may be a number, a string or null, as in error(nullptr, -32700).
Json error(Json id, int code) {
  return Json{{"id", std::move(id)}, {"code", code}};
}

// -32002 is the protocol's code for a server that is not initialized, and it goes to shutdown as
// well as to hover. The didOpen has no id to answer, so it must leave no message at all, not even
// diagnostics for the unfinished "{{".
TEST(Lifecycle, RequestsBeforeInitializeAreRefusedAndNotificationsDropped) {
  ServerFixture s;
  EXPECT_EQ(error_of(s.request(1, "textDocument/hover")), error(1, -32002));
  EXPECT_EQ(error_of(s.request(2, "shutdown")), error(2, -32002));
  EXPECT_TRUE(s.open("file:///t.tmpl", "gotmpl", "{{").empty());
  // exit_status() is empty while the server runs and holds a number only once it has ended;
  // refusing messages does not end it.
  EXPECT_FALSE(s.server().exit_status());
}

TEST(Lifecycle, ExitWithoutShutdownEndsWithStatusOne) {
  ServerFixture s;
  s.initialize();
  EXPECT_TRUE(s.notify("exit").empty());
  EXPECT_EQ(s.server().exit_status(), 1);
}

TEST(Lifecycle, ExitBeforeInitializeEndsWithStatusOne) {
  ServerFixture s;
  s.notify("exit");
  EXPECT_EQ(s.server().exit_status(), 1);
}

// After shutdown the refusal code changes from -32002 to -32600, for a second shutdown too, and
// notifications other than exit are dropped. Only exit sets the status, which is 0 here because
// shutdown came first.
TEST(Lifecycle, ShutdownThenExitEndsWithStatusZero) {
  ServerFixture s;
  s.initialize();
  const std::vector<Json> answer = s.request(5, "shutdown");
  ASSERT_EQ(answer.size(), 1U);
  // Compared whole, since a success must carry a "result" member even when it is null: that member
  // is what tells it from an error.
  EXPECT_EQ(answer[0], (Json{{"jsonrpc", "2.0"}, {"id", 5}, {"result", nullptr}}));
  EXPECT_EQ(error_of(s.request(6, "textDocument/hover")), error(6, -32600));
  EXPECT_EQ(error_of(s.request(7, "shutdown")), error(7, -32600));
  EXPECT_TRUE(s.open("file:///t.tmpl", "gotmpl", "{{").empty());
  s.notify("exit");
  EXPECT_EQ(s.server().exit_status(), 0);
  EXPECT_TRUE(s.request(8, "initialize").empty());  // nothing is read after exit
}

// A client that closes the stream without sending exit is judged by the same rule: the shutdown
// before it makes the status 0.
TEST(Lifecycle, EndOfInputIsAnExit) {
  ServerFixture s;
  s.initialize();
  s.request(1, "shutdown");
  s.server().end_of_input();
  EXPECT_EQ(s.server().exit_status(), 0);
}

// The second initialize carries params, so the code is -32600 for the repetition and not the
// -32602 that missing params would give.
TEST(Lifecycle, InitializeOnlyOnce) {
  ServerFixture s;
  s.initialize();
  EXPECT_EQ(error_of(s.request(3, "initialize", {{"capabilities", Json::object()}})),
            error(3, -32600));
}

TEST(Initialize, OffersItsCapabilitiesInUtf16ByDefault) {
  ServerFixture s;
  const Json answer = s.initialize();
  EXPECT_EQ(answer["id"], 0);
  const Json& result = answer["result"];
  EXPECT_EQ(result["serverInfo"], (Json{{"name", "psapgen-ls"}, {"version", "9.9.9"}}));
  const Json& capabilities = result["capabilities"];
  EXPECT_EQ(capabilities["positionEncoding"], "utf-16");
  // Change kind 2 is incremental sync: the client sends ranges, which are counted in the position
  // encoding agreed on here. A wrong encoding would shift each edit that follows a non-ASCII
  // character on its line.
  EXPECT_EQ(capabilities["textDocumentSync"], (Json{{"openClose", true}, {"change", 2}}));
  EXPECT_EQ(capabilities["hoverProvider"], true);
  EXPECT_EQ(capabilities["definitionProvider"], true);
  EXPECT_EQ(capabilities["documentSymbolProvider"], true);
  EXPECT_EQ(capabilities["completionProvider"]["triggerCharacters"], (Json{".", "$", "\""}));
}

// "utf-8" is taken although the client lists "utf-16" first, so the order of the client's list
// does not decide.
TEST(Initialize, TakesUtf8WhenTheClientOffersIt) {
  ServerFixture s;
  const Json answer = s.initialize({{"general", {{"positionEncodings", {"utf-16", "utf-8"}}}}});
  EXPECT_EQ(answer["result"]["capabilities"]["positionEncoding"], "utf-8");
}

// An offer of "utf-32" alone falls back to "utf-16", the protocol's default, instead of failing
// the initialize.
TEST(Initialize, KeepsUtf16WhenUtf8IsNotOffered) {
  ServerFixture s;
  const Json answer = s.initialize({{"general", {{"positionEncodings", {"utf-32"}}}}});
  EXPECT_EQ(answer["result"]["capabilities"]["positionEncoding"], "utf-16");
}

TEST(Initialize, NeedsParams) {
  ServerFixture s;
  EXPECT_EQ(error_of(s.send(R"({"jsonrpc":"2.0","id":1,"method":"initialize"})")),
            error(1, -32602));
}

// `count` times ",0".
std::string zeros(std::size_t count) {
  // The leading comma lets the text follow a first element: "[0" + zeros(2) + "]" is "[0,0,0]",
  // one value more than the count.
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += ",0";
  return text;
}

// One row of the table below. The name becomes part of the test's name, so it must be unique and
// hold only letters, digits and underscores. The body is sent as raw text because several rows are
// not JSON at all.
struct BadMessage {
  const char* name;
  std::string body;
  Json error;  // id and code of the answer
};

class BadMessages : public testing::TestWithParam<BadMessage> {};

TEST_P(BadMessages, GetTheirError) {
  ServerFixture s;
  // Without this each request would be refused with -32002 before its own flaw was looked at.
  s.initialize();
  EXPECT_EQ(error_of(s.send(GetParam().body)), GetParam().error);
}

// -32700 is for a body that does not parse, with a null id even where "id":1 can be read in it.
// -32600 is for JSON that is no proper request, -32601 for an unknown method, -32602 for bad
// params. An id that is an integer or a string comes back; 1.5, null or none gives null. The
// nested row puts kMaxJsonNesting arrays inside the outer object, one level too many, and the
// values row has kMaxJsonValues + 1 zeros; both still get their id back.
INSTANTIATE_TEST_SUITE_P(
    Errors, BadMessages,
    testing::Values(
        BadMessage{"MalformedJson", R"({"jsonrpc":"2.0","id":1,"method":)", error(nullptr, -32700)},
        BadMessage{"EmptyBody", "", error(nullptr, -32700)},
        BadMessage{"NotUtf8", "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"\xff\"}",
                   error(nullptr, -32700)},
        BadMessage{"NestedTooDeep",
                   R"({"jsonrpc":"2.0","id":1,"method":"x","params":)" +
                       std::string(kMaxJsonNesting, '[') + std::string(kMaxJsonNesting, ']') + "}",
                   error(1, -32600)},
        BadMessage{
            "TooManyValues",
            R"({"jsonrpc":"2.0","method":"x","id":"v","params":[0)" + zeros(kMaxJsonValues) + "]}",
            error("v", -32600)},
        BadMessage{"NestedTooDeepWithoutAnId",
                   std::string(kMaxJsonNesting + 1, '[') + std::string(kMaxJsonNesting + 1, ']'),
                   error(nullptr, -32600)},
        BadMessage{"NotAnObject", "[1,2]", error(nullptr, -32600)},
        BadMessage{"NoVersion", R"({"id":4,"method":"shutdown"})", error(4, -32600)},
        BadMessage{"WrongVersion", R"({"jsonrpc":"1.0","id":"a","method":"shutdown"})",
                   error("a", -32600)},
        BadMessage{"NoMethod", R"({"jsonrpc":"2.0","id":5})", error(5, -32600)},
        BadMessage{"MethodNotAString", R"({"jsonrpc":"2.0","id":6,"method":7})", error(6, -32600)},
        BadMessage{"IdNotAnIntegerOrString", R"({"jsonrpc":"2.0","id":1.5,"method":"shutdown"})",
                   error(nullptr, -32600)},
        BadMessage{"IdNull", R"({"jsonrpc":"2.0","id":null,"method":"shutdown"})",
                   error(nullptr, -32600)},
        BadMessage{"ParamsNotStructured", R"({"jsonrpc":"2.0","id":7,"method":"x","params":3})",
                   error(7, -32600)},
        BadMessage{"UnknownMethod", R"({"jsonrpc":"2.0","id":8,"method":"textDocument/rename"})",
                   error(8, -32601)},
        BadMessage{"UnknownDollarRequest", R"({"jsonrpc":"2.0","id":9,"method":"$/ping"})",
                   error(9, -32601)},
        BadMessage{"CompletionWithoutPosition",
                   R"({"jsonrpc":"2.0","id":10,"method":"textDocument/completion",)"
                   R"("params":{"textDocument":{"uri":"file:///t.tmpl"}}})",
                   error(10, -32602)},
        BadMessage{
            "HoverWithNegativeLine",
            R"({"jsonrpc":"2.0","id":11,"method":"textDocument/hover","params":)"
            R"({"textDocument":{"uri":"file:///t.tmpl"},"position":{"line":-1,"character":0}}})",
            error(11, -32602)}),
    [](const testing::TestParamInfo<BadMessage>& p) { return p.param.name; });

// None of these may be answered. The first three have no id, so even an unknown method stays
// silent, whereas "$/ping" with an id gets -32601 in the table above. The last has an id but a
// result in place of a method, which makes it a response.
TEST(Dispatch, IgnoresUnknownNotificationsAndResponses) {
  ServerFixture s;
  s.initialize();
  EXPECT_TRUE(s.notify("$/cancelRequest", {{"id", 3}}).empty());
  EXPECT_TRUE(s.notify("$/setTrace", {{"value", "off"}}).empty());
  EXPECT_TRUE(s.notify("workspace/didChangeWatchedFiles").empty());
  EXPECT_TRUE(s.send(R"({"jsonrpc":"2.0","id":3,"result":null})").empty());
}

TEST(Dispatch, RefusedMessagesAreAnsweredOrShown) {
  // Server is built directly here, so that refused() and broken_header() can be called as the
  // message reader's events would call them. The collector and the analysis are declared first so
  // that they outlive the server that is given them.
  Collected out;
  TemplateAnalysis templates;
  Server server(out, templates, "1");
  // The text is only the head of the message, cut before its closing brace, so the id has to be
  // found in incomplete JSON. Finding "r-1" allows an error answer, and it is given although no
  // initialize was sent.
  server.refused(Refusal::TooLarge, 9000000, R"({"jsonrpc":"2.0","id":"r-1","method":"x")");
  // This head shows no id, so there is no request to answer; the refusal is shown to the user
  // instead.
  server.refused(Refusal::TooLarge, 9000000,
                 R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{)");
  server.broken_header("missing Content-Length");
  ASSERT_EQ(out.messages.size(), 3U);
  EXPECT_EQ(out.messages[0], (Json{{"jsonrpc", "2.0"},
                                   {"id", "r-1"},
                                   {"error",
                                    {{"code", -32600},
                                     {"message",
                                      "a message of 9000000 bytes was refused: larger than 8 MiB "
                                      "(8388608 bytes)"}}}}));
  EXPECT_EQ(out.messages[1]["method"], "window/showMessage");
  // Message type 1 is the protocol's Error.
  EXPECT_EQ(out.messages[1]["params"]["type"], 1);
  // A broken header belongs to no message that could be answered, so it goes to the log rather
  // than to a window.
  EXPECT_EQ(out.messages[2]["method"], "window/logMessage");
  EXPECT_EQ(out.messages[2]["params"]["message"],
            "psapgen-ls: input skipped up to the next Content-Length: missing Content-Length");
}

}  // namespace
}  // namespace lsp
