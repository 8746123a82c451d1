// The language server: takes the client's messages one by one and answers
// them. It checks templates and site data files as they are opened and
// changed, and publishes what it finds; it completes and explains what it
// can. It only reads; it never writes a file or runs anything.
//
// Lifecycle: before initialize, requests get ServerNotInitialized and
// notifications are dropped (exit aside); a second initialize, and any
// request after shutdown, gets InvalidRequest. exit ends the session with
// status 0 after shutdown, 1 otherwise, and so does the end of the input.
// Unknown requests get MethodNotFound; unknown notifications, those of "$/"
// among them, are ignored. Malformed JSON gets ParseError (id null), a
// message that is no request InvalidRequest. Running out of memory on a
// message gives InternalError for it, and the server goes on.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "lsp/document_kind.h"
#include "lsp/document_store.h"
#include "lsp/framing.h"
#include "lsp/json_rpc.h"
#include "lsp/lifecycle.h"
#include "lsp/settings.h"
#include "lsp/template_features.h"

namespace lsp {

// Where the server's messages go, one whole message at a time.
class Outbox {
 public:
  virtual ~Outbox() = default;
  virtual void send(const Json& message) = 0;
};

class Server final : public FramedInput {
 public:
  // `version` is the one initialize tells the client.
  Server(Outbox& out, TemplateFeatures& templates, std::string version);

  void message(std::string body) override;
  void refused(Refusal why, std::size_t length, std::string_view head) override;
  void broken_header(std::string_view problem) override;
  // The client's stream ended.
  void end_of_input() { lifecycle_.exit(); }

  // Set once the session is over.
  std::optional<int> exit_status() const { return lifecycle_.exit_status(); }

 private:
  using Answer = std::variant<Json, RpcError>;
  using RequestHandler = Answer (Server::*)(const Json& params);
  using NotificationHandler = void (Server::*)(const Json& params);
  struct RequestMethod {
    std::string_view name;
    RequestHandler handle;
  };
  struct NotificationMethod {
    std::string_view name;
    NotificationHandler handle;
  };
  static const RequestMethod kRequests[];
  static const NotificationMethod kNotifications[];

  void dispatch(const Incoming& in);
  void handle_request(const Incoming& in);
  void handle_notification(const Incoming& in);

  // Lifecycle (server.cpp).
  Answer initialize(const Json& params);
  Answer shutdown(const Json& params);
  void initialized(const Json& params);
  void exit(const Json& params);

  // Documents and their diagnostics (server_documents.cpp).
  void did_open(const Json& params);
  void did_change(const Json& params);
  void did_save(const Json& params);
  void did_close(const Json& params);
  void did_change_configuration(const Json& params);
  void take_settings(const Json& settings);
  void refresh(Document& doc);
  void publish(Document& doc);
  void clear(std::string_view uri);

  // Features (server_features.cpp).
  Answer completion(const Json& params);
  Answer hover(const Json& params);
  Answer definition(const Json& params);
  Answer document_symbol(const Json& params);
  TemplateContext template_context(const Document& doc, std::size_t offset, bool with_site);

  // What the user reads (window/showMessage) and what goes to the client's
  // log (window/logMessage); 1 error, 2 warning, 3 information.
  void tell(int type, std::string_view text);
  void log(int type, std::string_view text);

  Outbox& out_;
  TemplateFeatures& templates_;
  std::string version_;
  Lifecycle lifecycle_;
  Encoding encoding_ = Encoding::Utf16;
  std::string workspace_root_;
  Settings settings_;
  DocumentClassifier classifier_;
  DocumentStore documents_;
};

}  // namespace lsp
