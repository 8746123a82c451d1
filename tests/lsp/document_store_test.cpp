// Open documents and their changes: whole texts and ranges, in order, with
// positions in either encoding; the bounds close a document rather than
// keep a text that is no longer the client's.
#include "lsp/document_store.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lsp {
namespace {

// A change of one range. Lines and characters count from zero and the end is exclusive: edit({0,
// 1}, {1, 1}, "") on "ab\ncd" removes "b\nc" and leaves "ad".
TextChange edit(Position start, Position end, std::string text) {
  return TextChange{TextChange::Range{start, end}, std::move(text)};
}

// A change without a range replaces the whole text, whatever was there before.
TextChange whole(std::string text) {
  return TextChange{std::nullopt, std::move(text)};
}

struct EditCase {
  const char* name;
  std::string before;
  std::vector<TextChange> changes;
  // The unit in which the characters of the positions are counted. After the emoji "a" stands at
  // character 2 in UTF-16 and at 4 in UTF-8, so the two surrogate rows delete the same letter with
  // different numbers.
  Encoding encoding;
  std::string after;
};

class Edits : public testing::TestWithParam<EditCase> {};

TEST_P(Edits, ApplyInOrder) {
  const EditCase& c = GetParam();
  DocumentStore store;
  ASSERT_TRUE(store.open("file:///t.tmpl", "gotmpl", 1, c.before));
  // The ranges of each change refer to the text left by the one before it, not to the text before
  // the call. SeveralInOrder goes "abc", "abcd", "bcd", then "x" by the whole text, then "xy";
  // applied in another order the result would differ.
  ASSERT_TRUE(store.change("file:///t.tmpl", 2, c.changes, c.encoding));
  const Document* doc = store.find("file:///t.tmpl");
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->text, c.after);
  // The document takes the version that came with the change.
  EXPECT_EQ(doc->version, 2);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, Edits,
    testing::Values(
        EditCase{"Insert", "ab\ncd", {edit({1, 1}, {1, 1}, "X")}, Encoding::Utf16, "ab\ncXd"},
        EditCase{"Delete", "ab\ncd", {edit({0, 1}, {1, 1}, "")}, Encoding::Utf16, "ad"},
        EditCase{"ReplaceAcrossLines",
                 "one\ntwo\nthree",
                 {edit({0, 2}, {2, 2}, "E\nTW")},
                 Encoding::Utf16,
                 "onE\nTWree"},
        EditCase{"WholeText", "old", {whole("new\n")}, Encoding::Utf16, "new\n"},
        EditCase{"SeveralInOrder",
                 "abc",
                 {edit({0, 3}, {0, 3}, "d"), edit({0, 0}, {0, 1}, ""), whole("x"),
                  edit({0, 1}, {0, 1}, "y")},
                 Encoding::Utf16,
                 "xy"},
        // "😀" is two UTF-16 code units and four bytes.
        EditCase{"AfterSurrogatePairInUtf16",
                 "\xF0\x9F\x98\x80"
                 "ab",
                 {edit({0, 2}, {0, 3}, "")},
                 Encoding::Utf16,
                 "\xF0\x9F\x98\x80"
                 "b"},
        EditCase{"AfterSurrogatePairInUtf8",
                 "\xF0\x9F\x98\x80"
                 "ab",
                 {edit({0, 4}, {0, 5}, "")},
                 Encoding::Utf8,
                 "\xF0\x9F\x98\x80"
                 "b"},
        EditCase{"AfterTwoByteCharacter",
                 "\xC3\xA9x\n",
                 {edit({0, 1}, {0, 2}, "yz")},
                 Encoding::Utf16,
                 "\xC3\xA9yz\n"},
        EditCase{"OnCarriageReturnLines",
                 "a\r\nb\rc",
                 {edit({2, 0}, {2, 1}, "C")},
                 Encoding::Utf16,
                 "a\r\nb\rC"},
        EditCase{
            "PastTheLineEnd", "ab\ncd", {edit({0, 9}, {0, 9}, "!")}, Encoding::Utf16, "ab!\ncd"},
        EditCase{"PastTheLastLine", "ab", {edit({5, 0}, {6, 0}, "\nz")}, Encoding::Utf16, "ab\nz"},
        EditCase{"ReversedRange", "abcd", {edit({0, 3}, {0, 1}, "-")}, Encoding::Utf16, "a-d"}),
    [](const testing::TestParamInfo<EditCase>& p) { return p.param.name; });

