// The instruction set of the compiled code, in one table: each row gives an
// instruction's name, its operands in the order they are written (each a
// kind of field and a name) and what it does. The opcode enum, the names,
// the compiler's writer, the evaluator's reader and the disassembler all
// come from this table.
//
// Fields: `pos` is the byte offset (u32) of the element that the
// instruction reports when it fails, the one a rendering error names;
// `target` (u32) a code offset to jump to; u32 another field that may be
// patched after it is written; v a variable-length number (seven bits a
// byte, low bits first); z the same after a zig-zag step, for signed
// numbers; u8 a byte; f64 a double. The chain instructions end in one
// repeated field, written as many times as the field before it says.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tmpl::detail {

enum class Width : std::uint8_t { None, Pos, Target, U32, V, Z, U8, F64 };

// One operand of an instruction.
struct Field {
  Width width = Width::None;
  std::string_view name;
};

namespace layout {
constexpr Field pos() {
  return {Width::Pos, "pos"};
}
constexpr Field target(std::string_view name = "target") {
  return {Width::Target, name};
}
constexpr Field u32(std::string_view name) {
  return {Width::U32, name};
}
constexpr Field v(std::string_view name) {
  return {Width::V, name};
}
constexpr Field z(std::string_view name) {
  return {Width::Z, name};
}
constexpr Field u8(std::string_view name) {
  return {Width::U8, name};
}
constexpr Field f64(std::string_view name) {
  return {Width::F64, name};
}
// The tail of a chain instruction: one length per name of the chain.
struct Repeated {
  Field field;
};
constexpr Repeated each(Field field) {
  return {field};
}
}  // namespace layout

// The operands of one instruction.
struct Layout {
  static constexpr std::size_t kMaxFields = 8;
  std::array<Field, kMaxFields> fields{};
  std::size_t count = 0;
  Field repeated{};  // Width::None: no tail

  template <typename... Fields>
  static constexpr Layout of(Fields... fields) {
    Layout made;
    (made.add(fields), ...);
    return made;
  }
  constexpr void add(Field field) { fields[count++] = field; }
  constexpr void add(layout::Repeated tail) { repeated = tail.field; }
  // The index of the field called `name`; count when there is none.
  constexpr std::size_t index_of(std::string_view name) const {
    std::size_t i = 0;
    while (i < count && fields[i].name != name) ++i;
    return i;
  }
};

// name, what it does, operands.
#define TMPL_INSTRUCTIONS(X)                                                                       \
  /* Statements. */                                                                                \
  X(Text, "write the template's bytes [pos, pos+len); one step", pos(), v("len"))                  \
  X(Print, "pop and print; one step (element: the last command)", pos())                           \
  X(PrintInt, "print a number constant; one step (element: the number)", pos(), z("value"))        \
  X(Discard, "pop the value of a declaring action; one step", pos())                               \
  X(Step, "one step for an if, with, range, break or continue", pos())                             \
  X(Jump, "go on at target", target())                                                             \
  X(JumpIfFalse, "pop; jump when false", target())                                                 \
  X(WithArm, "pop; true: it becomes the arm's dot, else jump", v("dot"), target())                 \
  X(Unset, "slots [from, to) hold nothing again", v("from"), v("to"))                              \
  X(RangeCheck, "the top must be a list or absent (element: the last command)", pos())             \
  X(RangeStart, "pop the list into the state slots; jump when empty", v("state"), target())        \
  X(RangeNext,                                                                                     \
    "next element into the dot, and pushed for the range's variables (element, then "              \
    "position when two); jump when done",                                                          \
    pos(), v("state"), v("dot"), u8("decls"), target())                                            \
  X(Call, "pop the argument and run a definition (element: the call)", pos(), u32("definition"))   \
  X(Return, "end the running definition")                                                          \
  /* Values. */                                                                                    \
  X(LoadSlot, "push a slot (the dot of a definition, with or range)", v("slot"))                   \
  X(LoadVar, "push the variable of a chain of slots", pos(), v("link"))                            \
  X(LoadVarSlot, "push the variable in a slot (one that hides no other of its name)", pos(),       \
    v("slot"))                                                                                     \
  X(BindSlot, "store the top in a slot, keeping it", v("slot"))                                    \
  X(AssignVar, "store the top in the variable of a chain, keeping it", pos(), v("link"))           \
  X(Pop, "drop the top")                                                                           \
  X(PushNil, "push nil")                                                                           \
  X(PushBool, "push a boolean constant", u8("value"))                                              \
  X(PushInt, "push an integer constant", z("value"))                                               \
  X(PushFloat, "push a floating-point constant", f64("value"))                                     \
  X(PushText, "push a text constant of the template's text", u32("offset"), v("len"))              \
  X(PushPooled, "push a text constant of the pool", u32("offset"), v("len"))                       \
  X(Fields,                                                                                        \
    "select the fields and call the methods named at pos+names, starting at slot "                 \
    "receiver-1 (or the top when receiver is 0); not called with arguments",                       \
    pos(), v("receiver"), v("names"), v("count"), each(v("len")))                                  \
  X(PrintFields, "as Fields, then as Print of its value at the same pos", pos(), v("receiver"),    \
    v("names"), v("count"), each(v("len")))                                                        \
  X(Steps,                                                                                         \
    "as Fields, for a chain that its command calls with `call` arguments (and the piped one "      \
    "when final); skip: where the command goes on when the chain meets nil",                       \
    pos(), v("receiver"), v("names"), u32("call"), u8("final"), target("skip"), v("count"),        \
    each(v("len")))                                                                                \
  X(ArgInt, "a number constant for the pending method's parameter `index`", pos(), v("index"),     \
    z("value"))                                                                                    \
  X(ArgFloat, "the same for a floating-point constant (int: its value when whole)", pos(),         \
    v("index"), f64("value"), u8("whole"), z("int"))                                               \
  X(ArgBool, "the same for a boolean constant", pos(), v("index"), u8("value"))                    \
  X(ArgText, "the same for a text of the template's text", pos(), v("index"), u32("offset"),       \
    v("len"))                                                                                      \
  X(ArgPooled, "the same for a text of the pool", pos(), v("index"), u32("offset"), v("len"))      \
  X(ArgNil, "nil for the pending method's parameter `index`: fails", pos(), v("index"))            \
  X(ArgCheck, "the top has the kind of the pending method's parameter `index`", pos(), v("index")) \
  X(FormatCheck, "the top is a text: printf's format, written as its first argument", pos(),       \
    u8("form"))                                                                                    \
  X(CallMethod, "call the pending method with its arguments", pos(), v("args"), u8("final"))       \
  X(CallBuiltin, "call a built-in function", pos(), u8("fn"), v("args"), u8("final"))              \
  X(AndOr, "the top decides and / or (jump) or is dropped", u8("is_or"), u8("final"), target())    \
  X(FailNotFunction, "fail: arguments given to a value that is not a function", pos())             \
  X(FailNil, "fail: nil as a command", pos())                                                      \
  X(FailNoArgs, "fail: and / or without arguments", pos())                                         \
  X(Guard, "a parenthesised first operand: fails when armed (it turned out to have arguments)",    \
    pos(), u8("armed"))

