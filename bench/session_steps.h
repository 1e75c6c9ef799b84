// Getting the program on a pty to a chosen place: the menu, the first field of the
// personal form, the save question. Each returns once the program waits there.
#pragma once

#include <string>
#include <vector>

#include "pty_session.h"
#include "session_script.h"

namespace vrx::bench {

// Markers: texts of one colour that only that screen shows.
inline constexpr const char* InfoMarker = "Vorn Aplicati";
inline constexpr const char* FormMarker = "FORMATi";
inline constexpr const char* SaveMarker = "ve application?";
inline constexpr const char* CreditsMarker = "Coded by Tarn";

std::vector<Chunk> WaitForMenu(PtySession& pty);
// The session on a pty, step by step: the title to the menu, then each step of the
// session. Menu and form keys go one at a time, each read back before the next; the info
// screen's keys are typed ahead, since the banner reads one per cycle whenever they come;
// the save question's answer is read to the program's end.
struct PtySegment {
  std::string name;
  std::vector<Chunk> chunks;
};
std::vector<PtySegment> RunOnPty(PtySession& pty, const std::vector<SessionStep>& session);

// From the menu: Enter, and Enter again as soon as the banner polls.
void GoToFirstField(PtySession& pty);
// From any field of the personal form: Enter through the fields that are left.
void GoToSaveQuestion(PtySession& pty, int fieldsLeft);

}  // namespace vrx::bench
