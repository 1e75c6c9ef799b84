// The key decoder: what each byte sequence of xterm, tmux and the Linux console types,
// the same keys however the bytes are split across reads, bad input dropped whole,
// bracketed paste, and the quiet gap that turns a lone ESC into Esc.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "device/key_decoder.h"

namespace vrx {
namespace {

std::vector<Key> Decode(std::string_view bytes, char erase = 0x7F) {
  KeyDecoder decoder(erase);
  std::vector<Key> keys;
  decoder.Feed(bytes, keys);
  decoder.Flush(keys);
  return keys;
}

std::vector<Key> Keys(std::initializer_list<Key> keys) {
  return keys;
}
Key Ext(std::uint8_t scan) {
  return ExtendedKey(scan);
}
Key Char(char c) {
  return CharKey(c);
}

std::string Printable(std::string_view bytes) {
  std::string out;
  for (unsigned char b : bytes) {
    if (b >= 0x20 && b < 0x7F) {
      out += static_cast<char>(b);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", b);
      out += hex;
    }
  }
  return out;
}

struct Case {
  std::string bytes;
  std::vector<Key> keys;
};

// clang-format off
const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
    // Control keys; both line ends are Enter, all three erase bytes are Backspace.
    {"a",               Keys({Char('a')})},
    {"\r",              Keys({Char(Enter)})},
    {"\n",              Keys({Char(Enter)})},
    {"\t",              Keys({Char(Tab)})},
    {"\x7F",            Keys({Char(Backspace)})},
    {"\b",              Keys({Char(Backspace)})},
    {"\x01",            Keys({Char('\x01')})},
    {"\x1b",            Keys({Char(Escape)})},
    // Return: CR, CR LF and CR NUL are one Enter; LF alone is Enter too.
    {"\r\n",            Keys({Char(Enter)})},
    {std::string("\r\0", 2), Keys({Char(Enter)})},
    {"\r\r\n\n",        Keys({Char(Enter), Char(Enter), Char(Enter)})},
    {"\n\r",            Keys({Char(Enter), Char(Enter)})},
    {"\r\n\n",          Keys({Char(Enter), Char(Enter)})},
    {"a\r\nb\r\n",      Keys({Char('a'), Char(Enter), Char('b'), Char(Enter)})},
    {"\r\x1b",          Keys({Char(Enter), Char(Escape)})},
    // Cursor keys in normal and application mode.
    {"\x1b[A",          Keys({Ext(ScanUp)})},
    {"\x1b[B",          Keys({Ext(ScanDown)})},
    {"\x1b[C",          Keys({Ext(ScanRight)})},
    {"\x1b[D",          Keys({Ext(ScanLeft)})},
    {"\x1bOA",          Keys({Ext(ScanUp)})},
    {"\x1bOD",          Keys({Ext(ScanLeft)})},
    {"\x1b[H",          Keys({Ext(ScanHome)})},
    {"\x1b[F",          Keys({Ext(ScanEnd)})},
    {"\x1bOH",          Keys({Ext(ScanHome)})},
    {"\x1bOF",          Keys({Ext(ScanEnd)})},
    // The editing keys, xterm/tmux (1~ 4~) and rxvt (7~ 8~) forms of Home and End.
    {"\x1b[1~",         Keys({Ext(ScanHome)})},
    {"\x1b[7~",         Keys({Ext(ScanHome)})},
    {"\x1b[4~",         Keys({Ext(ScanEnd)})},
    {"\x1b[8~",         Keys({Ext(ScanEnd)})},
    {"\x1b[2~",         Keys({Ext(ScanIns)})},
    {"\x1b[3~",         Keys({Ext(ScanDel)})},
    {"\x1b[5~",         Keys({Ext(ScanPgUp)})},
    {"\x1b[6~",         Keys({Ext(ScanPgDn)})},
    // Function keys: SS3 and CSI forms, and the Linux console's own for F1-F5.
    {"\x1bOP",          Keys({Ext(ScanF1)})},
    {"\x1bOS",          Keys({Ext(ScanF4)})},
    {"\x1b[11~",        Keys({Ext(ScanF1)})},
    {"\x1b[15~",        Keys({Ext(ScanF5)})},
    {"\x1b[17~",        Keys({Ext(ScanF6)})},
    {"\x1b[21~",        Keys({Ext(ScanF10)})},
    {"\x1b[23~",        Keys({Ext(ScanF11)})},
    {"\x1b[24~",        Keys({Ext(ScanF12)})},
    {"\x1b[[A",         Keys({Ext(ScanF1)})},
    {"\x1b[[E",         Keys({Ext(ScanF5)})},
    // Shift and Ctrl are tolerated; Alt gives the PC's Alt code.
    {"\x1b[1;5A",       Keys({Ext(ScanUp)})},
    {"\x1b[1;2P",       Keys({Ext(ScanF1)})},
    {"\x1b[3;5~",       Keys({Ext(ScanDel)})},
    {"\x1bO5P",         Keys({Ext(ScanF1)})},
    {"\x1b[1;3A",       Keys({Ext(0x98)})},
    {"\x1b[5;3~",       Keys({Ext(0x99)})},
    {"\x1b[Z",          Keys({Ext(0x0F)})},
    // ESC before a key is that key with Alt, in the PC's Alt codes (Shift makes no
    // difference); a chord the PC has no code for is no key.
    {"\x1b" "a",        Keys({Ext(0x1E)})},
    {"\x1b" "A",        Keys({Ext(0x1E)})},
    {"\x1b" "x",        Keys({Ext(0x2D)})},
    {"\x1b" "y",        Keys({Ext(0x15)})},
    {"\x1b" "1",        Keys({Ext(0x78)})},
    {"\x1b" "!",        Keys({Ext(0x78)})},
    {"\x1b" "=",        Keys({Ext(0x83)})},
    {"\x1b\\",         Keys({Ext(0x2B)})},
    {"\x1b/",           Keys({Ext(0x35)})},
    {"\x1b\r",          Keys({Ext(0x1C)})},
    {"\x1b\r\n",        Keys({Ext(0x1C)})},
    {"\x1b\t",          Keys({Ext(0xA5)})},
    {"\x1b\x7F",        Keys({Ext(0x0E)})},
    {"\x1b\x1b",        Keys({Ext(0x01)})},
    {"\x1b\x1b\x1b",    Keys({Ext(0x01), Char(Escape)})},
    {"\x1b\x1b" "a",    Keys({Ext(0x01), Char('a')})},
    {"\x1b\x1b[B",      Keys({Ext(0xA0)})},
    {"\x1b\x1bOA",      Keys({Ext(0x98)})},
    {"\x1b" "ab",       Keys({Ext(0x1E), Char('b')})},
    {"\x1b" "a\x1b",    Keys({Ext(0x1E), Char(Escape)})},
    {"\x1b\xC3\xA4",    Keys({})},
    {"\x1b\x01",        Keys({})},
    {"\x1b ",           Keys({})},
    {std::string("\x1b\0z", 3), Keys({Char('z')})},
    // "ESC [" and "ESC O" that go on with no key's sequence are Alt+[ and Alt+O.
    {"\x1b[",           Keys({Ext(0x1A)})},
    {"\x1bO",           Keys({Ext(0x18)})},
    {"\x1b[\r",         Keys({Ext(0x1A), Char(Enter)})},
    {"\x1bO\x7F",       Keys({Ext(0x18), Char(Backspace)})},
    // Keypad in application mode.
    {"\x1bOM",          Keys({Char(Enter)})},
    {"\x1bOq",          Keys({Char('1')})},
    // Unknown and broken sequences go whole; what follows is read as usual.
    {"\x1b[99~z",       Keys({Char('z')})},
    {"\x1b[?1;2cz",     Keys({Char('z')})},
    {"\x1b[<0;3;4Mz",   Keys({Char('z')})},
    {"\x1b[4 qz",       Keys({Char('z')})},
    {"\x1b[2;5uz",      Keys({Char('z')})},
    {"\x1b[1:3Az",      Keys({Char('z')})},
    {"\x1b[12",         Keys({})},
    {"\x1b[[",          Keys({})},
    {"\x1b[12\x1b[A",   Keys({Ext(ScanUp)})},
    {"\x1b[1\rz",       Keys({Char(Enter), Char('z')})},
    {"\x1bO9",          Keys({})},
    // UTF-8 becomes code page 437; no CP437 form and malformed input are dropped.
    {"\xC3\xA4",        Keys({Char('\x84')})},
    {"\xE2\x8C\x82",    Keys({Char('\x7F')})},
    {"\xE2\x96\x88",    Keys({Char('\xDB')})},
    {"\xC2\xA0",        Keys({Char('\xFF')})},
    {"\xE2\x82\xAC",    Keys({})},                      // euro sign
    {"\xF0\x9F\x98\x80",Keys({})},                      // emoji
    {"\xE2\x98\xBA",    Keys({})},                      // a glyph of a control byte
    {"\xC3",            Keys({})},
    {"\xC3(",           Keys({Char('(')})},
    {"\xE2\x96(",       Keys({Char('(')})},
    {"\xA4z",           Keys({Char('z')})},
    {"\xC0\xAF",        Keys({})},                      // overlong
    {"\xE0\x80\xAF",    Keys({})},                      // overlong
    {"\xED\xA0\x80",    Keys({})},                      // surrogate
    {"\xF4\x90\x80\x80",Keys({})},                      // past U+10FFFF
    {"\xFF\xFE",        Keys({})},
    {std::string("\0z", 2), Keys({Char('z')})},
    // Bracketed paste types its characters only, between the two marks.
    {"\x1b[200~ab\r\ncd\x1b[201~",        Keys({PasteBegins, Char('a'), Char('b'), Char('c'),
                                            Char('d'), PasteEnds})},
    {"\x1b[200~\t\x7F\x03\xC3\xA9\x1b[201~", Keys({PasteBegins, Char('\x82'), PasteEnds})},
    {"\x1b[200~x\x1b\x1b[A\x1b[201~\r",  Keys({PasteBegins, Char('x'), PasteEnds, Char(Enter)})},
    {"\x1b[200~\x1b]0;t\x07y\x1b[201~",    Keys({PasteBegins, Char('y'), PasteEnds})},
    {"\x1b[201~z",      Keys({Char('z')})},
    // A terminal's string sequences (OSC, DCS, APC, PM, SOS) go whole, up to ST or BEL;
    // CAN and SUB cancel them, and an ESC that does not begin ST starts anew. A
    // terminal sends one whole: the two bytes alone are Alt with the character, but a
    // key typed right after an Alt chord of these within the quiet gap goes with them.
    {"\x1b]11;rgb:0000/0000/0000\x1b\\z", Keys({Char('z')})},
    {"\x1b]0;a title\x07z",                 Keys({Char('z')})},
    {"\x1bP1$r0m\x1b\\z",                  Keys({Char('z')})},
    {"\x1b_Gi=1;OK\x1b\\z",                Keys({Char('z')})},
    {"\x1b^private\x1b\\z",                Keys({Char('z')})},
    {"\x1bXstring\x1b\\z",                 Keys({Char('z')})},
    {"\x1b]2;" + std::string(100, 'a') + "\x07z", Keys({Char('z')})},
    {"\x1b]abc\x18z",                       Keys({Char('z')})},
    {"\x1b]abc\x1az",                       Keys({Char('z')})},
    {"\x1b]abc\x1b[Az",                     Keys({Ext(ScanUp), Char('z')})},
    {"\x1b]" + std::string(40, 'a') + "\x1b[Az", Keys({Ext(ScanUp), Char('z')})},
    {"\x1b]abc",                             Keys({})},
    {"\x1b]abc\x1b",                         Keys({})},
    {"\x1bP",                                Keys({Ext(0x19)})},
    {"\x1bX",                                Keys({Ext(0x2D)})},
    {"\x1b]",                                Keys({Ext(0x1B)})},
    {"\x1b_",                                Keys({Ext(0x82)})},
    {"\x1b^",                                Keys({Ext(0x7D)})},
    {"\x1bPx",                               Keys({})},
    // X10 mouse reports: "ESC [ M" and three bytes of any value.
    {"\x1b[M !!z",                           Keys({Char('z')})},
    {"\x1b[M\xff\xff\xffz",                  Keys({Char('z')})},
    {"\x1b[M\x1b[A",                         Keys({})},
    {"\x1b[M#",                              Keys({})},
    // The terminal's answer to a status request, in a paste too, and right behind an Esc,
    // which then came alone; other status answers are no key.
    {"a\x1b[0nb",        Keys({Char('a'), TerminalAnswered, Char('b')})},
    {"\x1b[200~x\x1b[0ny\x1b[201~", Keys({PasteBegins, Char('x'), TerminalAnswered, Char('y'),
                                         PasteEnds})},
    {"\x1b\x1b[0n",       Keys({Char(Escape), TerminalAnswered})},
    {"\x1b[3n\x1b[0;1nz", Keys({Char('z')})},
    // Several keys in one read.
    {"ab\x1b[Ac\x1bOB\r", Keys({Char('a'), Char('b'), Ext(ScanUp), Char('c'), Ext(ScanDown),
                                Char(Enter)})},
  };
  return cases;
}
// clang-format on

