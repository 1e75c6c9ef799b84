// The screens' box and block characters one cell wide. A console set to an East Asian
// code page (932, 936, 949, 950) draws them two cells wide in its fonts, as those code
// pages' own characters, which breaks every frame; in code page 437 the console's fonts
// draw them in one. Whether the console takes them as wide is asked of the console
// itself: where a glyph written moves the cursor two cells, it is. wine's console
// gives every character one cell, so this is tested over stand-in calls.
#pragma once

namespace vrx {

// The console calls the fit makes, as a table the tests replace.
struct GlyphCalls {
  unsigned (*codePage)();         // the console's output code page
  bool (*multiByte)(unsigned);    // whether it is a code page of two-byte characters
  int (*frameCells)();            // how many cells the widest of ─ and █ takes now
  bool (*setCodePage)(unsigned);  // sets the console's output code page
};
GlyphCalls SystemGlyphCalls();

struct GlyphFit {
  bool fits = true;             // the glyphs take one cell each (now)
  unsigned codePageBefore = 0;  // the code page to put back at the end; 0: none changed
};

// Leaves the console as it is where the glyphs take one cell; else sets code page 437
// and asks again. Where they still do not fit, the code page is put back and `fits` is
// false.
GlyphFit FitGlyphs(const GlyphCalls& calls);

}  // namespace vrx
