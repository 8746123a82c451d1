/*
 * Builds one flat table of known keys at compile time from the field tables of three record types,
 * then finds where a file writes them. `key_lines` parses the first document and lets a
 * `KeyLister` walk its nodes from the root, going into the labels mapping and the two address
 * lists. `first_key_line` searches that result. The keys handed out are views of the static table,
 * so they outlive the parsed document.
 */
#include "sitedata/site_keys.h"

#include <array>
#include <new>

#include "sitedata/document_reader.h"
#include "sitedata/record_fields.h"

namespace sitedata {
namespace {

// The cases follow the order of the alternatives in `Member`, so reordering those changes the
// answers; an index above 2 gives Labels.
template <class Record>
constexpr KeyValue value_of(const typename Field<Record>::Member& member) {
  switch (member.index()) {
    case 0:
      return KeyValue::Text;
    case 1:
      return KeyValue::Flag;
    case 2:
      return KeyValue::AddressList;
    default:
      return KeyValue::Labels;
  }
}

template <class Record>
constexpr void add_level(KeyLevel level, auto& keys, std::size_t& at) {
  for (const Field<Record>& field : RecordFields<Record>::kFields) {
    keys[at++] = SiteKey{level, field.key, value_of<Record>(field.member)};
  }
}

constexpr std::size_t kKeyCount = RecordFields<yamlDataStruct>::kFields.size() +
                                  RecordFields<Labels>::kFields.size() +
                                  RecordFields<AddressPair>::kFields.size();

constexpr std::array<SiteKey, kKeyCount> all_keys() {
  // `kKeyCount` must sum the same tables that are added below. `at` runs on from one level to the
  // next, so the call order is the order of `site_keys()`.
  std::array<SiteKey, kKeyCount> keys{};
  std::size_t at = 0;
  add_level<yamlDataStruct>(KeyLevel::TopLevel, keys, at);
  add_level<Labels>(KeyLevel::Labels, keys, at);
  add_level<AddressPair>(KeyLevel::AddressPair, keys, at);
  return keys;
}

constexpr std::array<SiteKey, kKeyCount> kSiteKeys = all_keys();

// The key of `level` whose text is `text`, or an empty view.
std::string_view known_key(KeyLevel level, std::string_view text) {
  for (const SiteKey& key : kSiteKeys) {
    if (key.level == level && key.key == text) return key.key;
  }
  return {};
}

// Lists the keys of one mapping that `level` reads, and goes into the
// values that hold further read keys.
class KeyLister {
 public:
  explicit KeyLister(const Document& document) : doc_(document) {}

  std::vector<KeyLine> run() {
    if (!doc_.empty()) mapping(Document::root(), KeyLevel::TopLevel, {}, 0);
    return std::move(lines_);
  }

 private:
  void mapping(NodeIndex index, KeyLevel level, std::string_view list, std::size_t item) {
    index = doc_.target(index);
    if (doc_.node(index).kind != NodeKind::kMapping) return;
    NodeIndex end = doc_.subtree_end(index);
    // A key's subtree ends where its value starts, and the value's ends at the next key. With two
    // scalar pairs in a mapping at node 0, the keys are nodes 1 and 3 and `end` is 5.
    for (NodeIndex key = index + 1; key < end;) {
      NodeIndex value = doc_.subtree_end(key);
      const Node& node = doc_.node(key);
      std::string_view name =
          node.kind == NodeKind::kScalar ? known_key(level, doc_.text(key)) : std::string_view();
      if (!name.empty()) {
        lines_.push_back(KeyLine{level, name, list, item, node.line});
        if (level == KeyLevel::TopLevel) inside(name, value);
      }
      key = doc_.subtree_end(value);
    }
  }

  void inside(std::string_view key, NodeIndex value) {
    if (key == "sbc:labels") mapping(value, KeyLevel::Labels, {}, 0);
    if (key != "sbc:network" && key != "srx:network") return;
    NodeIndex list = doc_.target(value);
    if (doc_.node(list).kind != NodeKind::kSequence) return;
    // Counts mappings only: in a list of mapping, scalar, mapping, the pairs get items 0 and 1.
    std::size_t item = 0;
    for (NodeIndex at = list + 1; at < doc_.subtree_end(list); at = doc_.subtree_end(at)) {
      if (doc_.node(doc_.target(at)).kind != NodeKind::kMapping) continue;
      mapping(at, KeyLevel::AddressPair, key, item++);
    }
  }

  const Document& doc_;
  std::vector<KeyLine> lines_;
};

}  // namespace

std::span<const SiteKey> site_keys() {
  return kSiteKeys;
}

std::vector<KeyLine> key_lines(std::string_view bytes) {
  static constexpr auto kTopLevelKeys = top_level_keys();
  try {
    auto document = read_first_document(bytes, kTopLevelKeys);
    if (!document) return {};
    return KeyLister(document.value()).run();
  } catch (const std::bad_alloc&) {
    // Running out of memory looks the same to the caller as a document that does not read.
    return {};
  }
}

std::uint32_t first_key_line(std::string_view bytes, std::string_view key) {
  if (key.empty()) return 0;
  // Levels are not compared, so `ip6` finds the first address pair that has it, in whichever list.
  // Each call parses the file again.
  for (const KeyLine& written : key_lines(bytes)) {
    if (written.key == key) return written.line;
  }
  return 0;
}

}  // namespace sitedata