TEST(KeyDecoderTest, ByteSequencesGiveTheirKeys) {
  for (const Case& c : Cases()) {
    EXPECT_EQ(Decode(c.bytes), c.keys) << Printable(c.bytes);
  }
}

TEST(KeyDecoderTest, SplitReadsGiveTheSameKeysAtEveryPoint) {
  for (const Case& c : Cases()) {
    for (std::size_t split = 1; split < c.bytes.size(); ++split) {
      KeyDecoder decoder;
      std::vector<Key> keys;
      decoder.Feed(std::string_view(c.bytes).substr(0, split), keys);
      decoder.Feed(std::string_view(c.bytes).substr(split), keys);
      decoder.Flush(keys);
      EXPECT_EQ(keys, c.keys) << Printable(c.bytes) << " split at " << split;
    }
    KeyDecoder decoder;
    std::vector<Key> keys;
    for (char b : c.bytes) decoder.Feed(std::string_view(&b, 1), keys);
    decoder.Flush(keys);
    EXPECT_EQ(keys, c.keys) << Printable(c.bytes) << " a byte at a time";
  }
}

// What a caller types in a code page 437 session, from a CP437 terminal program and
// from a UTF-8 terminal behind a board that converts only the door's output: each byte
// sequence as the characters it stands for, split anywhere.
TEST(KeyDecoderTest, ACp437TerminalsBytesAndUtf8AreTheCharactersTheyStandFor) {
  struct Cp437Case {
    std::string typed;
    std::string keys;  // the CP437 characters
  };
  // clang-format off
  const Cp437Case cases[] = {
    {"J\x81rgen",          "J\x81rgen"},       // a CP437 terminal's ü
    {"J\xC3\xBCrgen",      "J\x81rgen"},       // a UTF-8 terminal's ü
    {"\xE2\x96\x88\xDB",   "\xDB\xDB"},        // █ in UTF-8, then in CP437
    {"\xC3",               "\xC3"},            // ├ alone: nothing completes it
    {"\xC3x",              "\xC3x"},           // ├ before a letter
    {"\xC3\x28",           "\xC3("},           // no continuation: ├(
    {"\xE2\x82\xAC",       "\xE2\x82\xAC"},    // €: UTF-8 with no CP437 form, so Γé¼
    {"\xE2\x98\xBA",       "\xE2\x98\xBA"},    // ☺ is a control byte's glyph: Γÿ║
    {"\xC2\xA0\xFF",       "\xFF\xFF"},        // no-break space both ways
    {"\xED\xA0\x80",       "\xED\xA0\x80"},    // a surrogate is no UTF-8: φáÇ
    {"\x1b\xC3\xBCz",      "z"},               // Alt with ü, the whole of it: no key
  };
  // clang-format on
  for (const Cp437Case& c : cases) {
    std::vector<Key> expected;
    for (char b : c.keys) expected.push_back(Char(b));
    for (std::size_t split = 0; split <= c.typed.size(); ++split) {
      KeyDecoder decoder(0x7F, CellEncoding::Cp437);
      std::vector<Key> keys;
      decoder.Feed(std::string_view(c.typed).substr(0, split), keys);
      decoder.Feed(std::string_view(c.typed).substr(split), keys);
      decoder.Flush(keys);
      EXPECT_EQ(keys, expected) << Printable(c.typed) << " split at " << split;
    }
  }
}

