// Reading the golden-screen text and drawing it as SVG. Backgrounds and block
// characters are rectangles, so that runs of them tile without the seams a font
// leaves; every other glyph is text, placed cell by cell on the character grid.
#include "tools/screen_svg.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "console/cp437.h"

namespace vrx::tools {

namespace {

// clang-format off
inline constexpr std::array<const char*, 16> PcPalette = {
  "#000000",  // black
  "#0000AA",  // blue
  "#00AA00",  // green
  "#00AAAA",  // cyan
  "#AA0000",  // red
  "#AA00AA",  // magenta
  "#AA5500",  // brown
  "#AAAAAA",  // light grey
  "#555555",  // dark grey
  "#5555FF",  // light blue
  "#55FF55",  // light green
  "#55FFFF",  // light cyan
  "#FF5555",  // light red
  "#FF55FF",  // light magenta
  "#FFFF55",  // yellow
  "#FFFFFF",  // white
};

// Where a block character puts its foreground in the cell. Halves follow the VGA's
// 9-dot cell, where the ninth column repeats the eighth: ▌ is 4 dots wide, ▐ is 5.
struct BlockShape {
  char32_t glyph;
  int x, y, width, height;
  int shade;  // 0 solid; 1, 2, 3 the light, medium and dark dot patterns
};

inline constexpr std::array<BlockShape, 8> BlockShapes = {{
  {U'█', 0, 0,              CellWidth, CellHeight,     0},  // full block
  {U'▀', 0, 0,              CellWidth, CellHeight / 2, 0},  // upper half
  {U'▄', 0, CellHeight / 2, CellWidth, CellHeight / 2, 0},  // lower half
  {U'▌', 0, 0,              4,         CellHeight,     0},  // left half
  {U'▐', 4, 0,              5,         CellHeight,     0},  // right half
  {U'░', 0, 0,              CellWidth, CellHeight,     1},  // light shade
  {U'▒', 0, 0,              CellWidth, CellHeight,     2},  // medium shade
  {U'▓', 0, 0,              CellWidth, CellHeight,     3},  // dark shade
}};

// The dots of each shade pattern as rectangles {x, y, width, height} in a tile of
// 4 by 2 pixels; the tiles are laid from the picture's corner, so neighbouring
// cells continue one another's dots.
struct Dots {
  int x, y, width, height;
};
inline constexpr std::array<std::array<Dots, 4>, 4> ShadeDots = {{
  {},                                                           // solid: no pattern
  {{{0, 0, 1, 1}, {2, 1, 1, 1}}},                               // ░ a quarter of the dots
  {{{0, 0, 1, 1}, {2, 0, 1, 1}, {1, 1, 1, 1}, {3, 1, 1, 1}}},   // ▒ half
  {{{1, 0, 3, 1}, {0, 1, 2, 1}, {3, 1, 1, 1}}},                 // ▓ three quarters
}};
// clang-format on

constexpr const char* FontFamily =
    "'DejaVu Sans Mono', 'Liberation Mono', Menlo, Consolas, monospace";
constexpr int FontSize = 15;  // DejaVu Sans Mono's advance at 15 px is the 9-px cell
constexpr int Baseline = 12;

[[noreturn]] void Refuse(std::size_t lineNumber, const std::string& what) {
  throw ScreenTextError("line " + std::to_string(lineNumber) + ": " + what);
}

bool IsBlank(char32_t glyph) {
  return glyph == U' ' || glyph == U'\u00A0';
}

const BlockShape* BlockShapeOf(char32_t glyph) {
  for (const BlockShape& shape : BlockShapes) {
    if (shape.glyph == glyph) return &shape;
  }
  return nullptr;
}

std::optional<int> HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return std::nullopt;
}

// The next code point of a UTF-8 text, or nullopt where the bytes are not UTF-8.
std::optional<char32_t> DecodeUtf8(std::string_view text, std::size_t& at) {
  auto lead = static_cast<unsigned char>(text[at++]);
  if (lead < 0x80) return lead;
  int extra = lead >= 0xF8 ? -1 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC2 ? 1 : -1;
  if (extra < 0) return std::nullopt;
  char32_t codePoint = lead & (0x3F >> extra);
  for (int k = 0; k < extra; ++k) {
    if (at == text.size()) return std::nullopt;
    auto next = static_cast<unsigned char>(text[at++]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    codePoint = (codePoint << 6) | (next & 0x3F);
  }
  return codePoint;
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
    if (next_ >= lines_.size()) Refuse(next_ + 1, "the text ends where " + wanted + " should be");
    return lines_[next_++];
  }
  void ExpectEnd() const {
    if (next_ < lines_.size()) Refuse(next_ + 1, "more text after the background map");
  }

 private:
  std::vector<std::string_view> lines_;
  std::size_t next_ = 0;
};

void ExpectHeading(LineReader& reader, std::string_view heading) {
  std::string name(heading);
  std::string_view line = reader.Next("the heading \"" + name + "\"");
  if (line != heading) Refuse(reader.Number(), "expected the heading \"" + name + "\"");
}

void ReadGlyphRow(LineReader& reader, int row, ScreenPicture& picture) {
  std::string_view line = reader.Next("glyph row " + std::to_string(row));
  std::size_t at = 0;
  int column = 0;
  while (at < line.size()) {
    std::optional<char32_t> glyph = DecodeUtf8(line, at);
    if (!glyph) Refuse(reader.Number(), "glyph row " + std::to_string(row) + " is not UTF-8");
    if (!IsScreenGlyph(*glyph)) {
      Refuse(reader.Number(),
             "glyph row " + std::to_string(row) + " holds a character no screen cell shows");
    }
    if (++column <= ScreenColumns) picture.At(row, column).glyph = *glyph;
  }
  if (column != ScreenColumns) {
    Refuse(reader.Number(), "glyph row " + std::to_string(row) + " holds " +
                                std::to_string(column) + " glyphs, not " +
                                std::to_string(ScreenColumns));
  }
}

// One row of a colour map, checked for its length.
std::string_view ReadMapRow(LineReader& reader, const std::string& name) {
  std::string_view line = reader.Next(name);
  if (line.size() != ScreenColumns) {
    Refuse(reader.Number(), name + " holds " + std::to_string(line.size()) + " characters, not " +
                                std::to_string(ScreenColumns));
  }
  return line;
}

std::string CellName(const std::string& rowName, int column) {
  return rowName + ", column " + std::to_string(column);
}

// A hex digit per cell, or '.' under a blank, which shows no colour.
void ReadForegroundRow(LineReader& reader, int row, ScreenPicture& picture) {
  std::string name = "foreground row " + std::to_string(row);
  std::string_view line = ReadMapRow(reader, name);
  for (int column = 1; column <= ScreenColumns; ++column) {
    PictureCell& cell = picture.At(row, column);
    char c = line[column - 1];
    if (std::optional<int> value = HexValue(c)) {
      cell.foreground = *value;
    } else if (c != '.') {
      Refuse(reader.Number(), CellName(name, column) + " is neither a hex digit nor '.'");
    } else if (!IsBlank(cell.glyph)) {
      Refuse(reader.Number(), CellName(name, column) + " has '.' under a visible glyph");
    }
  }
}

void ReadBackgroundRow(LineReader& reader, int row, ScreenPicture& picture) {
  std::string name = "background row " + std::to_string(row);
  std::string_view line = ReadMapRow(reader, name);
  for (int column = 1; column <= ScreenColumns; ++column) {
    std::optional<int> value = HexValue(line[column - 1]);
    if (!value) Refuse(reader.Number(), CellName(name, column) + " is not a hex digit");
    picture.At(row, column).background = *value;
  }
}

std::string EscapeXml(const std::string& text) {
  std::string out;
  for (char c : text) {
    // clang-format off
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c;
    }
    // clang-format on
  }
  return out;
}

