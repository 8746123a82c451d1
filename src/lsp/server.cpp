/*
 * Runs one session. A body goes from message through dispatch to handle_request or
 * handle_notification, which ask the lifecycle first and then look the method up in a table of
 * member function pointers. Request handlers return a result or an error, which handle_request
 * sends; notification handlers send what they need themselves. Memory and JSON failures on the way
 * end in message, so that the next message can still be handled.
 */
#include "lsp/server.h"

#include <new>
#include <stdexcept>

#include "lsp/capabilities.h"
#include "lsp/params.h"

namespace lsp {
namespace {

constexpr int kError = 1;

DocumentClassifier default_classifier() {
  // The result is taken without a test, so default settings must keep giving a valid classifier.
  return std::move(DocumentClassifier::from(Settings{})).value();
}

std::string mib(std::size_t bytes) {
  // The shift divides by 1048576 and rounds down: 8388608 bytes give "8 MiB".
  return std::to_string(bytes >> 20) + " MiB";
}

}  // namespace

// A request method is reached only by its entry here. The stage is checked before the lookup, so
// handlers need not check it.
const Server::RequestMethod Server::kRequests[] = {
    {"initialize", &Server::initialize},
    {"shutdown", &Server::shutdown},
    {"textDocument/completion", &Server::completion},
    {"textDocument/hover", &Server::hover},
    {"textDocument/definition", &Server::definition},
    {"textDocument/documentSymbol", &Server::document_symbol},
};

const Server::NotificationMethod Server::kNotifications[] = {
    {"initialized", &Server::initialized},
    {"exit", &Server::exit},
    {"textDocument/didOpen", &Server::did_open},
    {"textDocument/didChange", &Server::did_change},
    {"textDocument/didSave", &Server::did_save},
    {"textDocument/didClose", &Server::did_close},
    {"workspace/didChangeConfiguration", &Server::did_change_configuration},
};

// Both references are kept, so the outbox and the features must outlive the server.
Server::Server(Outbox& out, TemplateFeatures& templates, std::string version)
    : out_(out),
      templates_(templates),
      version_(std::move(version)),
      classifier_(default_classifier()) {}

void Server::message(std::string body) {
  if (exit_status()) return;  // what follows exit is not read
  // These stand outside the try so that the code after the catches knows whether an answer is
  // owed, and to which id.
  Json id;
  bool is_request = false;
  std::string failure;
  try {
    Incoming in = read_incoming(body);
    // The swap gives the body's memory back before the handlers run, where clear() may keep it.
    // Nothing in `in` may therefore point into the body.
    std::string().swap(body);
    is_request = in.kind == Incoming::Kind::Request;
    id = in.id;
    dispatch(in);
    return;
  } catch (const std::bad_alloc&) {
    failure = "out of memory";
  } catch (const std::length_error&) {
    failure = "out of memory";
  } catch (const Json::exception& e) {
    failure = std::string("internal error: ") + e.what();
  }
  // Building the reply takes memory too, so it has a try of its own.
  try {
    if (is_request) {
      out_.send(error_response(id, RpcError{ErrorCode::InternalError, failure}));
    } else {
      log(kError, "psapgen-ls: a notification was dropped: " + failure);
    }
  } catch (const std::exception&) {
    // Nothing can be said without memory; the next message may fare better.
  }
}

void Server::dispatch(const Incoming& in) {
  switch (in.kind) {
    case Incoming::Kind::Invalid:
      out_.send(error_response(in.id, in.error));
      return;
    case Incoming::Kind::Response:
      return;  // the server sends no requests, so no answer is awaited
    case Incoming::Kind::Request:
      handle_request(in);
      return;
    case Incoming::Kind::Notification:
      handle_notification(in);
      return;
  }
}

void Server::handle_request(const Incoming& in) {
  switch (lifecycle_.admit_request(in.method)) {
    case Lifecycle::Admission::Handle:
      break;
    case Lifecycle::Admission::NotInitialized:
      out_.send(error_response(
          in.id, {ErrorCode::ServerNotInitialized, "the server is not initialized yet"}));
      return;
    case Lifecycle::Admission::AfterShutdown:
      out_.send(error_response(in.id, {ErrorCode::InvalidRequest, "the server is shut down"}));
      return;
    case Lifecycle::Admission::AlreadyInitialized:
      out_.send(
          error_response(in.id, {ErrorCode::InvalidRequest, "initialize was received before"}));
      return;
  }
  for (const RequestMethod& method : kRequests) {
    if (method.name != in.method) continue;
    Answer answer = (this->*method.handle)(in.params);
    if (const RpcError* error = std::get_if<RpcError>(&answer)) {
      out_.send(error_response(in.id, *error));
    } else {
      out_.send(response(in.id, std::move(std::get<Json>(answer))));
    }
    return;
  }
  // Comes after the stage check: an unknown method sent before initialize gets
  // ServerNotInitialized, not MethodNotFound.
  out_.send(error_response(in.id, {ErrorCode::MethodNotFound, "method not found: " + in.method}));
}

void Server::handle_notification(const Incoming& in) {
  // A notification has no answer, so one that is not admitted, or has no entry in the table, is
  // dropped without a word to the client.
  if (!lifecycle_.admit_notification(in.method)) return;
  for (const NotificationMethod& method : kNotifications) {
    if (method.name == in.method) {
      (this->*method.handle)(in.params);
      return;
    }
  }
}

void Server::refused(Refusal why, std::size_t length, std::string_view head) {
  if (exit_status()) return;
  const std::string what = "a message of " + std::to_string(length) + " bytes";
  const std::string text = why == Refusal::TooLarge
                               ? what + " was refused: larger than " + mib(kMaxMessageBytes) +
                                     " (" + std::to_string(kMaxMessageBytes) + " bytes)"
                               : what + " was dropped: out of memory";
  try {
    // The body was not parsed, so the id is sought in its first bytes. With an id, the client's
    // request gets an error and does not wait for ever; without one, the text goes to the user.
    const Json id = unparsed_id(head);
    if (!id.is_null()) {
      const ErrorCode code =
          why == Refusal::TooLarge ? ErrorCode::InvalidRequest : ErrorCode::InternalError;
      out_.send(error_response(id, RpcError{code, text}));
    } else {
      tell(kError, "psapgen-ls: " + text);
    }
  } catch (const std::exception&) {
    // Out of memory: the message stays unanswered.
  }
}

void Server::broken_header(std::string_view problem) {
  if (exit_status()) return;
  try {
    log(kError, "psapgen-ls: input skipped up to the next Content-Length: " + std::string(problem));
  } catch (const std::exception&) {
  }
}

Server::Answer Server::initialize(const Json& params) {
  // Returning here leaves the stage as it was, so the client may send initialize again.
  if (!params.is_object()) return RpcError{ErrorCode::InvalidParams, "initialize needs params"};
  const Json* capabilities = member(params, "capabilities");
  encoding_ = negotiate_encoding(capabilities != nullptr ? *capabilities : Json());
  workspace_root_ = workspace_root(params);
  // Problems with the options are told before initialize is answered, which the protocol allows
  // for window/showMessage.
  if (const Json* options = member(params, "initializationOptions")) take_settings(*options);
  lifecycle_.initialized();
  return initialize_result(encoding_, version_);
}

Server::Answer Server::shutdown(const Json& /*params*/) {
  // Only the stage changes; messages are still read until exit, which then gives status 0.
  lifecycle_.shut_down();
  return Json(nullptr);
}

void Server::initialized(const Json& /*params*/) {}

void Server::exit(const Json& /*params*/) {
  lifecycle_.exit();
}

void Server::tell(int type, std::string_view text) {
  out_.send(notification("window/showMessage", {{"type", type}, {"message", text}}));
}

void Server::log(int type, std::string_view text) {
  out_.send(notification("window/logMessage", {{"type", type}, {"message", text}}));
}

}  // namespace lsp
