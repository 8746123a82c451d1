// Document URIs: the files they name, and the names psapgen gives templates.
#include "lsp/uri.h"

#include <gtest/gtest.h>

namespace lsp {
namespace {

// The scheme and the hex digits are read in either case, query and fragment are cut off, and a "%"
// without two digits stays as it is. Another host, a relative path or an encoded NUL gives
// nullopt.
TEST(Uri, FilePaths) {
  EXPECT_EQ(file_path("file:///srv/t/sbc.tmpl"), "/srv/t/sbc.tmpl");
  EXPECT_EQ(file_path("file://localhost/srv/a%20b.tmpl"), "/srv/a b.tmpl");
  EXPECT_EQ(file_path("FILE:/srv/x"), "/srv/x");
  EXPECT_EQ(file_path("file:///srv/%C3%A9t%c3%A9.yaml?query#part"), "/srv/\xC3\xA9t\xC3\xA9.yaml");
  EXPECT_EQ(file_path("file:///100%"), "/100%");
  EXPECT_EQ(file_path("file://host/srv/x"), std::nullopt);
  EXPECT_EQ(file_path("file:///a%00b"), std::nullopt);
  EXPECT_EQ(file_path("untitled:Untitled-1"), std::nullopt);
  EXPECT_EQ(file_path("file:relative"), std::nullopt);
}

// Escapes are decoded before the last segment is taken: "b%2Fc.tmpl" becomes "b/c.tmpl", hence
// "c.tmpl".
TEST(Uri, DocumentPathsAndNames) {
  EXPECT_EQ(document_path("untitled:Untitled-1"), "Untitled-1");
  EXPECT_EQ(document_name("file:///srv/t/sbc.yaml.tmpl"), "sbc.yaml.tmpl");
  EXPECT_EQ(document_name("file:///srv/t/"), "t");
  EXPECT_EQ(document_name("untitled:new.tmpl"), "new.tmpl");
  EXPECT_EQ(document_name("vscode-notebook-cell:/a/b%2Fc.tmpl#x"), "c.tmpl");
}

// "#", "?" and "%" must be escaped, or reading the URI back would cut or change the path.
TEST(Uri, FileUris) {
  EXPECT_EQ(file_uri("/srv/a b/é.yaml"), "file:///srv/a%20b/%C3%A9.yaml");
  EXPECT_EQ(file_path(file_uri("/x/%#?;")), "/x/%#?;");
}

}  // namespace
}  // namespace lsp