std::string Rect(int x, int y, int width, int height, const std::string& fill) {
  return "<rect x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" width=\"" +
         std::to_string(width) + "\" height=\"" + std::to_string(height) + "\" fill=\"" + fill +
         "\"/>\n";
}

std::string ShadeId(int shade, int colour) {
  return "shade" + std::to_string(shade) + "-" + std::string(1, "0123456789ABCDEF"[colour]);
}

int CellX(int column) {
  return (column - 1) * CellWidth;
}

int CellY(int row) {
  return (row - 1) * CellHeight;
}

// Runs of one background colour; black needs none, the picture starts black.
std::string BackgroundRects(const ScreenPicture& picture) {
  std::string out;
  for (int row = 1; row <= WindowRows; ++row) {
    for (int column = 1; column <= ScreenColumns;) {
      int colour = picture.At(row, column).background;
      int end = column;
      while (end <= ScreenColumns && picture.At(row, end).background == colour) ++end;
      if (colour != 0) {
        out += Rect(CellX(column), CellY(row), (end - column) * CellWidth, CellHeight,
                    PcPalette[colour]);
      }
      column = end;
    }
  }
  return out;
}

bool SameBlock(const PictureCell& a, const PictureCell& b) {
  return a.glyph == b.glyph && a.foreground == b.foreground;
}

std::string BlockFill(const BlockShape& shape, int colour) {
  if (shape.shade == 0) return PcPalette[colour];
  return "url(#" + ShadeId(shape.shade, colour) + ")";
}

