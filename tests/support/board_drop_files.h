// The drop files as each board's own writer writes them, byte for byte, for one caller
// (Tarn Redfield, alias Tarn, or Jane Doe): each names the writer it is rebuilt from.
// The board's own descriptors (a socket's number on line 2) are as its launch in the
// tests hands them over.
#pragma once

#include <initializer_list>
#include <string>

namespace vrx::testing {

// The lines, each ended with `end`.
inline std::string DropLines(std::initializer_list<const char*> lines, const char* end) {
  std::string text;
  for (const char* line : lines) text += std::string(line) + end;
  return text;
}

// clang-format off

// Synchronet 3.22a for Linux, a native door with I/O by socket: SynchronetBBS/sbbs
// src/sbbs3/xtrn_sec.cpp (xtrndat, DOOR32.SYS) at 9e7bbc3; line 2 its passthru socket, LF ends.
inline const std::string SynchronetSocketDoor32 = DropLines(
    {"2", "12", "38400", "Synchronet BBS for Linux  Version 3.22a", "42", "Tarn Redfield", "Tarn", "50", "45", "1", "3"}, "\n");

// The same with I/O by standard input and output: comm type 0 and -1.
inline const std::string SynchronetStdioDoor32 = DropLines(
    {"0", "-1", "38400", "Synchronet BBS for Linux  Version 3.22a", "42", "Tarn Redfield", "Tarn", "50", "45", "1", "3"}, "\n");

// Synchronet 3.22a for Win32, I/O by socket: the same writer, CR LF through its text mode.
inline const std::string SynchronetWindowsDoor32 = DropLines(
    {"2", "784", "38400", "Synchronet BBS for Win32  Version 3.22a", "42", "Tarn Redfield", "Tarn", "50", "45", "1", "3"}, "\r\n");

// Synchronet's DORINFO%X.DEF (xtrn_sec.cpp): twelve lines, upper case, node 3.
inline const std::string SynchronetDorInfo3 = DropLines(
    {"VRX TEST BBS", "JANE", "SYSOP", "COM1", "38400 BAUD,N,8,1", "0", "TARN", "", "LEEDS, UK", "1", "50", "45"}, "\n");

// Synchronet's GAP DOOR.SYS (xtrn_sec.cpp): 31 lines and 21 empty ones.
inline const std::string SynchronetDoorSys = DropLines(
    {"COM1:", "38400", "8", "3", "38400", "Y", "Y", "Y", "Y", "Tarn", "Leeds, UK", "", "", "HUNTER2", "50", "17", "12/20/26", "2700", "45", "GR", "24", "N", "", "0", "01/01/70", "42", "Z", "0", "0", "0", "10240", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", ""}, "\n");

// Synchronet's CHAIN.TXT (xtrn_sec.cpp): whole seconds on line 16.
inline const std::string SynchronetChainTxt = DropLines(
    {"42", "TARN", "TARN REDFIELD", "", "34", "M", "10485760", "12/20/26", "80", "24", "50", "0", "0", "1", "1", "2700", "/sbbs/node3/", "/sbbs/data/", "node.log", "38400", "1", "VRX Test BBS", "Jane Sysop", "61200", "300", "0", "0", "0", "0", "8N1"}, "\n");

// ENiGMA½: NuSkooler/enigma-bbs core/dropfile.js (getDoor32Buffer) at 2d489bd: comm type 2
// and -1 always, 546 minutes always, CR LF, the board's name in CP437 (½ is 0xAB).
inline const std::string EnigmaDoor32 = DropLines(
    {"2", "-1", "115200", "Another Fine ENiGMA\xAB BBS", "42", "Tarn Redfield", "Tarn", "30", "546", "1", "3"}, "\r\n");

// ENiGMA½'s DORINFOx.DEF (getDoorInfoDefBuffer): the user's first word on lines 7 and 8.
inline const std::string EnigmaDorInfo3 = DropLines(
    {"Another Fine ENiGMA\xAB BBS", "Jane", "Jane", "COM1", "57600", "0", "Tarn", "Tarn", "Leeds, UK", "2", "30", "546", "-1"}, "\r\n");

// ENiGMA½'s DOOR.SYS (getDoorSysBuffer): 52 lines, its time lines constant.
inline const std::string EnigmaDoorSys = DropLines(
    {"COM1:", "57600", "8", "3", "57600", "Y", "Y", "Y", "Y", "Tarn Redfield", "Leeds, UK", "123-456-7890", "123-456-7890", "NOPE", "30", "17", "12/21/26", "15360", "256", "GR", "24", "N", "1,2,3,4,5,6,7", "1", "01/01/99", "42", "Z", "0", "0", "0", "999999", "05/14/92", "X:\\MAIN\\", "X:\\GEN\\", "Jane", "Tarn", "00:05", "Y", "Y", "Y", "7", "256", "07/07/90", "05:04", "05:04", "9999", "0", "0", "0", "None", "0", "0"}, "\r\n");

// Maximus NG: MaximusNG-BBS/maximus src/max/core/dropfile.c (Write_Door32Sys) at 7694b33:
// door32.sys, LF ends, the emulation as a word, the name on lines 6 and 7.
inline const std::string MaximusDoor32 = DropLines(
    {"2", "5", "57600", "MaximusNG BBS", "7", "Jane Doe", "Jane Doe", "30", "45", "ANSI", "1"}, "\n");

// Maximus NG's Dorinfo1.Def (Write_Dorinfo1): the session's descriptor as COM5, " 0".
inline const std::string MaximusDorinfo1 = DropLines(
    {"MaximusNG BBS", "Sysop", "", "COM5", "57600 BAUD,N,8,1", " 0", "JANE", "DOE", "Portland, OR", "1", "30", "45", "-1"}, "\n");

// Magicka 0.15: DumasWalker/magicka src/doors.c (write_door32sys) at 4e83653: node3/door32.sys,
// comm type 2 and the caller's telnet socket, CR LF.
inline const std::string MagickaDoor32 = DropLines(
    {"2", "7", "38400", "Magicka 0.15", "42", "Tarn Redfield", "tarn", "10", "45", "1", "3"}, "\r\n");

// Magicka's dorinfo1.def (doors.c).
inline const std::string MagickaDorInfo1 = DropLines(
    {"Magicka BBS", "sysop", "", "COM1", "38400 BAUD,N,8,1", "0", "Tarn", "Redfield", "Leeds, UK", "1", "10", "45", "-1"}, "\r\n");

// Magicka's door.sys (doors.c): 52 lines.
inline const std::string MagickaDoorSys = DropLines(
    {"COM1:", "38400", "8", "3", "38400", "Y", "N", "Y", "Y", "Tarn Redfield", "Leeds, UK", "00-0000-0000", "00-0000-0000", "SECRET", "10", "17", "01-01-1971", "2700", "45", "GR", "25", "N", "", "", "", "42", "", "0", "0", "0", "99999", "01-01-1971", "", "", "sysop", "tarn", "none", "Y", "N", "Y", "7", "0", "01-01-1971", "00:00", "00:00", "32768", "0", "0", "0", "None.", "0", "0"}, "\r\n");

// Mystic 1.10 A38 for Linux: FIDOSOFT/mysticbbs mystic/bbs_doors.pas (Write_DOOR32) at f5ff7e0:
// comm type 2 with handle 0, the caller's pty; LF ends.
inline const std::string MysticDoor32 = DropLines(
    {"2", "0", "38400", "Mystic 1.10 A38", "42", "Tarn Redfield", "Tarn", "20", "45", "1", "3"}, "\n");

// Mystic 1.10 A38 for Windows: the caller's telnet socket's handle, CR LF.
inline const std::string MysticWindowsDoor32 = DropLines(
    {"2", "1234", "38400", "Mystic 1.10 A38", "42", "Tarn Redfield", "Tarn", "20", "45", "1", "3"}, "\r\n");

// Mystic's DORINFO1.DEF (bbs_doors.pas), LF ends.
inline const std::string MysticDorInfo1 = DropLines(
    {"VRX Test BBS", "Jane", "Sysop", "COM1", "38400 BAUD,N,8,1", "0", "Tarn", "", "Leeds, UK", "1", "20", "45", "-1"}, "\n");

// Mystic's DOOR.SYS (bbs_doors.pas), LF ends.
inline const std::string MysticDoorSys = DropLines(
    {"COM1:", "38400", "8", "3", "38400", "Y", "N", "Y", "Y", "Tarn Redfield", "Leeds, UK", "", "", "HUNTER2", "20", "17", "12/20/26", "2700", "45", "GR", "24", "N", "", "", "", "42", "", "0", "0", "0", "5000", "2448757", "/mystic/data/", "/mystic/msgs/", "Jane Sysop", "Tarn", "00:00", "Y", "N", "Y", "3", "0", "00/00/00", "17:00", "17:00", "32768", "0", "0", "0", "", "0", "0"}, "\n");

// Mystic's CHAIN.TXT (bbs_doors.pas), LF ends.
inline const std::string MysticChainTxt = DropLines(
    {"42", "Tarn", "Tarn Redfield", "", "34", "M", "0", "12/20/26", "80", "24", "20", "0", "0", "1", "1", "2700", "/mystic/themes/default/text/", "/mystic/data/", "SYSOP.3", "38400", "1", "VRX Test BBS", "Jane Sysop", "61200", "0", "0", "0", "0", "0", "8N1"}, "\n");

// WWIV 5.9 on Linux: wwivbbs/wwiv bbs/dropfile.cpp (CreateDoor32SysDropFile) at 56dfa23:
// comm type 0 always, the caller's socket on line 2, seconds on line 9, LF ends.
inline const std::string WwivLinuxDoor32 = DropLines(
    {"0", "6", "38400", "WWIV 5.9.0", "7", "Jane Doe", "JANE", "20", "2640", "1", "1"}, "\n");

// WWIV 5.9 on Windows: comm type 2 and the socket's handle, CR LF.
inline const std::string WwivWindowsDoor32 = DropLines(
    {"2", "452", "38400", "WWIV 5.9.0", "7", "Jane Doe", "JANE", "20", "2640", "1", "1"}, "\r\n");

// WWIV before September 2014 (its history): "WWIV v5.00", minutes on line 9.
inline const std::string Wwiv2014Door32 = DropLines(
    {"0", "6", "38400", "WWIV v5.00", "999999", "Jane Doe", "JANE", "20", "45", "1", "1"}, "\n");

// WWIV's dorinfo1.def (dropfile.cpp): aliases allowed, line 8 empty, CR LF.
inline const std::string WwivDorInfo1 = DropLines(
    {"Cold Iron BBS", "The New Sysop", "", "COM1", "38400 BAUD,N,8,1", "0", "JANE", "", "Portland, OR", "1", "20", "44"}, "\r\n");

// Envy: apamment/envy Envy/Door.cpp (createDropfiles) at 6c10b02: comm type 0 always, the
// caller's socket on line 2 while the caller is on the door's pty, CR LF.
inline const std::string EnvyDoor32 = DropLines(
    {"0", "4", "38400", "Envy 0.1-6c10b02", "3", "Jane Doe", "jane", "10", "45", "1", "1"}, "\r\n");

// Envy's dorinfo1.def (Door.cpp): a blank on line 3.
inline const std::string EnvyDorInfo1 = DropLines(
    {"Envy BBS", "sysop", " ", "COM1", "115200 BAUD,N,8,1", "0", "Jane", "Doe", "Portland, OR", "1", "10", "45", "-1"}, "\r\n");

// ViSiON/3 0.6.1: ViSiON-3/vision-3-bbs internal/menu/door_handler_dropfiles.go
// (generateDoor32Sys) at de403fe: comm type 0 and handle 0 always, CR LF.
inline const std::string Vision3Door32 = DropLines(
    {"0", "0", "38400", "ViSiON/3 BBS", "12", "Jane Doe", "Jane", "10", "45", "1", "1"}, "\r\n");

// ViSiON/3's DORINFO1.DEF (door_handler_dropfiles.go).
inline const std::string Vision3DorInfo1 = DropLines(
    {"ViSiON/3 BBS", "Sysop", " ", "COM1", "115200 BAUD,N,8,1", "0", "Jane", "Doe", "Portland, OR", "1", "10", "45", "-1"}, "\r\n");

// ViSiON/3's DOOR32.SYS for a caller it does not limit: 0 minutes.
inline const std::string Vision3UnlimitedDoor32 = DropLines(
    {"0", "0", "38400", "ViSiON/3 BBS", "1", "The Sysop", "Sysop", "255", "0", "1", "1"}, "\r\n");

// EleBBS 0.11.b1 for Windows: mbek/elebbs elebbs/filerout.pas (CreateDoor32Sys) at 0d026e2:
// its telnet socket's handle, an empty line at the end, CR LF.
inline const std::string EleBbsWindowsDoor32 = DropLines(
    {"2", "356", "65529", "EleBBS/W32 v0.11.b1", "5", "Jane Doe", "Jane", "20", "45", "1", "1", ""}, "\r\n");

// EleBBS for Linux: comm type 1 and -1, the caller's tty on standard input and output.
inline const std::string EleBbsLinuxDoor32 = DropLines(
    {"1", "-1", "38400", "EleBBS/Linux v0.11.b1", "5", "Jane Doe", "Jane", "20", "45", "1", "1", ""}, "\n");

// EleBBS's dorinfo1.def (filerout.pas): upper case, an empty line at the end.
inline const std::string EleBbsWindowsDorInfo1 = DropLines(
    {"COLD IRON BBS", "TARN", "HOLLOW", "COM1", "65529 BAUD,N,8,1", "0", "JANE", "DOE", "PORTLAND, OR", "1", "20", "45", ""}, "\r\n");
// clang-format on

}  // namespace vrx::testing
