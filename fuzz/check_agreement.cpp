#include "check_agreement.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "tmpl/detail/builtins.h"
#include "tmpl/detail/check_run.h"
#include "tmpl/detail/checker.h"
#include "tmpl/detail/observed_render.h"

namespace {

using tmpl::detail::Check;
using tmpl::detail::check_bit;

// What the runs checked, for the figures a fuzzing session reports (with
// CHECK_AGREEMENT_STATS set in the environment).
struct Figures {
  std::uint64_t inputs = 0;
  std::uint64_t loaded = 0;
  std::uint64_t failed = 0;             // renderings that failed
  std::uint64_t covered = 0;            // ... of a kind the checks cover
  std::uint64_t at_errors = 0;          // ... where the checks gave an error
  std::uint64_t reached = 0;            // elements reached, checked against errors
  std::uint64_t in_sub_templates = 0;   // ... in a frame whose pass was known
  std::uint64_t lost = 0;               // renderings whose frames could not be followed
  std::uint64_t lost_in_recursion = 0;  // ... as a body called itself
  std::uint64_t errors = 0;             // error findings
  // Covered failures where the checks said only that rendering may fail, by check.
  std::uint64_t only_maybe[32] = {};
  ~Figures() { print(); }
  void print() const {
    if (std::getenv("CHECK_AGREEMENT_STATS") == nullptr) return;
    std::fprintf(
        stderr,
        "check agreement: %llu inputs, %llu loaded, %llu error findings; %llu renderings "
        "failed, %llu of a covered kind, %llu of those at an error; %llu elements "
        "reached (%llu in sub-templates), %llu renderings lost track\n",
        static_cast<unsigned long long>(inputs), static_cast<unsigned long long>(loaded),
        static_cast<unsigned long long>(errors), static_cast<unsigned long long>(failed),
        static_cast<unsigned long long>(covered), static_cast<unsigned long long>(at_errors),
        static_cast<unsigned long long>(reached), static_cast<unsigned long long>(in_sub_templates),
        static_cast<unsigned long long>(lost));
    std::fprintf(stderr, "  lost track in a recursion: %llu\n",
                 static_cast<unsigned long long>(lost_in_recursion));
    for (std::size_t check = 0; check < 32; ++check) {
      if (only_maybe[check] == 0) continue;
      std::fprintf(stderr, "  covered failures found only as possible, %s: %llu\n",
                   std::string(tmpl::detail::check_name(static_cast<Check>(check))).c_str(),
                   static_cast<unsigned long long>(only_maybe[check]));
    }
  }
};
Figures figures;

bool starts(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// The check that covers a rendering's failure with `description`, or none.
std::optional<Check> covering(std::string_view description) {
  if (starts(description, "can't evaluate field ")) return Check::Field;
  if (description.ends_with(" is not a method but has arguments")) return Check::Arguments;
  if (starts(description, "wrong number of args for ")) {
    const std::string_view rest = description.substr(25);
    const std::string_view name = rest.substr(0, rest.find(':'));
    if (tmpl::detail::find_builtin(name)) return std::nullopt;
    return Check::Arguments;
  }
  for (const std::string_view kind : {"integer", "float", "int", "uint8", "float64", "bool"}) {
    const std::string k(kind);
    if (starts(description, "expected " + k + "; found ") ||
        description == "cannot assign nil to " + k ||
        starts(description, "wrong type for value; expected " + k + ";") ||
        description == "invalid value; expected " + k) {
      return Check::ArgumentType;
    }
  }
  if (starts(description, "range can't iterate over ")) return Check::Range;
  if (starts(description, "no such template ")) return Check::Template;
  if (description == "nil is not a command") return Check::NilCommand;
  for (const std::string_view fn : {"eq", "ne", "lt", "le", "gt", "ge"}) {
    const std::string prefix = "error calling " + std::string(fn) + ": ";
    if (!starts(description, prefix)) continue;
    const std::string_view rest = description.substr(prefix.size());
    if (rest == "incompatible types for comparison" || rest == "invalid type for comparison" ||
        starts(rest, "non-comparable type ")) {
      return Check::Comparison;
    }
  }
  if (starts(description, "error calling len: len of ")) return Check::Len;
  if (starts(description, "error calling index: ")) {
    const std::string_view rest = description.substr(21);
    for (const std::string_view p : {"index of untyped nil", "can't index item of type ",
                                     "cannot index slice/array with ", "index out of range: "}) {
      if (starts(rest, p)) return Check::Index;
    }
  }
  if (starts(description, "error calling slice: ")) {
    const std::string_view rest = description.substr(21);
    for (const std::string_view p :
         {"slice of untyped nil", "can't slice item of type ", "cannot index slice/array with ",
          "index out of range: ", "invalid slice index: ", "cannot 3-index slice a string"}) {
      if (starts(rest, p)) return Check::Slice;
    }
  }
  if (starts(description, "undefined variable: ")) return Check::UndefinedVariable;
  return std::nullopt;
}

// A rendering failure: where, and, for one of a kind the checks cover, its
// description and the check. None for a failure without a position.
struct Failure {
  std::size_t offset;
  std::string description;
  std::optional<Check> check;
};

std::optional<Failure> failure_of(std::string_view name, std::string_view text,
                                  const std::string& error) {
  const std::string prefix = "template: " + std::string(name) + ":";
  if (!starts(error, prefix)) return std::nullopt;
  std::size_t at = prefix.size();
  std::size_t line = 0;
  std::size_t column = 0;
  while (at < error.size() && error[at] >= '0' && error[at] <= '9')
    line = line * 10 + static_cast<std::size_t>(error[at++] - '0');
  if (at >= error.size() || error[at] != ':') return std::nullopt;
  ++at;
  if (at >= error.size() || error[at] < '0' || error[at] > '9') return std::nullopt;
  while (at < error.size() && error[at] >= '0' && error[at] <= '9')
    column = column * 10 + static_cast<std::size_t>(error[at++] - '0');
  std::size_t offset = 0;
  for (std::size_t l = 1; l < line; ++l) {
    const std::size_t newline = text.find('\n', offset);
    if (newline == std::string_view::npos) return std::nullopt;
    offset = newline + 1;
  }
  offset += column;
  // The description follows the element: the first place where what
  // follows "at <...>: " is one the checks cover.
  for (std::size_t open = error.find(" at <", at); open != std::string::npos;
       open = error.find(" at <", open + 1)) {
    for (std::size_t close = error.find(">: ", open); close != std::string::npos;
         close = error.find(">: ", close + 1)) {
      const std::string description = error.substr(close + 3);
      if (const std::optional<Check> check = covering(description)) {
        return Failure{offset, description, check};
      }
    }
  }
  return Failure{offset, {}, std::nullopt};
}

// Which body each offset of the template belongs to: the innermost
// definition around it, or the main template's text.
class Owners {
 public:
  explicit Owners(const tmpl::detail::CheckedTemplate& tmpl) {
    std::vector<std::size_t> cuts{0};
    for (const tmpl::detail::CheckBody& body : tmpl.bodies) {
      if (body.is_main) continue;
      cuts.push_back(body.begin);
      cuts.push_back(body.end);
    }
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    for (const std::size_t cut : cuts) {
      std::uint32_t owner = 0;
      std::size_t innermost = 0;
      for (std::uint32_t b = 0; b < tmpl.bodies.size(); ++b) {
        const tmpl::detail::CheckBody& body = tmpl.bodies[b];
        if (body.is_main || cut < body.begin || cut >= body.end) continue;
        if (owner == 0 || body.begin >= innermost) {
          owner = b;
          innermost = body.begin;
        }
      }
      from_.emplace_back(cut, owner);
    }
  }
  std::uint32_t at(std::size_t pos) const {
    auto it = std::upper_bound(from_.begin(), from_.end(), std::make_pair(pos, ~std::uint32_t{0}));
    return it == from_.begin() ? 0 : std::prev(it)->second;
  }

 private:
  std::vector<std::pair<std::size_t, std::uint32_t>> from_;
};

// Whether `finding` says that its element fails in a frame running `pass`
// (kNoIndex: a pass that could not be followed).
bool holds_in(const tmpl::detail::CheckFinding& finding, std::uint32_t pass) {
  if (finding.every_pass) return true;
  if (pass == tmpl::detail::kNoIndex) return false;
  return std::find(finding.passes.begin(), finding.passes.end(), pass) != finding.passes.end();
}

// Follows a rendering element by element: the frames it goes through, as
// far as they can be told apart (a call is seen where it is made, a return
// only by where the next element stands, which tells it apart unless the
// called body is running already), and each element reached where the
// checks said that rendering fails in that frame's pass.
//
// An element is passed once the rendering goes on past it; where a
// rendering fails, the elements of the failing action may have begun and
// not ended ((pipeline).Field begins at its parenthesis, runs the pipeline,
// then takes the field): those of its last run are not counted as passed.
class Follower final : public tmpl::detail::ElementObserver {
 public:
  Follower(const tmpl::detail::CheckedTemplate& checked, const tmpl::detail::CheckReport& report)
      : checked_(checked), report_(report), owners_(checked) {
    frames_.push_back(Frame{report.passes.front().body, 0});
    for (const tmpl::detail::CheckFinding& finding : report.findings) {
      if (finding.finding.severity == tmpl::Severity::Error) {
        errors_.emplace(finding.finding.place.offset, &finding);
      }
    }
    for (std::size_t i = 0; i < checked.calls.size(); ++i)
      calls_.emplace(checked.calls[i].action_offset, i);
    for (const tmpl::detail::CheckSpan& span : checked.spans) {
      if (span.end > span.begin) spans_.emplace_back(span.begin, span.end);
    }
    std::sort(spans_.begin(), spans_.end());
  }

  void reached(std::size_t pos) override {
    follow(pos);
    const std::size_t action = action_at(pos);
    if (action != action_) {
      action_ = action;
      run_start_ = events_;
    }
    ++events_;
    ++figures.reached;
    if (pass() != tmpl::detail::kNoIndex && frames_.size() > 1) ++figures.in_sub_templates;
    auto [first, last] = errors_.equal_range(pos);
    for (auto it = first; it != last; ++it) {
      if (holds_in(*it->second, pass()))
        violations_.push_back(Violation{events_ - 1, pos, it->second});
    }
  }

  struct Violation {
    std::size_t event;
    std::size_t pos;
    const tmpl::detail::CheckFinding* finding;
  };
  // The errors at elements that were reached and passed: for a rendering
  // that failed, those before the last run of its failing action.
  std::vector<Violation> violations(bool failed) const {
    std::vector<Violation> passed;
    for (const Violation& violation : violations_) {
      if (!failed || violation.event < run_start_) passed.push_back(violation);
    }
    return passed;
  }

  // The pass of the frame running now; kNoIndex when it cannot be told.
  std::uint32_t pass() const { return lost_ ? tmpl::detail::kNoIndex : frames_.back().pass; }
  bool lost() const { return lost_; }
  bool recursion() const { return recursion_; }
  std::vector<const tmpl::detail::CheckFinding*> errors_at(std::size_t pos) const {
    std::vector<const tmpl::detail::CheckFinding*> found;
    auto [first, last] = errors_.equal_range(pos);
    for (auto it = first; it != last; ++it) found.push_back(it->second);
    return found;
  }

 private:
  struct Frame {
    std::uint32_t body;
    std::uint32_t pass;
  };

  void follow(std::size_t pos) {
    using tmpl::detail::kNoIndex;
    if (pending_call_ && !lost_) enter(*pending_call_);
    pending_call_.reset();
    const std::uint32_t owner = owners_.at(pos);
    if (!lost_) {
      while (frames_.size() > 1 && frames_.back().body != owner) frames_.pop_back();
      if (frames_.back().body != owner) lost_ = true;
    }
    if (auto call = calls_.find(pos); call != calls_.end()) pending_call_ = call->second;
  }

  // The call `call` ran just before: its body starts now, when it has any
  // element.
  void enter(std::size_t call) {
    using tmpl::detail::kNoIndex;
    auto kept = checked_.kept.find(checked_.calls[call].name);
    if (kept == checked_.kept.end() || !checked_.bodies[kept->second].has_statements) return;
    std::uint32_t callee = kNoIndex;
    if (frames_.back().pass != kNoIndex) {
      for (const auto& [at, pass] : report_.passes[frames_.back().pass].calls) {
        if (at == checked_.calls[call].action_offset) callee = pass;
      }
    }
    for (const Frame& frame : frames_) recursion_ = recursion_ || frame.body == kept->second;
    lost_ = lost_ || recursion_;
    frames_.push_back(Frame{kept->second, callee});
  }

  const tmpl::detail::CheckedTemplate& checked_;
  const tmpl::detail::CheckReport& report_;
  const Owners owners_;
  std::unordered_multimap<std::size_t, const tmpl::detail::CheckFinding*> errors_;
  std::unordered_map<std::size_t, std::size_t> calls_;  // call position -> call
  std::vector<Frame> frames_;
  bool lost_ = false;
  bool recursion_ = false;
  std::optional<std::size_t> pending_call_;
  // The action (in spans_) that `pos` stands in, or spans_.size() for none.
  std::size_t action_at(std::size_t pos) const {
    auto after =
        std::upper_bound(spans_.begin(), spans_.end(), std::make_pair(pos, ~std::size_t{0}));
    if (after == spans_.begin()) return spans_.size();
    const auto& span = *std::prev(after);
    return pos < span.second ? static_cast<std::size_t>(std::prev(after) - spans_.begin())
                             : spans_.size();
  }

  std::vector<std::pair<std::size_t, std::size_t>> spans_;  // actions, by where they begin
  std::size_t action_ = ~std::size_t{0};
  std::size_t events_ = 0;
  std::size_t run_start_ = 0;  // the first event of the latest run of one action
  std::vector<Violation> violations_;
};

}  // namespace

void check_agreement(std::string_view name, std::string_view text, const tmpl::RecordType& root,
                     const tmpl::Value& data, const tmpl::RenderLimits& limits) {
  using namespace tmpl::detail;
  ++figures.inputs;
  CheckedTemplate checked;
  checked.name = name;
  checked.text = text;
  std::size_t failure_at = 0;
  const base::Status read = read_for_checks(checked, failure_at);
  base::Result<tmpl::Template> loaded = tmpl::parse(std::string(name), text);
  if (read.ok() != loaded.ok()) __builtin_trap();
  if (!read.ok()) {
    if (read.error().text != loaded.error().text) __builtin_trap();
    // Analysing what was read must hold up too.
    run_checks(checked, root, true, false);
    return;
  }
  ++figures.loaded;
  const CheckReport report = run_checks(checked, root, false);
  for (const CheckFinding& finding : report.findings) {
    if (finding.finding.severity == tmpl::Severity::Error) ++figures.errors;
  }
  class Discard final : public tmpl::Sink {
   public:
    base::Status write(std::string_view) override { return {}; }
    base::Status flush() override { return {}; }
  } sink;
  Follower follower(checked, report);
  const base::Status rendered = render_observed(loaded.value(), data, sink, limits, follower);
  if (follower.lost()) ++figures.lost;
  if (follower.recursion()) ++figures.lost_in_recursion;
  if (follower.lost() && !follower.recursion() && std::getenv("CHECK_AGREEMENT_LOST") != nullptr) {
    std::fprintf(stderr, "lost track: %.*s\n", static_cast<int>(text.size()), text.data());
  }
  std::optional<Failure> failure;
  if (!rendered.ok()) {
    ++figures.failed;
    failure = failure_of(name, text, rendered.error().text);
  }
  // Soundness: no error where rendering went on.
  for (const Follower::Violation& violation : follower.violations(!rendered.ok())) {
    std::fprintf(stderr, "an error of the checks at %zu was reached: %s\n", violation.pos,
                 violation.finding->finding.message.c_str());
    __builtin_trap();
  }
  if (!failure || !failure->check) return;

  // Completeness: a failure of a covered kind where the checks said
  // rendering may fail, and with their description where they said it
  // fails (in the frame's pass).
  ++figures.covered;
  auto may = report.may_fail.find(static_cast<std::uint32_t>(failure->offset));
  std::uint32_t bits = check_bit(*failure->check);
  if (failure->check == Check::UndefinedVariable) bits |= check_bit(Check::UndeclaredAssignment);
  if (may == report.may_fail.end() || (may->second & bits) == 0) {
    std::fprintf(stderr, "the checks missed a failure at %zu: %s\n", failure->offset,
                 failure->description.c_str());
    __builtin_trap();
  }
  bool at_error = false;
  for (const CheckFinding* finding : follower.errors_at(failure->offset)) {
    if (!holds_in(*finding, follower.pass())) continue;
    at_error = true;
    ++figures.at_errors;
    const std::string& said = finding->finding.message;
    const bool same =
        failure->check == Check::Range && said.find(" a value of type ") != std::string::npos
            ? starts(failure->description, "range can't iterate over ")
            : said == failure->description;
    if (!same) {
      std::fprintf(stderr, "the checks said \"%s\" where rendering failed with \"%s\"\n",
                   said.c_str(), failure->description.c_str());
      __builtin_trap();
    }
  }
  if (!at_error) ++figures.only_maybe[static_cast<std::size_t>(*failure->check)];
}
