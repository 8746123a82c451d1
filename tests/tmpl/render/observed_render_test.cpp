// A rendering that tells an observer of the elements it reaches names the
// positions of the actions it ran, and none of a branch it did not take.
#include "tmpl/detail/observed_render.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <set>
#include <string>

#include "sample_model.h"

namespace tmpl::sample {
namespace {

// Offsets go into a set, so an element inside a range that is reached once per item still leaves
// one entry. The tests can therefore ask whether an element was reached, but not how often or in
// what order.
class Positions final : public detail::ElementObserver {
 public:
  void reached(std::size_t pos) override { seen.insert(pos); }
  std::set<std::size_t> seen;
};

TEST(ObservedRender, ReportsTheActionsRunAndNotThoseOfABranchNotTaken) {
  // With model() at its default, SbcCurrent is the first SBC node, whose Idx is 1. So eq compares
  // 1 with 2, gives false, and the else branch prints the hostname while .Missing stays unreached.
  const std::string text =
      "a{{.Client}}"
      "{{if eq .SbcCurrent.Idx 2}}{{.Missing}}{{else}}{{.SbcCurrent.Hostname}}{{end}}"
      "{{range .SrxData}}{{.Idx}}{{end}}";
  base::Result<Template> loaded = parse("t.tmpl", text);
  ASSERT_TRUE(loaded.ok()) << loaded.error().text;
  // The unobserved rendering is the reference that shows observing leaves the output unchanged.
  StringSink plain;
  ASSERT_TRUE(render(loaded.value(), model(), plain, RenderLimits{}).ok());
  StringSink sink;
  Positions observer;
  base::Status rendered =
      detail::render_observed(loaded.value(), model(), sink, RenderLimits{}, observer);
  ASSERT_TRUE(rendered.ok()) << rendered.error().text;
  EXPECT_EQ(sink.str(), plain.str());
  for (const char* ran : {"a{{", ".Client", "{{if", "eq .Sbc", ".SbcCurrent.Idx 2",
                          ".SbcCurrent.Hostname", "{{range", ".SrxData", "Idx}}{{end}}"}) {
    // The last entry needs rfind, because .Idx first occurs within .SbcCurrent.Idx and only its
    // last occurrence is the one in the range.
    const std::size_t pos =
        std::string_view(ran) == "Idx}}{{end}}" ? text.rfind(".Idx") : text.find(ran);
    EXPECT_TRUE(observer.seen.contains(pos)) << ran << " at " << pos;
  }
  EXPECT_FALSE(observer.seen.contains(text.find(".Missing")));
  for (std::size_t pos : observer.seen) EXPECT_LT(pos, text.size());
}

// A failing rendering has reported the element it fails at.
TEST(ObservedRender, ReportsTheFailingElement) {
  const std::string text = "x{{.SbcCurrent.Nope}}";
  base::Result<Template> loaded = parse("t.tmpl", text);
  ASSERT_TRUE(loaded.ok());
  StringSink sink;
  Positions observer;
  base::Status rendered =
      detail::render_observed(loaded.value(), model(), sink, RenderLimits{}, observer);
  ASSERT_FALSE(rendered.ok());
  EXPECT_EQ(rendered.error().text,
            error_at(1, 3, ".SbcCurrent.Nope", "can't evaluate field Nope in type nodeData"));
  // The element starts at offset 3, after x and the two braces, which is also the column the error
  // names.
  EXPECT_TRUE(observer.seen.contains(text.find(".SbcCurrent")));
}

}  // namespace
}  // namespace tmpl::sample
