// Each step types ahead and reads until the next screen's marker, then until quiet.
#include "session_steps.h"

#include <string>

namespace vrx::bench {

// The title never stands still for longer than its 500 ms hold; the menu is the first
// screen that waits.
std::vector<Chunk> WaitForMenu(PtySession& pty) {
  return pty.ReadUntilQuiet(milliseconds(800), milliseconds(20000));
}

namespace {

// Types one key and reads the program's answer to it, as a person typing would see it.
std::vector<Chunk> TypeAndRead(PtySession& pty, const Key& key) {
  pty.Write(TerminalBytes(key));
  std::vector<Chunk> chunks;
  Chunk first = pty.ReadChunk(milliseconds(200));
  if (first.bytes.empty()) return chunks;
  chunks.push_back(std::move(first));
  for (Chunk& chunk : pty.ReadUntilQuiet(milliseconds(5), milliseconds(1000))) {
    chunks.push_back(std::move(chunk));
  }
  return chunks;
}

}  // namespace

std::vector<PtySegment> RunOnPty(PtySession& pty, const std::vector<SessionStep>& session) {
  std::vector<PtySegment> segments;
  segments.push_back({"title, to the menu", WaitForMenu(pty)});
  for (const SessionStep& step : session) {
    PtySegment segment{step.stage, {}};
    if (step.stage == "info screen") {
      pty.Write(TerminalBytes(step.keys));
      segment.chunks = pty.ReadUntilShown(FormMarker, milliseconds(100), milliseconds(60000));
      segment.name = "info, 3 banner cycles, form drawn";
    } else if (step.stage == "save question") {
      pty.Write(TerminalBytes(step.keys));
      pty.Wait(milliseconds(20000), &segment.chunks);
      segment.name = "answer, credits, restore";
    } else {
      for (const Key& key : step.keys) {
        for (Chunk& chunk : TypeAndRead(pty, key)) segment.chunks.push_back(std::move(chunk));
      }
    }
    segments.push_back(std::move(segment));
  }
  return segments;
}

void GoToFirstField(PtySession& pty) {
  pty.Write("\r\r");
  pty.ReadUntilShown(FormMarker, milliseconds(100), milliseconds(20000));
}

void GoToSaveQuestion(PtySession& pty, int fieldsLeft) {
  pty.Write(std::string(static_cast<std::size_t>(fieldsLeft), '\r'));
  pty.ReadUntilShown(SaveMarker, milliseconds(100), milliseconds(20000));
}

}  // namespace vrx::bench
