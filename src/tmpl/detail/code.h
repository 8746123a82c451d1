// The compiled form of a template: one byte string of instructions for all
// its definitions. An instruction is an opcode byte and its operands:
// positions, jump targets and other fields that are patched after they are
// written take four bytes (little-endian), counts and slots a variable-length
// number (seven bits a byte), and integer constants the same after a
// zig-zag step. Instructions that can fail start with the byte offset of the
// element they report, so that an error text can read that element again
// from the template's text.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>

#include "base/prefault.h"

namespace tmpl::detail {

// Operands, in order, in the comments: pos (u32 position of the element the
// instruction reports), v (variable-length), z (zig-zag), u32, u8, f64.
enum class Op : std::uint8_t {
  // Statements.
  Text,         // pos len:v            write the template's bytes [pos, pos+len); one step
  Print,        // pos                  pop and print; one step (element: the last command)
  PrintInt,     // pos value:z          print a number constant; one step (element: the number)
  Discard,      // pos                  pop the value of a declaring action; one step
  Step,         // pos                  one step for an if, with, range, break or continue
  Jump,         // target:u32
  JumpIfFalse,  // target:u32         pop; jump when false
  WithArm,      // dot:v target:u32   pop; true: it becomes the arm's dot, else jump
  Unset,        // from:v to:v        slots [from, to) hold nothing again
  RangeCheck,   // pos                the top must be a list or absent (element: last command)
  RangeStart,   // state:v target:u32 pop the list into the state slots; jump when empty
  RangeNext,    // pos state:v dot:v decls:u8 target:u32
                //                    next element into the dot (and pushed for the range's
                //                    variables: element, then position when two); jump when done
  Call,         // pos definition:u32   pop the argument and run a definition (element: the call)
  Return,       //                      end the running definition
  // Values.
  LoadSlot,         // slot:v                push a slot (the dot of a definition, with or range)
  LoadVar,          // pos link:v            push the variable of a chain of slots
  LoadVarSlot,      // pos slot:v            push the variable in a slot (one that hides
                    //                       no other of its name: a chain of one link)
  BindSlot,         // slot:v                store the top in a slot, keeping it
  AssignVar,        // pos link:v            store the top in the variable of a chain, keeping it
  Pop,              //
  PushNil,          //
  PushBool,         // value:u8
  PushInt,          // value:z
  PushFloat,        // value:f64
  PushText,         // offset:u32 len:v      a text constant in the template's text
  PushPooled,       // offset:u32 len:v      a text constant in the program's pool
  Fields,           // pos receiver:v names:v count:v, then per step len:v hint:u8; fields
                    // and methods, from the names at pos+names, of slot receiver-1 (or of
                    // the top when receiver is 0); not called with arguments
  PrintFields,      // as Fields, then as Print of the chain's value at the same pos: one
                    // instruction for an action such as {{.Name}} or {{$x.Name}}
  Steps,            // pos receiver:v names:v count:v call:u32 final:u8 skip:u32, then as
                    // Fields: a chain that its command may call with `call` arguments (and
                    // the piped one when `final`); kNotCalled when it is not called
  ArgInt,           // pos index:v value:z   a number constant for parameter `index`
  ArgFloat,         // pos index:v value:f64 whole:u8 int:z   (int: the value when whole)
  ArgBool,          // pos index:v value:u8
  ArgText,          // pos index:v offset:u32 len:v
  ArgPooled,        // pos index:v offset:u32 len:v
  ArgNil,           // pos index:v
  ArgCheck,         // pos index:v           the top has the kind of parameter `index`
  FormatCheck,      // pos form:u8           the top is a text: printf's format, written as its
                    //                       first argument (element: that argument; form: a
                    //                       FormatArg)
  CallMethod,       // pos args:v final:u8
  CallBuiltin,      // pos fn:u8 args:v final:u8
  AndOr,            // is_or:u8 final:u8 target:u32
  FailNotFunction,  // pos                   arguments given to a value that is not a function
  FailNil,          // pos                   nil as a command
  FailNoArgs,       // pos                   and / or without arguments
  Guard,            // pos armed:u8          a parenthesised first operand: armed when it
                    //                       turned out to have arguments
  // Where the code of a template loaded in two parts goes on from the first
  // part to the second (load_in_parts.h). Not an instruction of the
  // template's: it counts no work, so that the bounds meet the rendering at
  // the same point as when the template is loaded in one go.
  Bridge,  // target:u32
};

// The operands of a chain instruction (Fields, PrintFields, Steps) that come
// after its position and before its names.
struct ChainOperands {
  std::size_t receiver = 0;  // the slot plus one it starts from; 0: the top of the stack
  std::uint32_t names = 0;   // where its first name's dot is in the template's text
  std::size_t count = 0;     // its names
  std::uint32_t call = 0;    // Steps: the arguments it is called with, or kNotCalled
  bool final = false;        // Steps: the piped value is one of them, the last
  std::uint32_t skip = 0;    // Steps: where the code goes on when the chain meets nil
};

// What printf's format, written as its first argument, is: a constant or nil
// fails as written (a single token), another value by its kind.
enum class FormatArg : std::uint8_t { Value, Constant, Nil };

// "No definition" and "no variable" in operands that name one.
inline constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

// The call operand of Steps when the chain is not called with arguments.
inline constexpr std::uint32_t kNotCalled = kNone;

// The bytes of the code. Room is reserved ahead (only the pages written take
// memory); when the code outgrows it, it moves once into twice the room.
//
// A template loaded in two parts (load_in_parts.h) has the code of its
// second part written straight into its place, by a buffer that is a part
// of the whole one's room, from some byte on: its offsets are those of the
// whole code, and it never grows (past the room, it throws). Meanwhile the
// whole buffer takes the first part's code under a ceiling, which it may not
// pass without first telling the one who set it.
class CodeBuffer {
 public:
  // Told when the code is about to pass the ceiling, which is lifted by
  // then: the room above it is free to write once reached() returns, unless
  // it set a higher ceiling.
  class Ceiling {
   public:
    virtual void reached() = 0;

