// The application file: the abbreviation + "-VRX.APP" in the applications directory, in
// the personal or the site layout, CP437 lines each ended by CR LF.
#pragma once

#include <string>

#include "forms/application_record.h"
#include "forms/menu_choice.h"

namespace vrx {

// Writes the file in directory and returns its full path, for telling the applicant
// where it went; throws std::system_error (what(): the name and the system's reason)
// when it cannot be written. An older file of the name is then left as it was.
std::string WriteApplicationFile(const ApplicationRecord& record, MenuChoice choice,
                                 const std::string& directory = ".");

}  // namespace vrx
