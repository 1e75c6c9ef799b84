// Drawing the text form of a screen as SVG. Backgrounds and block
// characters are rectangles, so that runs of them tile without the seams a font
// leaves; every other glyph is text, placed cell by cell on the character grid.
#include "tools/screen_svg.h"

#include <array>
#include <cstdio>

#include "console/utf8.h"

namespace vrx::tools {

namespace {

// clang-format off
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

const BlockShape* BlockShapeOf(char32_t glyph) {
  for (const BlockShape& shape : BlockShapes) {
    if (shape.glyph == glyph) return &shape;
  }
  return nullptr;
}

// A PC colour as SVG writes it, "#RRGGBB".
std::string Fill(int colour) {
  char fill[8];
  std::snprintf(fill, sizeof fill, "#%06X", static_cast<unsigned>(PcPalette[colour]));
  return fill;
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
std::string BackgroundRects(const ScreenText& screen) {
  std::string out;
  for (int row = 1; row <= WindowRows; ++row) {
    for (int column = 1; column <= ScreenColumns;) {
      int colour = screen.At(row, column).background;
      int end = column;
      while (end <= ScreenColumns && screen.At(row, end).background == colour) ++end;
      if (colour != 0) {
        out +=
            Rect(CellX(column), CellY(row), (end - column) * CellWidth, CellHeight, Fill(colour));
      }
      column = end;
    }
  }
  return out;
}

bool SameBlock(const TextCell& a, const TextCell& b) {
  return a.glyph == b.glyph && a.foreground == b.foreground;
}

std::string BlockFill(const BlockShape& shape, int colour) {
  if (shape.shade == 0) return Fill(colour);
  return "url(#" + ShadeId(shape.shade, colour) + ")";
}

// Block characters; runs of one that fills its cell's width become one rectangle.
std::string BlockRects(const ScreenText& screen) {
  std::string out;
  for (int row = 1; row <= WindowRows; ++row) {
    for (int column = 1; column <= ScreenColumns;) {
      const TextCell& cell = screen.At(row, column);
      const BlockShape* shape = BlockShapeOf(cell.glyph);
      if (!shape) {
        ++column;
        continue;
      }
      int end = column + 1;
      if (shape->width == CellWidth) {
        while (end <= ScreenColumns && SameBlock(screen.At(row, end), cell)) ++end;
      }
      int width = shape->width + (end - column - 1) * CellWidth;
      out += Rect(CellX(column) + shape->x, CellY(row) + shape->y, width, shape->height,
                  BlockFill(*shape, cell.foreground));
      column = end;
    }
  }
  return out;
}

std::string ShadePatterns(const ScreenText& screen) {
  std::array<std::array<bool, 16>, 4> used{};
  for (const TextCell& cell : screen.cells) {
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
        out += Rect(dots.x, dots.y, dots.width, dots.height, Fill(colour));
      }
      out += "</pattern>\n";
    }
  }
  return out;
}

bool IsText(const TextCell& cell) {
  return !IsBlankGlyph(cell.glyph) && !BlockShapeOf(cell.glyph) && cell.foreground != NoForeground;
}

// Runs of visible glyphs in one colour, one text element each, every glyph placed at
// its own cell so that a font whose advance is not 9 px cannot push the grid apart.
std::string TextRuns(const ScreenText& screen) {
  std::string out;
  for (int row = 1; row <= WindowRows; ++row) {
    for (int column = 1; column <= ScreenColumns;) {
      const TextCell& cell = screen.At(row, column);
      if (!IsText(cell)) {
        ++column;
        continue;
      }
      std::string xs;
      std::string glyphs;
      int end = column;
      for (; end <= ScreenColumns; ++end) {
        const TextCell& next = screen.At(row, end);
        if (!IsText(next) || next.foreground != cell.foreground) break;
        if (!xs.empty()) xs += ' ';
        xs += std::to_string(CellX(end));
        AppendUtf8(glyphs, next.glyph);
      }
      out += "<text x=\"" + xs + "\" y=\"" + std::to_string(CellY(row) + Baseline) + "\" fill=\"" +
             Fill(cell.foreground) + "\">" + EscapeXml(glyphs) + "</text>\n";
      column = end;
    }
  }
  return out;
}

}  // namespace

std::string RenderSvg(const ScreenText& screen) {
  std::string width = std::to_string(PictureWidth);
  std::string height = std::to_string(PictureHeight);
  std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + width + "\" height=\"" +
                    height + "\" viewBox=\"0 0 " + width + " " + height +
                    "\" shape-rendering=\"crispEdges\">\n";
  if (std::string patterns = ShadePatterns(screen); !patterns.empty()) {
    out += "<defs>\n" + patterns + "</defs>\n";
  }
  out += Rect(0, 0, PictureWidth, PictureHeight, Fill(Black));
  out += BackgroundRects(screen);
  out += BlockRects(screen);
  out += "<g font-family=\"" + std::string(FontFamily) + "\" font-size=\"" +
         std::to_string(FontSize) + "\">\n";
  out += TextRuns(screen);
  out += "</g>\n</svg>\n";
  return out;
}

}  // namespace vrx::tools
