// Every way the program ends, driven through the whole stage sequence on the
// scripted device with keys typed ahead, in a scratch directory of its own.
#include <gtest/gtest.h>

#include <filesystem>

#include "device/key_decoder.h"
#include "flow/driver.h"
#include "support/scratch_directory.h"
#include "support/scripted_device.h"
#include "support/whole_file.h"

namespace vrx {
namespace {

namespace fs = std::filesystem;

constexpr int PersonalFields = 23;
constexpr int SiteFields = 22;
const int MessageLength = static_cast<int>(std::string_view(ErrorTrapMessage).size());

std::string Enters(int count) {
  return std::string(count, '\r');
}

class DriverTest : public ::testing::Test {
 protected:
  Outcome Run(const std::string& keys) {
    device.Type(keys);
    return RunProgram(console);
  }
  // The keys of the bytes a terminal sends, read at once, then the quiet gap.
  Outcome RunOnBytes(std::string_view bytes) {
    KeyDecoder decoder;
    std::vector<Key> keys;
    decoder.Feed(bytes, keys);
    decoder.Flush(keys);
    for (const Key& key : keys) device.TypeKey(key);
    return RunProgram(console);
  }
  std::vector<std::string> FilesWritten() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory_)) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }
  std::string FileText(const std::string& name) const {
    return vrx::testing::ReadWholeFile(directory_ / name);
  }
  std::string Text(int row, int column, int length) const {
    return console.GetScreen().RowBytes(row, column, length);
  }
  const Cell& At(int row, int column) const { return console.GetScreen().At(row, column); }
  int PausesOf(long count) const {
    int n = 0;
    for (long pause : device.Pauses()) n += pause == count;
    return n;
  }

  ScriptedDevice device;
  Console console{device};
  testing::ScratchDirectory scratch_{"vrxapp-driver"};
  const fs::path& directory_ = scratch_.Path();
};

TEST_F(DriverTest, EscInTheMenuLeavesLogoAndMenuAndWritesNothing) {
  Outcome outcome = Run("\x1b");
  EXPECT_EQ(outcome.ending, Ending::MenuEscape);
  EXPECT_EQ(outcome.exitStatus, 0);
  EXPECT_EQ(outcome.choice, MenuChoice::Escaped);
  EXPECT_EQ(Text(16, 27, 16), "Apply as Tolvane");
  EXPECT_EQ(At(16, 27).fg, LightGreen);
  EXPECT_EQ(Text(19, 27, 11), "Quit to Dos");
  EXPECT_EQ(console.Foreground(), LightGrey);
  EXPECT_FALSE(console.GetScreen().cursorVisible);
  EXPECT_TRUE(FilesWritten().empty());
}

TEST_F(DriverTest, QuitGoesStraightToTheCredits) {
  device.TypeKey(KeyUp);
  Outcome outcome = Run("\r");
  EXPECT_EQ(outcome.ending, Ending::Credits);
  EXPECT_EQ(outcome.exitStatus, 0);
  EXPECT_EQ(outcome.choice, MenuChoice::Quit);
  EXPECT_EQ(Text(1, 1, 21), "-[- Coded by Tarn -]-");
  // The title's 24 steps and the credits' three: no banner ever ran.
  EXPECT_EQ(PausesOf(5000), 24 + 3);
  EXPECT_EQ(PausesOf(50000), 1);
  EXPECT_TRUE(FilesWritten().empty());
}

TEST_F(DriverTest, EscInTheFirstFieldClearsTheScreenAndSavesNothing) {
  Outcome outcome = Run("\r\r\x1b");
  EXPECT_EQ(outcome.ending, Ending::FieldEscape);
  EXPECT_EQ(outcome.exitStatus, 0);
  for (int row = 1; row <= WindowRows; ++row) {
    EXPECT_EQ(Text(row, 1, 80), std::string(80, ' ')) << "row " << row;
    EXPECT_EQ(At(row, 1).bg, Black);
  }
  EXPECT_EQ(console.Foreground(), LightGrey);
  EXPECT_TRUE(FilesWritten().empty());
}

TEST_F(DriverTest, EscInTheLastSiteFieldSavesNothing) {
  device.TypeKey(KeyDown);
  Outcome outcome = Run("\r\r" + Enters(PersonalFields) + Enters(SiteFields - 1) + "\x1b");
  EXPECT_EQ(outcome.ending, Ending::FieldEscape);
  EXPECT_TRUE(FilesWritten().empty());
}

TEST_F(DriverTest, PersonalApplicationAnsweredNoShowsCreditsWithoutFile) {
  Outcome outcome = Run("\r\r" + Enters(PersonalFields) + "xn");
  EXPECT_EQ(outcome.ending, Ending::Credits);
  EXPECT_EQ(outcome.choice, MenuChoice::Courier);
  EXPECT_TRUE(FilesWritten().empty());
  EXPECT_EQ(outcome.savedFile, "");
}

