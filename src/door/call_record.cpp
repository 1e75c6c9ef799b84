// The record's line. Every field but the alias comes from this program or the sysop
// (paths, error texts), so only its control bytes are escaped; the alias comes from the
// board in CP437 and is shown as the caller's board shows it.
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

// A control byte (C0, DEL) as \xNN; a quote and a backslash get a backslash.
bool AppendEscaped(std::string& out, unsigned char byte) {
  if (byte < 0x20 || byte == 0x7F) {
    constexpr const char* Hex = "0123456789ABCDEF";
    out += "\\x";
    out += Hex[byte >> 4];
    out += Hex[byte & 0xF];
    return true;
  }
  if (byte == '"' || byte == '\\') {
    out += '\\';
    out += static_cast<char>(byte);
    return true;
  }
  return false;
}

std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (!AppendEscaped(out, static_cast<unsigned char>(c))) out += c;
  }
  return out;
}

// CP437 bytes as UTF-8; 255, a blank that cannot be told from a space, as \xFF.
std::string AliasText(const std::string& alias) {
  std::string out;
  for (char c : alias) {
    auto byte = static_cast<unsigned char>(c);
    if (AppendEscaped(out, byte)) continue;
    if (byte == 0xFF) {
      out += "\\xFF";
      continue;
    }
    AppendUtf8(out, GlyphOf(byte));
  }
  return out;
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
