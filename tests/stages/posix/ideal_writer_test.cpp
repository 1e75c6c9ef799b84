// The benchmarks' ideal writer over every frame of their courier session: replayed
// through the test terminal emulator, each frame's bytes show exactly the next screen
// under each set of rules, and they are never more than the presenter needs with the
// same instructions.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "device/presenter.h"
#include "ideal_writer.h"
#include "recording.h"
#include "session_script.h"
#include "support/scratch_directory.h"
#include "support/terminal_emulator.h"

namespace vrx::bench {
namespace {

using Emulator = testing::TerminalEmulator;

const std::vector<Frame>& SessionFrames() {
  static const std::vector<Frame> frames = [] {
    testing::ScratchDirectory scratch;
    return RecordSession(CourierSession(), scratch.Path());
  }();
  return frames;
}

void ExpectShows(const Emulator& terminal, const Screen& screen, IdealRules rules,
                 const std::string& where) {
  for (int row = 1; row <= WindowRows; ++row) {
    for (int column = 1; column <= ScreenColumns; ++column) {
      const Cell& want = screen.At(row, column);
      const Emulator::Shown& got = terminal.At(row, column);
      char32_t glyph = IdealWriter::ShownGlyph(rules, want.ch);
      ASSERT_EQ(got.glyph, glyph) << where << " at " << row << "," << column;
      ASSERT_EQ(got.bg, want.bg) << where << " at " << row << "," << column;
      if (glyph != U' ') {
        ASSERT_EQ(got.fg, want.fg) << where << " at " << row << "," << column;
      }
    }
  }
  ASSERT_EQ(terminal.CursorVisible(), screen.cursorVisible) << where;
  if (screen.cursorVisible) {
    ASSERT_EQ(terminal.Row(), screen.cursorRow) << where;
    ASSERT_EQ(terminal.Column(), std::min(screen.cursorColumn, ScreenColumns)) << where;
  }
}

struct RulesCase {
  const char* name;
  IdealRules rules;
};

void PrintTo(const RulesCase& c, std::ostream* out) {
  *out << c.name;
}

class IdealWriterTest : public ::testing::TestWithParam<RulesCase> {};

TEST_P(IdealWriterTest, EveryFrameOfTheSessionShowsTheNextScreenExactly) {
  IdealRules rules = GetParam().rules;
  bool door = rules == IdealRules::Door;
  Emulator terminal(testing::Strictness::Unambiguous,
                    door ? ColorMode::AnsiBbs : ColorMode::Sixteen, true);
  terminal.AcceptRepeat(rules == IdealRules::LocalRep);
  terminal.AcceptFullErase(door);
  IdealWriter ideal(rules);
  const std::vector<Frame>& frames = SessionFrames();
  ASSERT_GT(frames.size(), 300u);
  for (std::size_t i = 0; i < frames.size(); ++i) {
    std::string bytes = ideal.Frame(frames[i].screen);
    std::string fault = terminal.Feed(door ? testing::Cp437AsUtf8(bytes) : bytes);
    ASSERT_EQ(fault, "") << "frame " << i << " (" << frames[i].stage << ")";
    ExpectShows(terminal, frames[i].screen, rules, "frame " + std::to_string(i));
    if (HasFatalFailure()) return;
  }
  EXPECT_EQ(terminal.Feed(door ? testing::Cp437AsUtf8(ideal.Park(25)) : ideal.Park(25)), "");
}

INSTANTIATE_TEST_SUITE_P(Rules, IdealWriterTest,
                         ::testing::Values(RulesCase{"Local", IdealRules::Local},
                                           RulesCase{"LocalRep", IdealRules::LocalRep},
                                           RulesCase{"Door", IdealRules::Door}),
                         [](const auto& info) { return std::string(info.param.name); });

// Each presenter's instructions are a subset of the ideal writer's under the rules it
// is measured against (the local cursor shape aside), and every order of a frame's
// pieces that the presenter tries the ideal writer tries too, so no frame may cost the
// ideal writer more.
struct PresenterCase {
  const char* name;
  IdealRules rules;
  TerminalCaps caps;
};

void PrintTo(const PresenterCase& c, std::ostream* out) {
  *out << c.name;
}

class IdealWriterBeside : public ::testing::TestWithParam<PresenterCase> {};

TEST_P(IdealWriterBeside, NeverNeedsMoreThanThePresenter) {
  TerminalCaps caps = GetParam().caps;
  caps.underlineCursor.clear();
  Presenter presenter(caps);
  IdealWriter ideal(GetParam().rules);
  std::size_t presented = 0, ideally = 0;
  const std::vector<Frame>& frames = SessionFrames();
  for (std::size_t i = 0; i < frames.size(); ++i) {
    std::size_t mine = presenter.Frame(frames[i].screen).size();
    std::size_t best = ideal.Frame(frames[i].screen).size();
    EXPECT_LE(best, mine) << "frame " << i << " (" << frames[i].stage << ")";
    presented += mine, ideally += best;
  }
  EXPECT_LT(ideally, presented);
}

TerminalCaps WithRep(TerminalCaps caps) {
  caps.repeatGlyph = true;
  return caps;
}

INSTANTIATE_TEST_SUITE_P(
    Rules, IdealWriterBeside,
    ::testing::Values(PresenterCase{"Local", IdealRules::Local, AnsiCaps(ColorMode::Sixteen)},
                      PresenterCase{"LocalRep", IdealRules::LocalRep,
                                    WithRep(AnsiCaps(ColorMode::Sixteen))},
                      PresenterCase{"Door", IdealRules::Door, AnsiBbsCaps(CellEncoding::Cp437)}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vrx::bench
