/*
 * Turns a message body into a classified Incoming, and builds and serializes the messages that go
 * out. read_incoming measures the body's nesting and value count first, so that one over a limit
 * is never built as a Json tree, then parses it and checks its members in turn. Failures come back
 * as Invalid values rather than exceptions, with the id whenever a usable one was found.
 */
#include "lsp/json_rpc.h"

#include <optional>

#include "lsp/json_scan.h"

namespace lsp {
namespace {

Incoming invalid(ErrorCode code, std::string message, Json id = nullptr) {
  Incoming in;
  in.kind = Incoming::Kind::Invalid;
  in.id = std::move(id);
  in.error = RpcError{code, std::move(message)};
  return in;
}

// Turns down 1.5, true, null and objects, and also the discarded value that a failed parse leaves.
bool usable_id(const Json& id) {
  return id.is_string() || id.is_number_integer();
}

// Why a body is not parsed at all, if it is not.
std::optional<std::string> refused_unparsed(std::string_view body) {
  const JsonShape shape = shape_of(body);
  if (shape.depth > kMaxJsonNesting) {
    return "JSON nested deeper than " + std::to_string(kMaxJsonNesting) + " levels";
  }
  if (shape.values > kMaxJsonValues) {
    return "JSON of more than " + std::to_string(kMaxJsonValues) + " values";
  }
  return std::nullopt;
}

}  // namespace

Json unparsed_id(std::string_view body) {
  const std::string id_text = find_id(body.substr(0, kIdSearchBytes));
  // find_id gives raw JSON text, a string's quotes included, so it is parsed to get the value.
  Json id = id_text.empty() ? Json() : Json::parse(id_text, nullptr, false);
  return usable_id(id) ? id : Json(nullptr);
}

Incoming read_incoming(std::string_view body) {
  if (const std::optional<std::string> refusal = refused_unparsed(body)) {
    return invalid(ErrorCode::InvalidRequest, *refusal, unparsed_id(body));
  }
  Json message = Json::parse(body, nullptr, /*allow_exceptions=*/false);
  if (message.is_discarded()) return invalid(ErrorCode::ParseError, "malformed JSON");
  if (!message.is_object()) {
    return invalid(ErrorCode::InvalidRequest, "a message must be a JSON object");
  }
  const auto id = message.find("id");
  const bool has_id = id != message.end();
  // Carried into the errors below, so that the client can tell which request failed.
  Json usable = has_id && usable_id(*id) ? *id : Json(nullptr);
  const auto version = message.find("jsonrpc");
  if (version == message.end() || *version != "2.0") {
    return invalid(ErrorCode::InvalidRequest, "\"jsonrpc\" must be \"2.0\"", usable);
  }
  const auto method = message.find("method");
  if (method == message.end()) {
    if (has_id && (message.contains("result") || message.contains("error"))) {
      Incoming in;
      in.kind = Incoming::Kind::Response;
      in.id = usable;
      return in;
    }
    return invalid(ErrorCode::InvalidRequest, "a message must have a \"method\"", usable);
  }
  if (!method->is_string()) {
    return invalid(ErrorCode::InvalidRequest, "\"method\" must be a string", usable);
  }
  // An id that is present but unusable, null included, is an error; taken as absent, it would turn
  // the message into a notification that gets no answer.
  if (has_id && !usable_id(*id)) {
    return invalid(ErrorCode::InvalidRequest, "\"id\" must be an integer or a string");
  }
  Incoming in;
  in.kind = has_id ? Incoming::Kind::Request : Incoming::Kind::Notification;
  in.id = std::move(usable);
  in.method = method->get<std::string>();
  if (const auto params = message.find("params"); params != message.end()) {
    if (!params->is_object() && !params->is_array()) {
      return invalid(ErrorCode::InvalidRequest, "\"params\" must be an object or an array", in.id);
    }
    in.params = std::move(*params);
  }
  return in;
}

Json response(const Json& id, Json result) {
  return Json{{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}};
}

// The library makes an object of a braced list whose elements are all pairs starting with a
// string, so "error" becomes an object with "code" and "message".
Json error_response(const Json& id, const RpcError& error) {
  return Json{{"jsonrpc", "2.0"},
              {"id", id},
              {"error", {{"code", static_cast<int>(error.code)}, {"message", error.message}}}};
}

Json notification(std::string_view method, Json params) {
  return Json{{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}};
}

std::string serialize(const Json& message) {
  // The -1 keeps the text on one line. The library's default error handler would throw on bytes
  // that are not UTF-8.
  return message.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace lsp
