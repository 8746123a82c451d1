/*
 * Checks how an engine error text is split into the place and message of a report entry. A text
 * that starts with the expected template name, a line and a column loses that prefix; other texts
 * are kept whole, and both get the context in parentheses.
 */
#include "check/render_failure.h"

#include <gtest/gtest.h>

namespace check {
namespace {

TEST(RenderFailure, ThePlaceOfTheEnginesTextWithTheColumnCountedFromOne) {
  const Entry entry = render_failure_entry(
      "tmpl/sbc.tmpl", "sbc.tmpl",
      "template: sbc.tmpl:14:11: executing \"sbc.tmpl\" at <.SbcCurrent.IP6>: can't evaluate "
      "field IP6 in type nodeData",
      "site a.yaml, node sbc0-x");
  EXPECT_EQ(entry.file, "tmpl/sbc.tmpl");
  EXPECT_EQ(entry.line, 14U);
  // The text says 11, counted from zero, so the entry says 12.
  EXPECT_EQ(entry.column, 12U);
  EXPECT_EQ(entry.check, kCheckRender);
  EXPECT_EQ(entry.message,
            "executing \"sbc.tmpl\" at <.SbcCurrent.IP6>: can't evaluate field IP6 in type "
            "nodeData (site a.yaml, node sbc0-x)");
}

TEST(RenderFailure, ATextWithoutAPlaceStandsWhole) {
  // In turn: no prefix, another template's name, no column, a column that is no number.
  for (const char* text : {"out of memory while rendering the template",
                           "template: other.tmpl:1:2: executing \"x\" at <.X>: failed",
                           "template: sbc.tmpl:1: no column", "template: sbc.tmpl:1:x: bad"}) {
    const Entry entry = render_failure_entry("sbc.tmpl", "sbc.tmpl", text, "site s, node n");
    EXPECT_EQ(entry.line, 0U) << text;
    EXPECT_EQ(entry.column, 0U) << text;
    EXPECT_EQ(entry.message, std::string(text) + " (site s, node n)");
  }
}

}  // namespace
}  // namespace check