// The start of a UTF-8 character waits for its rest as a lone ESC does, no longer.
TEST(KeyDecoderTest, ACp437TerminalsStartOfACharacterWaitsForItsRest) {
  KeyDecoder decoder(0x7F, CellEncoding::Cp437);
  std::vector<Key> keys;
  decoder.Feed("a\xE2\x96", keys);
  EXPECT_EQ(keys, Keys({Char('a')}));
  EXPECT_EQ(decoder.PendingDeadline(), EscapeQuietGap);
  decoder.Feed("\x88", keys);
  EXPECT_EQ(keys, Keys({Char('a'), Char('\xDB')}));
  EXPECT_EQ(decoder.PendingDeadline(), std::nullopt);
}

TEST(KeyDecoderTest, LoneEscWaitsForTheQuietGapAndNothingElseDoes) {
  KeyDecoder decoder;
  std::vector<Key> keys;
  EXPECT_EQ(decoder.PendingDeadline(), std::nullopt);
  decoder.Feed("a\x1b[A", keys);
  EXPECT_EQ(decoder.PendingDeadline(), std::nullopt) << "complete input needs no deadline";
  decoder.Feed("\x1b", keys);
  EXPECT_EQ(keys.size(), 2u) << "Esc is not reported before the gap";
  EXPECT_EQ(decoder.PendingDeadline(), EscapeQuietGap);
  decoder.Flush(keys);
  EXPECT_EQ(keys.back(), CharKey(Escape));
  EXPECT_EQ(decoder.PendingDeadline(), std::nullopt);
}

