// The template engine's whole interface: load a template file into checked
// code, and render it against a Value into a Sink.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "tmpl/value.h"

namespace tmpl {

// Where rendered text goes. Writes may be buffered; the engine calls flush()
// before render() returns, on success and on failure alike, so that all that
// was produced before a failing action has reached the destination. When
// writing that text fails, its error is the rendering's, since the text came
// before the failing action. Short pieces of text arrive gathered in blocks
// of kSinkBlockBytes.
class Sink {
 public:
  virtual ~Sink() = default;
  // On failure: the system's error text (operation, destination, cause).
  virtual base::Status write(std::string_view bytes) = 0;
  virtual base::Status flush() = 0;
};

// The size of the blocks that short pieces of text reach a Sink in, as a
// rule: the last one, one before a long piece, and all of them when memory
// is short, are smaller. A sink that buffers gains nothing from holding more.
inline constexpr std::size_t kSinkBlockBytes = std::size_t{256} << 10;

// Collects rendered text in memory.
class StringSink : public Sink {
 public:
  base::Status write(std::string_view bytes) override {
    out_.append(bytes);
    return {};
  }
  base::Status flush() override { return {}; }
  const std::string& str() const { return out_; }

 private:
  std::string out_;
};

namespace detail {
struct TemplateSet;  // the parsed main template and its definitions
}

// A loaded and checked template: the main template of a file and the
// sub-templates it defines, all reported under the file's name. Copies share
// the loaded code; renderings only read it.
class Template {
 public:
  const std::string& name() const;
  const detail::TemplateSet& set() const { return *set_; }

 private:
  friend base::Result<Template> parse(std::string name, std::string_view text);
  friend base::Result<Template> load(const std::string& path);
  explicit Template(std::shared_ptr<const detail::TemplateSet> set) : set_(std::move(set)) {}
  std::shared_ptr<const detail::TemplateSet> set_;
};

// The name a template read from `path` goes by in error texts: the path's
// last element, trailing slashes ignored.
std::string template_name(std::string_view path);

// Reads the file at `path` and parses it under the name of the path's last
// element. Errors: the system's read error text, or
// "template: NAME:LINE: description" for a syntax or load-check failure
// (also "template: NAME:LINE: out of memory" when memory runs out).
base::Result<Template> load(const std::string& path);

// Parses `text` as a template called `name`.
base::Result<Template> parse(std::string name, std::string_view text);

// Renders `tmpl` with `data` as dot and $ into `out`. Errors:
// "template: NAME:LINE:COL: executing \"T\" at <ELEMENT>: description", or
// the sink's write error text alone.
base::Status render(const Template& tmpl, const Value& data, Sink& out);

// Where a rendering error of the template called `name` points, read back
// from its text "template: NAME:LINE:COL: REST": LINE, the 0-based byte
// column COL, and REST ("executing ..."). Nothing for any other text (a
// sink's error, a memory failure).
struct RenderFailurePlace {
  std::size_t line = 0;
  std::size_t column = 0;
  std::string_view rest;
};
std::optional<RenderFailurePlace> render_failure_place(std::string_view name,
                                                       std::string_view error);

// Bounds of one rendering. Sub-templates that call themselves more than once
// per call, ranges nested deep, or texts that double at each step can ask
// for more time and memory than any real configuration needs; past a bound
// the rendering fails in the fixed form, saying which bound it passed,
// instead of running for hours or exhausting the machine. Sub-template calls
// also nest at most 100000 deep ("exceeded maximum template depth (100000)").

// Statements walked (text pieces, actions, control structures, calls):
// "rendering exceeded 100000000 steps (runaway recursion or loops?)".
inline constexpr std::uint64_t kDefaultMaxSteps = 100'000'000;
// Work: every instruction run counts 8, every byte built (printf, print,
// escaping), compared or written counts 1; so a rendering also writes at
// most this many bytes: "rendering exceeded 1073741824 units of work (bytes
// built and written, steps walked)".
inline constexpr std::uint64_t kDefaultMaxWork = std::uint64_t{1} << 30;
// Memory that the texts built by one rendering, and its sub-template calls,
// hold at once: "rendering exceeded its memory budget of 1073741824 bytes
// (texts built and calls in progress)".
inline constexpr std::size_t kDefaultMaxMemory = std::size_t{1} << 30;

struct RenderLimits {
  std::uint64_t max_steps = kDefaultMaxSteps;
  std::uint64_t max_work = kDefaultMaxWork;
  std::size_t max_memory = kDefaultMaxMemory;
};

base::Status render(const Template& tmpl, const Value& data, Sink& out, const RenderLimits& limits);

}  // namespace tmpl
