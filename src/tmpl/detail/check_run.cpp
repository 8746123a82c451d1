/*
 * Runs a CheckPass for one body and one dot at a time and folds what the passes report into a
 * single CheckReport. A running pass calls back into CheckRun; a call it makes goes through
 * pass_for(), which queues a pass when the callee has none for that dot, and run_queue() goes on
 * until the queue is empty. The callbacks rely on current_ to know which pass is speaking.
 * Findings, names and actions collect in maps first and become report entries at the end, because
 * whether a finding stays depends on how many passes its body got.
 */
#include "tmpl/detail/check_run.h"

#include <algorithm>
#include <deque>
#include <tuple>
#include <unordered_map>

#include "tmpl/detail/check_pass.h"
#include "tmpl/detail/element.h"
#include "tmpl/detail/escape.h"
#include "tmpl/detail/lexer.h"
#include "tmpl/detail/text_position.h"

namespace tmpl::detail {
namespace {

// Sub-template findings name at most this many of the calls that lead to them.
constexpr std::size_t kMaxCallNotes = 3;

// The bytes of the element of `kind` at `pos`, as a rendering error would
// write it back.
std::size_t element_length(std::string_view text, std::uint32_t pos, Element::Kind kind) {
  Lexer lexer(text, pos, kind != Element::Kind::Action);
  Token token = lexer.next();
  const std::size_t first_end = token.pos + token.text.size();
  if (kind == Element::Kind::Token || kind == Element::Kind::Text) return token.text.size();
  // Covers a first token that already ends the element, such as a lexer error: the length is then
  // that of this token alone.
  std::size_t end = first_end;
  int depth = 0;
  bool first = true;
  for (;; token = lexer.next()) {
    switch (token.kind) {
      case TokenKind::EndOfInput:
      case TokenKind::Error:
        return end - pos;
      case TokenKind::RightDelim:
        // Only a whole action includes its closing delimiter; other elements stop before it.
        if (kind == Element::Kind::Action) end = token.pos + token.text.size();
        return end - pos;
      case TokenKind::LeftParen:
        ++depth;
        break;
      case TokenKind::RightParen:
        // This parenthesis closes a group opened before pos, so it is not part of the element.
        if (depth == 0) return end - pos;
        // The depth drops before the blank test below, which is why that test lets a closing
        // parenthesis through: in "( .a )" the blank before the last one is still inside the
        // operand.
        --depth;
        break;
      case TokenKind::Pipe:
        // From the start of ".a | f" the length is 2, for ".a" alone, while "(.a | f)" counts in
        // full because its pipe is at depth 1.
        if (depth == 0 && kind != Element::Kind::Action) return end - pos;
        break;
      default:
        break;
    }
    // An operand ends at the first blank outside its parentheses.
    if (kind == Element::Kind::Operand && depth == 0 && !first && token.space_before &&
        token.kind != TokenKind::RightParen) {
      return end - pos;
    }
    first = false;
    // Moves only once a token is accepted, so blanks before the token that ends the element are
    // not counted.
    end = token.pos + token.text.size();
  }
}

// Where each line of a text starts, to place many offsets.
class TextLines {
 public:
  explicit TextLines(std::string_view text) {
    // The first line starts at 0 even in an empty text, so place() finds at least one start at or
    // before any offset.
    starts_.push_back(0);
    for (std::size_t at = text.find('\n'); at != std::string_view::npos;
         at = text.find('\n', at + 1)) {
      starts_.push_back(at + 1);
    }
  }
  TextPlace place(std::size_t offset) const {
    const auto after = std::upper_bound(starts_.begin(), starts_.end(), offset);
    const auto line = static_cast<std::size_t>(after - starts_.begin());
    return TextPlace{offset, line, offset - starts_[line - 1] + 1};
  }

 private:
  std::vector<std::size_t> starts_;
};

// Holds the state of one run. It keeps references to the template and the root type, so both must
// outlive it, and run() moves the report out, so an object serves for one run only.
class CheckRun final : public PassSink {
 public:
  CheckRun(const CheckedTemplate& tmpl, const RecordType& root, bool analyse, bool findings)
      : tmpl_(tmpl), root_(root), analyse_(analyse), findings_(findings), lines_(tmpl.text) {}