   protected:
    ~Ceiling() = default;
  };

  CodeBuffer() = default;
  CodeBuffer(CodeBuffer&&) = default;
  CodeBuffer& operator=(CodeBuffer&&) = default;

  // The room of `whole` from byte `from` on, which must be within it.
  static CodeBuffer part_of(CodeBuffer& whole, std::size_t from) {
    CodeBuffer part;
    part.bytes_ = whole.bytes_;
    part.size_ = from;
    part.room_ = part.limit_ = whole.room_;
    part.ready_ = whole.room_ < base::kPrefaultFromBytes ? whole.room_ : from;
    part.is_part_ = true;
    part.set_capacity();
    return part;
  }

  const std::uint8_t* data() const { return bytes_; }
  std::uint8_t* data() { return bytes_; }
  std::size_t size() const { return size_; }
  std::size_t room() const { return room_; }

  void reserve(std::size_t capacity) {
    if (capacity > room_ && !is_part_) move_to(capacity);
  }
  // `n` more bytes at the end, to be written.
  std::uint8_t* extend(std::size_t n) {
    if (n > capacity_ - size_) grow(n);
    std::uint8_t* at = bytes_ + size_;
    size_ += n;
    return at;
  }
  void truncate(std::size_t size) { size_ = size; }

  void set_ceiling(std::size_t ceiling, Ceiling& ceiling_handler) {
    ceiling_ = &ceiling_handler;
    limit_ = std::min(room_, ceiling);
    set_capacity();
  }
  void lift_ceiling() {
    ceiling_ = nullptr;
    limit_ = room_;
    set_capacity();
  }
  // Takes in the code that a part wrote up to `end`, above the ceiling.
  void take_part(std::size_t end) {
    lift_ceiling();
    size_ = end;
    ready_ = std::max(ready_, end);
    set_capacity();
  }

 private:
  // A large room takes memory for its pages this many bytes ahead of the
  // code, in one call each time (base/prefault.h).
  static constexpr std::size_t kPrefaultBytes = std::size_t{256} << 10;

