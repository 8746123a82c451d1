// Loading and rendering arbitrary text against a fixed model into memory:
// any input ends in output or an error, and a rendering that tells an
// observer of every element it reaches writes and fails the same, naming
// only positions within the template. The static checks of the same text
// agree with the load and the rendering (check_agreement.h).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "check_agreement.h"
#include "model/model.h"
#include "sample_model.h"
#include "tmpl/detail/observed_render.h"
#include "tmpl/template.h"

namespace {

// Keeps memory bounded however much a template prints: only counts the
// bytes and sums them up.
class CountingSink : public tmpl::Sink {
 public:
  base::Status write(std::string_view bytes) override {
    size_ += bytes.size();
    for (const char c : bytes) sum_ = (sum_ ^ static_cast<unsigned char>(c)) * 1099511628211u;
    return {};
  }
  base::Status flush() override { return {}; }
  bool same_as(const CountingSink& other) const {
    return size_ == other.size_ && sum_ == other.sum_;
  }

 private:
  std::size_t size_ = 0;
  std::uint64_t sum_ = 14695981039346656037u;
};

// Bounds small enough that no input keeps one run busy for long or holds
// much memory, even under the sanitizers (which make building large texts
// some forty times slower): the defaults are 256 times as large, so a
// template that reaches them here stops well within the one-second timeout
// of a fuzzing run.
tmpl::RenderLimits small_limits() {
  constexpr std::uint64_t kShrink = 256;
  tmpl::RenderLimits limits;
  limits.max_steps = 200000;
  limits.max_work = tmpl::kDefaultMaxWork / kShrink;
  limits.max_memory = tmpl::kDefaultMaxMemory / kShrink;
  return limits;
}

// Fails the run at a position past the template's end.
class BoundedObserver final : public tmpl::detail::ElementObserver {
 public:
  explicit BoundedObserver(std::size_t size) : size_(size) {}
  void reached(std::size_t pos) override {
    if (pos > size_) __builtin_trap();
  }

 private:
  std::size_t size_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const tmpl::Value model = sample_model();
  std::string_view text(reinterpret_cast<const char*>(data), size);
  check_agreement("fuzz.tmpl", text, model::psap_type(), model, small_limits());
  base::Result<tmpl::Template> loaded = tmpl::parse("fuzz.tmpl", text);
  if (!loaded.ok()) return 0;
  CountingSink sink;
  base::Status rendered = tmpl::render(loaded.value(), model, sink, small_limits());
  if (!rendered.ok() && rendered.error().text.rfind("template: fuzz.tmpl:", 0) != 0) {
    __builtin_trap();
  }
  CountingSink observed_sink;
  BoundedObserver observer(size);
  base::Status observed =
      tmpl::detail::render_observed(loaded.value(), model, observed_sink, small_limits(), observer);
  if (observed.ok() != rendered.ok() || !observed_sink.same_as(sink)) __builtin_trap();
  if (!observed.ok() && observed.error().text != rendered.error().text) __builtin_trap();
  return 0;
}
