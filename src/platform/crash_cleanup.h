// The one file that must not outlive the program should a signal kill it midway: a
// save's named temporary file. Its folder and name are copied into fixed storage when
// it is named, so that a dying signal handler can remove it without allocating.
#pragma once

#include <string>

#include "platform/held_folder.h"

namespace vrx {

// From now on a dying program removes this file of the folder. False when the name is
// too long to be kept; no file is removed then.
bool RemoveOnCrash(const HeldFolder& folder, const std::string& name);
// The file is gone or has become the real one: a crash leaves it alone.
void KeepOnCrash();
// Removes that file, if one is named; async-signal-safe.
void RemoveCrashLeftovers();

}  // namespace vrx
