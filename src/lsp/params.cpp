/*
 * Reads typed values out of JSON of any shape. The lookup in member gives nullptr for a value that
 * is no object, and the typed readers build on it, testing the type before they convert, so a
 * wrong type gives an empty optional and not an exception.
 */
#include "lsp/params.h"

#include <algorithm>
#include <limits>

namespace lsp {
namespace {

std::optional<std::uint32_t> coordinate(const Json& object, std::string_view name) {
  const Json* value = member(object, name);
  if (value == nullptr) return std::nullopt;
  // The clamp comes before the narrowing: 4294967296 becomes 4294967295, where a bare cast would
  // wrap it to 0.
  if (value->is_number_unsigned()) {
    const auto n = value->get<std::uint64_t>();
    return static_cast<std::uint32_t>(
        std::min<std::uint64_t>(n, std::numeric_limits<std::uint32_t>::max()));
  }
  // Unsigned numbers also pass is_number_integer, but they have returned above; this is for signed
  // storage, where -1 gives nothing.
  if (value->is_number_integer() && value->get<std::int64_t>() >= 0) {
    return static_cast<std::uint32_t>(std::min<std::int64_t>(
        value->get<std::int64_t>(), std::numeric_limits<std::uint32_t>::max()));
  }
  return std::nullopt;
}

}  // namespace

const Json* member(const Json& object, std::string_view name) {
  if (!object.is_object()) return nullptr;
  // The pointer leads into `object`, so it is good only while that object lives unchanged.
  const auto found = object.find(name);
  return found == object.end() ? nullptr : &*found;
}

std::optional<std::string> string_member(const Json& object, std::string_view name) {
  const Json* value = member(object, name);
  if (value == nullptr || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

std::optional<std::int64_t> integer_member(const Json& object, std::string_view name) {
  const Json* value = member(object, name);
  if (value == nullptr || !value->is_number_integer()) return std::nullopt;
  // Above 9223372036854775807 the conversion would come out negative, so such a value is refused,
  // not clamped as in coordinate.
  if (value->is_number_unsigned() &&
      value->get<std::uint64_t>() >
          static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    return std::nullopt;
  }
  return value->get<std::int64_t>();
}

std::optional<std::string> document_uri(const Json& params) {
  const Json* document = member(params, "textDocument");
  return document == nullptr ? std::nullopt : string_member(*document, "uri");
}

std::optional<Position> position_of(const Json& position) {
  const std::optional<std::uint32_t> line = coordinate(position, "line");
  const std::optional<std::uint32_t> character = coordinate(position, "character");
  if (!line || !character) return std::nullopt;
  return Position{*line, *character};
}

}  // namespace lsp
