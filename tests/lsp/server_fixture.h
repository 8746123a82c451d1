// A server whose messages are collected, for tests that talk to it in JSON.
#pragma once

#include <string>
#include <vector>

#include "lsp/json_rpc.h"
#include "lsp/server.h"
#include "lsp/template_analysis.h"

namespace lsp {

class Collected final : public Outbox {
 public:
  void send(const Json& message) override { messages.push_back(message); }
  std::vector<Json> messages;
};

class ServerFixture {
 public:
  ServerFixture() : server_(out_, templates_, "9.9.9") {}

  // Sends one message body and returns what the server sent in answer.
  std::vector<Json> send(const std::string& body) {
    out_.messages.clear();
    server_.message(body);
    return out_.messages;
  }
  std::vector<Json> send_json(const Json& message) { return send(message.dump()); }
  std::vector<Json> request(int id, const std::string& method, Json params = Json::object()) {
    return send_json(Json{{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}});
  }
  std::vector<Json> notify(const std::string& method, Json params = Json::object()) {
    return send_json(Json{{"jsonrpc", "2.0"}, {"method", method}, {"params", params}});
  }
  // Initializes with `capabilities` and `options` (initializationOptions).
  Json initialize(Json capabilities = Json::object(), Json options = nullptr) {
    Json params{{"capabilities", std::move(capabilities)}};
    if (!options.is_null()) params["initializationOptions"] = std::move(options);
    std::vector<Json> answer = request(0, "initialize", params);
    notify("initialized");
    return answer.empty() ? Json() : answer.back();
  }
  std::vector<Json> open(const std::string& uri, const std::string& language,
                         const std::string& text) {
    return notify("textDocument/didOpen",
                  {{"textDocument",
                    {{"uri", uri}, {"languageId", language}, {"version", 1}, {"text", text}}}});
  }
  Server& server() { return server_; }

 private:
  Collected out_;
  TemplateAnalysis templates_;
  Server server_;
};

// The params of the only publishDiagnostics among `messages`, or null.
inline Json published(const std::vector<Json>& messages) {
  Json found;
  for (const Json& m : messages) {
    if (m.value("method", "") == "textDocument/publishDiagnostics") found = m["params"];
  }
  return found;
}

}  // namespace lsp
