// JSON-RPC 2.0 as the protocol uses it: what an incoming message is, the
// error codes, and the messages the server sends.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace lsp {

using Json = nlohmann::json;

enum class ErrorCode : int {
  ParseError = -32700,
  InvalidRequest = -32600,
  MethodNotFound = -32601,
  InvalidParams = -32602,
  InternalError = -32603,
  ServerNotInitialized = -32002,
};

// An error answered to a request.
struct RpcError {
  ErrorCode code = ErrorCode::InternalError;
  std::string message;
};

// One message from the client, classified.
struct Incoming {
  enum class Kind : unsigned char { Request, Notification, Response, Invalid };
  Kind kind = Kind::Invalid;
  Json id;  // Request: its id; Invalid: its id when that was usable, else null
  std::string method;
  Json params;     // null when the message has none
  RpcError error;  // Invalid: ParseError or InvalidRequest, with what is wrong
};

// Parses and classifies a message body. A body nested deeper than
// kMaxJsonNesting or holding more than kMaxJsonValues values is refused
// unparsed, as an invalid request (with its id, when find_id finds it).
Incoming read_incoming(std::string_view body);

// The id of a message whose body is not parsed (too large, too deep, too
// many values), as find_id finds it in the first kIdSearchBytes bytes, when
// it is one a response can carry (a string or an integer); null otherwise.
Json unparsed_id(std::string_view body);

Json response(const Json& id, Json result);
Json error_response(const Json& id, const RpcError& error);
Json notification(std::string_view method, Json params);

// `message` as JSON text. Bytes that are not UTF-8 (a text the decoder cut
// in the middle of a character) are written as U+FFFD.
std::string serialize(const Json& message);

}  // namespace lsp
