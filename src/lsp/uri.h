// Documents are named by URIs; files by "file:" URIs.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lsp {

// The path that a "file:" URI names, its escapes decoded ("file:///a%20b"
// names "/a b"); nothing for another scheme, another host than localhost, or
// a path with an escaped NUL byte.
std::optional<std::string> file_path(std::string_view uri);

// The path part of any URI, escapes decoded, without query and fragment: the
// file's path for "file:" URIs, what follows the scheme for others
// ("untitled:Untitled-1" gives "Untitled-1").
std::string document_path(std::string_view uri);

// The last element of a document's path, as psapgen names a template in its
// texts: "sbc.yaml.tmpl" for "file:///srv/t/sbc.yaml.tmpl".
std::string document_name(std::string_view uri);

// The "file:" URI of an absolute path, with the bytes that a URI may not hold
// escaped.
std::string file_uri(std::string_view path);

}  // namespace lsp