TEST_F(DriverTest, CourierApplicationAnsweredYesIsSavedUnderItsAbbreviation) {
  Outcome outcome = Run("\r\r\rab\r" + Enters(PersonalFields - 2) + "Y");
  EXPECT_EQ(outcome.ending, Ending::Credits);
  EXPECT_EQ(outcome.exitStatus, 0);
  ASSERT_EQ(FilesWritten(), std::vector<std::string>{"AB-VRX.APP"});
  EXPECT_EQ(outcome.savedFile, (fs::canonical(scratch_.Path()) / "AB-VRX.APP").string());
  std::string file = FileText("AB-VRX.APP");
  EXPECT_EQ(file.size(), 504u + 2);
  EXPECT_EQ(file.substr(0, 46), "                     VRX Courier Application\r\n");
  EXPECT_NE(file.find("2 Letter Abb   : AB\r\n"), std::string::npos);
}

TEST_F(DriverTest, MemberApplicationTakesTheMemberHeading) {
  device.TypeKey(KeyDown);
  device.TypeKey(KeyDown);
  Outcome outcome = Run("\r\r" + Enters(PersonalFields) + "y");
  EXPECT_EQ(outcome.choice, MenuChoice::Member);
  ASSERT_EQ(FilesWritten(), std::vector<std::string>{"-VRX.APP"});
  std::string file = FileText("-VRX.APP");
  EXPECT_EQ(file.size(), 503u);
  EXPECT_EQ(file.substr(0, 45), "                     VRX Member Application\r\n");
}

TEST_F(DriverTest, SiteApplicationAnsweredYesIsSavedInTheSiteLayout) {
  device.TypeKey(KeyDown);
  Outcome outcome = Run("\r\r" + Enters(PersonalFields) + Enters(SiteFields) + "y");
  EXPECT_EQ(outcome.ending, Ending::Credits);
  EXPECT_EQ(outcome.choice, MenuChoice::Site);
  EXPECT_EQ(FileText("-VRX.APP").size(), 999u);
  EXPECT_EQ(outcome.savedFile, (fs::canonical(scratch_.Path()) / "-VRX.APP").string());
}

TEST_F(DriverTest, SiteApplicationAnsweredNoEndsOnTheFormWithoutCredits) {
  device.TypeKey(KeyDown);
  Outcome outcome = Run("\r\r" + Enters(PersonalFields) + Enters(SiteFields) + "n");
  EXPECT_EQ(outcome.ending, Ending::SiteDeclined);
  EXPECT_EQ(outcome.exitStatus, 0);
  EXPECT_EQ(Text(21, 26, 16), "Save Application");
  EXPECT_EQ(Text(21, 43, 2), "No");
  EXPECT_EQ(At(21, 43).fg, White);
  EXPECT_EQ(PausesOf(5000), 24);  // the title's only: no credits
  EXPECT_TRUE(FilesWritten().empty());
}

// An abbreviation holding a directory separator names a file that cannot be made.
TEST_F(DriverTest, FailedPersonalSaveShowsTheTrapMessageBelowTheQuestionAndScrolls) {
  Outcome outcome = Run("\r\r\ra/\r" + Enters(PersonalFields - 2) + "y");
  EXPECT_EQ(outcome.ending, Ending::Error);
  EXPECT_EQ(outcome.exitStatus, 1);
  EXPECT_NE(outcome.failure.find("A/-VRX.APP"), std::string::npos) << outcome.failure;
  // Written on row 24, its line end scrolled the window: the message now stands on
  // row 23 and the question one row higher, on row 22.
  EXPECT_EQ(Text(23, 1, MessageLength), ErrorTrapMessage);
  EXPECT_EQ(At(23, 1).fg, White);
  EXPECT_EQ(At(23, 1).bg, Black);
  EXPECT_EQ(Text(22, 26, 17), "Save application?");
  EXPECT_EQ(Text(22, 44, 3), "Yes");
  EXPECT_EQ(Text(2, 1, 7), "HANDLE:");
  EXPECT_TRUE(FilesWritten().empty());
}

TEST_F(DriverTest, FailedSiteSaveShowsTheTrapMessageOnRow22) {
  device.TypeKey(KeyDown);
  Outcome outcome = Run("\r\r\ra:\r" + Enters(PersonalFields - 2) + Enters(SiteFields) + "y");
  EXPECT_EQ(outcome.ending, Ending::Error);
  EXPECT_EQ(outcome.exitStatus, 1);
  EXPECT_EQ(Text(22, 1, MessageLength), ErrorTrapMessage);
  EXPECT_EQ(Text(21, 43, 3), "Yes");
  EXPECT_EQ(Text(3, 33, 16), "SiTE iNFORMATiON");  // nothing scrolled
  EXPECT_TRUE(FilesWritten().empty());
}

