// The compiled form of a template: one byte string of instructions for all
// its definitions, each an opcode byte and the operands that its row of the
// instruction table (instructions.h) gives, in that order. CodeWriter writes
// them and CodeReader reads them, both from the table: no other code knows
// how an instruction is laid out.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>
#include <tuple>
#include <utility>

#include "tmpl/detail/instructions.h"

namespace tmpl::detail {

// "No definition" and "no variable" in operands that name one.
inline constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

// The call operand of Steps when the chain is not called with arguments.
inline constexpr std::uint32_t kNotCalled = kNone;

// What printf's format, written as its first argument, is: a constant or nil
// fails as written (a single token), another value by its kind.
enum class FormatArg : std::uint8_t { Value, Constant, Nil };

// The bytes of the code. Room is reserved ahead (only the pages written take
// memory); when the code outgrows it, it moves once into twice the room.
// Offsets into the code are 32-bit: code that would pass them is not made
// (the load fails as when memory runs out).
class CodeBuffer {
 public:
  const std::uint8_t* data() const { return bytes_.get(); }
  std::uint8_t* data() { return bytes_.get(); }
  std::size_t size() const { return size_; }

  void reserve(std::size_t capacity) {
    if (capacity > room_) move_to(capacity);
  }
  // `n` more bytes at the end, to be written.
  std::uint8_t* extend(std::size_t n) {
    if (n > room_ - size_) grow(n);
    std::uint8_t* at = bytes_.get() + size_;
    size_ += n;
    return at;
  }
  void truncate(std::size_t size) { size_ = size; }

 private:
  void grow(std::size_t n) {
    constexpr std::size_t kMostBytes = std::numeric_limits<std::uint32_t>::max();
    if (n > kMostBytes - size_) throw std::length_error("code beyond 32-bit offsets");
    move_to(std::min(std::max(room_ * 2, size_ + n), kMostBytes));
  }
  void move_to(std::size_t capacity) {
    auto moved = std::make_unique_for_overwrite<std::uint8_t[]>(capacity);
    if (size_ > 0) std::memcpy(moved.get(), bytes_.get(), size_);
    bytes_ = std::move(moved);
    room_ = capacity;
  }

  std::unique_ptr<std::uint8_t[]> bytes_;
  std::size_t size_ = 0;
  std::size_t room_ = 0;
};

namespace code_fields {

template <Width W, typename T>
inline void put(std::uint8_t*& at, T value) {
  if constexpr (W == Width::Pos || W == Width::Target || W == Width::U32) {
    const auto word = static_cast<std::uint32_t>(value);
    std::memcpy(at, &word, 4);
    at += 4;
  } else if constexpr (W == Width::V || W == Width::Z) {
    std::uint64_t bits = static_cast<std::uint64_t>(value);
    if constexpr (W == Width::Z) {
      bits = (bits << 1) ^ (static_cast<std::int64_t>(value) < 0 ? ~std::uint64_t{0} : 0);
    }
    while (bits >= 0x80) {
      *at++ = static_cast<std::uint8_t>(bits | 0x80);
      bits >>= 7;
    }
    *at++ = static_cast<std::uint8_t>(bits);
  } else if constexpr (W == Width::U8) {
    *at++ = static_cast<std::uint8_t>(value);
  } else if constexpr (W == Width::F64) {
    const auto real = static_cast<double>(value);
    std::memcpy(at, &real, 8);
    at += 8;
  }
}

inline std::uint64_t read_v(const std::uint8_t*& at) {
  std::uint64_t v = *at++;
  if (v < 0x80) return v;
  v &= 0x7F;
  for (int shift = 7;; shift += 7) {
    const std::uint64_t byte = *at++;
    v |= (byte & 0x7F) << shift;
    if (byte < 0x80) return v;
  }
}

// A field of width `w`, as the bits of its value (a double's bits for f64,
// a signed number's two's complement for z).
template <Width W>
inline std::uint64_t read(const std::uint8_t*& at) {
  if constexpr (W == Width::Pos || W == Width::Target || W == Width::U32) {
    std::uint32_t word;
    std::memcpy(&word, at, 4);
    at += 4;
    return word;
  } else if constexpr (W == Width::V) {
    return read_v(at);
  } else if constexpr (W == Width::Z) {
    const std::uint64_t bits = read_v(at);
    return (bits >> 1) ^ (~(bits & 1) + 1);
  } else if constexpr (W == Width::U8) {
    return *at++;
  } else {
    static_assert(W == Width::F64);
    std::uint64_t bits;
    std::memcpy(&bits, at, 8);
    at += 8;
    return bits;
  }
}

// The same for a width known only at run time (the disassembler).
std::uint64_t read_any(Width width, const std::uint8_t*& at);

}  // namespace code_fields

// The operands of one instruction `op` as read, in the order of its row;
// structured bindings take them apart: auto [pos, len] = in.read<Op::Text>().
template <Op op>
struct Operands {
  static constexpr std::size_t kCount = layout_of(op).count;
  template <std::size_t I>
  using Type = typename LayoutFieldType<layout_of(op).fields[I].width>::type;

