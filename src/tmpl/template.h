// The template engine's whole interface: load a template file into a checked
// tree, and render it against a Value into a Sink.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/result.h"
#include "tmpl/value.h"

namespace tmpl {

// Where rendered text goes. Writes may be buffered; the engine calls flush()
// before render() returns, on success and on failure alike, so that all that
// was produced before a failing action has reached the destination.
class Sink {
 public:
  virtual ~Sink() = default;
  // On failure: the system's error text (operation, destination, cause).
  virtual base::Status write(std::string_view bytes) = 0;
  virtual base::Status flush() = 0;
};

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
// sub-templates it defines, all reported under the file's name.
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

// Reads the file at `path` and parses it under the name of the path's last
// element. Errors: the system's read error text, or
// "template: NAME:LINE: description" for a syntax or load-check failure.
base::Result<Template> load(const std::string& path);

// Parses `text` as a template called `name`.
base::Result<Template> parse(std::string name, std::string_view text);

// Renders `tmpl` with `data` as dot and $ into `out`. Errors:
// "template: NAME:LINE:COL: executing \"T\" at <ELEMENT>: description", or
// the sink's write error text alone.
base::Status render(const Template& tmpl, const Value& data, Sink& out);

// Bounds on the work of one rendering. Sub-templates that call themselves
// more than once per call, or ranges nested deep, can ask for more work than
// any real configuration needs; past `max_steps` (text pieces, actions and
// control structures walked) the rendering fails instead of running for hours.
struct RenderLimits {
  std::uint64_t max_steps = 100'000'000;
};

base::Status render(const Template& tmpl, const Value& data, Sink& out, const RenderLimits& limits);

}  // namespace tmpl