// Block characters; runs of one that fills its cell's width become one rectangle.
std::string BlockRects(const ScreenPicture& picture) {
  std::string out;
  for (int row = 1; row <= WindowRows; ++row) {
    for (int column = 1; column <= ScreenColumns;) {
      const PictureCell& cell = picture.At(row, column);
      const BlockShape* shape = BlockShapeOf(cell.glyph);
      if (!shape) {
        ++column;
        continue;
      }
      int end = column + 1;
      if (shape->width == CellWidth) {
        while (end <= ScreenColumns && SameBlock(picture.At(row, end), cell)) ++end;
      }
      int width = shape->width + (end - column - 1) * CellWidth;
      out += Rect(CellX(column) + shape->x, CellY(row) + shape->y, width, shape->height,
                  BlockFill(*shape, cell.foreground));
      column = end;
    }
  }
  return out;
}

std::string ShadePatterns(const ScreenPicture& picture) {
  std::array<std::array<bool, 16>, 4> used{};
  for (const PictureCell& cell : picture.cells) {
    const BlockShape* shape = BlockShapeOf(cell.glyph);
    if (shape && shape->shade != 0) used[shape->shade][cell.foreground] = true;
  }
  std::string out;
  for (int shade = 1; shade <= 3; ++shade) {
    for (int colour = 0; colour < 16; ++colour) {
      if (!used[shade][colour]) continue;
      out += "<pattern id=\"" + ShadeId(shade, colour) +
             "\" width=\"4\" height=\"2\" patternUnits=\"userSpaceOnUse\">\n";
      for (const Dots& dots : ShadeDots[shade]) {
        if (dots.width == 0) continue;
        out += Rect(dots.x, dots.y, dots.width, dots.height, PcPalette[colour]);
      }
      out += "</pattern>\n";
    }
  }
  return out;
}

bool IsText(const PictureCell& cell) {
  return !IsBlank(cell.glyph) && !BlockShapeOf(cell.glyph) && cell.foreground != NoForeground;
}

// Runs of visible glyphs in one colour, one text element each, every glyph placed at
// its own cell so that a font whose advance is not 9 px cannot push the grid apart.
std::string TextRuns(const ScreenPicture& picture) {
  std::string out;
  for (int row = 1; row <= WindowRows; ++row) {
    for (int column = 1; column <= ScreenColumns;) {
      const PictureCell& cell = picture.At(row, column);
      if (!IsText(cell)) {
        ++column;
        continue;
      }
      std::string xs;
      std::string glyphs;
      int end = column;
      for (; end <= ScreenColumns; ++end) {
        const PictureCell& next = picture.At(row, end);
        if (!IsText(next) || next.foreground != cell.foreground) break;
        if (!xs.empty()) xs += ' ';
        xs += std::to_string(CellX(end));
        AppendUtf8(glyphs, next.glyph);
      }
      out += "<text x=\"" + xs + "\" y=\"" + std::to_string(CellY(row) + Baseline) + "\" fill=\"" +
             PcPalette[cell.foreground] + "\">" + EscapeXml(glyphs) + "</text>\n";
      column = end;
    }
  }
  return out;
}

}  // namespace

ScreenPicture ParseScreenText(std::string_view text) {
  ScreenPicture picture;
  LineReader reader(text);
  ExpectHeading(reader, "glyphs");
  for (int row = 1; row <= WindowRows; ++row) ReadGlyphRow(reader, row, picture);
  ExpectHeading(reader, "foreground");
  for (int row = 1; row <= WindowRows; ++row) ReadForegroundRow(reader, row, picture);
  ExpectHeading(reader, "background");
  for (int row = 1; row <= WindowRows; ++row) ReadBackgroundRow(reader, row, picture);
  reader.ExpectEnd();
  return picture;
}

std::string RenderSvg(const ScreenPicture& picture) {
  std::string width = std::to_string(PictureWidth);
  std::string height = std::to_string(PictureHeight);
  std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + width + "\" height=\"" +
                    height + "\" viewBox=\"0 0 " + width + " " + height +
                    "\" shape-rendering=\"crispEdges\">\n";
  if (std::string patterns = ShadePatterns(picture); !patterns.empty()) {
    out += "<defs>\n" + patterns + "</defs>\n";
  }
  out += Rect(0, 0, PictureWidth, PictureHeight, PcPalette[0]);
  out += BackgroundRects(picture);
  out += BlockRects(picture);
  out += "<g font-family=\"" + std::string(FontFamily) + "\" font-size=\"" +
         std::to_string(FontSize) + "\">\n";
  out += TextRuns(picture);
  out += "</g>\n</svg>\n";
  return out;
}

}  // namespace vrx::tools
