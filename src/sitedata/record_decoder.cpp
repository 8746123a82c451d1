#include "sitedata/record_decoder.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "sitedata/base64.h"
#include "sitedata/record_fields.h"
#include "sitedata/repeated_keys.h"
#include "sitedata/scalar_value.h"
#include "sitedata/unmarshal_failures.h"
#include "sitedata/visit_budget.h"

namespace sitedata {
namespace {

constexpr NodeIndex kNoNode = static_cast<NodeIndex>(-1);

// Which fields of a record a mapping (or an earlier merged one) has set.
using FieldSet = std::uint32_t;

// The flag words besides the bool-tagged true and false.
std::optional<bool> flag_word(std::string_view text) {
  static constexpr std::array<std::string_view, 8> kTrue = {"y",   "Y",  "yes", "Yes",
                                                            "YES", "on", "On",  "ON"};
  static constexpr std::array<std::string_view, 8> kFalse = {"n",  "N",   "no",  "No",
                                                             "NO", "off", "Off", "OFF"};
  for (std::string_view word : kTrue) {
    if (text == word) return true;
  }
  for (std::string_view word : kFalse) {
    if (text == word) return false;
  }
  return std::nullopt;
}

class Decoder {
 public:
  explicit Decoder(const Document& document)
      : doc_(document),
        budget_(document.nodes_read(), document.file_bytes()),
        scalars_(document),
        known_unique_(document.size(), false) {}

  base::Result<yamlDataStruct> run() {
    yamlDataStruct record;
    if (!doc_.empty()) {
      auto decoded = decode_record_value(Document::root(), record);
      if (!decoded) return decoded.error();
    }
    if (!failures_.empty()) return failures_.take_error();
    return record;
  }

 private:
  // Follows an alias to the node it stands for, paying for its expansion.
  base::Result<NodeIndex> resolve(NodeIndex index) {
    const Node& node = doc_.node(index);
    if (node.kind != NodeKind::kAlias) return index;
    if (node.self_ref) {
      return base::Error{"yaml: anchor '" + std::string(doc_.text(index)) +
                         "' value contains itself"};
    }
    if (auto spent = budget_.expand(doc_.subtree_text_bytes(node.link)); !spent) {
      return spent.error();
    }
    return node.link;
  }

  // A value where a record is expected. Gives true when it was a mapping
  // without repeated keys and so was decoded into `out`.
  template <class Record>
  base::Result<bool> decode_record_value(NodeIndex value, Record& out) {
    auto resolved = resolve(value);
    if (!resolved) return resolved.error();
    NodeIndex index = resolved.value();
    const Node& node = doc_.node(index);
    constexpr std::string_view type = RecordFields<Record>::kTypeName;
    switch (node.kind) {
      case NodeKind::kMapping:
        return decode_mapping(index, out);
      case NodeKind::kSequence:
        failures_.add_collection(node.line, Tag::kSeq, type);
        return false;
      default:
        if (auto added = scalar_mismatch(index, type); !added) return added.error();
        return false;
    }
  }

  template <class Record>
  base::Result<bool> decode_mapping(NodeIndex mapping, Record& out) {
    auto repeated = report_repeated_keys(mapping);
    if (!repeated) return repeated.error();
    if (repeated.value()) return false;
    FieldSet claimed = 0;
    NodeIndex merge = kNoNode;
    if (auto done = decode_entries(mapping, out, claimed, merge); !done) return done.error();
    if (merge != kNoNode) {
      if (auto merged = apply_merges(merge, out, claimed); !merged) return merged.error();
    }
    return true;
  }

  // Decodes the keys of `mapping` that match a field not yet claimed, and
  // notes the value of its merge key.
  template <class Record>
  base::Status decode_entries(NodeIndex mapping, Record& out, FieldSet& claimed, NodeIndex& merge) {
    const auto& fields = RecordFields<Record>::kFields;
    NodeIndex end = doc_.subtree_end(mapping);
    for (NodeIndex key = mapping + 1; key < end;) {
      NodeIndex value = doc_.subtree_end(key);
      NodeIndex next_key = doc_.subtree_end(value);
      if (auto spent = budget_.spend(); !spent) return spent;
      if (is_merge_key(key)) {
        merge = value;
      } else {
        auto field = match_key(key, fields);
        if (!field) return field.error();
        std::size_t i = field.value();
        if (i < fields.size() && (claimed & (FieldSet{1} << i)) == 0) {
          claimed |= FieldSet{1} << i;
          if (auto done = decode_field(fields[i], value, out); !done) return done;
        }
      }
      key = next_key;
    }
    return {};
  }

