// The application file: the abbreviation + "-VRX.APP" in the applications directory, in
// the personal or the site layout, CP437 lines each ended by CR LF. Locally the
// applicant's own older file of that name is replaced; on a caller's connection one
// already in the folder is kept and the new file takes the next free name.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "forms/application_record.h"
#include "forms/menu_choice.h"
#include "output/safe_save.h"

namespace vrx {

// Where the application file goes and how it is saved there.
struct ApplicationFolder {
  std::string directory = ".";
  OlderFile olderFile = OlderFile::Replaced;
  Permissions permissions;  // none: as the umask leaves them
};

// The permissions of a caller's file when none are given: its owner's alone.
inline constexpr unsigned CallerFilePermissions = 0600;

// The local applicant's: an older file of the name is theirs and is replaced.
ApplicationFolder LocalFolder(const std::string& directory, Permissions permissions = {});
// A caller's: another caller's file is never replaced; readable by its owner only
// unless permissions are given.
ApplicationFolder CallerFolder(const std::string& directory, Permissions permissions = {});

// The names the file may take, in the order they are tried: XX-VRX.APP, then
// XX-VRX02.APP to XX-VRX99.APP, each still an 8.3 name for a two-letter XX.
std::vector<std::string> ApplicationFileNames(const std::string& abbreviation);

// Writes the file in the folder and returns its full path, for telling the applicant
// where it went; throws std::system_error (what(): the name and the system's reason)
// when it cannot be written. An older file of the name is then left as it was.
std::string WriteApplicationFile(const ApplicationRecord& record, MenuChoice choice,
                                 const ApplicationFolder& folder = {});

// Why the folder cannot take an application file, found by trying one: "" when it
// can. Meant for start-up, before anyone has typed an answer.
std::string ApplicationFolderProblem(const ApplicationFolder& folder);

}  // namespace vrx
