// Which terminal types the program takes: one that cannot place the cursor, or that
// prints on paper (terminfo "hc"), is refused like TERM=dumb; and the colour mode each
// gets. The entries are
// compiled with tic into a terminfo directory of the test's own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>

#include "support/scratch_directory.h"
#include "terminal/posix/terminfo.h"

namespace vrx {
namespace {

// clang-format off
constexpr const char* Entries =
    "vrx-screen|addresses the cursor, cup=\\E[%i%p1%d;%p2%dH, colors#16, cols#80, lines#25,\n"
    "vrx-paper|prints on paper, hc, cup=\\E[%i%p1%d;%p2%dH, cols#80, lines#25,\n"
    "vrx-glass|no cursor addressing, cols#80, lines#25,\n"
    "vrx-rep|repeats as ECMA-48 does, cup=\\E[%i%p1%d;%p2%dH, rep=%p1%c\\E[%p2%{1}%-%db, cols#80, lines#25,\n"
    "vrx-oddrep|repeats its own way, cup=\\E[%i%p1%d;%p2%dH, rep=\\E[%p2%d;%p1%dR, cols#80, lines#25,\n";
// clang-format on

struct TermCase {
  const char* term;
  bool taken;
};

// Compiles the entries into the scratch directory and points TERMINFO at them.
bool UseEntries(const testing::ScratchDirectory& scratch) {
  std::ofstream(scratch.Path() / "entries.src") << Entries;
  std::string compile = "tic -x -o '" + (scratch.Path() / "terminfo").string() + "' '" +
                        (scratch.Path() / "entries.src").string() + "' 2>/dev/null";
  if (std::system(compile.c_str()) != 0) return false;
  setenv("TERMINFO", (scratch.Path() / "terminfo").c_str(), 1);
  return true;
}

TEST(TerminalCapsTest, TerminalsThatCannotPlaceTheCursorOrPrintOnPaperAreRefused) {
  testing::ScratchDirectory scratch("vrxapp-terminfo");
  if (!UseEntries(scratch)) GTEST_SKIP() << "tic could not compile the entries";
  const TermCase cases[] = {
      {"vrx-screen", true},
      {"vrx-paper", false},
      {"vrx-glass", false},
      {"dumb", false},
  };
  for (const TermCase& c : cases) {
    setenv("TERM", c.term, 1);
    EXPECT_EQ(ReadTerminalCaps(STDOUT_FILENO).has_value(), c.taken) << c.term;
  }
  unsetenv("TERMINFO");
}

// REP is used only where terminfo has it in its ECMA-48 form, which repeats a glyph of
// any length; the door's terminal never gets it.
TEST(TerminalCapsTest, GlyphsAreRepeatedOnlyWhereTerminfoHasTheEcmaRep) {
  testing::ScratchDirectory scratch("vrxapp-terminfo");
  if (!UseEntries(scratch)) GTEST_SKIP() << "tic could not compile the entries";
  for (auto [term, repeats] : {std::pair{"vrx-rep", true}, std::pair{"vrx-oddrep", false},
                               std::pair{"vrx-screen", false}}) {
    setenv("TERM", term, 1);
    std::optional<TerminalCaps> caps = ReadTerminalCaps(STDOUT_FILENO);
    ASSERT_TRUE(caps.has_value()) << term;
    EXPECT_EQ(caps->repeatGlyph, repeats) << term;
  }
  unsetenv("TERMINFO");
  EXPECT_FALSE(AnsiBbsCaps(CellEncoding::Cp437).repeatGlyph);
}

TEST(TerminalCapsTest, ColourModeFollowsTheColoursTerminfoNamesAndColorterm) {
  EXPECT_EQ(ChooseColorMode(-1, nullptr), ColorMode::Monochrome);  // vt100, xterm-mono
  EXPECT_EQ(ChooseColorMode(2, "truecolor"), ColorMode::Monochrome);
  EXPECT_EQ(ChooseColorMode(8, nullptr), ColorMode::Eight);
  EXPECT_EQ(ChooseColorMode(256, nullptr), ColorMode::Sixteen);
  EXPECT_EQ(ChooseColorMode(256, "truecolor"), ColorMode::TrueColor);
}

}  // namespace
}  // namespace vrx
