// What the static checks say of one element: whether it may fail at
// rendering, and whether it fails whenever it is reached, with the one
// description a rendering would give.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace tmpl::detail {

// The checks (check.h lists them with their names).
enum class Check : std::uint8_t {
  Load,
  Field,
  Arguments,
  ArgumentType,
  Range,
  Template,
  NilCommand,
  Comparison,
  Len,
  Index,
  Slice,
  UndefinedVariable,
  UndeclaredAssignment,
  NoValue,
  AlwaysTrue,
  Printf,
  AlwaysEmpty,
  UnusedDefinition,
  UnusedVariable,
};

std::string_view check_name(Check check);
bool is_warning(Check check);

constexpr std::uint32_t check_bit(Check check) {
  return std::uint32_t{1} << static_cast<unsigned>(check);
}

// The ways one element may turn out, gathered over what its values may be.
class Verdict {
 public:
  // One way succeeds.
  void ok() { may_succeed_ = true; }
  // One way fails, with `description`, found by `check`.
  void fail(Check check, std::string description) {
    checks_ |= check_bit(check);
    may_fail_ = true;
    add_description(check, std::move(description));
  }
  // One way may fail or not, with `description`.
  void maybe(Check check, std::string description) {
    fail(check, std::move(description));
    ok();
  }
  // One way may fail, found by `check`, in a way the checks cannot tell,
  // or succeed: never an error.
  void unknown(Check check) {
    checks_ |= check_bit(check);
    may_fail_ = true;
    may_succeed_ = true;
    one_way_ = false;
  }
  // One way fails, found by `check`, with a description the checks cannot
  // tell (the name of a type they do not know).
  void fail_unnamed(Check check) {
    checks_ |= check_bit(check);
    may_fail_ = true;
    one_way_ = false;
  }
  // One way fails in a way that no check covers (and goes no further).
  void uncovered() {
    may_fail_ = true;
    one_way_ = false;
  }

  // This element's instructions, then those of `next` at the same place,
  // which run only when these succeed.
  void then(const Verdict& next) {
    if (may_fail_ && !may_succeed_) return;
    if (!may_fail_ && !may_succeed_) {
      *this = next;
      return;
    }
    if (!next.may_fail_ && !next.may_succeed_) return;
    may_succeed_ = next.may_succeed_;
    if (!next.may_fail_) return;
    may_fail_ = true;
    checks_ |= next.checks_;
    if (!next.one_way_ || !next.described_) one_way_ = false;
    if (next.described_) add_description(next.check_, next.description_);
  }

  bool may_succeed() const { return may_succeed_; }
  bool may_fail() const { return may_fail_; }
  // Fails whenever it is reached, with description() found by check().
  bool certain() const { return may_fail_ && !may_succeed_ && one_way_ && described_; }
  Check check() const { return check_; }
  bool described() const { return described_; }
  const std::string& description() const { return description_; }
  // The checks whose failures are possible here.
  std::uint32_t checks() const { return checks_; }

 private:
  // A way that fails with `description`, found by `check`: the first one
  // described is kept, and any other makes the failure not one way.
  void add_description(Check check, std::string description) {
    if (!described_) {
      described_ = true;
      check_ = check;
      description_ = std::move(description);
      return;
    }
    if (check != check_ || description != description_) one_way_ = false;
  }

  bool may_succeed_ = false;
  bool may_fail_ = false;
  bool one_way_ = true;
  bool described_ = false;
  std::uint32_t checks_ = 0;
  Check check_ = Check::Load;
  std::string description_;
};

}  // namespace tmpl::detail
