// File name patterns: which paths they match, and which patterns they refuse.
#include "lsp/glob.h"

#include <gtest/gtest.h>

#include <string>

namespace lsp {
namespace {

// Each row's pattern is compiled afresh and tried on one path, and the tests after the table cover
// what compile refuses and how long a path may be. A row ends at a refusal, so the table can hold
// only patterns that compile; refused ones belong in the second test. The generated names carry
// the row's index, so a row put in the middle renames those after it.
struct MatchCase {
  const char* pattern;
  const char* path;
  bool matches;
};

class Matches : public testing::TestWithParam<MatchCase> {};

TEST_P(Matches, AsThePatternSays) {
  const base::Result<Glob> glob = Glob::compile(GetParam().pattern);
  // value() is read on the next line, so a refused pattern has to end the case here, with the
  // refusal as its message.
  ASSERT_TRUE(glob) << glob.error().text;
  EXPECT_EQ(glob.value().matches(GetParam().path), GetParam().matches)
      << GetParam().pattern << " on " << GetParam().path;
}

// A pattern without a slash is held against the last component alone: "*.tmpl" misses
// /srv/t.tmpl/sbc.yaml, where only the folder has the ending. A relative pattern with a slash may
// begin at any component, but not inside one, so mytemplates fails. A leading slash ties the
// pattern to the root. Between slashes "**" may stand for no folder at all, as /srv/c.tmpl shows,
// while in "a**b" it does not cross a slash.
INSTANTIATE_TEST_SUITE_P(
    Patterns, Matches,
    testing::Values(MatchCase{"*.tmpl", "/srv/t/sbc.tmpl", true},
                    MatchCase{"*.tmpl", "/srv/t/sbc.yaml.tmpl", true},
                    MatchCase{"*.tmpl", "/srv/t.tmpl/sbc.yaml", false},
                    MatchCase{"*.tmpl", "sbc.tmpl", true},
                    MatchCase{"*.tmpl", "/srv/t/sbc.tmplx", false},
                    MatchCase{"sbc?.tmpl", "/a/sbc1.tmpl", true},
                    MatchCase{"sbc?.tmpl", "/a/sbc.tmpl", false},
                    MatchCase{"*.{yaml,yml}", "/a/site.yml", true},
                    MatchCase{"*.{yaml,yml}", "/a/site.json", false},
                    MatchCase{"{a,b{c,d}}.t", "/x/bd.t", true},
                    MatchCase{"[ab]*.t", "/x/b1.t", true}, MatchCase{"[!ab]*.t", "/x/b1.t", false},
                    MatchCase{"[a-c]x", "/x/bx", true}, MatchCase{"[]]x", "/x/]x", true},
                    MatchCase{"\\*.t", "/x/*.t", true}, MatchCase{"\\*.t", "/x/a.t", false},
                    MatchCase{"templates/*.tmpl", "/srv/templates/sbc.tmpl", true},
                    MatchCase{"templates/*.tmpl", "/srv/templates/x/sbc.tmpl", false},
                    MatchCase{"templates/*.tmpl", "/srv/mytemplates/sbc.tmpl", false},
                    MatchCase{"/srv/**/*.tmpl", "/srv/a/b/c.tmpl", true},
                    MatchCase{"/srv/**/*.tmpl", "/srv/c.tmpl", true},
                    MatchCase{"/srv/**/*.tmpl", "/other/srv/c.tmpl", false},
                    MatchCase{"**/sites/*.yaml", "/x/sites/a.yaml", true},
                    MatchCase{"/srv/**", "/srv/a/b", true}, MatchCase{"a**b", "/x/a-z-b", true},
                    MatchCase{"a**b", "/x/a/b", false}, MatchCase{"*", "/x/anything", true}),
    [](const testing::TestParamInfo<MatchCase>& p) { return "Case" + std::to_string(p.index); });

TEST(Glob, RefusesWhatItCannotRead) {
  // Refusals are compared word for word. The server repeats this text in what it shows for a bad
  // setting, so new wording also breaks the settings test in server_documents_test.cpp.
  EXPECT_EQ(Glob::compile("*.{a,b").error().text, "pattern \"*.{a,b\": \"{\" without \"}\"");
  EXPECT_EQ(Glob::compile("[ab").error().text, "pattern \"[ab\": \"[\" without \"]\"");
  EXPECT_FALSE(Glob::compile(std::string(kMaxPatternBytes + 1, 'a')));
  EXPECT_TRUE(Glob::compile(std::string(kMaxPatternBytes, 'a')));
  // Five pairs of braces spell 32 alternatives.
  EXPECT_EQ(Glob::compile("{a,b}{a,b}{a,b}{a,b}{a,b}").error().text,
            "pattern \"{a,b}{a,b}{a,b}{a,b}{a,b}\": more than 16 alternatives");
  // Four pairs spell 2 * 2 * 2 * 2 = 16 alternatives, the largest number still taken.
  EXPECT_TRUE(Glob::compile("{a,b}{a,b}{a,b}{a,b}"));
}

TEST(Glob, PathsPastTheBoundMatchNothing) {
  const Glob glob = Glob::compile("/**").value();
  EXPECT_TRUE(glob.matches("/" + std::string(kMaxMatchedPathBytes - 1, 'a')));
  EXPECT_FALSE(glob.matches("/" + std::string(kMaxMatchedPathBytes, 'a')));
}

}  // namespace
}  // namespace lsp
