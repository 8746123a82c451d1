// YAML tags of nodes and how a plain scalar's tag follows from its text.
#pragma once

#include <cstdint>
#include <string_view>

namespace sitedata {

// The tags this reader knows. `kNone` marks a node written without a tag,
// `kCustom` one written with a tag of the file's own (or the non-specific
// "!"); both read as text.
enum class Tag : std::uint8_t {
  kNone,
  kStr,
  kInt,
  kFloat,
  kBool,
  kNull,
  kTimestamp,
  kBinary,
  kMap,
  kSeq,
  kMerge,
  kCustom,
};

// The short form printed in messages, e.g. "!!str".
std::string_view tag_name(Tag tag);

// Maps a full tag as the parser reports it ("tag:yaml.org,2002:int") to a Tag.
Tag tag_from_uri(std::string_view uri);

// The tag of an untagged plain scalar: null (empty, ~, null, Null, NULL),
// bool (true/True/TRUE/false/False/FALSE), int (optional sign; decimal, 0x,
// 0o, 0b or leading-zero octal; underscores after the first digit), float
// (decimals with a point or an exponent, .inf and .nan forms), timestamp
// (a date, or a date and time), else str.
Tag resolve_plain(std::string_view text);

// Whether `text` has the form that the explicit standard `tag` demands.
// !!str and custom tags fit any text; !!float also takes integers;
// !!binary is checked by decoding it; !!map, !!seq and !!merge fit no scalar.
bool fits_tag(Tag tag, std::string_view text);

}  // namespace sitedata