// An Alt chord needs no gap: it is known as soon as its key comes. Two Escapes with
// the gap between them stay two Escapes.
TEST(KeyDecoderTest, AltChordIsKnownAtOnceAndEscapesApartStayEscapes) {
  KeyDecoder decoder;
  std::vector<Key> keys;
  decoder.Feed("\x1bx", keys);
  EXPECT_EQ(keys, Keys({Ext(0x2D)}));
  EXPECT_EQ(decoder.PendingDeadline(), std::nullopt);
  keys.clear();
  decoder.Feed("\x1b", keys);
  decoder.Flush(keys);
  decoder.Feed("\x1b", keys);
  decoder.Flush(keys);
  EXPECT_EQ(keys, Keys({Char(Escape), Char(Escape)}));
}

// The LF of a CR LF that came in a later read, even after a quiet gap, is no key.
TEST(KeyDecoderTest, LineFeedInALaterReadStillBelongsToItsReturn) {
  KeyDecoder decoder;
  std::vector<Key> keys;
  decoder.Feed("\r", keys);
  EXPECT_EQ(decoder.PendingDeadline(), std::nullopt);
  decoder.Flush(keys);
  decoder.Feed("\n", keys);
  decoder.Feed("\n", keys);
  EXPECT_EQ(keys, Keys({Char(Enter), Char(Enter)}));
}

