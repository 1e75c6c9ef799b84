// The record's line. Every field but the alias comes from this program or the sysop
// (paths, error texts), so only its control bytes and quotes are escaped; the alias
// comes from the board in CP437 and is shown as the caller's board shows it.
#include "door/call_record.h"

#include <chrono>
#include <cstdint>
#include <string>

#include "console/cp437.h"
#include "console/utf8.h"

namespace vrx {

namespace {

// A number of at least `width` digits, zeros in front.
std::string Digits(int number, std::size_t width) {
  std::string digits = std::to_string(number);
  return std::string(digits.size() < width ? width - digits.size() : 0, '0') + digits;
}

// A control byte (C0, DEL) as \xNN, a quote as \"; none for any other byte.
std::string EscapeOf(unsigned char byte) {
  if (byte < 0x20 || byte == 0x7F) {
    constexpr const char* Hex = "0123456789ABCDEF";
    return std::string("\\x") + Hex[byte >> 4] + Hex[byte & 0xF];
  }
  if (byte == '"') return "\\\"";
  return {};
}

// The alias's escapes: those, and 255, a blank that cannot be told from a space.
std::string AliasEscapeOf(unsigned char byte) {
  return byte == 0xFF ? "\\xFF" : EscapeOf(byte);
}

// Writes the text's bytes, `escapeOf` giving each one's escape, if any, `plain` each
// other byte as it is shown.
// Backslashes stand as they are, but for a run of them just before an escape, an x or
// the end of a quoted text, which is doubled so that it cannot be read as part of one
// (as Windows' command lines double them before a quote): a Windows path reads as it is.
template <typename Plain>
std::string Escaped(const std::string& text, bool quoted, std::string (*escapeOf)(unsigned char),
                    Plain plain) {
  std::string out;
  std::size_t backslashes = 0;
  auto flush = [&](bool doubled) {
    out.append(doubled ? 2 * backslashes : backslashes, '\\');
    backslashes = 0;
  };
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (byte == '\\') {
      ++backslashes;
      continue;
    }
    std::string escape = escapeOf(byte);
    flush(!escape.empty() || byte == 'x');
    if (!escape.empty()) {
      out += escape;
    } else {
      plain(out, byte);
    }
  }
  flush(quoted);
  return out;
}

// This system's own text: its bytes as they are.
std::string Escaped(const std::string& text) {
  return Escaped(text, false, EscapeOf,
                 [](std::string& out, unsigned char byte) { out += static_cast<char>(byte); });
}

// CP437 bytes as UTF-8.
std::string AliasText(const std::string& alias) {
  return Escaped(alias, true, AliasEscapeOf,
                 [](std::string& out, unsigned char byte) { AppendUtf8(out, GlyphOf(byte)); });
}

// clang-format off
const char* EndName(CallEnd end) {
  switch (end) {
    case CallEnd::Saved:    return "saved";
    case CallEnd::Declined: return "declined";
    case CallEnd::HungUp:   return "hung up";
    case CallEnd::Idle:     return "idle";
    case CallEnd::Time:     return "time";
    case CallEnd::Stopped:  return "stopped";
    case CallEnd::Refused:  return "refused";
    case CallEnd::Error:    return "error";
  }
  return "ended";
}

// Why no file was written, where the ending alone says it.
const char* NoFileBecause(CallEnd end) {
  switch (end) {
    case CallEnd::Saved:
    case CallEnd::Declined: return "not saved";
    case CallEnd::HungUp:   return "the caller hung up before a save";
    case CallEnd::Idle:     return "the idle limit ended the call before a save";
    case CallEnd::Time:     return "the caller's time ran out before a save";
    case CallEnd::Stopped:  return "stopped before a save";
    case CallEnd::Refused:  return "refused before the first screen";
    case CallEnd::Error:    return "the program failed";
  }
  return "not saved";
}
// clang-format on

}  // namespace

std::string CallRecordText(const CallRecord& record) {
  std::string text = "node ";
  text += record.node ? std::to_string(*record.node) : "-";
  text += " alias ";
  text += record.alias.empty() ? "-" : "\"" + AliasText(record.alias) + "\"";
  if (!record.from.empty()) text += " from " + Escaped(record.from);
  text += ": ";
  text += EndName(record.end);
  if (!record.reason.empty()) text += ": " + Escaped(record.reason);
  text += "; ";
  text += record.file.empty() ? std::string("no file (") + NoFileBecause(record.end) + ")"
                              : Escaped(record.file);
  return text;
}

std::string CallRecordLine(const CallRecord& record) {
  using namespace std::chrono;
  // The calendar of <chrono>, not gmtime_r: the same on every system, and no table of zones.
  sys_seconds at = time_point_cast<seconds>(system_clock::from_time_t(record.time));
  sys_days day = floor<days>(at);
  year_month_day date{day};
  hh_mm_ss clock{at - day};
  std::string stamp = Digits(static_cast<int>(date.year()), 4) + "-" +
                      Digits(static_cast<int>(static_cast<unsigned>(date.month())), 2) + "-" +
                      Digits(static_cast<int>(static_cast<unsigned>(date.day())), 2) + "T" +
                      Digits(static_cast<int>(clock.hours().count()), 2) + ":" +
                      Digits(static_cast<int>(clock.minutes().count()), 2) + ":" +
                      Digits(static_cast<int>(clock.seconds().count()), 2) + "Z";
  return stamp + " " + CallRecordText(record);
}

}  // namespace vrx
