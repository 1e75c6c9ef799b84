// The glyphs' cells asked of the console by where a glyph written with WriteConsoleW
// leaves the cursor, the code page by GetConsoleOutputCP and SetConsoleOutputCP, and a
// code page of two-byte characters by GetCPInfo.
#include "platform/windows/console_glyphs.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>

namespace vrx {

namespace {

// The cells a glyph written at the window's top-left corner moves the cursor by; the
// cell is blanked again (the first screen covers it).
int CellsOf(HANDLE output, wchar_t glyph) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(output, &info)) return 1;
  const COORD corner{info.srWindow.Left, info.srWindow.Top};
  DWORD done = 0;
  SetConsoleCursorPosition(output, corner);
  if (!WriteConsoleW(output, &glyph, 1, &done, nullptr)) return 1;
  CONSOLE_SCREEN_BUFFER_INFO after{};
  GetConsoleScreenBufferInfo(output, &after);
  FillConsoleOutputCharacterW(output, L' ', 2, corner, &done);
  SetConsoleCursorPosition(output, info.dwCursorPosition);
  return after.dwCursorPosition.Y == corner.Y ? after.dwCursorPosition.X - corner.X : 1;
}

}  // namespace

GlyphCalls SystemGlyphCalls() {
  return {
      [] { return static_cast<unsigned>(GetConsoleOutputCP()); },
      [](unsigned codePage) {
        CPINFO info{};
        return GetCPInfo(codePage, &info) && info.MaxCharSize > 1;
      },
      [] {
        HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
        return std::max(CellsOf(output, L'\u2500'), CellsOf(output, L'\u2588'));
      },
      [](unsigned codePage) { return SetConsoleOutputCP(codePage) != 0; },
  };
}

GlyphFit FitGlyphs(const GlyphCalls& calls) {
  constexpr unsigned PcCodePage = 437;
  GlyphFit fit;
  const unsigned before = calls.codePage();
  // A code page of single bytes draws these one cell wide in every console font.
  if (!calls.multiByte(before) || calls.frameCells() <= 1) return fit;
  if (calls.setCodePage(PcCodePage)) {
    fit.codePageBefore = before;
    if (calls.frameCells() <= 1) return fit;
    calls.setCodePage(before);
    fit.codePageBefore = 0;
  }
  fit.fits = false;
  return fit;
}

}  // namespace vrx
