// The applications folder as a door holds it: opened at the start and written in to
// the end, whatever its path names meanwhile; bounded by --max-apps and --keep-free,
// with a caller turned away at the start, never after typing; and a flood of savers of
// one abbreviation that leaves the next applicant a name.
#include <sys/wait.h>

#include <thread>

#include "e2e/door_answers.h"
#include "e2e/door_harness.h"

namespace vrx::e2e {
namespace {

namespace fs = std::filesystem;

const Key EnterKey = CharKey(Enter);
const std::vector<Key> AsCourier = {EnterKey, EnterKey};

// What happens to the folder's path once the caller is at the menu.
struct SwapCase {
  const char* name;
  bool removed;       // the folder removed, not renamed away
  const char* saved;  // where the file is, under the place's base; nullptr: nowhere
};

void PrintTo(const SwapCase& c, std::ostream* out) {
  *out << c.name;
}

class FolderSwapTest : public ::testing::TestWithParam<SwapCase> {};

// The folder's path is made a link to another folder during the call: the file goes
// into the folder that was checked at the start (renamed, it is still that one), or,
// where that folder is gone, nowhere, and never into the link's target.
TEST_P(FolderSwapTest, TheFileGoesOnlyIntoTheFolderCheckedAtTheStart) {
  const SwapCase& c = GetParam();
  std::vector<Key> keys = Keys({AsCourier, PersonalAnswers, Typed("y")});
  ScriptedRun model = RunScripted(keys);
  ASSERT_EQ(model.files.size(), 1u);
  DoorSession session([](const DoorPlace& place) { return place.Telnet(); });
  DoorCall& call = *session;
  const fs::path base = session.place.Base();
  const fs::path apps = session.place.AppsDir();
  ExpectGolden(call, "menu.txt");
  fs::create_directory(base / "elsewhere");
  if (c.removed) {
    fs::remove_all(apps);
  } else {
    fs::rename(apps, base / "apps.old");
  }
  fs::create_directory_symlink(base / "elsewhere", apps);
  call.SendKeys(keys);
  door::DoorExit exit = session.WaitForExit();
  ASSERT_TRUE(exit.exited);
  EXPECT_TRUE(fs::is_empty(base / "elsewhere"));
  std::string record = RecordOn(call.Stderr());
  if (c.saved) {
    EXPECT_EQ(exit.status, 0) << call.Stderr();
    EXPECT_EQ(FilesIn(base / c.saved), model.files);
    EXPECT_EQ(record, "node - alias -: saved; " + (base / c.saved / "DA-VRX.APP").string());
  } else {
    EXPECT_EQ(exit.status, 1);
    EXPECT_TRUE(call.ScreenHolds("You idiot!")) << PlainTextOn(call);
    EXPECT_EQ(record, "node - alias -: error: DA-VRX.APP: the folder " + apps.string() +
                          " was removed (No such file or directory); no file (the program failed)");
  }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Swaps, FolderSwapTest, ::testing::Values(
    SwapCase{"RenamedAwayAndALinkInItsPlace", false, "apps.old"},
    SwapCase{"RemovedAndALinkInItsPlace",     true,  nullptr}),
    [](const ::testing::TestParamInfo<SwapCase>& info) { return std::string(info.param.name); });
// clang-format on

}  // namespace
}  // namespace vrx::e2e