enum class Op : std::uint8_t {
#define TMPL_OP_ENUM(name, meaning, ...) name,
  TMPL_INSTRUCTIONS(TMPL_OP_ENUM)
#undef TMPL_OP_ENUM
};

inline constexpr std::size_t kOpCount = 0
#define TMPL_OP_COUNT(name, meaning, ...) +1
    TMPL_INSTRUCTIONS(TMPL_OP_COUNT)
#undef TMPL_OP_COUNT
    ;

// Each instruction's name, meaning and operands, by opcode.
struct Instruction {
  std::string_view name;
  std::string_view meaning;
  Layout layout;
};

inline constexpr std::array<Instruction, kOpCount> kInstructions = [] {
  using namespace layout;
  return std::array<Instruction, kOpCount>{
#define TMPL_OP_ROW(name, meaning, ...) Instruction{#name, meaning, Layout::of(__VA_ARGS__)},
      TMPL_INSTRUCTIONS(TMPL_OP_ROW)
#undef TMPL_OP_ROW
  };
}();

constexpr const Instruction& instruction(Op op) {
  return kInstructions[static_cast<std::size_t>(op)];
}

constexpr const Layout& layout_of(Op op) {
  return instruction(op).layout;
}

// The type that a field of each width is read as.
template <Width W>
struct LayoutFieldType {
  using type = std::uint64_t;
};
template <>
struct LayoutFieldType<Width::Pos> {
  using type = std::uint32_t;
};
template <>
struct LayoutFieldType<Width::Target> {
  using type = std::uint32_t;
};
template <>
struct LayoutFieldType<Width::U32> {
  using type = std::uint32_t;
};
template <>
struct LayoutFieldType<Width::V> {
  using type = std::size_t;
};
template <>
struct LayoutFieldType<Width::Z> {
  using type = std::int64_t;
};
template <>
struct LayoutFieldType<Width::U8> {
  using type = std::uint8_t;
};
template <>
struct LayoutFieldType<Width::F64> {
  using type = double;
};

// The most bytes a field of width `w` takes.
constexpr std::size_t max_bytes(Width w) {
  switch (w) {
    case Width::Pos:
    case Width::Target:
    case Width::U32:
      return 4;
    case Width::V:
    case Width::Z:
      return 10;
    case Width::U8:
      return 1;
    case Width::F64:
      return 8;
    case Width::None:
      return 0;
  }
  return 0;
}

// The bytes of the fixed-size fields [first, last) of `op`'s operands (all of
// them must be fixed-size).
constexpr std::size_t fixed_bytes(Op op, std::size_t first, std::size_t last) {
  std::size_t bytes = 0;
  for (std::size_t i = first; i < last; ++i) bytes += max_bytes(layout_of(op).fields[i].width);
  return bytes;
}

// Whether `op` carries the position of an element.
constexpr bool has_pos(Op op) {
  return layout_of(op).count > 0 && layout_of(op).fields[0].width == Width::Pos;
}

}  // namespace tmpl::detail
