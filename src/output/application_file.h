// The application file: the abbreviation + "-VRX.APP" in the current directory, in
// the personal or the site layout, CP437 lines each ended by CR LF.
#pragma once

#include <string>

#include "forms/menu_choice.h"
#include "forms/application_record.h"

namespace vrx {

// Writes the file; throws std::system_error (what(): the name and the system's reason)
// when it cannot be written. An older file of the name is then left as it was.
void WriteApplicationFile(const ApplicationRecord& record, MenuChoice choice);

}  // namespace vrx
