// The key decoder: a parser that looks at the front of the waiting bytes and either
// takes one whole token off it or says it needs more. Because a token is only taken
// once it is certain, bytes split across reads decode exactly as bytes read at once.
#include "device/key_decoder.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include "console/cp437.h"
#include "console/utf8.h"

namespace vrx {

namespace {

// An escape sequence longer than this is nothing a keyboard sends: it means nothing,
// and the decoder drops it as it comes instead of holding it in memory.
constexpr std::size_t MaxSequenceLength = 32;
// A string sequence (a terminal's reply, a title) is dropped up to its end, but no
// further than this: past it, the bytes are read as keys again.
constexpr std::size_t MaxStringLength = 4096;

// The second byte of the string sequences: OSC, DCS, APC, PM, SOS.
constexpr std::string_view StringIntroducers = "]P_^X";
constexpr unsigned char Bell = 0x07;
constexpr unsigned char Cancel = 0x18;
constexpr unsigned char Substitute = 0x1A;
// An X10 mouse report: "ESC [ M" and three bytes of button, column and row.
constexpr std::size_t MouseReportLength = 6;

constexpr std::uint8_t ScanShiftTab = 0x0F;

// clang-format off
// PC scan codes of Alt with a character key, a keyboard row at a time: the codes of
// each row run on from the first. Shift makes no difference to them.
struct AltRow { std::string_view keys; std::string_view shifted; std::uint8_t firstScan; };
constexpr std::array<AltRow, 5> AltRows = {{
  {"1234567890-=",   "!@#$%^&*()_+",   0x78},  // top row
  {"qwertyuiop[]",   "QWERTYUIOP{}",   0x10},
  {"asdfghjkl;'`",   "ASDFGHJKL:\"~",  0x1E},
  {"\\",             "|",              0x2B},
  {"zxcvbnm,./",     "ZXCVBNM<>?",     0x2C},
}};

struct AltPair { std::uint8_t plain; std::uint8_t alt; };
constexpr std::array<AltPair, 22> AltExtended = {{
  {ScanUp,   0x98}, {ScanDown, 0xA0}, {ScanLeft, 0x9B}, {ScanRight, 0x9D},
  {ScanHome, 0x97}, {ScanEnd,  0x9F}, {ScanPgUp, 0x99}, {ScanPgDn,  0xA1},
  {ScanIns,  0xA2}, {ScanDel,  0xA3},
  {ScanF1,   0x68}, {ScanF2,   0x69}, {ScanF3,   0x6A}, {ScanF4,    0x6B}, {ScanF5, 0x6C},
  {ScanF6,   0x6D}, {ScanF7,   0x6E}, {ScanF8,   0x6F}, {ScanF9,    0x70}, {ScanF10, 0x71},
  {ScanF11,  0x8B}, {ScanF12,  0x8C},
}};

// The final letter of CSI and SS3 sequences (xterm, tmux, the Linux console).
struct LetterKey { char final; std::uint8_t scan; };
constexpr std::array<LetterKey, 11> LetterKeys = {{
  {'A', ScanUp},   {'B', ScanDown}, {'C', ScanRight}, {'D', ScanLeft},
  {'H', ScanHome}, {'F', ScanEnd},
  {'P', ScanF1},   {'Q', ScanF2},   {'R', ScanF3},    {'S', ScanF4},
  {'Z', ScanShiftTab},
}};

// The number of "CSI n ~" sequences; 1/4 and 7/8 are Home/End on different terminals.
struct TildeKey { int number; std::uint8_t scan; };
constexpr std::array<TildeKey, 20> TildeKeys = {{
  {1,  ScanHome}, {2,  ScanIns},  {3,  ScanDel},  {4,  ScanEnd},
  {5,  ScanPgUp}, {6,  ScanPgDn}, {7,  ScanHome}, {8,  ScanEnd},
  {11, ScanF1},   {12, ScanF2},   {13, ScanF3},   {14, ScanF4},   {15, ScanF5},
  {17, ScanF6},   {18, ScanF7},   {19, ScanF8},   {20, ScanF9},   {21, ScanF10},
  {23, ScanF11},  {24, ScanF12},
}};

// Keypad keys in application mode ("SS3 j" … "SS3 y", "SS3 X") type their characters.
constexpr std::string_view KeypadFinals     = "jklmnopqrstuvwxyX";
constexpr std::string_view KeypadCharacters = "*+,-./0123456789=";
// clang-format on

constexpr int PasteStartNumber = 200;
constexpr int PasteEndNumber = 201;

enum class Kind { Incomplete, Nothing, Text, Control, Extended, PasteStart, PasteEnd, Answer };

struct Token {
  Kind kind;
  std::size_t length = 0;
  Key key;
};

Token Incomplete() {
  return {Kind::Incomplete, 0, {}};
}
Token Nothing(std::size_t length) {
  return {Kind::Nothing, length, {}};
}
Token Text(char c, std::size_t length) {
  return {Kind::Text, length, CharKey(c)};
}
Token Control(char c, std::size_t length) {
  return {Kind::Control, length, CharKey(c)};
}
Token Extended(std::uint8_t scan, std::size_t length) {
  return {Kind::Extended, length, ExtendedKey(scan)};
}

// The classes of a control sequence's bytes, all within ASCII, so that a byte from 0x80
// up is in none whether char is signed or not.
bool IsParameterByte(char b) {
  return b >= 0x30 && b <= 0x3F;
}
bool IsIntermediateByte(char b) {
  return b >= 0x20 && b <= 0x2F;
}
bool IsFinalByte(char b) {
  return b >= 0x40 && b <= 0x7E;
}

std::optional<std::uint8_t> AltScanOfCharacter(char c) {
  for (const AltRow& row : AltRows) {
    std::size_t at = row.keys.find(c);
    if (at == std::string_view::npos) at = row.shifted.find(c);
    if (at != std::string_view::npos) return static_cast<std::uint8_t>(row.firstScan + at);
  }
  return std::nullopt;
}

std::optional<std::uint8_t> AltScanOfExtended(std::uint8_t scan) {
  for (const AltPair& pair : AltExtended) {
    if (pair.plain == scan) return pair.alt;
  }
  return std::nullopt;
}

std::optional<std::uint8_t> AltScanOfControl(char c) {
  switch (c) {
    case Escape:
      return 0x01;
    case Backspace:
      return 0x0E;
    case Enter:
      return 0x1C;
    case Tab:
      return 0xA5;
    default:
      return std::nullopt;
  }
}

// Alt with the key `inner` stands for, `prefix` bytes longer (the ESC before it, or
// xterm's modifier). Alt with a key the PC has no Alt code for is no key.
Token WithAlt(Token inner, std::size_t prefix) {
  if (inner.kind == Kind::Incomplete) return inner;
  inner.length += prefix;
  std::optional<std::uint8_t> alt;
  switch (inner.kind) {
    case Kind::Text:
      alt = AltScanOfCharacter(inner.key[0]);
      break;
    case Kind::Control:
      alt = AltScanOfControl(inner.key[0]);
      break;
    case Kind::Extended:
      alt = AltScanOfExtended(static_cast<std::uint8_t>(inner.key[1]));
      break;
    case Kind::PasteStart:
    case Kind::PasteEnd:
      return inner;
    default:
      break;
  }
  if (!alt) return Nothing(inner.length);
  return Extended(*alt, inner.length);
}

// xterm's modifier parameter: 1 + (1 Shift, 2 Alt, 4 Ctrl). Only Alt changes the key.
Token WithModifier(std::uint8_t scan, int modifier, std::size_t length) {
  Token plain = Extended(scan, 0);
  if (modifier >= 2 && ((modifier - 1) & 2) != 0) return WithAlt(plain, length);
  plain.length = length;
  return plain;
}

Token SingleByte(unsigned char b, char erase) {
  if (b == '\r' || b == '\n') return Control(Enter, 1);
  if (b == 0x7F || b == 0x08) return Control(Backspace, 1);
  // A printable erase character (the old '#') stays a character.
  bool controlErase = erase != 0 && (static_cast<unsigned char>(erase) < 0x20 || erase == 0x7F);
  if (controlErase && b == static_cast<unsigned char>(erase)) return Control(Backspace, 1);
  if (b == '\t') return Control(Tab, 1);
  if (b == 0) return Nothing(1);
  if (b < 0x20) return Control(static_cast<char>(b), 1);
  return Text(static_cast<char>(b), 1);
}

// One UTF-8 character as its CP437 byte. Malformed input is dropped up to the first
// byte that cannot continue it, which is then read afresh.
Token ParseUtf8(std::string_view s, bool atEnd) {
  Utf8Char next = DecodeUtf8(s, 0);
  if (next.status == Utf8Char::Status::CutOff && !atEnd) return Incomplete();
  if (!next.Whole()) return Nothing(next.length);
  std::optional<std::uint8_t> byte = Cp437FromCodePoint(next.codePoint);
  if (!byte) return Nothing(next.length);
  return Text(static_cast<char>(*byte), next.length);
}

// Semicolon-separated numbers; 0 where a number is left out. Empty when the
// parameters hold anything else (private markers, sub-parameters).
std::optional<std::vector<int>> ParseParameters(std::string_view text) {
  std::vector<int> numbers{0};
  for (char c : text) {
    if (c == ';') {
      numbers.push_back(0);
    } else if (c >= '0' && c <= '9') {
      if (numbers.back() < 10000) numbers.back() = numbers.back() * 10 + (c - '0');
    } else {
      return std::nullopt;
    }
  }
  return numbers;
}

std::optional<std::uint8_t> LetterScan(char final) {
  for (const LetterKey& key : LetterKeys) {
    if (key.final == final) return key.scan;
  }
  return std::nullopt;
}

std::optional<std::uint8_t> TildeScan(int number) {
  for (const TildeKey& key : TildeKeys) {
    if (key.number == number) return key.scan;
  }
  return std::nullopt;
}

Token FromCsi(std::string_view parameters, char final, std::size_t length) {
  std::optional<std::vector<int>> numbers = ParseParameters(parameters);
  if (!numbers) return Nothing(length);
  int first = (*numbers)[0];
  int modifier = numbers->size() > 1 ? (*numbers)[1] : 1;
  if (final == '~') {
    if (first == PasteStartNumber) return {Kind::PasteStart, length, {}};
    if (first == PasteEndNumber) return {Kind::PasteEnd, length, {}};
    std::optional<std::uint8_t> scan = TildeScan(first);
    return scan ? WithModifier(*scan, modifier, length) : Nothing(length);
  }
  // The terminal's answer to a status request ("ESC [ 5 n"): it is working.
  if (final == 'n' && first == 0 && numbers->size() == 1) return {Kind::Answer, length, {}};
  std::optional<std::uint8_t> scan = LetterScan(final);
  if (!scan || first > 1) return Nothing(length);
  return WithModifier(*scan, modifier, length);
}

// What the terminal's keyboard sends: its erase byte, and its characters as UTF-8 or as
// their code page 437 bytes.
struct Typing {
  char erase;
  CellEncoding encoding;
};

Token Parse(std::string_view s, bool atEnd, const Typing& typing);

// The two bytes of a sequence's or string's start alone: Alt with the second.
Token AltOfIntroducer(std::string_view s) {
  return WithAlt(Text(s[1], 1), 1);
}

// "ESC [" … : a CSI sequence, the Linux console's "ESC [ [ A" … "ESC [ [ E", or a
// mouse report.
Token ParseCsi(std::string_view s, bool atEnd) {
  // Nothing came after "ESC [", or nothing that can go on with it: Alt+[, then the rest.
  if (s.size() == 2) return atEnd ? AltOfIntroducer(s) : Incomplete();
  if (s[2] == 'M') {
    if (s.size() >= MouseReportLength) return Nothing(MouseReportLength);
    return atEnd ? Nothing(s.size()) : Incomplete();
  }
  if (s[2] == '[') {
    if (s.size() == 3) return atEnd ? Nothing(3) : Incomplete();
    auto f = static_cast<unsigned char>(s[3]);
    if (f >= 'A' && f <= 'E') return Extended(static_cast<std::uint8_t>(ScanF1 + (f - 'A')), 4);
    return Nothing(IsFinalByte(s[3]) ? 4 : 3);
  }
  std::size_t i = 2;
  while (i < s.size() && IsParameterByte(s[i])) ++i;
  std::size_t parametersEnd = i;
  while (i < s.size() && IsIntermediateByte(s[i])) ++i;
  if (i == s.size()) return atEnd ? Nothing(i) : Incomplete();
  if (!IsFinalByte(s[i]) && i == 2) return AltOfIntroducer(s);
  if (!IsFinalByte(s[i])) return Nothing(i);  // a broken sequence; the odd byte starts anew
  if (i != parametersEnd || i + 1 > MaxSequenceLength) return Nothing(i + 1);
  return FromCsi(s.substr(2, parametersEnd - 2), s[i], i + 1);
}

// "ESC O" …: SS3, sent by cursor and keypad keys in application mode. Old xterms put
// the modifier as a digit in between ("ESC O 3 P").
Token ParseSs3(std::string_view s, bool atEnd) {
  if (s.size() == 2) return atEnd ? AltOfIntroducer(s) : Incomplete();
  std::size_t i = 2;
  int modifier = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
    if (modifier < 10000) modifier = modifier * 10 + (s[i] - '0');
    ++i;
  }
  if (i == s.size()) return atEnd ? Nothing(i) : Incomplete();
  if (!IsFinalByte(s[i]) && i == 2) return AltOfIntroducer(s);
  if (!IsFinalByte(s[i])) return Nothing(i);
  char final = s[i];
  std::size_t length = i + 1;
  if (length > MaxSequenceLength) return Nothing(length);
  if (final == 'M') return Control(Enter, length);
  if (std::size_t at = KeypadFinals.find(final); at != std::string_view::npos) {
    return Text(KeypadCharacters[at], length);
  }
  std::optional<std::uint8_t> scan = LetterScan(final);
  return scan ? WithModifier(*scan, modifier, length) : Nothing(length);
}

bool IsStringEnd(unsigned char b) {
  return b == Bell || b == Cancel || b == Substitute;  // CAN and SUB cancel it
}

// A string sequence, up to ST ("ESC \\") or BEL, means nothing to the program. An ESC
// that does not begin ST ends the string and starts anew. A terminal sends a string
// whole, so the two bytes alone before the quiet gap are Alt with the character.
Token ParseString(std::string_view s, bool atEnd) {
  if (s.size() == 2) return atEnd ? AltOfIntroducer(s) : Incomplete();
  std::size_t end = std::min(s.size(), MaxStringLength);
  for (std::size_t i = 2; i < end; ++i) {
    auto b = static_cast<unsigned char>(s[i]);
    if (IsStringEnd(b)) return Nothing(i + 1);
    if (b != 0x1B) continue;
    if (i + 1 == s.size()) return atEnd ? Nothing(i + 1) : Incomplete();
    return Nothing(s[i + 1] == '\\' ? i + 2 : i);
  }
  if (end == MaxStringLength) return Nothing(MaxStringLength);  // read on as keys
  return atEnd ? Nothing(s.size()) : Incomplete();
}

// "ESC [" and "ESC O" begin a key's sequence, the string introducers a terminal's
// string. Before any other key ESC is that key with Alt, as a terminal sends Alt
// chords: ESC ESC is Alt+Esc, and ESC ESC with a sequence is Alt with the sequence's
// key (rxvt). ESC alone, with nothing after it for the quiet gap or with the
// terminal's answer to a request right behind it, is Esc.
Token ParseEscape(std::string_view s, bool atEnd, const Typing& typing) {
  if (s.size() == 1) return atEnd ? Control(Escape, 1) : Incomplete();
  if (StringIntroducers.find(s[1]) != std::string_view::npos) return ParseString(s, atEnd);
  if (s[1] == '[') return ParseCsi(s, atEnd);
  if (s[1] == 'O') return ParseSs3(s, atEnd);
  if (s[1] == '\x1b') {
    if (s.size() == 2 && !atEnd) return Incomplete();
    if (s.size() == 2 || (s[2] != '[' && s[2] != 'O')) return WithAlt(Control(Escape, 1), 1);
  }
  Token inner = Parse(s.substr(1), atEnd, typing);
  // The terminal's answer to a request right behind an Esc: the Esc came alone.
  if (inner.kind == Kind::Answer) return Control(Escape, 1);
  return WithAlt(inner, 1);
}

// What a terminal types above 127 in a code page 437 session. A BBS terminal program
// sends its own CP437 bytes; a caller on a UTF-8 terminal behind a board that converts
// only the door's output sends UTF-8. A whole UTF-8 character that code page 437 has
// above 127 is that character (the start of one waits for its rest); every other byte
// is the CP437 character it is. A CP437 caller's two box characters that happen to
// spell such a character are read as the one: no terminal program can tell them apart.
Token ParseCp437Typed(std::string_view s, bool atEnd) {
  Utf8Char next = DecodeUtf8(s, 0);
  if (next.status == Utf8Char::Status::CutOff && !atEnd) return Incomplete();
  if (next.Whole()) {
    std::optional<std::uint8_t> byte = Cp437FromCodePoint(next.codePoint);
    if (byte && *byte >= 0x80) return Text(static_cast<char>(*byte), next.length);
  }
  return Text(s[0], 1);
}

Token Parse(std::string_view s, bool atEnd, const Typing& typing) {
  auto b = static_cast<unsigned char>(s[0]);
  if (b == 0x1B) return ParseEscape(s, atEnd, typing);
  if (b >= 0x80 && typing.encoding == CellEncoding::Cp437) return ParseCp437Typed(s, atEnd);
  if (b >= 0x80) return ParseUtf8(s, atEnd);
  return SingleByte(b, typing.erase);
}

}  // namespace

