// The sysop's record of one call: when, on which node, who (the alias the board gave),
// how the call ended and which file it left, or why it left none. Making the line is a
// pure function, so that every ending can be tried in a table; where the line goes is
// the sysop log's business.
#pragma once

#include <ctime>
#include <optional>
#include <string>

namespace vrx {

// How a call ended, as the record names it.
enum class CallEnd {
  Saved,     // an application was written
  Declined,  // the caller left without saving: N at the question, Esc, Quit
  HungUp,    // the caller's connection closed
  Idle,      // nothing was typed for the idle limit
  Time,      // the caller's time ran out
  Stopped,   // a signal from outside ended the program
  Refused,   // the door could not serve this caller (the reason says why)
  Error,     // the program failed on the way (the reason says why)
};

struct CallRecord {
  std::time_t time = 0;
  std::optional<int> node;  // none where the board did not say
  std::string alias;        // the board's bytes (CP437), as the drop file holds them
  CallEnd end = CallEnd::Declined;
  std::string reason;  // what refused or failed; for a declined call, where the caller left
  std::string file;    // the application written, or empty
  std::string from{};  // the caller's address and port, where the connection has one
};

// The record without its time: "node 3 alias "Jane": saved; /srv/bbs/vrx-apps/JA-VRX.APP",
// with "from 192.0.2.7:40512" after the alias where the caller's address is known.
// Every byte that could end or spoil the line is written as an escape: a control byte
// as \xNN, a quote as \". A backslash stands as it is (a Windows path reads as it is),
// doubled only where backslashes stand just before an escape, an x or the alias's
// closing quote, so that none can pass for an escape. The alias's other bytes are
// turned from CP437 into UTF-8, its 255 written \xFF.
std::string CallRecordText(const CallRecord& record);

// The whole line, the time in UTC first ("2026-12-21T17:05:57Z node ..."), without the
// line end.
std::string CallRecordLine(const CallRecord& record);

}  // namespace vrx
