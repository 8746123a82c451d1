// The listing of a loaded template names each instruction with its offset
// and its operands (positions with their line and column, jump targets),
// after the definitions and before the pool and the variable links.
#include "tmpl/detail/disassemble.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tmpl/detail/compiler.h"

namespace tmpl::detail {
namespace {

std::string listing(const std::string& text) {
  base::Result<std::shared_ptr<const TemplateSet>> loaded = build_template_set("t.tmpl", text);
  // A load failure is returned as the listing, so the comparison that then fails shows the reason.
  if (!loaded) return "error: " + loaded.error().text;
  return disassemble(*loaded.value());
}

TEST(Disassemble, ListsDefinitionsInstructionsPoolAndLinks) {
  // The offsets are byte positions in the code, so a change to one instruction's size shifts those
  // after it and the jump target. Lines count from 1 and columns from 0: the newline is byte 10,
  // so byte 29 is 2:18. The jump goes to Unset at 67, not past it, so slot 2 is cleared whether or
  // not the body ran.
  EXPECT_EQ(listing("a{{.A.Bc}}\n{{if $.X}}{{$x := 1}}{{$x}}{{end}}"),
            "definition \"t.tmpl\" entry 0 slots 3 pos 0 (main)\n"
            "0: Text pos=0@1:0 len=1\n"
            "6: PrintFields pos=3@1:3 receiver=1 names=0 count=2 len=[1,2]\n"
            "16: Text pos=10@1:10 len=1\n"
            "22: Step pos=11@2:0\n"
            "27: LoadVarSlot pos=16@2:5 slot=1\n"
            "33: Fields pos=16@2:5 receiver=0 names=1 count=1 len=[1]\n"
            "42: JumpIfFalse target=->67\n"
            "47: PushInt value=1\n"
            "49: BindSlot slot=2\n"
            "51: Discard pos=29@2:18\n"
            "56: LoadVarSlot pos=34@2:23 slot=2\n"
            "62: Print pos=34@2:23\n"
            "67: Unset from=2 to=3\n"
            "70: Return\n"
            "pool: \"\"\n"
            "links: 1->none 2->none\n");
}

TEST(Disassemble, ShowsPooledTextsAndEveryDefinition) {
  const std::string listed =
      listing("{{define \"d\"}}{{print \"a\\tb\" -2}}{{end}}{{template \"d\"}}");
  EXPECT_NE(listed.find("definition \"d\" entry "), std::string::npos) << listed;
  // The escape is decoded before pooling: the four characters a\tb in the template become three
  // bytes, hence len=3.
  EXPECT_NE(listed.find("PushPooled offset=0 len=3"), std::string::npos) << listed;
  EXPECT_NE(listed.find("PushInt value=-2"), std::string::npos) << listed;
  // The definition takes up bytes 0 to 39, so the call sits at 40.
  EXPECT_NE(listed.find("Call pos=40@1:40 definition=0"), std::string::npos) << listed;
  EXPECT_NE(listed.find("pool: \"a\tb\""), std::string::npos) << listed;
}

}  // namespace
}  // namespace tmpl::detail