TEST(DocumentStore, OpensFindsAndCloses) {
  DocumentStore store;
  ASSERT_TRUE(store.open("file:///b", "yaml", 3, "x"));
  ASSERT_TRUE(store.open("file:///a", "yaml", 1, "y"));
  ASSERT_TRUE(store.open("file:///a", "yaml", 2, "z"));  // opened again: replaced
  std::vector<std::string> uris;
  for (const Document* doc : store.documents()) uris.push_back(doc->uri + "=" + doc->text);
  // The documents come sorted by uri, not in the order of opening: b was opened first. The second
  // open of a left one entry with the new text, not two.
  EXPECT_EQ(uris, (std::vector<std::string>{"file:///a=z", "file:///b=x"}));
  store.close("file:///a");
  EXPECT_EQ(store.find("file:///a"), nullptr);
  // A change does not open a document: for a uri that is not open it fails, even with a whole
  // text.
  EXPECT_FALSE(store.change("file:///a", 4, {whole("q")}, Encoding::Utf16));
}

// The texts are empty so that the count of documents is the only bound this test can reach.
TEST(DocumentStore, RefusesTooManyDocuments) {
  DocumentStore store;
  for (std::size_t i = 0; i < kMaxOpenDocuments; ++i) {
    ASSERT_TRUE(store.open("file:///" + std::to_string(i), "yaml", 1, ""));
  }
  const base::Result<Document*> one_more = store.open("file:///x", "yaml", 1, "");
  ASSERT_FALSE(one_more);
  EXPECT_EQ(one_more.error().text,
            "file:///x: more than " + std::to_string(kMaxOpenDocuments) + " documents open");
}

// The bound itself is still allowed: one byte more is refused, and exactly kMaxDocumentBytes is
// taken. The refused open also leaves the uri free for the second try.
TEST(DocumentStore, RefusesADocumentPastItsBound) {
  DocumentStore store;
  const base::Result<Document*> opened =
      store.open("file:///big", "yaml", 1, std::string(kMaxDocumentBytes + 1, 'x'));
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error().text, "file:///big: text larger than 4 MiB");
  EXPECT_TRUE(store.open("file:///big", "yaml", 1, std::string(kMaxDocumentBytes, 'x')));
}

TEST(DocumentStore, RefusesMoreTextThanAllDocumentsMayHold) {
  DocumentStore store;
  // As many full documents as the total allows. The test needs kMaxOpenTextBytes to be a multiple
  // of kMaxDocumentBytes, or the remainder would have room for the one byte that must be refused,
  // and the number must not exceed kMaxOpenDocuments, or the loop itself would fail.
  const std::size_t documents = kMaxOpenTextBytes / kMaxDocumentBytes;
  for (std::size_t i = 0; i < documents; ++i) {
    ASSERT_TRUE(
        store.open("file:///" + std::to_string(i), "yaml", 1, std::string(kMaxDocumentBytes, 'x')));
  }
  EXPECT_FALSE(store.open("file:///more", "yaml", 1, "x"));
  // Closing gives the bytes of the document back to the total, so the same open that failed now
  // succeeds.
  store.close("file:///0");
  EXPECT_TRUE(store.open("file:///more", "yaml", 1, "x"));
}

// A change past a bound cannot be taken, and the text without it is no
// longer the client's: the document is closed.
TEST(DocumentStore, ChangePastTheBoundClosesTheDocument) {
  DocumentStore store;
  ASSERT_TRUE(store.open("file:///t", "yaml", 1, "abc"));
  // The inserted text fits the bound by itself; together with the three bytes already there it
  // does not. The result of the edit is what counts.
  const base::Status changed = store.change(
      "file:///t", 2, {edit({0, 0}, {0, 0}, std::string(kMaxDocumentBytes, 'x'))}, Encoding::Utf16);
  ASSERT_FALSE(changed);
  EXPECT_EQ(changed.error().text, "file:///t: text larger than 4 MiB");
  EXPECT_EQ(store.find("file:///t"), nullptr);
  // After the forced close the store still works and takes a document of the full size.
  EXPECT_TRUE(store.open("file:///u", "yaml", 1, std::string(kMaxDocumentBytes, 'y')));
}

TEST(DocumentStore, EditsOfOneChangeHaveAWorkBound) {
  DocumentStore store;
  ASSERT_TRUE(store.open("file:///t", "yaml", 1, std::string(kMaxDocumentBytes, 'x')));
  // One edit more than the work bound pays for when each goes through a full document. With the 4
  // MiB and 256 MiB that the error texts name, 256 / 4 + 1 is 65 edits.
  const std::size_t edits = kMaxEditWorkBytes / kMaxDocumentBytes + 1;
  // Each edit swaps one byte for one byte, so the text stays exactly at its size bound and only
  // the work bound can stop the change.
  std::vector<TextChange> changes(edits, edit({0, 0}, {0, 1}, "y"));
  const base::Status changed = store.change("file:///t", 2, changes, Encoding::Utf16);
  ASSERT_FALSE(changed);
  EXPECT_EQ(changed.error().text,
            "file:///t: edits of one change went through more than 256 MiB of text");
  // As with a text that is too large, the document is closed, because some of the client's edits
  // were not taken.
  EXPECT_EQ(store.find("file:///t"), nullptr);
}

}  // namespace
}  // namespace lsp