TEST(KeyDecoderTest, PasteWithoutItsEndIsClosedByTheQuietGap) {
  KeyDecoder decoder;
  std::vector<Key> keys;
  decoder.Feed("\x1b[200~ab\r", keys);
  EXPECT_TRUE(decoder.InPaste());
  EXPECT_EQ(decoder.PendingDeadline(), PasteQuietGap);
  decoder.Flush(keys);
  decoder.Feed("\r", keys);
  EXPECT_EQ(keys, Keys({PasteBegins, Char('a'), Char('b'), PasteEnds, Char(Enter)}));
}

TEST(KeyDecoderTest, TerminalsEraseCharacterIsBackspaceUnlessPrintable) {
  EXPECT_EQ(Decode("\x15", '\x15'), Keys({Char(Backspace)}));
  EXPECT_EQ(Decode("\x15", '\x7F'), Keys({Char('\x15')}));
  EXPECT_EQ(Decode("#", '#'), Keys({Char('#')}));
  EXPECT_EQ(Decode("\x7F\b", '\0'), Keys({Char(Backspace), Char(Backspace)}));
}

TEST(KeyDecoderTest, OverlongSequenceIsSkippedWholeWithoutGrowing) {
  std::string sequence = "\x1b[" + std::string(5000, '1') + "~z";
  EXPECT_EQ(Decode(sequence), Keys({Char('z')}));
  KeyDecoder decoder;
  std::vector<Key> keys;
  for (std::size_t at = 0; at < sequence.size(); at += 7) {
    decoder.Feed(std::string_view(sequence).substr(at, 7), keys);
  }
  EXPECT_EQ(keys, Keys({Char('z')}));
}