void KeyDecoder::Feed(std::string_view bytes, std::vector<Key>& out) {
  pending_.append(bytes);
  Decode(false, out);
}

std::optional<std::chrono::milliseconds> KeyDecoder::PendingDeadline() const {
  if (inPaste_) return PasteQuietGap;
  if (!pending_.empty() || skip_ != Skip::None) return EscapeQuietGap;
  return std::nullopt;
}

void KeyDecoder::Flush(std::vector<Key>& out) {
  Decode(true, out);
  if (inPaste_) out.push_back(PasteEnds);
  skip_ = Skip::None;
  inPaste_ = false;
}

// The unfinished sequence in pending_ grew too long: drop it and go on dropping its
// bytes exactly as far as the parser would have taken it.
void KeyDecoder::StartSkipping() {
  std::size_t intro = pending_[1] == '\x1b' ? 2 : 1;
  if (StringIntroducers.find(pending_[1]) != std::string_view::npos) {
    skip_ = pending_.back() == '\x1b' ? Skip::StringEscape : Skip::String;
    stringLength_ = pending_.size();
  } else if (pending_[intro] == 'O') {
    skip_ = Skip::Ss3Digits;
  } else {
    bool intermediates = false;
    for (std::size_t i = intro + 1; i < pending_.size(); ++i) {
      intermediates = intermediates || IsIntermediateByte(pending_[i]);
    }
    skip_ = intermediates ? Skip::CsiIntermediates : Skip::CsiParameters;
  }
  pending_.clear();
}

