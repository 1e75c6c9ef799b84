// The sysop's record of a call: one row a case, the line as the sysop reads it. A
// board's alias is CP437 and may hold anything a caller could type, a line end too.
#include "door/call_record.h"

#include <gtest/gtest.h>

#include <string>

namespace vrx {
namespace {

struct RecordCase {
  CallRecord record;
  const char* line;
};

// clang-format off
const RecordCase RecordCases[] = {
  {{0, 3, "Jane", CallEnd::Saved, "", "/srv/bbs/vrx-apps/JA-VRX.APP"},
   "node 3 alias \"Jane\": saved; /srv/bbs/vrx-apps/JA-VRX.APP"},
  {{0, std::nullopt, "", CallEnd::Declined, "N at the save question", ""},
   "node - alias -: declined: N at the save question; no file (not saved)"},
  {{0, 12, "Dark Avenger", CallEnd::HungUp, "", ""},
   "node 12 alias \"Dark Avenger\": hung up; no file (the caller hung up before a save)"},
  {{0, 1, "x", CallEnd::HungUp, "", "/apps/DA-VRX02.APP"},                      // after the save
   "node 1 alias \"x\": hung up; /apps/DA-VRX02.APP"},
  {{0, 1, "x", CallEnd::Idle, "", ""},
   "node 1 alias \"x\": idle; no file (the idle limit ended the call before a save)"},
  {{0, 1, "x", CallEnd::Time, "", ""},
   "node 1 alias \"x\": time; no file (the caller's time ran out before a save)"},
  {{0, 1, "x", CallEnd::Stopped, "signal 15", ""},
   "node 1 alias \"x\": stopped: signal 15; no file (stopped before a save)"},
  {{0, 2, "x", CallEnd::Refused, "the caller's terminal is plain ASCII", ""},
   "node 2 alias \"x\": refused: the caller's terminal is plain ASCII; no file (refused before the first screen)"},
  {{0, 2, "x", CallEnd::Error, "AB-VRX.APP: Permission denied", ""},
   "node 2 alias \"x\": error: AB-VRX.APP: Permission denied; no file (the program failed)"},
  // The caller's address, where the connection is a network socket.
  {{0, std::nullopt, "", CallEnd::Saved, "", "/apps/DA-VRX.APP", "192.0.2.7:40512"},
   "node - alias - from 192.0.2.7:40512: saved; /apps/DA-VRX.APP"},
  {{0, 4, "Jane", CallEnd::Idle, "", "", "[2001:db8::7]:2323"},
   "node 4 alias \"Jane\" from [2001:db8::7]:2323: idle; no file (the idle limit ended the call before a save)"},
  // The alias as the caller's board shows it: CP437 turned into UTF-8, and every byte that
  // could end the line or pass for a field of it escaped.
  {{0, 1, "J\x81rgen \x01\xFE", CallEnd::Declined, "", ""},
   "node 1 alias \"J\xC3\xBCrgen \\x01\xE2\x96\xA0\": declined; no file (not saved)"},
  {{0, 1, "a\r\nnode 9 alias \"b\": saved\x1b[2J\x7F\xFF\\", CallEnd::Declined, "", ""},
   "node 1 alias \"a\\x0D\\x0Anode 9 alias \\\"b\\\": saved\\x1B[2J\\x7F\\xFF\\\\\": declined; no file (not saved)"},
  // A reason and a path get only their control bytes and quotes escaped: they are this
  // system's own text, in its own encoding.
  {{0, 1, "x", CallEnd::Error, "caf\xC3\xA9\n/\x1b", "/apps\t/A\"B-VRX.APP"},
   "node 1 alias \"x\": error: caf\xC3\xA9\\x0A/\\x1B; /apps\\x09/A\\\"B-VRX.APP"},
  // A Windows path reads as it is; backslashes are doubled only where they stand before
  // an escape or an x (or the alias's closing quote), so none passes for an escape.
  {{0, 1, "x", CallEnd::Saved, "", "C:\\BBS\\VRX apps\\AB-VRX.APP"},
   "node 1 alias \"x\": saved; C:\\BBS\\VRX apps\\AB-VRX.APP"},
  {{0, 1, "x", CallEnd::Saved, "", "\\\\server\\x\\AB-VRX.APP"},
   "node 1 alias \"x\": saved; \\\\server\\\\x\\AB-VRX.APP"},
  {{0, 1, "a\\\x01" "b\\\\\"c\\", CallEnd::Error, "D:\\\n\\\\x", ""},
   "node 1 alias \"a\\\\\\x01b\\\\\\\\\\\"c\\\\\": error: D:\\\\\\x0A\\\\\\\\x; no file (the program failed)"},
};
// clang-format on

TEST(CallRecordTest, EachEndingReadsAsOneLine) {
  for (const RecordCase& c : RecordCases) {
    std::string text = CallRecordText(c.record);
    EXPECT_EQ(text, c.line);
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
  }
}

// The time comes first, in UTC, whatever the local zone.
TEST(CallRecordTest, TheLineStartsWithTheTimeInUtc) {
  CallRecord record{1'797'440'757, 4, "Jane", CallEnd::Saved, "", "/a/JA-VRX.APP"};
  EXPECT_EQ(CallRecordLine(record),
            "2026-12-16T17:05:57Z node 4 alias \"Jane\": saved; /a/JA-VRX.APP");
}

}  // namespace
}  // namespace vrx