  template <std::size_t I>
  Type<I> get() const {
    if constexpr (layout_of(op).fields[I].width == Width::F64) {
      return std::bit_cast<double>(raw[I]);
    } else {
      return static_cast<Type<I>>(raw[I]);
    }
  }

  std::array<std::uint64_t, kCount> raw;
};

// Where the fields of an instruction just written are, for patching them.
struct Written {
  std::uint32_t start = 0;
  std::array<std::uint32_t, Layout::kMaxFields> field{};
};

class CodeWriter {
 public:
  explicit CodeWriter(CodeBuffer& code) : code_(code) {}

  std::uint32_t offset() const { return static_cast<std::uint32_t>(code_.size()); }

  // Writes the instruction `op` with `operands`, one per field of its row.
  // Room for its longest form is taken at once and what is left given back.
  template <Op op, typename... Args>
  Written emit(Args... operands) {
    constexpr Layout kLayout = layout_of(op);
    static_assert(sizeof...(Args) == kLayout.count, "one operand per field of the row");
    constexpr std::size_t kMost = 1 + fixed_bytes(op, 0, kLayout.count);
    const std::size_t start = code_.size();
    std::uint8_t* const begin = code_.extend(kMost);  // first: when it throws, nothing changed
    std::uint8_t* at = begin;
    *at++ = static_cast<std::uint8_t>(op);
    Written written;
    written.start = static_cast<std::uint32_t>(start);
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      ((written.field[I] = static_cast<std::uint32_t>(start + static_cast<std::size_t>(at - begin)),
        code_fields::put<kLayout.fields[I].width>(at, operands)),
       ...);
    }
    (std::make_index_sequence<kLayout.count>{});
    code_.truncate(start + static_cast<std::size_t>(at - begin));
    return written;
  }
  // One more element of the repeated tail of the instruction `op` just
  // written.
  template <Op op>
  void repeat(std::uint64_t value) {
    constexpr Width kWidth = layout_of(op).repeated.width;
    static_assert(kWidth != Width::None, "the row has a repeated field");
    std::uint8_t* const begin = code_.extend(max_bytes(kWidth));
    std::uint8_t* at = begin;
    code_fields::put<kWidth>(at, value);
    code_.truncate(code_.size() - max_bytes(kWidth) + static_cast<std::size_t>(at - begin));
  }

  void patch_u32(std::uint32_t at, std::uint32_t v) { std::memcpy(code_.data() + at, &v, 4); }
  void patch_u8(std::uint32_t at, std::uint8_t v) { code_.data()[at] = v; }
  // The instruction at `at` becomes `op`, whose operands are laid out the same.
  void patch_op(std::uint32_t at, Op op) { code_.data()[at] = static_cast<std::uint8_t>(op); }
  // Takes `bytes` bytes out of the code at `at`, moving down what follows.
  void remove(std::uint32_t at, std::size_t bytes) {
    std::uint8_t* code = code_.data();
    std::memmove(code + at, code + at + bytes, code_.size() - at - bytes);
    code_.truncate(code_.size() - bytes);
  }
  // Drops everything from `at` on (to replace the last instructions).
  void truncate(std::uint32_t at) { code_.truncate(at); }

 private:
  CodeBuffer& code_;
};

// Reads instructions in the order they were written.
class CodeReader {
 public:
  explicit CodeReader(const std::uint8_t* at) : at_(at) {}

  const std::uint8_t* at() const { return at_; }
  Op op() { return static_cast<Op>(*at_++); }
  // The operands of `op`, whose opcode was read: all of them, or its first
  // `N` (the others are then left unread and hold nothing).
  template <Op op, std::size_t N = layout_of(op).count>
  Operands<op> read() {
    static_assert(N <= layout_of(op).count);
    Operands<op> read{};
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      ((read.raw[I] = code_fields::read<layout_of(op).fields[I].width>(at_)), ...);
    }
    (std::make_index_sequence<N>{});
    return read;
  }
  // One element of the repeated tail of `op`.
  template <Op op>
  std::size_t repeated() {
    return static_cast<std::size_t>(code_fields::read<layout_of(op).repeated.width>(at_));
  }

 private:
  const std::uint8_t* at_;
};

}  // namespace tmpl::detail

template <tmpl::detail::Op op>
struct std::tuple_size<tmpl::detail::Operands<op>>
    : std::integral_constant<std::size_t, tmpl::detail::Operands<op>::kCount> {};

template <std::size_t I, tmpl::detail::Op op>
struct std::tuple_element<I, tmpl::detail::Operands<op>> {
  using type = typename tmpl::detail::Operands<op>::template Type<I>;
};