void KeyDecoder::SkipString() {
  std::size_t i = 0;
  while (i < pending_.size() && skip_ != Skip::None) {
    auto b = static_cast<unsigned char>(pending_[i]);
    if (skip_ == Skip::StringEscape) {
      skip_ = Skip::None;
      if (b == '\\') {
        ++i;
      } else if (i == 0) {
        pending_.insert(0, 1, '\x1b');  // the ESC came in an earlier read; read it afresh
      } else {
        --i;
      }
    } else if (b == 0x1B) {
      skip_ = Skip::StringEscape;
      ++i;
    } else if (IsStringEnd(b)) {
      skip_ = Skip::None;
      ++i;
    } else if (++stringLength_ > MaxStringLength) {
      skip_ = Skip::None;
    } else {
      ++i;
    }
  }
  pending_.erase(0, i);
}

void KeyDecoder::SkipOverlongSequence() {
  if (skip_ == Skip::String || skip_ == Skip::StringEscape) return SkipString();
  std::size_t i = 0;
  for (; i < pending_.size() && skip_ != Skip::None; ++i) {
    char b = pending_[i];
    bool goesOn = skip_ == Skip::Ss3Digits       ? b >= '0' && b <= '9'
                  : skip_ == Skip::CsiParameters ? IsParameterByte(b) || IsIntermediateByte(b)
                                                 : IsIntermediateByte(b);
    if (goesOn) {
      if (skip_ == Skip::CsiParameters && IsIntermediateByte(b)) skip_ = Skip::CsiIntermediates;
      continue;
    }
    if (!IsFinalByte(b)) --i;  // not part of the sequence: read it afresh
    skip_ = Skip::None;
  }
  pending_.erase(0, i);
}

