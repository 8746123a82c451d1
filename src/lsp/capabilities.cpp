#include "lsp/capabilities.h"

#include "lsp/uri.h"

namespace lsp {
namespace {

constexpr int kIncrementalSync = 2;  // TextDocumentSyncKind.Incremental

std::string path_of_uri(const Json& uri) {
  if (!uri.is_string()) return {};
  return file_path(uri.get<std::string>()).value_or(std::string());
}

}  // namespace

Encoding negotiate_encoding(const Json& client_capabilities) {
  if (!client_capabilities.is_object()) return Encoding::Utf16;
  const auto general = client_capabilities.find("general");
  if (general == client_capabilities.end() || !general->is_object()) return Encoding::Utf16;
  const auto offered = general->find("positionEncodings");
  if (offered == general->end() || !offered->is_array()) return Encoding::Utf16;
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
  if (!initialize_params.is_object()) return {};
  if (const auto folders = initialize_params.find("workspaceFolders");
      folders != initialize_params.end() && folders->is_array() && !folders->empty() &&
      folders->front().is_object()) {
    if (const auto uri = folders->front().find("uri"); uri != folders->front().end()) {
      if (std::string path = path_of_uri(*uri); !path.empty()) return path;
    }
  }
  if (const auto uri = initialize_params.find("rootUri"); uri != initialize_params.end()) {
    if (std::string path = path_of_uri(*uri); !path.empty()) return path;
  }
  if (const auto path = initialize_params.find("rootPath");
      path != initialize_params.end() && path->is_string()) {
    return path->get<std::string>();
  }
  return {};
}

}  // namespace lsp
