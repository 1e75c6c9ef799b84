// Writing and reading the text form of a screen. The reader checks every line, so
// that a hand-edited golden file that no screen could show is refused by its line.
#include "console/screen_text.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "console/cp437.h"
#include "console/utf8.h"

namespace vrx {

namespace {

char DigitOf(int colour) {
  return colour >= 0 && colour < 16 ? "0123456789ABCDEF"[colour] : '?';
}

[[noreturn]] void BadLine(std::size_t lineNumber, const std::string& what) {
  throw ScreenTextError("line " + std::to_string(lineNumber) + ": " + what);
}

std::optional<int> HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return std::nullopt;
}

// A glyph that some CP437 byte shows; control bytes appear as their glyphs (☺, ♥, …).
bool IsScreenGlyph(char32_t codePoint) {
  return std::find(Cp437Glyphs.begin(), Cp437Glyphs.end(), codePoint) != Cp437Glyphs.end();
}

std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// Walks the lines of the text with their numbers, for messages.
class LineReader {
 public:
  explicit LineReader(std::string_view text) : lines_(SplitLines(text)) {}

  std::size_t Number() const { return next_; }
  std::string_view Next(const std::string& wanted) {
    if (next_ >= lines_.size()) BadLine(next_ + 1, "the text ends where " + wanted + " should be");
    return lines_[next_++];
  }
  void ExpectEnd() const {
    if (next_ < lines_.size()) BadLine(next_ + 1, "more text after the background map");
  }

 private:
  std::vector<std::string_view> lines_;
  std::size_t next_ = 0;
};

void ExpectHeading(LineReader& reader, std::string_view heading) {
  std::string name(heading);
  std::string_view line = reader.Next("the heading \"" + name + "\"");
  if (line != heading) BadLine(reader.Number(), "expected the heading \"" + name + "\"");
}

void ReadGlyphRow(LineReader& reader, int row, ScreenText& screen) {
  std::string_view line = reader.Next("glyph row " + std::to_string(row));
  std::size_t at = 0;
  int column = 0;
  while (at < line.size()) {
    Utf8Char glyph = DecodeUtf8(line, at);
    if (!glyph.Whole())
      BadLine(reader.Number(), "glyph row " + std::to_string(row) + " is not UTF-8");
    at += glyph.length;
    if (!IsScreenGlyph(glyph.codePoint)) {
      BadLine(reader.Number(),
              "glyph row " + std::to_string(row) + " holds a character no screen cell shows");
    }
    if (++column <= ScreenColumns) screen.At(row, column).glyph = glyph.codePoint;
  }
  if (column != ScreenColumns) {
    BadLine(reader.Number(), "glyph row " + std::to_string(row) + " holds " +
                                 std::to_string(column) + " glyphs, not " +
                                 std::to_string(ScreenColumns));
  }
}

// One row of a colour map, checked for its length.
std::string_view ReadMapRow(LineReader& reader, const std::string& name) {
  std::string_view line = reader.Next(name);
  if (line.size() != ScreenColumns) {
    BadLine(reader.Number(), name + " holds " + std::to_string(line.size()) + " characters, not " +
                                 std::to_string(ScreenColumns));
  }
  return line;
}

std::string CellName(const std::string& rowName, int column) {
  return rowName + ", column " + std::to_string(column);
}

// A hex digit per cell, or '.' under a blank, which shows no colour.
void ReadForegroundRow(LineReader& reader, int row, ScreenText& screen) {
  std::string name = "foreground row " + std::to_string(row);
  std::string_view line = ReadMapRow(reader, name);
  for (int column = 1; column <= ScreenColumns; ++column) {
    TextCell& cell = screen.At(row, column);
    char c = line[static_cast<std::size_t>(column - 1)];
    if (std::optional<int> value = HexValue(c)) {
      cell.foreground = *value;
    } else if (c != '.') {
      BadLine(reader.Number(), CellName(name, column) + " is neither a hex digit nor '.'");
    } else if (!IsBlankGlyph(cell.glyph)) {
      BadLine(reader.Number(), CellName(name, column) + " has '.' under a visible glyph");
    }
  }
}

void ReadBackgroundRow(LineReader& reader, int row, ScreenText& screen) {
  std::string name = "background row " + std::to_string(row);
  std::string_view line = ReadMapRow(reader, name);
  for (int column = 1; column <= ScreenColumns; ++column) {
    std::optional<int> value = HexValue(line[static_cast<std::size_t>(column - 1)]);
    if (!value) BadLine(reader.Number(), CellName(name, column) + " is not a hex digit");
    screen.At(row, column).background = *value;
  }
}

}  // namespace

std::string WriteScreenText(const ScreenText& screen) {
  std::string glyphs = "glyphs\n", foreground = "foreground\n", background = "background\n";
  for (int row = 1; row <= WindowRows; ++row) {
    for (int column = 1; column <= ScreenColumns; ++column) {
      const TextCell& cell = screen.At(row, column);
      AppendUtf8(glyphs, cell.glyph);
      foreground += IsBlankGlyph(cell.glyph) ? '.' : DigitOf(cell.foreground);
      background += DigitOf(cell.background);
    }
    glyphs += '\n', foreground += '\n', background += '\n';
  }
  return glyphs + foreground + background;
}

ScreenText ReadScreenText(std::string_view text) {
  ScreenText screen;
  LineReader reader(text);
  ExpectHeading(reader, "glyphs");
  for (int row = 1; row <= WindowRows; ++row) ReadGlyphRow(reader, row, screen);
  ExpectHeading(reader, "foreground");
  for (int row = 1; row <= WindowRows; ++row) ReadForegroundRow(reader, row, screen);
  ExpectHeading(reader, "background");
  for (int row = 1; row <= WindowRows; ++row) ReadBackgroundRow(reader, row, screen);
  reader.ExpectEnd();
  return screen;
}

}  // namespace vrx