  CheckReport run();

  void found(Found finding) override;
  void may_fail(std::uint32_t pos, std::uint32_t checks) override {
    report_.may_fail[pos] |= checks;
  }
  void call(std::uint32_t pos, std::uint32_t body, const Shape& dot, bool live) override;
  bool analysing() const override { return analyse_; }
  void action(std::uint32_t span, const Shape& dot, const std::vector<Visible>& variables,
              bool more) override;
  void name(std::uint32_t offset, std::uint32_t length, const Shape& receiver,
            const Shape& yields) override;

 private:
  // One finding, merged over the passes that report it. Both lists hold indexes into
  // report_.passes, and live is the part of passes where the finding was reported as live.
  struct Gathered {
    Found found;
    std::vector<std::uint32_t> passes;
    std::vector<std::uint32_t> live;  // the passes that may reach it
  };
  // What the passes saw at one action. A variable's entry index is added to entries and to kinds
  // together, so each index in entries has its shape in kinds.
  struct ActionSeen {
    Shape dot;
    std::vector<std::uint32_t> entries;
    std::unordered_map<std::uint32_t, Shape> kinds;
    bool more = false;
  };
  struct NameSeen {
    std::uint32_t length;
    Shape receiver;
    Shape yields;
  };

  std::uint32_t pass_for(std::uint32_t body, const Shape& dot);
  void reach(std::uint32_t pass);
  void run_queue();
  void unused_warnings();
  Finding public_form(const Found& found, const std::vector<std::uint32_t>& passes) const;
  void gather_analysis();