// Return as terminals and links send it: CR, CR LF or CR NUL for every Enter is one
// Enter each, so no screen is skipped and no answer left empty.
TEST_F(DriverTest, EveryFormOfReturnIsOneEnter) {
  for (std::string enter :
       {std::string("\r"), std::string("\r\n"), std::string("\r\0", 2), std::string("\n")}) {
    ScriptedDevice fresh;
    Console freshConsole(fresh);
    std::string bytes = enter + enter + enter + "ab" + enter;
    for (int field = 3; field <= PersonalFields; ++field) bytes += enter;
    KeyDecoder decoder;
    std::vector<Key> keys;
    decoder.Feed(bytes + "y", keys);
    for (const Key& key : keys) fresh.TypeKey(key);
    Outcome outcome = RunProgram(freshConsole);
    EXPECT_EQ(outcome.ending, Ending::Credits) << static_cast<int>(enter.back());
    EXPECT_EQ(outcome.choice, MenuChoice::Courier);
    ASSERT_EQ(FilesWritten(), std::vector<std::string>{"AB-VRX.APP"});
    fs::remove(directory_ / "AB-VRX.APP");
  }
}

// An Alt chord, as a terminal sends it (ESC and the key at once), is ignored as the PC
// ignores it: at the menu (Alt+a, Alt+Enter, rxvt's Alt+Down) nothing moves or ends
// until the Esc typed alone.
TEST_F(DriverTest, AltChordsAtTheMenuDoNothing) {
  Outcome outcome = RunOnBytes(
      "\x1b"
      "a\x1b\r\x1b\x1b[B\x1b");
  EXPECT_EQ(outcome.ending, Ending::MenuEscape);
  EXPECT_EQ(device.KeysLeft(), 0u);
  EXPECT_EQ(At(16, 27).fg, LightGreen) << "the highlight moved off the first item";
}

// In a field the answer stays and the typing goes on: Alt+x before the first answer
// and in the middle of the abbreviation leave "AB", saved under its name.
TEST_F(DriverTest, AltChordInAFieldKeepsTheAnswerAndTypingGoesOn) {
  std::string bytes =
      "\r\r\x1bx\r"
      "a\x1bxb\x1b\t\r" +
      Enters(PersonalFields - 2) + "y";
  Outcome outcome = RunOnBytes(bytes);
  EXPECT_EQ(outcome.ending, Ending::Credits);
  EXPECT_EQ(FilesWritten(), std::vector<std::string>{"AB-VRX.APP"});
}

// Alt+y and Alt+Y at the save question save nothing; the n after them answers.
TEST_F(DriverTest, AltYAtTheSaveQuestionSavesNothing) {
  std::string bytes = "\r\r\rab\r" + Enters(PersonalFields - 2) + "\x1by\x1bY\x1bnn";
  Outcome outcome = RunOnBytes(bytes);
  EXPECT_EQ(outcome.ending, Ending::Credits);
  EXPECT_TRUE(FilesWritten().empty());
  EXPECT_EQ(device.KeysLeft(), 0u);
}

// On the information screen an Alt chord is a key like any other: one banner round.
TEST_F(DriverTest, AltChordOnTheInformationScreenCostsOneBannerRound) {
  Outcome outcome = RunOnBytes("\r\x1b\r\x1bq\r\x1b");
  EXPECT_EQ(outcome.ending, Ending::FieldEscape) << "the Alt+Enter left the information screen";
  EXPECT_EQ(PausesOf(HoldPause), 1 + 2) << "the title's hold and two banner rounds";
}

// Keys typed ahead are all read before the screen is shown again: a hundred moves in
// the menu give no frame until the Esc ends the run with the menu standing.
TEST_F(DriverTest, BurstOfMenuMovesGivesOneFrame) {
  for (int move = 0; move < 100; ++move) device.TypeKey(KeyDown);
  device.Type("\x1b");
  ASSERT_EQ(device.PresentCount(), 0);
  std::size_t titleSteps = 25;
  Outcome outcome = RunProgram(console);
  EXPECT_EQ(outcome.ending, Ending::MenuEscape);
  EXPECT_EQ(static_cast<std::size_t>(device.PresentCount()), titleSteps + 1);
  EXPECT_EQ(device.LastPresented(), console.GetScreen());
  EXPECT_EQ(At(16, 27).fg, LightGreen) << "100 moves come back to the first item";
}

}  // namespace
}  // namespace vrx