  void set_capacity() { capacity_ = std::min(limit_, ready_); }
  // Offsets into the code are 32-bit: code that would pass them is not made
  // (the load fails as when memory runs out).
  void grow(std::size_t n) {
    if (n <= limit_ - size_) {  // within the room: only its pages to take
      ready_ = std::min(room_, std::max(size_ + n, ready_) + kPrefaultBytes);
      base::prefault(bytes_ + size_, ready_ - size_);
      set_capacity();
      return;
    }
    while (ceiling_ != nullptr) {  // told, the one who set it may set a higher one
      Ceiling& reached = *ceiling_;
      lift_ceiling();
      reached.reached();
      if (n <= capacity_ - size_) return;
      if (n <= limit_ - size_) return grow(n);
    }
    if (is_part_) throw std::length_error("part of the code beyond its room");
    constexpr std::size_t kMostBytes = std::numeric_limits<std::uint32_t>::max();
    if (n > kMostBytes - size_) throw std::length_error("code beyond 32-bit offsets");
    move_to(std::min(std::max(room_ * 2, size_ + n), kMostBytes));
  }
  void move_to(std::size_t capacity) {
    auto moved = std::make_unique_for_overwrite<std::uint8_t[]>(capacity);
    if (size_ > 0) std::memcpy(moved.get(), bytes_, size_);
    owned_ = std::move(moved);
    bytes_ = owned_.get();
    room_ = limit_ = capacity;
    ready_ = capacity < base::kPrefaultFromBytes ? capacity : size_;
    set_capacity();
  }

  std::unique_ptr<std::uint8_t[]> owned_;  // none for a part
  std::uint8_t* bytes_ = nullptr;
  std::size_t size_ = 0;
  // What may be written without a call of grow(): up to the ceiling or the
  // room's end (`limit_`), where the pages are taken (`ready_`).
  std::size_t capacity_ = 0;
  std::size_t limit_ = 0;
  std::size_t ready_ = 0;
  std::size_t room_ = 0;
  Ceiling* ceiling_ = nullptr;
  bool is_part_ = false;
};

// The bytes of one short instruction, or of a part of one, written straight
// into the code: room for kCapacity bytes is taken at its end when it opens,
// and what was not used is given back when it closes. Cheaper than growing
// the code field by field, and nothing is copied (bytes gathered elsewhere
// and copied over would be read back just after being written piecemeal,
// which stalls the processor). Nothing else may write to the code while one
// is open. Room for the longest run of fields that the compiler writes at
// once (eight fields with variable-length numbers of up to ten bytes each).
class InstructionBytes {
 public:
  static constexpr std::size_t kCapacity = 48;

  explicit InstructionBytes(CodeBuffer& code) : code_(code) { open(); }
  InstructionBytes(const InstructionBytes&) = delete;
  InstructionBytes& operator=(const InstructionBytes&) = delete;
  ~InstructionBytes() { close(); }

  void op(Op op) { put(static_cast<std::uint8_t>(op)); }
  void u8(std::uint8_t v) { put(v); }
  // Gives the offset of the field within these bytes.
  std::size_t u32(std::uint32_t v) {
    const std::size_t at = size_;
    std::memcpy(bytes_ + size_, &v, 4);
    size_ += 4;
    return at;
  }
  void v(std::uint64_t v) {
    while (v >= 0x80) {
      put(static_cast<std::uint8_t>(v | 0x80));
      v >>= 7;
    }
    put(static_cast<std::uint8_t>(v));
  }

  // The offset in the code where these bytes start.
  std::uint32_t start() const { return static_cast<std::uint32_t>(start_); }
  std::size_t room() const { return kCapacity - size_; }
  // Keeps the bytes written and takes room for as many again after them.
  void more_room() {
    close();
    open();
  }

 private:
  void open() {
    bytes_ = code_.extend(kCapacity);  // first: when it throws, nothing changed
    start_ = code_.size() - kCapacity;
    size_ = 0;
  }
  void close() { code_.truncate(start_ + size_); }
  void put(std::uint8_t byte) { bytes_[size_++] = byte; }

  CodeBuffer& code_;
  std::size_t start_ = 0;
  std::uint8_t* bytes_ = nullptr;
  std::size_t size_ = 0;
};

class CodeWriter {
 public:
  explicit CodeWriter(CodeBuffer& code) : code_(code) {}

  std::uint32_t offset() const { return static_cast<std::uint32_t>(code_.size()); }

