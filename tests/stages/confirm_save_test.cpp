// The save question: both variants' place, wording, colours and answers, and the
// keys it ignores.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "output/confirm_save.h"
#include "support/scripted_device.h"

namespace vrx {
namespace {

struct Question {
  SaveVariant variant;
  int row;
  std::string text;
  std::vector<int> colours;  // one per character of text
  int answerColumn;
  std::string yes;
  std::string no;
};

const Question Personal{SaveVariant::Personal,
                        23,
                        "Save application?",
                        {10, 2, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8},
                        44,
                        "Yes",
                        "No "};
const Question Site{SaveVariant::Site,
                    21,
                    "Save Application",
                    {10, 2, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 2, 10},
                    43,
                    "Yes",
                    "No"};

// A form left white on black with its cursor shown, and the rows the question uses
// filled with dots so that every cell it writes can be seen.
struct SaveRun {
  ScriptedDevice device;
  Console console{device};

  explicit SaveRun(const Question& q) {
    console.SetColor(LightGrey, Black);
    console.Locate(q.row, 1);
    console.Put(std::string(80, '.'));
    console.SetColor(White, Black);
    console.Locate(q.row - 1, 1);
  }
};

TEST(ConfirmSaveTest, EachVariantAsksInItsPlaceAndShowsTheAnswer) {
  struct Case {
    const Question* question;
    std::string key;
    SaveAnswer answer;
  };
  const Case cases[] = {
      {&Personal, "y", SaveAnswer::Yes}, {&Personal, "Y", SaveAnswer::Yes},
      {&Personal, "n", SaveAnswer::No},  {&Personal, "N", SaveAnswer::No},
      {&Site, "y", SaveAnswer::Yes},     {&Site, "Y", SaveAnswer::Yes},
      {&Site, "n", SaveAnswer::No},      {&Site, "N", SaveAnswer::No},
  };
  for (const Case& c : cases) {
    const Question& q = *c.question;
    SCOPED_TRACE(q.text + " " + c.key);
    SaveRun run(q);
    run.device.Type(c.key);
    EXPECT_EQ(ConfirmSave(run.console, q.variant), c.answer);

    const Screen& screen = run.console.GetScreen();
    const std::string& shown = c.answer == SaveAnswer::Yes ? q.yes : q.no;
    int questionLength = static_cast<int>(q.text.size());
    EXPECT_EQ(screen.RowBytes(q.row, 26, questionLength), q.text);
    for (int i = 0; i < questionLength; ++i) {
      EXPECT_EQ(screen.At(q.row, 26 + i).fg, q.colours[i]) << "column " << 26 + i;
      EXPECT_EQ(screen.At(q.row, 26 + i).bg, Black);
    }
    // Between question and answer, and behind the answer, the row is untouched.
    EXPECT_EQ(screen.RowBytes(q.row, 26 + questionLength, q.answerColumn - 26 - questionLength),
              std::string(q.answerColumn - 26 - questionLength, '.'));
    int shownLength = static_cast<int>(shown.size());
    EXPECT_EQ(screen.RowBytes(q.row, q.answerColumn, shownLength + 1), shown + ".");
    for (int i = 0; i < shownLength; ++i) EXPECT_EQ(screen.At(q.row, q.answerColumn + i).fg, White);

    EXPECT_EQ(screen.cursorRow, q.row + 1);
    EXPECT_EQ(screen.cursorColumn, 1);
    EXPECT_FALSE(screen.cursorVisible);
    EXPECT_EQ(run.console.Foreground(), White);
  }
}

// The question stands with the cursor hidden while it waits; the answer stands on the
// screen before ConfirmSave returns (the file is written after it).
TEST(ConfirmSaveTest, TheQuestionHidesTheCursorBeforeWaitingAndTheAnswerIsShown) {
  SaveRun run(Site);
  run.device.KeepFrames();
  run.device.TypeAfterFrame(CharKey('n'));
  ConfirmSave(run.console, SaveVariant::Site);
  ASSERT_EQ(run.device.Frames().size(), 2u);
  const Screen& waiting = run.device.Frames()[0];
  EXPECT_FALSE(waiting.cursorVisible);
  EXPECT_EQ(waiting.cursorRow, Site.row + 1);
  EXPECT_EQ(waiting.cursorColumn, 1);
  EXPECT_EQ(waiting.RowBytes(Site.row, Site.answerColumn, 2), "..");  // no answer yet
  EXPECT_EQ(run.device.Frames()[1], run.console.GetScreen());
  EXPECT_EQ(run.device.Frames()[1].RowBytes(Site.row, Site.answerColumn, 2), "No");
}

TEST(ConfirmSaveTest, EveryOtherKeyIsIgnoredWithoutASign) {
  for (const Question* q : {&Personal, &Site}) {
    SCOPED_TRACE(q->text);
    SaveRun plain(*q);
    plain.device.Type("y");
    ConfirmSave(plain.console, q->variant);

    SaveRun noisy(*q);
    noisy.device.Type("x\x1b\r\t\b 1Z");
    noisy.device.TypeKey(KeyUp);
    noisy.device.TypeKey(ExtendedKey(ScanF1));
    noisy.device.Type("\x84y");
    EXPECT_EQ(ConfirmSave(noisy.console, q->variant), SaveAnswer::Yes);
    EXPECT_EQ(noisy.console.GetScreen(), plain.console.GetScreen());
    EXPECT_EQ(noisy.device.KeyReads(), 12);
  }
}

}  // namespace
}  // namespace vrx
