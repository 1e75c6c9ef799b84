// The safe save on the system's own file operations, on every system built for: a new
// file, a replaced one, a kept one with the next free name taken, the folder trial,
// the names an abbreviation makes, and never a temporary file left behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "output/application_file.h"
#include "output/safe_save.h"
#include "platform/system_family.h"
#include "support/scratch_directory.h"
#include "support/whole_file.h"

namespace vrx {
namespace {

std::vector<std::string> NamesIn(const std::filesystem::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(SystemSafeSave, SavesReplacesAndKeepsWithoutLeftovers) {
  testing::ScratchDirectory scratch("vrxapp-safe-save");
  const HeldFolder directory(scratch.Path().string());
  const FileOperations system = SystemFileOperations();

  SaveFileSafely(directory, "AB-VRX.APP", "first\r\n", system);
  SaveFileSafely(directory, "AB-VRX.APP", "second\r\n", system);
  EXPECT_EQ(testing::ReadWholeFile(scratch.Path() / "AB-VRX.APP"), "second\r\n");

  const std::vector<std::string> names = {"AB-VRX.APP", "AB-VRX02.APP", "AB-VRX03.APP"};
  const NameSpace three{names.size(), [&](std::size_t index) { return names[index]; }};
  EXPECT_EQ(SaveFileUnderFreeName(directory, three, "third", system), "AB-VRX02.APP");
  EXPECT_EQ(SaveFileUnderFreeName(directory, three, "fourth", system), "AB-VRX03.APP");
  EXPECT_EQ(testing::ReadWholeFile(scratch.Path() / "AB-VRX.APP"), "second\r\n");
  EXPECT_EQ(testing::ReadWholeFile(scratch.Path() / "AB-VRX02.APP"), "third");
  try {
    SaveFileUnderFreeName(directory, three, "fifth", system);
    ADD_FAILURE() << "every name is taken";
  } catch (const SaveError& taken) {
    EXPECT_EQ(taken.code(), std::errc::file_exists);
  }
  EXPECT_EQ(testing::ReadWholeFile(scratch.Path() / "AB-VRX03.APP"), "fourth");

  for (OlderFile older : {OlderFile::Replaced, OlderFile::Kept}) {
    EXPECT_EQ(DirectoryRefusal(directory, older, std::nullopt, system), "");
  }
  EXPECT_EQ(NamesIn(scratch.Path()), names) << "a temporary file was left";
}

TEST(SystemSafeSave, AFolderThatIsNotThereIsRefusedAndNothingIsMade) {
  testing::ScratchDirectory scratch("vrxapp-safe-save");
  const HeldFolder missing((scratch.Path() / "gone").string());
  EXPECT_EQ(missing.Error(), ENOENT);
  EXPECT_NE(DirectoryRefusal(missing, OlderFile::Replaced, std::nullopt, SystemFileOperations()),
            "");
  EXPECT_THROW(SaveFileSafely(missing, "AB-VRX.APP", "x", SystemFileOperations()), SaveError);
  EXPECT_TRUE(NamesIn(scratch.Path()).empty());
}

// Windows opens a device for CON, NUL, AUX, PRN, COM1... and LPT1..., with any
// extension, and drops a trailing dot or space: an abbreviation can make none of
// those, since "-VRX" follows it, so each is saved as a file of its own name.
TEST(SystemSafeSave, AnAbbreviationNeverNamesADevice) {
  testing::ScratchDirectory scratch;
  for (std::string abbreviation : {"CON", "NUL", "AUX", "PRN", "COM1", "LPT1", "A.", "A ", "."}) {
    SCOPED_TRACE(abbreviation);
    ApplicationRecord record;
    record.Abbreviation = abbreviation;
    std::string name = abbreviation + "-VRX.APP";
    WriteApplicationFile(record, MenuChoice::Courier, LocalFolder(scratch.Path().string()));
    EXPECT_EQ(NamesIn(scratch.Path()), std::vector<std::string>{name});
    EXPECT_NE(testing::ReadWholeFile(scratch.Path() / name).find("VRX Courier Application"),
              std::string::npos);
    std::filesystem::remove(scratch.Path() / name);
  }
}

// What Windows allows in no name fails the save, and the temporary file goes with it.
TEST(SystemSafeSave, ANameWindowsRefusesLeavesNothing) {
  if (ThisSystem != SystemFamily::Windows) GTEST_SKIP() << "POSIX names take these characters";
  testing::ScratchDirectory scratch;
  for (std::string abbreviation : {"?", "*", "<", ">", "|", "\""}) {
    SCOPED_TRACE(abbreviation);
    ApplicationRecord record;
    record.Abbreviation = abbreviation;
    EXPECT_THROW(
        WriteApplicationFile(record, MenuChoice::Courier, LocalFolder(scratch.Path().string())),
        SaveError);
    EXPECT_TRUE(NamesIn(scratch.Path()).empty());
  }
}

}  // namespace
}  // namespace vrx