  void op(Op op) { *code_.extend(1) = static_cast<std::uint8_t>(op); }
  void u8(std::uint8_t v) { *code_.extend(1) = v; }
  // Gives the offset of the field, for patch().
  std::uint32_t u32(std::uint32_t v) {
    const std::uint32_t at = offset();
    std::memcpy(code_.extend(4), &v, 4);
    return at;
  }
  void v(std::uint64_t v) {
    if (v < 0x80) {
      *code_.extend(1) = static_cast<std::uint8_t>(v);
      return;
    }
    InstructionBytes bytes(code_);
    bytes.v(v);
  }
  void z(std::int64_t v) {
    const auto bits = static_cast<std::uint64_t>(v);
    this->v((bits << 1) ^ (v < 0 ? ~std::uint64_t{0} : 0));
  }
  void f64(double v) { std::memcpy(code_.extend(8), &v, 8); }
  // A variable-length number in kWideBytes bytes whatever its value (the
  // reader takes it as any other), so that it can be written again in
  // place. Gives its offset, for patch_wide().
  static constexpr std::size_t kWideBytes = 5;
  // A Bridge instruction: the opcode and its target.
  static constexpr std::size_t kBridgeBytes = 5;
  std::uint32_t wide_v(std::uint64_t v) {
    const std::uint32_t at = offset();
    write_wide(code_.extend(kWideBytes), v);
    return at;
  }
  void patch_wide(std::uint32_t at, std::uint64_t v) { write_wide(code_.data() + at, v); }

  void patch(std::uint32_t at, std::uint32_t v) { std::memcpy(code_.data() + at, &v, 4); }
  void patch_u8(std::uint32_t at, std::uint8_t v) { code_.data()[at] = v; }
  // Drops everything from `at` on (to replace the last instructions).
  void truncate(std::uint32_t at) { code_.truncate(at); }

 private:
  static void write_wide(std::uint8_t* at, std::uint64_t v) {
    for (std::size_t i = 0; i + 1 < kWideBytes; ++i) {
      at[i] = static_cast<std::uint8_t>(v | 0x80);
      v >>= 7;
    }
    at[kWideBytes - 1] = static_cast<std::uint8_t>(v);
  }

  CodeBuffer& code_;
};

// Reads operands in the order they were written.
class CodeReader {
 public:
  explicit CodeReader(const std::uint8_t* at) : at_(at) {}

  const std::uint8_t* at() const { return at_; }
  Op op() { return static_cast<Op>(*at_++); }
  std::uint8_t u8() { return *at_++; }
  std::uint32_t u32() {
    std::uint32_t v;
    std::memcpy(&v, at_, 4);
    at_ += 4;
    return v;
  }
  std::uint64_t v() {
    std::uint64_t v = *at_++;
    if (v < 0x80) return v;
    v &= 0x7F;
    for (int shift = 7;; shift += 7) {
      const std::uint64_t byte = *at_++;
      v |= (byte & 0x7F) << shift;
      if (byte < 0x80) return v;
    }
  }
  std::size_t size() { return v(); }
  std::int64_t z() {
    const std::uint64_t bits = v();
    return static_cast<std::int64_t>((bits >> 1) ^ (~(bits & 1) + 1));
  }
  double f64() {
    double v;
    std::memcpy(&v, at_, 8);
    at_ += 8;
    return v;
  }
  // The place of a byte that renderings write while they run (a lookup
  // hint), passed without reading it: it is read and written only
  // atomically, as renderings on other threads may write it at any time.
  std::uint8_t* hint_byte() { return const_cast<std::uint8_t*>(at_++); }
  // The operands of the chain instruction `op` at `pos`, up to its names.
  ChainOperands chain(Op op, std::uint32_t pos) {
    ChainOperands chain;
    chain.receiver = size();
    chain.names = pos + static_cast<std::uint32_t>(v());
    chain.count = size();
    chain.call = kNotCalled;
    if (op == Op::Steps) {
      chain.call = u32();
      chain.final = u8() != 0;
      chain.skip = u32();
    }
    return chain;
  }

 private:
  const std::uint8_t* at_;
};

}  // namespace tmpl::detail
