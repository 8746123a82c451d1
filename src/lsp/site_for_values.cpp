/*
 * Picks a path in a fixed order: the setting when it is not empty, else site.yaml beside the
 * template. Only that default is looked up on disk; a path from the setting is returned whether or
 * not the file exists. The template's folder matters only for the default and for a relative
 * setting without a workspace root.
 */
#include "lsp/site_for_values.h"

#include <sys/stat.h>

#include "lsp/uri.h"

namespace lsp {
namespace {

std::string folder_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  // A slash at 0 is kept, so "/a.tmpl" gives "/" rather than an empty folder.
  return slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string joined(const std::string& folder, std::string_view relative) {
  return folder.ends_with('/') ? folder + std::string(relative)
                               : folder + "/" + std::string(relative);
}

bool is_file(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

}  // namespace

std::optional<std::string> site_for_values(std::string_view template_uri, std::string_view setting,
                                           std::string_view workspace_root) {
  const std::optional<std::string> template_path = file_path(template_uri);
  if (!setting.empty()) {
    if (setting.starts_with("file:")) return file_path(setting);
    if (setting.starts_with('/')) return std::string(setting);
    if (!workspace_root.empty()) return joined(std::string(workspace_root), setting);
    if (!template_path) return std::nullopt;
    return joined(folder_of(*template_path), setting);
  }
  if (!template_path) return std::nullopt;
  std::string beside = joined(folder_of(*template_path), "site.yaml");
  if (!is_file(beside)) return std::nullopt;
  return beside;
}

}  // namespace lsp