  // Merges the mappings named by a merge key's value, first one first, each
  // followed by the mappings that it merges itself.
  template <class Record>
  base::Status apply_merges(NodeIndex merge_value, Record& out, FieldSet& claimed) {
    std::vector<NodeIndex> pending;
    if (auto pushed = push_merge_sources(merge_value, pending); !pushed) return pushed;
    while (!pending.empty()) {
      NodeIndex source = pending.back();
      pending.pop_back();
      auto repeated = report_repeated_keys(source);
      if (!repeated) return repeated.error();
      if (repeated.value()) continue;
      NodeIndex nested = kNoNode;
      if (auto done = decode_entries(source, out, claimed, nested); !done) return done;
      if (nested != kNoNode) {
        if (auto pushed = push_merge_sources(nested, pending); !pushed) return pushed;
      }
    }
    return {};
  }

  // Pushes the mappings of a merge value so that the first is taken first.
  base::Status push_merge_sources(NodeIndex merge_value, std::vector<NodeIndex>& pending) {
    auto resolved = resolve(merge_value);
    if (!resolved) return resolved.error();
    NodeIndex index = resolved.value();
    NodeKind kind = doc_.node(index).kind;
    if (kind == NodeKind::kMapping) {
      pending.push_back(index);
      return {};
    }
    if (kind != NodeKind::kSequence) return merge_failure();
    std::size_t first = pending.size();
    for (NodeIndex item = index + 1; item < doc_.subtree_end(index);
         item = doc_.subtree_end(item)) {
      if (auto spent = budget_.spend(); !spent) return spent;
      auto source = resolve(item);
      if (!source) return source.error();
      if (doc_.node(source.value()).kind != NodeKind::kMapping) return merge_failure();
      pending.push_back(source.value());
    }
    std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(first), pending.end());
    return {};
  }

  static base::Status merge_failure() {
    return base::Error{"yaml: merge key << needs a mapping or a list of mappings as its value"};
  }

  bool is_merge_key(NodeIndex key) const {
    const Node& node = doc_.node(key);
    return node.kind == NodeKind::kScalar && node.plain &&
           (node.tag == Tag::kNone || node.tag == Tag::kMerge) && doc_.text(key) == "<<";
  }

  // Reads a key as text and finds its field: the field's position, or
  // fields.size() for a key that is null, matches no field, or cannot be
  // read as text (a type failure).
  template <class Fields>
  base::Result<std::size_t> match_key(NodeIndex key, const Fields& fields) {
    auto resolved = resolve(key);
    if (!resolved) return resolved.error();
    NodeIndex index = resolved.value();
    if (doc_.node(index).kind != NodeKind::kScalar) {
      if (auto failed = wrong_collection(index, kTextTypeName); !failed) return failed.error();
      return fields.size();
    }
    auto scalar = scalars_.read(index);
    if (!scalar) return scalar.error();
    if (scalar.value().is_null()) return fields.size();
    std::string_view text = scalar.value().text();
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (fields[i].key == text) return i;
    }
    return fields.size();
  }

  template <class Record>
  base::Status decode_field(const Field<Record>& field, NodeIndex value, Record& out) {
    return std::visit(
        [&](auto member) -> base::Status {
          using Target = std::remove_reference_t<decltype(out.*member)>;
          if constexpr (std::is_same_v<Target, std::string>) {
            return decode_text(value, out.*member);
          } else if constexpr (std::is_same_v<Target, bool>) {
            return decode_flag(value, out.*member);
          } else if constexpr (std::is_same_v<Target, std::vector<AddressPair>>) {
            return decode_pair_list(value, out.*member);
          } else {
            auto decoded = decode_record_value(value, out.*member);
            if (!decoded) return decoded.error();
            return {};
          }
        },
        field.member);
  }

  base::Status decode_text(NodeIndex value, std::string& out) {
    auto resolved = resolve(value);
    if (!resolved) return resolved.error();
    NodeIndex index = resolved.value();
    if (doc_.node(index).kind != NodeKind::kScalar) return wrong_collection(index, kTextTypeName);
    auto scalar = scalars_.read(index);
    if (!scalar) return scalar.error();
    if (!scalar.value().is_null()) out.assign(scalar.value().text());
    return {};
  }

  base::Status decode_flag(NodeIndex value, bool& out) {
    auto resolved = resolve(value);
    if (!resolved) return resolved.error();
    NodeIndex index = resolved.value();
    if (doc_.node(index).kind != NodeKind::kScalar) return wrong_collection(index, kFlagTypeName);
    auto scalar = scalars_.read(index);
    if (!scalar) return scalar.error();
    const ScalarValue& flag = scalar.value();
    if (flag.is_null()) return {};
    if (flag.tag == Tag::kBool) {
      out = flag.written[0] == 't' || flag.written[0] == 'T';
      return {};
    }
    if (flag.tag == Tag::kStr) {
      if (std::optional<bool> word = flag_word(flag.written)) {
        out = *word;
        return {};
      }
    }
    failures_.add_scalar(doc_.node(index).line, flag.tag, flag.written, kFlagTypeName);
    return {};
  }

