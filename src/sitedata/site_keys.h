// The keys that decode() reads, for tools that explain or point into a site
// data file (completion of keys, the line a value comes from).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace sitedata {

// Where a key is read: at the top level, in sbc:labels, or in an address
// pair (an item of sbc:network or srx:network).
enum class KeyLevel : std::uint8_t { TopLevel, Labels, AddressPair };

// What a key's value is read as.
enum class KeyValue : std::uint8_t { Text, Flag, AddressList, Labels };

struct SiteKey {
  KeyLevel level;
  std::string_view key;  // "psap:dns:name"
  KeyValue value;
};

// Every key decode() reads, level by level, each level in the order of its
// record's fields.
std::span<const SiteKey> site_keys();

// A key of a site data file that decode() reads, and the 1-based line it
// stands on.
struct KeyLine {
  KeyLevel level = KeyLevel::TopLevel;
  std::string_view key;   // as in site_keys()
  std::string_view list;  // AddressPair: "sbc:network" or "srx:network"
  std::size_t item = 0;   // AddressPair: the pair's position among the list's mappings, from 0
  std::uint32_t line = 0;
};

// The keys of the first document that decode() reads, written in place
// (keys that reach a mapping through an alias or a merge are not listed), in
// file order. Empty for a file whose first document does not read.
std::vector<KeyLine> key_lines(std::string_view bytes);

// The line where `key` is first written among key_lines(bytes); 0 for an
// empty key or one the file does not write.
std::uint32_t first_key_line(std::string_view bytes, std::string_view key);

}  // namespace sitedata
