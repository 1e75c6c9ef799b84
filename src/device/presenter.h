// The presenter keeps a copy of what the terminal shows and turns each new screen
// model into the bytes that bring the terminal there: motions only where a run of
// changes starts, colours only where they change, glyphs as UTF-8 or code page 437
// bytes. It does no I/O.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "console/screen.h"
#include "device/terminal_caps.h"

namespace vrx {

// clang-format off
// The ANSI number (SGR 30 + n, 40 + n, 90 + n) of each PC colour's low three bits. The
// PC counts blue, green, cyan, red; ANSI counts red, green, yellow, blue. The table is
// its own inverse.
inline constexpr std::array<std::uint8_t, 8> AnsiColorOf = {
  0, 4, 2, 6, 1, 5, 3, 7,  // black, blue, green, cyan, red, magenta, brown, light grey
};
// clang-format on

class Presenter {
 public:
  explicit Presenter(TerminalCaps caps) : caps_(std::move(caps)) {}

  static constexpr std::size_t Whole = std::numeric_limits<std::size_t>::max();

  // The bytes that make the terminal show rows 1 to 24 of screen and its cursor. Where
  // they come to more than `most`, only their first part goes: the changed rows in
  // screen order, stopped before the first row that would begin at or past `most` bytes
  // (at least one goes), and the cursor left where drawing stopped. The next frame starts from what
  // that part showed, so a newer screen in its place takes over where it left off.
  std::string Frame(const Screen& screen, std::size_t most = Whole);
  // The last frame was cut short of its screen.
  bool Cut() const { return cut_; }
  // The terminal's contents are unknown (start, resize, resume): the next frame
  // clears and draws everything.
  void Invalidate() { valid_ = false; }

  // Moves the cursor to column 1 of the row below the lowest row holding text, in the
  // terminal's own colours, scrolling when that row lies past the terminal's last. Where
  // the caller resets the colours right behind (`resetFollows`), only a scroll, which
  // fills the new row in the colours set, is preceded by a reset.
  std::string Park(int terminalRows, bool resetFollows = false);
  // Park, with the cursor shown again: the last bytes a caller's terminal gets, so that
  // the board takes the caller back with a cursor, in the terminal's own colours.
  std::string Leave(int terminalRows);
  // One line asking for a larger terminal, in place of the screen.
  std::string SizeNotice(int terminalColumns);

  // What the terminal shows, as far as the presenter knows (the state the next frame
  // starts from).
  struct View {
    std::array<Cell, WindowRows * ScreenColumns> cells;
    int row = 0;          // 0: unknown
    int column = 0;       // ColumnBehindRow after a glyph in column 80
    int foreground = -1;  // -1: the terminal's default, as after a reset
    int background = -1;
    int cursorVisible = -1;     // -1 unknown, 0 hidden, 1 shown
    bool cursorShaped = false;  // shown once with the full cnorm and the underline

    Cell& At(int r, int c) { return cells[CellIndex(r, c)]; }
    const Cell& At(int r, int c) const { return cells[CellIndex(r, c)]; }
  };

 private:
  // A run of changed cells in one row that want the same colours (a blank any foreground).
  struct Piece {
    int row, from, to;
  };
  struct Clearing;
  struct Snapshot;

  std::string WholeFrame(const Screen& screen);
  std::string CutFrame(const Screen& screen, std::size_t most, bool clear);
  bool Draw(View& view, std::string& out, const Screen& screen, std::size_t most = Whole) const;
  std::vector<Piece> PiecesOf(const Screen& screen) const;
  bool DrawInBestOrder(const std::vector<Piece>& pieces, std::string& out, const Screen& screen);
  void DrawRow(View& view, std::string& out, const Screen& screen, int row) const;
  bool RowDiffers(const View& view, const Screen& screen, int row) const;
  int RepeatGlyph(View& view, std::string& out, const Screen& screen, int row, int column) const;
  void PlaceCursor(View& view, std::string& out, const Screen& screen) const;
  void Clear(View& view, std::string& out, int background) const;
  void PutCell(View& view, std::string& out, int row, int column, const Cell& cell) const;
  void MoveTo(View& view, std::string& out, int row, int column) const;
  enum class Step : std::uint8_t;
  struct Move;
  void AppendMotion(const View& view, std::string& out, int row, int column) const;
  Move RowMotion(const View& view, int row, int from, int to) const;
  void AppendStep(const View& view, std::string& out, Step step, int n, int row, int column) const;
  int RewriteLength(const View& view, int row, int from, int to) const;
  int GlyphLength(std::uint8_t ch) const;
  void AfterReset(View& view) const;
  void SetColors(View& view, std::string& out, int foreground, int background) const;
  void AppendGlyph(std::string& out, std::uint8_t ch) const;

  void TakeChangedRows(const Screen& screen);
  void MarkAllRows();
  Clearing ClearingOfModel() const;
  Snapshot Take() const;
  void PutBack(const Snapshot& snapshot);

  TerminalCaps caps_;
  View view_{};
  Screen shown_{};  // the model of the last frame, which every cell of view_ shows
  std::array<bool, WindowRows + 1> changed_{};  // rows 1 to 24 that may differ from it
  // Rows a cut frame may have left short of shown_: looked at again cell by cell.
  std::array<bool, WindowRows + 1> unfinished_{};
  // The blanks of each row of shown_, per background.
  std::array<std::array<std::uint8_t, BackgroundCount>, WindowRows + 1> blanks_{};
  bool valid_ = false;
  bool noticeShown_ = false;
  bool cleared_ = false;  // the last whole frame began by clearing the screen
  bool cut_ = false;
};

// The foreground and background a PC colour pair needs, as an SGR sequence, given the
// colours the terminal has now (-1: its defaults). Empty when nothing changes.
std::string SgrChange(ColorMode mode, int fromForeground, int fromBackground, int foreground,
                      int background);

}  // namespace vrx
