// The engine's side of Value: the shared blocks behind texts, lists and
// records, texts that view storage the engine keeps alive itself (the
// template's own text), O(1) cuts, and the mark of a variable slot that holds
// nothing yet.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tmpl/value.h"

namespace tmpl::detail {

class MemoryAccount;

// A text's bytes, in the same allocation right after this header. Texts that
// a rendering builds are charged to its memory account until they die.
struct TextBlock : SharedBlock {
  TextBlock(MemoryAccount* owner, std::size_t charged_bytes)
      : SharedBlock(Type::Text), account(owner), charged(charged_bytes) {}
  MemoryAccount* account;  // none: not counted (texts of the caller's data)
  std::size_t charged;     // the whole allocation, header included
  char* bytes() { return reinterpret_cast<char*>(this + 1); }
};

struct ListBlock : SharedBlock {
  ListBlock() : SharedBlock(Type::List) {}
  std::string elem_type;
  std::vector<Value> items;
};

struct RecordBlock : SharedBlock {
  RecordBlock() : SharedBlock(Type::Record) {}
  RecordData data;
};

struct ValueAccess {
  static constexpr std::uint8_t kUnset = 1;

  // A text that views `s` without owning it: `s` must outlive the Value
  // and every copy of it (the template's text and constants do).
  static Value borrowed_text(std::string_view s) {
    Value v;
    v.kind_ = Kind::Text;
    v.scalar_.text = s.data();
    v.size_ = s.size();
    return v;
  }

  // A text whose bytes live in `block` (which the Value takes over).
  static Value owned_text(TextBlock* block, std::size_t size) {
    Value v;
    v.kind_ = Kind::Text;
    v.block_ = block;
    v.scalar_.text = block->bytes();
    v.size_ = size;
    return v;
  }

  // Bytes [from, to) of the text `v`, sharing its storage.
  static Value text_slice(const Value& v, std::size_t from, std::size_t to) {
    Value cut = v;
    cut.scalar_.text = v.scalar_.text + from;
    cut.size_ = to - from;
    return cut;
  }

  // Items [from, to) of the list `v`, sharing its storage.
  static Value list_slice(const Value& v, std::size_t from, std::size_t to) {
    Value cut = v;
    cut.scalar_.items = v.scalar_.items + from;
    cut.size_ = to - from;
    return cut;
  }

  // The items of a list; none for a value of another kind.
  static std::span<const Value> items(const Value& v) {
    if (v.kind_ != Kind::List) return {};
    return std::span<const Value>(v.scalar_.items, v.size_);
  }

  // The fields of `v`, which must be a record.
  static const RecordData& record(const Value& v) {
    return static_cast<const RecordBlock*>(v.block_)->data;
  }

  // Variable slots: a slot whose declaration has not run holds this mark.
  static Value unset() {
    Value v;
    v.flags_ = kUnset;
    return v;
  }
  static bool is_unset(const Value& v) { return (v.flags_ & kUnset) != 0; }

  // Lets go of what `v` holds: it becomes absent.
  static void make_absent(Value& v) {
    v.release();
    v.forget_contents();
  }

  // Copies `v` into `target`, which must hold nothing (an absent Value, as
  // every entry above the top of the evaluator's stack is): there is no
  // count to let go of first.
  static void copy_into_empty(Value& target, const Value& v) {
    target.copy_contents(v);
    target.retain();
  }
};

}  // namespace tmpl::detail
