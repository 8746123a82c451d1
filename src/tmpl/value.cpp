/*
 * Builds the template values that keep their contents in heap blocks, reads them back as views,
 * and names kinds and types for messages. A new list or record block starts with one reference,
 * which the returned Value takes over. The inline copy and release code of Value moves that count,
 * and destroy_block ends the block at zero. The readers check the kind before they touch the
 * block, so a Value of another kind gives an empty result.
 */
#include "tmpl/value.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "tmpl/detail/memory_account.h"
#include "tmpl/detail/value_access.h"

namespace tmpl {
namespace {

constexpr char kNoBytes[] = "";  // an empty text still points somewhere

detail::TextBlock* new_text_block(std::string_view s) {
  // Header and bytes share one allocation: a 5-byte text asks for sizeof(TextBlock) + 5. No
  // terminator is added, so the length has to travel with the Value.
  const std::size_t bytes = sizeof(detail::TextBlock) + s.size();
  void* memory = std::malloc(bytes);
  if (memory == nullptr) throw std::bad_alloc();
  auto* block = new (memory) detail::TextBlock(nullptr, bytes);
  std::memcpy(block->bytes(), s.data(), s.size());
  return block;
}

}  // namespace

static_assert(sizeof(Value) <= 32, "a Value stays within 32 bytes");

namespace detail {

void destroy_block(SharedBlock* block) noexcept {
  switch (block->type) {
    case SharedBlock::Type::Text: {
      auto* text = static_cast<TextBlock*>(block);
      // The charge is read from the block, so it must be given back before the block is destroyed.
      if (text->account != nullptr) text->account->release(text->charged);
      // Pairs with malloc and placement new in new_text_block; delete would not match them.
      text->~TextBlock();
      std::free(text);
      return;
    }
    case SharedBlock::Type::List:
      // SharedBlock has no virtual destructor, hence the cast. Destroying the items releases their
      // own blocks, so nested lists recurse through here.
      delete static_cast<ListBlock*>(block);
      return;
    case SharedBlock::Type::Record:
      delete static_cast<RecordBlock*>(block);
      return;
  }
}

}  // namespace detail

int RecordType::field_index(std::string_view wanted) const {
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (fields[i] == wanted) return static_cast<int>(i);
  }
  return -1;
}

const Method* RecordType::method(std::string_view wanted) const {
  for (const Method& m : methods) {
    if (m.name == wanted) return &m;
  }
  return nullptr;
}

Value Value::text(std::string_view s) {
  if (s.empty()) return detail::ValueAccess::borrowed_text(std::string_view(kNoBytes));
  return detail::ValueAccess::owned_text(new_text_block(s), s.size());
}

// The bytes are copied into a new block, so the result does not keep the shared string alive.
Value Value::text(const std::shared_ptr<const std::string>& s) {
  return text(s ? std::string_view(*s) : std::string_view());
}

Value Value::list(std::vector<Value> items, std::string elem_type) {
  auto* block = new detail::ListBlock();
  block->elem_type = std::move(elem_type);
  block->items = std::move(items);
  Value v;
  v.kind_ = Kind::List;
  v.block_ = block;
  // Points into the block's own vector, which must not be resized while a Value views it.
  v.scalar_.items = block->items.data();
  v.size_ = block->items.size();
  return v;
}

base::Result<Value> Value::record(const RecordType& type, std::vector<Value> fields) {
  // Checked before the block is allocated, so the error path has nothing to free.
  if (fields.size() != type.fields.size()) {
    return base::Error{"record " + type.name + ": " + std::to_string(fields.size()) +
                       " values for " + std::to_string(type.fields.size()) + " fields"};
  }
  auto* block = new detail::RecordBlock();
  // Only the address of the type is kept: the RecordType must outlive every Value that shares this
  // block.
  block->data = RecordData{&type, std::move(fields)};
  Value v;
  v.kind_ = Kind::Record;
  v.block_ = block;
  return v;
}

ListView Value::as_list() const {
  if (kind_ != Kind::List) return {};
  return ListView{detail::ValueAccess::items(*this),
                  static_cast<const detail::ListBlock*>(block_)->elem_type};
}

const RecordData& Value::as_record() const {
  if (kind_ == Kind::Record) return detail::ValueAccess::record(*this);
  // Statics, so the returned reference stays valid and its type is never null.
  static const RecordType kNoType;
  static const RecordData kEmpty{&kNoType, {}};
  return kEmpty;
}

std::string_view kind_name(Kind kind) {
  switch (kind) {
    case Kind::Absent:
      return "nil";
    case Kind::Bool:
      return "bool";
    case Kind::Int:
      return "int";
    case Kind::Byte:
      return "uint8";
    case Kind::Float:
      return "float64";
    case Kind::Text:
      return "string";
    case Kind::List:
      return "list";
    case Kind::Record:
      return "record";
  }
  return "value";
}

std::string type_name(const StaticKind& kind) {
  switch (kind.kind) {
    case Kind::Absent:
      return "<nil>";
    case Kind::Record:
      return kind.record != nullptr ? kind.record->name : std::string(kind_name(Kind::Record));
    case Kind::List:
      if (kind.item == Kind::Record && kind.record != nullptr) return "[]" + kind.record->name;
      // Nothing precise is known here: item kind not described, records without a type, or nested
      // lists.
      if (kind.item == Kind::Absent || kind.item == Kind::Record || kind.item == Kind::List) {
        return "[]interface {}";
      }
      return "[]" + std::string(kind_name(kind.item));
    default:
      return std::string(kind_name(kind.kind));
  }
}

std::string Value::type_name() const {
  switch (kind_) {
    case Kind::Absent:
      return "<nil>";
    case Kind::List: {
      std::string_view elem = as_list().elem_type;
      return "[]" + std::string(elem.empty() ? std::string_view("interface {}") : elem);
    }
    case Kind::Record:
      return as_record().type->name;
    default:
      return std::string(kind_name(kind_));
  }
}

}  // namespace tmpl
