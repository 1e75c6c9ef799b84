// What a caller's ANSI renderer makes of the door's stream: Debian's ansilove, which
// knows no more than the DOS console driver did (no erase below, a backspace drawn as a
// glyph), draws the stream as it stood at each screen that waits for a key, and the
// picture must be the one it draws for the golden screen written out cell by cell.
// The pictures of the last run stay in the test's directory, under ansilove/.
#include <filesystem>
#include <fstream>

#include "console/cp437.h"
#include "console/screen_text.h"
#include "e2e/door_answers.h"
#include "e2e/door_harness.h"

namespace vrx::e2e {
namespace {

const Key EnterKey = CharKey(Enter);
constexpr int PersonalFields = 23;
constexpr int SiteFields = 22;

// The golden screen as a picture's source: every cell in its own full colours, row by
// row, with nothing the renderer could take two ways.
std::string GoldenStream(const std::string& name) {
  ScreenText text = ReadScreenText(vrx::testing::ReadGolden(name));
  std::string out = "\x1b[0m\x1b[2J";
  for (int row = 1; row <= WindowRows; ++row) {
    out += "\x1b[" + std::to_string(row) + ";1H";
    for (int column = 1; column <= ScreenColumns; ++column) {
      const TextCell& cell = text.At(row, column);
      int fg = cell.foreground < 0 ? LightGrey : cell.foreground;
      out += "\x1b[0;" + std::string(fg >= 8 ? "1;" : "") +
             std::to_string(30 + AnsiColorOf[fg & 7]) + ";" +
             std::to_string(40 + AnsiColorOf[cell.background & 7]) + "m";
      out += static_cast<char>(Cp437FromCodePoint(cell.glyph).value_or('?'));
    }
  }
  return out;
}

// Renders the stream to `picture`; both pictures end on the same cell of row 25, so that
// their canvases have one height. The renderer's own report goes into `log`.
bool Render(const std::string& stream, const std::filesystem::path& picture,
            const std::filesystem::path& log) {
  std::filesystem::path source = picture;
  source.replace_extension(".ans");
  std::ofstream(source, std::ios::binary) << stream << "\x1b[0m\x1b[25;80H ";
  return RunCommand({"sh", "-c",
                     "ansilove -o '" + picture.string() + "' '" + source.string() + "' > '" +
                         log.string() + "' 2>&1"})
             .status == 0;
}

TEST(DoorAnsiloveTest, TheRendererDrawsEachWaitingScreenAsItsGoldenFile) {
  if (RunCommand({"sh", "-c", "command -v ansilove"}).status != 0) {
    GTEST_SKIP() << "ansilove is not installed (Debian package ansilove)";
  }
  std::filesystem::path pictures = std::filesystem::current_path() / "ansilove";
  std::filesystem::remove_all(pictures);
  std::filesystem::create_directories(pictures);

  DoorSession session([](const DoorPlace& place) { return place.Telnet(); });
  DoorCall& call = *session;
  auto expectPicture = [&](const std::string& name) {
    ExpectGolden(call, name + ".txt");
    std::filesystem::path door = pictures / (name + ".door.png");
    std::filesystem::path golden = pictures / (name + ".golden.png");
    ASSERT_TRUE(Render(call.Data(), door, pictures / "ansilove.log")) << "ansilove failed";
    ASSERT_TRUE(Render(GoldenStream(name + ".txt"), golden, pictures / "ansilove.log"));
    EXPECT_TRUE(vrx::testing::ReadWholeFile(door) == vrx::testing::ReadWholeFile(golden))
        << "ansilove draws the door's stream otherwise than " << name << ".txt: see " << door
        << " beside " << golden;
  };
  expectPicture("menu");
  call.SendKeys({KeyDown, EnterKey, EnterKey});
  expectPicture("personal_form");
  call.SendKeys(Repeated(EnterKey, PersonalFields));
  expectPicture("site_form");
  call.SendKeys(Keys({Repeated(EnterKey, SiteFields), Typed("y")}));
  expectPicture("credits");
  session.WaitForExit();
}

}  // namespace
}  // namespace vrx::e2e