  const CheckedTemplate& tmpl_;
  const RecordType& root_;
  const bool analyse_;
  const bool findings_;
  const TextLines lines_;
  CheckReport report_;
  std::vector<std::vector<std::uint32_t>> by_body_;  // the passes of each body
  std::vector<std::uint32_t> any_pass_;              // per body: its pass for any dot
  std::vector<bool> called_;  // per body: a call of it stands in code that renderings run
  std::deque<std::uint32_t> queue_;
  // Index of the running pass; set by run_queue() before the pass starts and unchanged until it
  // ends.
  std::uint32_t current_ = 0;
  // Keyed by position, check and message, so the same fault met in several passes is one entry,
  // while a message that differs between kinds of dot gives separate entries.
  std::map<std::tuple<std::uint32_t, Check, std::string>, Gathered> gathered_;
  std::map<std::uint32_t, ActionSeen> actions_;
  std::map<std::uint32_t, NameSeen> names_;
};

// Finds or creates the pass of a body for a dot. It may grow report_.passes, so references into
// that vector taken before the call must not be used after it.
std::uint32_t CheckRun::pass_for(std::uint32_t body, const Shape& dot) {
  for (const std::uint32_t pass : by_body_[body]) {
    if (report_.passes[pass].dot == dot) return pass;
  }
  // Past the limit, new dots share one pass that takes a dot of any kind, which bounds the work
  // for a body called with many kinds. The inner call passes an unknown shape and so skips this
  // branch: it cannot recurse again.
  if (by_body_[body].size() >= kMaxCheckPasses && !dot.is_unknown()) {
    if (any_pass_[body] == kNoIndex) any_pass_[body] = pass_for(body, Shape::unknown());
    return any_pass_[body];
  }
  const auto pass = static_cast<std::uint32_t>(report_.passes.size());
  CheckPassRecord record;
  record.body = body;
  record.dot = dot;
  report_.passes.push_back(std::move(record));
  by_body_[body].push_back(pass);
  // Remembered here too, so a pass for an unknown dot that came from an ordinary call is reused
  // once the limit is hit.
  if (dot.is_unknown()) any_pass_[body] = pass;
  queue_.push_back(pass);
  return pass;
}

// A pass that a rendering may run, and what it calls.
void CheckRun::reach(std::uint32_t pass) {
  std::vector<std::uint32_t> todo{pass};
  while (!todo.empty()) {
    const std::uint32_t next = todo.back();
    todo.pop_back();
    // Stops at passes already marked, without which definitions that call each other would keep
    // this loop going forever.
    if (report_.passes[next].reached) continue;
    report_.passes[next].reached = true;
    // A pass still in the queue has no calls recorded yet; it hands the mark on itself, through
    // call(), when it runs.
    for (const auto& [pos, callee] : report_.passes[next].calls) todo.push_back(callee);
  }
}

void CheckRun::call(std::uint32_t pos, std::uint32_t body, const Shape& dot, bool live) {
  // Stands before the test of live, so a call in a branch that this pass never takes still spares
  // the definition the warning that it is never called.
  if (report_.passes[current_].reached) called_[body] = true;
  if (!live) return;  // a call that this pass never makes
  const std::uint32_t callee = pass_for(body, dot);
  std::vector<std::uint32_t>& callers = report_.passes[callee].callers;
  // Several passes of the calling body can arrive here from the same position; it is kept once, as
  // public_form() writes notes per position.
  if (std::find(callers.begin(), callers.end(), pos) == callers.end()) callers.push_back(pos);
  report_.passes[current_].calls.emplace_back(pos, callee);
  if (report_.passes[current_].reached) reach(callee);
}

void CheckRun::found(Found finding) {
  if (!findings_) return;
  // Read before the finding is moved: the Gathered argument is built, and finding emptied into it,
  // even when the key exists already.
  const bool live_here = finding.live;
  auto key = std::make_tuple(finding.pos, finding.check, finding.message);
  auto [it, added] = gathered_.try_emplace(std::move(key), Gathered{std::move(finding), {}, {}});
  std::vector<std::uint32_t>& passes = it->second.passes;
  // A pass runs once and without interruption, so comparing with the last index is enough to keep
  // a pass from being listed twice.
  if (passes.empty() || passes.back() != current_) passes.push_back(current_);
  std::vector<std::uint32_t>& live = it->second.live;
  if (live_here && (live.empty() || live.back() != current_)) live.push_back(current_);
}

void CheckRun::action(std::uint32_t span, const Shape& dot, const std::vector<Visible>& variables,
                      bool more) {
  ActionSeen& seen = actions_[span];
  // The dot of a new entry is the empty shape, which join() ignores, so the first visit stores its
  // dot unchanged and later ones widen it.
  seen.dot = join(seen.dot, dot);
  seen.more = seen.more || more;
  for (const Visible& variable : variables) {
    auto [it, added] = seen.kinds.try_emplace(variable.entry, variable.shape);
    if (added) {
      seen.entries.push_back(variable.entry);
    } else {
      it->second = join(it->second, variable.shape);
    }
  }
}

void CheckRun::name(std::uint32_t offset, std::uint32_t length, const Shape& receiver,
                    const Shape& yields) {
  // The first pass to see the name sets its length; later passes only widen the two shapes.
  auto [it, added] = names_.try_emplace(offset, NameSeen{length, receiver, yields});
  if (!added) {
    it->second.receiver = join(it->second.receiver, receiver);
    it->second.yields = join(it->second.yields, yields);
  }
}

void CheckRun::run_queue() {
  while (!queue_.empty()) {
    current_ = queue_.front();
    queue_.pop_front();
    // A copy, not a reference: calls made during the pass add to report_.passes, which may move
    // its elements while the pass still uses this dot.
    const CheckPassRecord record = report_.passes[current_];
    CheckPass pass(tmpl_, tmpl_.bodies[record.body], record.dot, *this);
    pass.run();
  }
}

CheckReport CheckRun::run() {
  by_body_.resize(tmpl_.bodies.size());
  any_pass_.assign(tmpl_.bodies.size(), kNoIndex);
  called_.assign(tmpl_.bodies.size(), false);
  auto entry = tmpl_.kept.find(std::string(tmpl_.name));
  // Falls back to the first body when no kept definition has the template's name.
  const std::uint32_t main = entry == tmpl_.kept.end() ? 0 : entry->second;
  if (!tmpl_.bodies.empty()) {
    pass_for(main, Shape::of_record(root_));
    // Nothing was queued before, so the main pass has index 0. It must be marked before the queue
    // runs, since call() passes the mark on only from a reached pass.
    report_.passes[0].reached = true;
    run_queue();
  }
  // What no rendering runs is still checked, with a dot of any kind: what
  // fails there whatever the dot is fails when it is reached.
  for (std::uint32_t body = 0; body < tmpl_.bodies.size(); ++body) {
    if (by_body_[body].empty()) pass_for(body, Shape::unknown());
    // Drained after each body, so that definitions called from an uncalled one get the dots of
    // those calls first, and a dot of any kind only if they still have no pass.
    run_queue();
  }
  if (findings_) {
    // Needs the loop above to be done: these findings take over the pass list of their body, and
    // the code below reads its first element.
    unused_warnings();
    for (auto& [key, gathered] : gathered_) {
      const std::uint32_t body = report_.passes[gathered.passes.front()].body;
      CheckFinding finding;
      // With three passes of a body and a finding in two of them this is false; only a finding
      // that holds in all three sets it.
      finding.every_pass = gathered.passes.size() == by_body_[body].size();
      // Found only where its pass cannot get, while other passes get there:
      // what those passes' kinds would make of it is no fault of the template.
      if (gathered.live.empty() && !finding.every_pass) continue;
      // A condition may be needed for some of the kinds a definition is
      // called with (to end a recursion, say), though always true for others.
      if (gathered.found.check == Check::AlwaysTrue && !finding.every_pass) continue;
      // The notes name the calls of live passes where there are some, so that they point to calls
      // that really lead to the fault.
      finding.finding =
          public_form(gathered.found, gathered.live.empty() ? gathered.passes : gathered.live);
      // Moved only after public_form() has read the list.
      finding.passes = std::move(gathered.passes);
      report_.findings.push_back(std::move(finding));
    }
    // The map already goes by position, so this orders by severity among findings at one position;
    // being stable, it keeps ties in order of check and message.
    std::stable_sort(report_.findings.begin(), report_.findings.end(),
                     [](const CheckFinding& a, const CheckFinding& b) {
                       if (a.finding.place.offset != b.finding.place.offset) {
                         return a.finding.place.offset < b.finding.place.offset;
                       }
                       return a.finding.severity < b.finding.severity;
                     });
  }
  if (analyse_) gather_analysis();
  return std::move(report_);
}

void CheckRun::unused_warnings() {
  for (std::uint32_t body = 0; body < tmpl_.bodies.size(); ++body) {
    const CheckBody& defined = tmpl_.bodies[body];
    if (defined.is_main || defined.is_block || !defined.kept) continue;
    // Either sign is enough: a call seen in a reached pass, even one never made, or a pass that is
    // itself reached.
    bool reached = called_[body];
    for (const std::uint32_t pass : by_body_[body])
      reached = reached || report_.passes[pass].reached;
    if (reached) continue;
    std::string message = "template ";
    append_quoted(message, defined.name);
    message += " is defined but never called";
    Found found{defined.name_pos, Element::Kind::Token, Check::UnusedDefinition, message};
    // Listing all passes of the body as both found and live carries the warning past the filters
    // in run(), which drop findings that hold in some passes only.
    gathered_.try_emplace(std::make_tuple(found.pos, found.check, found.message),
                          Gathered{found, by_body_[body], by_body_[body]});
  }
  for (const CheckVariable& variable : tmpl_.variables) {
    // A link beyond the end of read counts as not read.
    if (variable.link < tmpl_.read.size() && tmpl_.read[variable.link]) continue;
    const std::string name(tmpl_.text.substr(variable.pos, variable.length));
    Found found{variable.pos, Element::Kind::Token, Check::UnusedVariable,
                "variable " + name + " is declared but never read"};
    gathered_.try_emplace(std::make_tuple(found.pos, found.check, found.message),
                          Gathered{found, by_body_[variable.body], by_body_[variable.body]});
  }
}

// Expects at least one pass, and passes of a single body, since the first one decides which body
// the notes speak of.
Finding CheckRun::public_form(const Found& found, const std::vector<std::uint32_t>& passes) const {
  Finding finding;
  finding.place = lines_.place(found.pos);
  finding.length = element_length(tmpl_.text, found.pos, found.element);
  finding.severity = is_warning(found.check) ? Severity::Warning : Severity::Error;
  finding.check = std::string(check_name(found.check));
  finding.message = found.message;
  finding.suggestion = found.suggestion;
  if (!found.suggestion.empty()) {
    finding.notes.push_back(FindingNote{finding.place, "did you mean " + found.suggestion + "?"});
  }
  if (!found.hint.empty()) finding.notes.push_back(FindingNote{finding.place, found.hint});
  if (found.check == Check::UnusedDefinition || found.check == Check::UnusedVariable) {
    return finding;
  }
  const CheckBody& body = tmpl_.bodies[report_.passes[passes.front()].body];
  if (body.is_main && body.kept) return finding;
  // Inside a sub-template: the calls that lead to it.
  std::vector<std::pair<std::uint32_t, std::string>> calls;
  for (const std::uint32_t pass : passes) {
    for (const std::uint32_t caller : report_.passes[pass].callers) {
      const bool known =
          std::any_of(calls.begin(), calls.end(), [&](const auto& c) { return c.first == caller; });
      // When passes for different dots share a call position, the note describes the dot of the
      // first of them.
      if (!known) calls.emplace_back(caller, describe(report_.passes[pass].dot));
    }
  }
  std::sort(calls.begin(), calls.end());
  std::string quoted;
  append_quoted(quoted, body.name);
  for (std::size_t i = 0; i < calls.size() && i < kMaxCallNotes; ++i) {
    std::string message = quoted + " is called here " + calls[i].second;
    // With 5 calls, the third and last note ends in "(and in 2 more calls)", as 5 - 3 = 2.
    if (i + 1 == kMaxCallNotes && calls.size() > kMaxCallNotes) {
      message += " (and in " + std::to_string(calls.size() - kMaxCallNotes) + " more calls)";
    }
    finding.notes.push_back(FindingNote{lines_.place(calls[i].first), message});
  }
  return finding;
}

void CheckRun::gather_analysis() {
  for (const auto& [offset, seen] : names_) {
    report_.names.push_back(
        NameInfo{offset, seen.length, seen.receiver.to_static(), seen.yields.to_static()});
  }
  const std::vector<VariableScopes::Entry>& entries = tmpl_.scopes.entries();
  for (const auto& [span, seen] : actions_) {
    ActionInfo info;
    info.begin = tmpl_.spans[span].begin;
    info.end = tmpl_.spans[span].end;
    info.dot = seen.dot.to_static();
    info.more_variables = seen.more;
    for (const std::uint32_t entry : seen.entries) {
      VariableInfo variable;
      variable.name = tmpl_.scopes.name(entries[entry].name);
      const std::uint32_t link = entries[entry].link;
      // A variable whose link has no recorded position is given as declared at 0.
      variable.declared_at = link < tmpl_.link_pos.size() ? tmpl_.link_pos[link] : 0;
      const Shape& kinds = seen.kinds.at(entry);
      if (!kinds.empty()) variable.kinds = kinds.to_static();
      info.variables.push_back(std::move(variable));
    }
    report_.actions.push_back(std::move(info));
  }
  // The map goes by span index, which need not follow the text, hence the sort by where each
  // action begins.
  std::stable_sort(report_.actions.begin(), report_.actions.end(),
                   [](const ActionInfo& a, const ActionInfo& b) { return a.begin < b.begin; });
}

}  // namespace

// Places a single offset by a search of its own, without the line table; locate() counts columns
// from 0, the public form from 1.
TextPlace text_place(std::string_view text, std::size_t offset) {
  const TextPosition where = locate(text, offset);
  return TextPlace{offset, where.line, where.column + 1};
}

// The shapes in the returned passes point to root and to types reached from it, so these must
// outlive the report.
CheckReport run_checks(const CheckedTemplate& tmpl, const RecordType& root, bool analyse,
                       bool findings) {
  return CheckRun(tmpl, root, analyse, findings).run();
}

}  // namespace tmpl::detail