// A string far longer than any sequence is dropped as it comes; one longer than the
// bound ends there, and what follows its first 4096 bytes is read as keys again.
TEST(KeyDecoderTest, LongStringsAreDroppedAsTheyComeUpToTheirBound) {
  struct Long {
    std::string bytes;
    std::size_t keysAfter;  // keys before the final z
  };
  const Long cases[] = {
      {"\x1b]52;c;" + std::string(4000, 'Q') + "\x1b\\z", 0},
      {"\x1bP" + std::string(4000, 'Q') + "\x07z", 0},
      {"\x1b_" + std::string(5000, 'Q') + "z", 5000 - 4094},
  };
  for (const Long& c : cases) {
    KeyDecoder decoder;
    std::vector<Key> keys;
    for (std::size_t at = 0; at < c.bytes.size(); at += 7) {
      decoder.Feed(std::string_view(c.bytes).substr(at, 7), keys);
    }
    ASSERT_FALSE(keys.empty()) << Printable(c.bytes.substr(0, 12));
    EXPECT_EQ(keys.back(), Char('z'));
    EXPECT_EQ(keys.size() - 1, c.keysAfter) << Printable(c.bytes.substr(0, 12));
    EXPECT_EQ(Decode(c.bytes), keys) << "read at once: " << Printable(c.bytes.substr(0, 12));
  }
}

// Random input, rich in the bytes escape sequences are made of: never more keys than
// bytes, every key well formed, and the same keys however the bytes are split.
TEST(KeyDecoderTest, RandomInputDecodesTheSameInAnySplitAndStaysBounded) {
  std::string alphabet =
      "\x1b\x1b\x1b[[[OO~;; 0123456789ABHPZ~a\r\n\x7F\xC3\xA4\xE2\x96\x88\x80\xFF";
  alphabet += '\0';
  std::mt19937 random(20240601);
  for (int round = 0; round < 300; ++round) {
    std::string bytes;
    std::size_t length = random() % 60;
    for (std::size_t i = 0; i < length; ++i) bytes += alphabet[random() % alphabet.size()];
    std::vector<Key> whole = Decode(bytes);
    ASSERT_LE(whole.size(), bytes.size()) << Printable(bytes);
    for (const Key& key : whole) {
      bool wellFormed = (key.size() == 1 && key[0] != '\0') || (key.size() == 2 && key[0] == '\0');
      ASSERT_TRUE(wellFormed) << Printable(bytes);
    }
    KeyDecoder decoder;
    std::vector<Key> pieces;
    for (std::size_t at = 0; at < bytes.size();) {
      std::size_t step = 1 + random() % 5;
      decoder.Feed(std::string_view(bytes).substr(at, step), pieces);
      at += step;
    }
    decoder.Flush(pieces);
    ASSERT_EQ(pieces, whole) << Printable(bytes);
  }
}

}  // namespace
}  // namespace vrx
