// The application file: the abbreviation + "-VRX.APP" in the applications directory, in
// the personal or the site layout, CP437 lines each ended by CR LF. Locally the
// applicant's own older file of that name is replaced; on a caller's connection one
// already in the folder is kept and the new file takes the next free name, and the
// folder is bounded so that a caller refused for want of room is refused at the start.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "forms/application_record.h"
#include "forms/menu_choice.h"
#include "output/safe_save.h"
#include "platform/held_folder.h"

namespace vrx {

// How much a door may fill the folder: a new caller is refused at the start once the
// folder holds `maxApplications` application files, or once its file system has less
// than `keepFree` bytes free.
struct FolderBound {
  std::size_t maxApplications = 1000;
  std::uint64_t keepFree = 0;
};

// Where the application file goes and how it is saved there.
struct ApplicationFolder {
  std::string directory = ".";
  OlderFile olderFile = OlderFile::Replaced;
  Permissions permissions;  // none: as the umask leaves them
  // The folder opened when it was chosen, which every file is made in; none: the
  // directory is opened at the save.
  std::shared_ptr<const HeldFolder> held;
  FolderBound bound;  // where an older file is kept
};

// The permissions of a caller's file when none are given: its owner's alone.
inline constexpr unsigned CallerFilePermissions = 0600;

// The local applicant's: an older file of the name is theirs and is replaced. The
// folder is opened here and held.
ApplicationFolder LocalFolder(const std::string& directory, Permissions permissions = {});
// A caller's: another caller's file is never replaced; readable by its owner only
// unless permissions are given. The folder is opened here and held.
ApplicationFolder CallerFolder(const std::string& directory, Permissions permissions = {},
                               FolderBound bound = {});

// The names the file may take, in the order they are tried, every one of them the
// abbreviation, a dash and at most five characters more, an 8.3 name for a two-letter
// XX: XX-VRX.APP; XX-VRX02.APP to XX-VRXZZ.APP (a counter in base 36, 0-9 then A-Z);
// then the counter grows one character at a time into "VRX", from its end:
// XX-VR000.APP to XX-VRZZZ.APP, XX-V0000.APP to XX-VZZZZ.APP, XX-00000.APP to
// XX-ZZZZZ.APP, each passing over the names an earlier run of the counter has given.
NameSpace ApplicationFileNames(const std::string& abbreviation);

// How many application files (names ending in ".APP", in any case) the folder holds;
// none when it cannot be listed.
std::optional<std::size_t> ApplicationsIn(const HeldFolder& folder);

// Writes the file in the folder and returns its full path, for telling the applicant
// where it went; throws std::system_error (what(): the name and the system's reason)
// when it cannot be written. An older file of the name is then left as it was.
std::string WriteApplicationFile(const ApplicationRecord& record, MenuChoice choice,
                                 const ApplicationFolder& folder = {});

// Why the folder cannot take an application file, found by trying one and, where an
// older file is kept, by its bound: "" when it can. Meant for start-up, before anyone
// has typed an answer.
std::string ApplicationFolderProblem(const ApplicationFolder& folder);

}  // namespace vrx
