// A caller's place in the applications folder while the call runs, so that a bound on
// the folder counts the callers who came at once, before any of them has saved: a hidden
// file of the caller's own in the folder, held for the call's length and removed at its
// end. A place whose caller is gone without removing it (killed, crashed) is found so by
// the next caller who counts the places, and removed. POSIX: the file holds a write lock
// (fcntl) for as long as its caller runs, which the system lets go when the process ends
// however it ends; Windows: the file is open without sharing for deleting, and is
// deleted when its handle closes, at the latest when the process ends.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/held_folder.h"

namespace vrx {

class CallerPlace {
 public:
  CallerPlace() = default;
  ~CallerPlace() { GiveUp(); }
  CallerPlace(const CallerPlace&) = delete;
  CallerPlace& operator=(const CallerPlace&) = delete;

  // Takes a place in the folder: 0, or the errno that kept it (a file system without
  // file locks: ENOLCK, EOPNOTSUPP). A place already held is kept.
  int Take(const std::shared_ptr<const HeldFolder>& folder);
  bool Held() const { return handle_ >= 0; }
  // The place's file removed; nothing where none is held.
  void GiveUp();
  const std::string& Name() const { return name_; }

 private:
  std::shared_ptr<const HeldFolder> folder_;
  std::string name_;
  int handle_ = -1;  // the place's file, open while it is held
};

// Whether a name in a folder is a caller's place (never an application's: it has no
// ".APP").
bool IsCallerPlaceName(std::string_view name);

// How many places in the folder are held by callers who are still on, `own` left out.
// Each place whose caller is gone is removed on the way.
std::size_t CallersOn(const HeldFolder& folder, const CallerPlace& own);

}  // namespace vrx
