/*
 * Settles what the initialize request decides: the unit in which positions are counted, the
 * features announced to the client and the root folder. The three functions share no state, so the
 * encoding that negotiate_encoding picks has to be handed to initialize_result, or the client
 * would count positions in another unit than the server. A missing member of the params leads to
 * the next choice rather than to an error.
 */
#include "lsp/capabilities.h"

#include <optional>

#include "lsp/params.h"
#include "lsp/uri.h"

namespace lsp {
namespace {

constexpr int kIncrementalSync = 2;  // TextDocumentSyncKind.Incremental

// The path of the file URI in the member `name` of `object`, or empty.
std::string path_of_uri(const Json& object, std::string_view name) {
  const std::optional<std::string> uri = string_member(object, name);
  if (!uri) return {};
  return file_path(*uri).value_or(std::string());
}

}  // namespace

Encoding negotiate_encoding(const Json& client_capabilities) {
  const Json* general = member(client_capabilities, "general");
  const Json* offered = general != nullptr ? member(*general, "positionEncodings") : nullptr;
  if (offered == nullptr || !offered->is_array()) return Encoding::Utf16;
  // The client's order of preference is ignored: ["utf-16", "utf-8"] still gives UTF-8.
  for (const Json& encoding : *offered) {
    if (encoding == "utf-8") return Encoding::Utf8;
  }
  return Encoding::Utf16;
}

Json initialize_result(Encoding encoding, std::string_view version) {
  const Json capabilities{
      {"positionEncoding", encoding == Encoding::Utf8 ? "utf-8" : "utf-16"},
      {"textDocumentSync", {{"openClose", true}, {"change", kIncrementalSync}}},
      {"completionProvider", {{"triggerCharacters", {".", "$", "\""}}, {"resolveProvider", false}}},
      {"hoverProvider", true},
      {"definitionProvider", true},
      {"documentSymbolProvider", true},
  };
  return Json{{"capabilities", capabilities},
              {"serverInfo", {{"name", "psapgen-ls"}, {"version", version}}}};
}

std::string workspace_root(const Json& initialize_params) {
  if (const Json* folders = member(initialize_params, "workspaceFolders");
      folders != nullptr && folders->is_array() && !folders->empty()) {
    // Later folders are not tried: when the first has no file path, rootUri is next.
    if (std::string path = path_of_uri(folders->front(), "uri"); !path.empty()) return path;
  }
  if (std::string path = path_of_uri(initialize_params, "rootUri"); !path.empty()) return path;
  // rootPath is taken as it stands, without the URI decoding.
  return string_member(initialize_params, "rootPath").value_or(std::string());
}

}  // namespace lsp
