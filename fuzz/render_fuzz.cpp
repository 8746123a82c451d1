// Loading and rendering arbitrary text against a fixed model into memory:
// any input ends in output or an error.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "sample_model.h"
#include "tmpl/template.h"

namespace {

// Keeps memory bounded however much a template prints: only counts the bytes.
class CountingSink : public tmpl::Sink {
 public:
  base::Status write(std::string_view bytes) override {
    size_ += bytes.size();
    return {};
  }
  base::Status flush() override { return {}; }

 private:
  std::size_t size_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const tmpl::Value model = sample_model();
  std::string_view text(reinterpret_cast<const char*>(data), size);
  base::Result<tmpl::Template> loaded = tmpl::parse("fuzz.tmpl", text);
  if (!loaded.ok()) return 0;
  CountingSink sink;
  // Bounds small enough that no input keeps one run busy for long or holds
  // much memory, even under the sanitizers (which make building large texts
  // some forty times slower): the defaults are 256 times as large, so a
  // template that reaches them here stops well within the one-second
  // timeout of a fuzzing run.
  constexpr std::uint64_t kShrink = 256;
  tmpl::RenderLimits limits;
  limits.max_steps = 200000;
  limits.max_work = tmpl::kDefaultMaxWork / kShrink;
  limits.max_memory = tmpl::kDefaultMaxMemory / kShrink;
  base::Status rendered = tmpl::render(loaded.value(), model, sink, limits);
  if (!rendered.ok() && rendered.error().text.rfind("template: fuzz.tmpl:", 0) != 0) {
    __builtin_trap();
  }
  return 0;
}
