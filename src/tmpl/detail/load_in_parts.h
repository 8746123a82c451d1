// Loading a large template on two threads at once. The text is cut at an
// action that stands at the top level (nothing open but the main template,
// no variable but $) near its middle. A second thread compiles from there to
// the end, writing its code straight into the room above the first part's,
// while the loading thread compiles up to there. When that one gets there at
// the top level, it takes in the second part: the first part's code bridges to
// the second's, the second's variable links and pool follow the first's,
// and the main template goes on from the end of the text.
//
// Anything else drops the second part, and the loading thread reads on as if
// there were none: the cut was not at the top level after all, the second
// part failed or holds a definition, or the first part's code outgrew its
// room. So what is loaded, and every error, is always that of reading the
// template in one go; only the code's layout differs (the bridge, and
// links written as wide numbers).
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>

#include "base/second_thread.h"
#include "tmpl/detail/code.h"
#include "tmpl/detail/compiler.h"
#include "tmpl/detail/parser.h"
#include "tmpl/detail/template_set.h"

namespace tmpl::detail {

// Templates of this many bytes and more are loaded in two parts.
inline constexpr std::size_t kLoadInPartsFromBytes = std::size_t{1} << 20;

// The room a part's code gets, for `text_bytes` of the template: more than
// a template's code takes as a rule (about one and a half bytes per byte),
// though less than the most it can take. Only the pages written take memory.
inline std::size_t part_room(std::size_t text_bytes) {
  return text_bytes * 4 + 4096;
}

// Where to cut `text`: the opening of an action that seems to stand at the
// top level, at or after byte `from`; npos when there seems to be none. A
// guess that is cheap next to loading, as it reads no more of each action
// than its first word (braces in a text inside an action can mislead it):
// the loader checks it.
std::size_t find_cut(std::string_view text, std::size_t from);

// The second part of a load, compiled on a second thread while it lives.
// That thread also finds the cut, which the first part's parser learns when
// it gets near it.
class SecondPart final : public Handover, public CodeBuffer::Ceiling {
 public:
  // Compiles `set`'s text from the cut on, for `compiler` and `parser`, which
  // compile up to there. The cut is `cut` when given, else found at or after
  // byte `from`.
  SecondPart(TemplateSet& set, Compiler& compiler, Parser<Compiler>& parser, std::size_t from,
             std::optional<Cut> cut, ActionReading reading);
  ~SecondPart();
  SecondPart(const SecondPart&) = delete;
  SecondPart& operator=(const SecondPart&) = delete;

  // Starts the second thread; false (and nothing changed) when none starts.
  bool start();

  // Handover
  std::size_t earliest() const override { return from_; }
  std::size_t cut() override;
  bool take_part(bool& only_space) override;
  void drop_part() override;
  // CodeBuffer::Ceiling: the first part's code would pass its room.
  void reached() override;

 private:
  static constexpr std::size_t kUnknown = static_cast<std::size_t>(-2);

  void compile() noexcept;
  // Stops the second thread and waits for it.
  void stop();
  // Where the second part's code starts when the cut is `at`.
  std::size_t first_room(std::size_t at) const;
  // Lets the first part's code take the room up to the second part's.
  void set_ceiling();

  TemplateSet& set_;
  Compiler& compiler_;
  Parser<Compiler>& parser_;
  const std::size_t from_;
  const ActionReading reading_;
  // The cut, written once by the second thread (kUnknown until then).
  std::atomic<std::size_t> at_{kUnknown};
  std::size_t given_room_ = 0;  // the first part's room when the cut is given
  std::size_t ceiling_ = 0;     // the first part's ceiling now
  CompiledPart part_;
  bool only_space_ = false;
  bool compiled_ = false;
  std::atomic<bool> stop_{false};
  struct Job {
    SecondPart* part;
    void operator()() const noexcept { part->compile(); }
  };
  Job job_{this};
  base::SecondThread<Job> thread_{job_};
};

// The second part of loading `set` as `way` says, started: none for a
// template loaded in one go, which is one under kLoadInPartsFromBytes, or one
// in a process under memory limits, and when no second thread or no room for
// the code can be had.
std::unique_ptr<SecondPart> start_second_part(TemplateSet& set, Compiler& compiler,
                                              Parser<Compiler>& parser, const LoadWay& way);

}  // namespace tmpl::detail