  base::Status decode_pair_list(NodeIndex value, std::vector<AddressPair>& out) {
    auto resolved = resolve(value);
    if (!resolved) return resolved.error();
    NodeIndex index = resolved.value();
    switch (doc_.node(index).kind) {
      case NodeKind::kMapping:
        return wrong_collection(index, kPairListTypeName);
      case NodeKind::kSequence:
        break;
      default:
        return scalar_mismatch(index, kPairListTypeName);
    }
    NodeIndex end = doc_.subtree_end(index);
    // Room for every item at once: a long list grown by doubling would
    // briefly take half as much again.
    std::size_t items = 0;
    for (NodeIndex item = index + 1; item < end; item = doc_.subtree_end(item)) ++items;
    out.reserve(items);
    for (NodeIndex item = index + 1; item < end; item = doc_.subtree_end(item)) {
      if (auto spent = budget_.spend(); !spent) return spent;
      AddressPair pair;
      auto decoded = decode_record_value(item, pair);
      if (!decoded) return decoded.error();
      if (decoded.value()) out.push_back(std::move(pair));
    }
    return {};
  }

  // A mapping or a list where a scalar is expected. A mapping with repeated
  // keys is reported for those alone.
  base::Status wrong_collection(NodeIndex index, std::string_view type) {
    const Node& node = doc_.node(index);
    if (node.kind == NodeKind::kSequence) {
      failures_.add_collection(node.line, Tag::kSeq, type);
      return {};
    }
    auto repeated = report_repeated_keys(index);
    if (!repeated) return repeated.error();
    if (!repeated.value()) failures_.add_collection(node.line, Tag::kMap, type);
    return {};
  }

  // A scalar where a list or a record is expected: a failure unless null.
  base::Status scalar_mismatch(NodeIndex index, std::string_view type) {
    auto scalar = scalars_.read(index);
    if (!scalar) return scalar.error();
    if (scalar.value().is_null()) return {};
    failures_.add_scalar(doc_.node(index).line, scalar.value().tag, scalar.value().written, type);
    return {};
  }

  // Reports every repetition among the scalar keys of `mapping`; gives true
  // when there was one. A mapping reached again through an alias is
  // reported again, but one without repetitions is examined only once.
  // Repetitions beyond what the report lists are counted, not enumerated.
  base::Result<bool> report_repeated_keys(NodeIndex mapping) {
    if (known_unique_[mapping]) return false;
    keys_.clear();
    binary_keys_.clear();
    NodeIndex end = doc_.subtree_end(mapping);
    for (NodeIndex key = mapping + 1; key < end; key = doc_.subtree_end(doc_.subtree_end(key))) {
      NodeIndex target = doc_.target(key);
      auto spent =
          target == key ? budget_.spend() : budget_.expand(doc_.subtree_text_bytes(target));
      if (!spent) return spent.error();
      // A key written as an alias stands on its own line, not its anchor's.
      if (doc_.node(target).kind == NodeKind::kScalar) {
        keys_.push_back({key_text(target), doc_.node(key).line});
      }
    }
    RepeatedKeys repeated(keys_);
    if (!repeated.any()) {
      known_unique_[mapping] = true;
      return false;
    }
    std::uint64_t unlisted = repeated.list([&](const Repetition& r) {
      if (!failures_.listing()) return false;
      const KeyOccurrence& later = keys_[r.later];
      failures_.add_repeated_key(later.line, later.text, keys_[r.earlier].line);
      return true;
    });
    failures_.add_unlisted(unlisted);
    return true;
  }

  // The text that a scalar key is compared by: a !!binary key's bytes, as
  // they match a field by them (kept in binary_keys_); any other key's text
  // as written. A key that is not valid base64 is compared as written; it
  // fails the decode when it is matched.
  std::string_view key_text(NodeIndex key) {
    const std::string_view written = doc_.text(key);
    if (doc_.node(key).tag != Tag::kBinary) return written;
    std::optional<std::string> bytes = decode_base64(written);
    if (!bytes) return written;
    return binary_keys_.emplace_back(std::move(*bytes));
  }

  const Document& doc_;
  VisitBudget budget_;
  ScalarReader scalars_;
  UnmarshalFailures failures_;
  std::vector<KeyOccurrence> keys_;      // scratch for report_repeated_keys
  std::deque<std::string> binary_keys_;  // the bytes of its !!binary keys (stable storage)
  std::vector<bool> known_unique_;       // mappings found without repeated keys
};

}  // namespace

base::Result<yamlDataStruct> decode_record(const Document& document) {
  return Decoder(document).run();
}

}  // namespace sitedata
