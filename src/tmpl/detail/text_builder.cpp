/*
 * Grows one heap allocation for a text, with a header's space kept in front of the bytes so that
 * the finished text can become a Value in place. Requests beyond the present room go through grow,
 * which checks the byte bound, charges the account and only then allocates. The first failure
 * sticks and refuses later growth. take_value hands a non-empty text's allocation and its charge
 * to the Value's block.
 */
#include "tmpl/detail/text_builder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "tmpl/detail/memory_account.h"
#include "tmpl/detail/value_access.h"

namespace tmpl::detail {
namespace {

constexpr std::size_t kHeader = sizeof(TextBlock);
constexpr std::size_t kFirstCapacity = 64;
// A finished text gives back its spare room when that is at least this much.
constexpr std::size_t kSpareWorthReturning = 4096;

}  // namespace

TextBuilder::~TextBuilder() {
  if (allocation_ == nullptr) return;
  std::free(allocation_);
  if (account_ != nullptr) account_->release(charged_);
}

void TextBuilder::insert(std::size_t pos, std::size_t n, char c) {
  if (!room_for(n)) {
    cut_if_kept();
    return;
  }
  std::memmove(data_ + pos + n, data_ + pos, size_ - pos);
  std::memset(data_ + pos, c, n);
  size_ += n;
}

// On failure the old allocation, size and charge stay as they were, so the text so far remains
// readable.
bool TextBuilder::grow(std::size_t n) {
  if (failed()) return false;
  // Compared by subtraction, since size_ + n could wrap around.
  if (n > max_bytes_ || size_ > max_bytes_ - n) {
    fail(BuildFailure::Work);
    return false;
  }
  const std::size_t needed = size_ + n;
  // A first append of 100 bytes gets capacity 100; one more byte then makes it 200, if max_bytes_
  // allows.
  std::size_t capacity = std::min(std::max({needed, capacity_ * 2, kFirstCapacity}), max_bytes_);
  std::size_t bytes = kHeader + capacity;
  if (account_ != nullptr && !account_->charge(bytes - charged_)) {
    // Doubling does not fit: take what the budget has left, once, if that
    // is enough (growing by less each time would copy the text over and over).
    const std::size_t available = charged_ + (account_->limit() - account_->held());
    if (available < kHeader + needed) {
      fail(BuildFailure::Memory);
      return false;
    }
    capacity = std::min(available - kHeader, max_bytes_);
    bytes = kHeader + capacity;
    account_->charge(bytes - charged_);
  }
  // A first allocation asks malloc itself: realloc of nothing costs more.
  void* moved = allocation_ == nullptr ? std::malloc(bytes) : std::realloc(allocation_, bytes);
  if (moved == nullptr) {
    if (account_ != nullptr) account_->release(bytes - charged_);
    fail(BuildFailure::OutOfMemory);
    return false;
  }
  allocation_ = static_cast<char*>(moved);
  data_ = allocation_ + kHeader;
  capacity_ = capacity;
  charged_ = bytes;
  return true;
}

// Once the room is granted, capacity equals the bound, so a text that overflows it can be cut
// without allocating.
void TextBuilder::keep_what_fits() {
  keeps_what_fits_ = room_for(max_bytes_ - std::min(size_, max_bytes_));
}

void TextBuilder::append_what_fits(std::string_view s) {
  const std::size_t n = std::min(s.size(), capacity_ - size_);
  if (n > 0) std::char_traits<char>::copy(data_ + size_, s.data(), n);
  size_ += n;
  cut_if_kept();
}

Value TextBuilder::take_value() {
  if (allocation_ == nullptr || size_ == 0) {
    return ValueAccess::borrowed_text(std::string_view());
  }
  if (capacity_ - size_ >= kSpareWorthReturning) {
    const std::size_t bytes = kHeader + size_;
    if (void* shrunk = std::realloc(allocation_, bytes)) {
      allocation_ = static_cast<char*>(shrunk);
      if (account_ != nullptr) account_->release(charged_ - bytes);
      charged_ = bytes;
      capacity_ = size_;
    }
  }
  // The block takes over the charge, so the builder must forget the allocation below, or its
  // destructor would free and release it again.
  auto* block = new (allocation_) TextBlock(account_, charged_);
  Value text = ValueAccess::owned_text(block, size_);
  allocation_ = nullptr;
  data_ = nullptr;
  size_ = capacity_ = charged_ = 0;
  return text;
}

}  // namespace tmpl::detail
