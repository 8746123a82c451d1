/*
 * Decodes a loaded template's code into readable lines, in one walk over the bytes from front to
 * back. An instruction's length shows only once its operands are read, so one pointer goes by
 * reference through the helpers and each moves it past what it reads. The operand layout comes
 * from the opcode's row in kInstructions.
 */
#include "tmpl/detail/disassemble.h"

#include <bit>
#include <cstdint>
#include <string_view>

#include "tmpl/detail/code.h"
#include "tmpl/detail/text_position.h"

namespace tmpl::detail {

// Picks the read for a width known only at run time. Values of every width come back as 64 bits;
// field_text() turns Z back into a signed number and F64 into a double.
std::uint64_t code_fields::read_any(Width width, const std::uint8_t*& at) {
  switch (width) {
    case Width::Pos:
      return read<Width::Pos>(at);
    case Width::Target:
      return read<Width::Target>(at);
    case Width::U32:
      return read<Width::U32>(at);
    case Width::V:
      return read<Width::V>(at);
    case Width::Z:
      return read<Width::Z>(at);
    case Width::U8:
      return read<Width::U8>(at);
    case Width::F64:
      return read<Width::F64>(at);
    // Takes no bytes, so `at` stays put.
    case Width::None:
      break;
  }
  return 0;
}

namespace {

// One operand, `bits` as read_any() gives them.
std::string field_text(const TemplateSet& set, const Field& field, std::uint64_t bits) {
  switch (field.width) {
    case Width::Pos: {
      const TextPosition where = locate(set.text, bits);
      return std::to_string(bits) + "@" + std::to_string(where.line) + ":" +
             std::to_string(where.column);
    }
    case Width::Target:
      return "->" + std::to_string(bits);
    case Width::Z:
      return std::to_string(static_cast<std::int64_t>(bits));
    case Width::F64:
      return std::to_string(std::bit_cast<double>(bits));
    default:
      return std::to_string(bits);
  }
}

// The instruction at `at`, which it moves past.
std::string instruction_text(const TemplateSet& set, const std::uint8_t*& at) {
  const std::uint8_t opcode = *at++;
  // Checked before the table is indexed. Only the opcode byte is consumed, so the listing resumes
  // at the next byte.
  if (opcode >= kOpCount) return "? opcode " + std::to_string(opcode);
  const Instruction& row = kInstructions[opcode];
  std::string line(row.name);
  std::uint64_t last = 0;
  for (std::size_t i = 0; i < row.layout.count; ++i) {
    const Field& field = row.layout.fields[i];
    last = code_fields::read_any(field.width, at);
    line += ' ';
    line += field.name;
    line += '=';
    line += field_text(set, field, last);
  }
  // The last fixed operand counts the repeated ones: 3 reads three values, 0 prints "=[]".
  if (row.layout.repeated.width != Width::None) {
    line += ' ';
    line += row.layout.repeated.name;
    line += "=[";
    for (std::uint64_t i = 0; i < last; ++i) {
      if (i > 0) line += ",";
      line += std::to_string(code_fields::read_any(row.layout.repeated.width, at));
    }
    line += "]";
  }
  return line;
}

}  // namespace

std::string disassemble(const TemplateSet& set) {
  std::string out;
  for (const Definition& d : set.definitions) {
    // The main definition is told by its index, compared by address, so `d` must stay a reference.
    out += "definition \"" + d.name + "\" entry " + std::to_string(d.entry) + " slots " +
           std::to_string(d.slots) + " pos " + std::to_string(d.pos) +
           (&d == &set.definitions[set.main] ? " (main)\n" : "\n");
  }
  const std::uint8_t* const begin = set.code.data();
  const std::uint8_t* const end = begin + set.code.size();
  for (const std::uint8_t* at = begin; at < end;) {
    // Taken before instruction_text() moves `at`. Jump targets are offsets from the same start, so
    // "->40" leads to the line "40:".
    const std::size_t offset = static_cast<std::size_t>(at - begin);
    out += std::to_string(offset);
    out += ": ";
    out += instruction_text(set, at);
    out += '\n';
  }
  out += "pool: \"";
  out += set.pool;
  out += "\"\nlinks:";
  for (const ChainLink& link : set.links) {
    out += ' ';
    out += std::to_string(link.slot);
    out += "->";
    out += link.next == kNone ? std::string("none") : std::to_string(link.next);
  }
  return out + "\n";
}

}  // namespace tmpl::detail