void KeyDecoder::Decode(bool atEnd, std::vector<Key>& out) {
  if (skip_ != Skip::None) SkipOverlongSequence();
  if (skip_ != Skip::None) return;
  std::string_view rest = pending_;
  while (!rest.empty()) {
    if (std::exchange(afterReturn_, false) && (rest[0] == '\n' || rest[0] == '\0')) {
      rest.remove_prefix(1);  // CR LF and CR NUL are one Return, however they were read
      continue;
    }
    Token token = Parse(rest, atEnd, Typing{erase_, encoding_});
    if (token.kind == Kind::Incomplete) break;
    afterReturn_ = rest[token.length - 1] == '\r';
    rest.remove_prefix(token.length);
    if (token.kind == Kind::Answer) {
      out.push_back(TerminalAnswered);  // in a paste too: it was asked for, not typed
      continue;
    }
    if (inPaste_) {
      // A paste types its characters only: no line break or Esc may end a field.
      if (token.kind == Kind::Text) out.push_back(token.key);
      if (token.kind == Kind::PasteEnd) out.push_back(PasteEnds);
      if (token.kind == Kind::PasteEnd) inPaste_ = false;
      continue;
    }
    if (token.kind == Kind::Text || token.kind == Kind::Control || token.kind == Kind::Extended) {
      out.push_back(token.key);
    }
    if (token.kind == Kind::PasteStart) out.push_back(PasteBegins);
    if (token.kind == Kind::PasteStart) inPaste_ = true;
  }
  pending_.erase(0, pending_.size() - rest.size());
  if (pending_.size() > MaxSequenceLength) StartSkipping();
}

}  // namespace vrx
