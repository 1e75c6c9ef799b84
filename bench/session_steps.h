// Getting the program on a pty to a chosen place: the menu, the first field of the
// personal form, the save question. Each returns once the program waits there.
#pragma once

#include "pty_session.h"

namespace vrx::bench {

// Markers: texts of one colour that only that screen shows.
inline constexpr const char* InfoMarker = "Vorn Aplicati";
inline constexpr const char* FormMarker = "FORMATi";
inline constexpr const char* SaveMarker = "ve application?";
inline constexpr const char* CreditsMarker = "Coded by Tarn";

std::vector<Chunk> WaitForMenu(PtySession& pty);
// From the menu: Enter, and Enter again as soon as the banner polls.
void GoToFirstField(PtySession& pty);
// From any field of the personal form: Enter through the fields that are left.
void GoToSaveQuestion(PtySession& pty, int fieldsLeft);

}  // namespace vrx::bench
