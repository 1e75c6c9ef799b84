// Drawing the model on the terminal with few bytes. Two cells look the same when
// they show the same glyph on the same background and, unless the glyph is blank, in
// the same foreground; only cells that look different are written. Each frame is
// drawn twice in memory where the terminal can erase in colour, once over what it
// shows and once over a cleared screen, and the shorter is sent.
#include "terminal/presenter.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "console/cp437.h"

namespace vrx {

namespace {

// A cell whose contents the presenter does not know; it never looks like a model cell.
constexpr Cell UnknownCell{' ', 0xFE, 0xFE};
// Gaps longer than this are never cheaper to rewrite than to jump.
constexpr int LongestRewrittenGap = 6;
// Erasing the rest of a row pays once this many of its cells change.
constexpr int ErasingWorthCells = 4;
// A frame of at most this many pieces is also drawn in every order of its pieces.
constexpr std::size_t MostPiecesReordered = 5;

bool IsBlank(std::uint8_t ch) {
  return GlyphOf(ch) == U' ';
}

bool LooksSame(const Cell& shown, const Cell& wanted) {
  if (GlyphOf(shown.ch) != GlyphOf(wanted.ch) || shown.bg != wanted.bg) return false;
  return IsBlank(wanted.ch) || shown.fg == wanted.fg;
}

std::string Number(int n) {
  return std::to_string(n);
}

std::string CursorPosition(int row, int column) {
  if (column == 1) return row == 1 ? "\x1b[H" : "\x1b[" + Number(row) + "H";
  return "\x1b[" + Number(row) + ";" + Number(column) + "H";
}

std::string Repeat(std::string_view piece, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += piece;
  return out;
}

std::string RgbParameters(int selector, int color) {
  auto rgb = static_cast<int>(PcPalette[color]);  // 24 bits
  return Number(selector) + ";2;" + Number((rgb >> 16) & 0xFF) + ";" + Number((rgb >> 8) & 0xFF) +
         ";" + Number(rgb & 0xFF);
}

void AddParameter(std::string& parameters, const std::string& parameter) {
  if (!parameters.empty()) parameters += ';';
  parameters += parameter;
}

// The background to clear the screen in, and how many cells are left to draw over it:
// a bound below the bytes a frame over the cleared screen needs.
struct Clearing {
  int background = Black;
  int cellsLeft = 0;
};

Clearing ClearingFor(const Screen& screen) {
  std::array<int, BackgroundCount> counts{};
  for (int row = 1; row <= WindowRows; ++row) {
    for (int column = 1; column <= ScreenColumns; ++column) {
      const Cell& cell = screen.At(row, column);
      if (IsBlank(cell.ch) && cell.bg < BackgroundCount) ++counts[cell.bg];
    }
  }
  auto most = std::max_element(counts.begin(), counts.end());
  return {static_cast<int>(most - counts.begin()), WindowRows * ScreenColumns - *most};
}

int Digits(int n) {
  return n < 10 ? 1 : n < 100 ? 2 : 3;
}

}  // namespace

std::string SgrChange(ColorMode mode, int fromForeground, int fromBackground, int foreground,
                      int background) {
  if (mode == ColorMode::AnsiBbs) {
    if (fromForeground < 0) fromForeground = LightGrey;
    if (fromBackground < 0) fromBackground = Black;
  }
  if (mode == ColorMode::Monochrome) {
    // Bold alone keeps the highlight and the shading apart; a reset ends it, since
    // the oldest terminals know no SGR 22.
    bool wasBright = fromForeground >= 8;  // after a reset (-1) bold is off
    bool bright = foreground >= 8;
    if (bright == wasBright) return {};
    return bright ? "\x1b[1m" : "\x1b[m";
  }
  std::string parameters;
  if (foreground != fromForeground) {
    switch (mode) {
      case ColorMode::Sixteen:
        AddParameter(parameters, Number((foreground < 8 ? 30 : 90) + AnsiColorOf[foreground & 7]));
        break;
      case ColorMode::Eight: {
        bool wasBright = fromForeground >= 8;  // after a reset (-1) bold is off
        bool bright = foreground >= 8;
        if (bright != wasBright) AddParameter(parameters, bright ? "1" : "22");
        if (fromForeground < 0 || (fromForeground & 7) != (foreground & 7)) {
          AddParameter(parameters, Number(30 + AnsiColorOf[foreground & 7]));
        }
        break;
      }
      case ColorMode::TrueColor:
        AddParameter(parameters, RgbParameters(38, foreground));
        break;
      case ColorMode::AnsiBbs:
        if (fromForeground >= 8 && foreground < 8) {
          // Bold ends only with everything else: what is not light grey on black is set
          // again.
          parameters = "0";
          if (foreground != LightGrey)
            AddParameter(parameters, Number(30 + AnsiColorOf[foreground]));
          if (background != Black)
            AddParameter(parameters, Number(40 + AnsiColorOf[background & 7]));
          return "\x1b[" + parameters + "m";
        }
        if (foreground >= 8 && fromForeground < 8) AddParameter(parameters, "1");
        if (fromForeground < 0 || (fromForeground & 7) != (foreground & 7)) {
          AddParameter(parameters, Number(30 + AnsiColorOf[foreground & 7]));
        }
        break;
      case ColorMode::Monochrome:
        break;
    }
  }
  if (background != fromBackground) {
    AddParameter(parameters, mode == ColorMode::TrueColor
                                 ? RgbParameters(48, background)
                                 : Number(40 + AnsiColorOf[background & 7]));
  }
  return parameters.empty() ? std::string() : "\x1b[" + parameters + "m";
}

// Rows that equal the last frame's model look as they should already: after a frame every
// cell shows its model cell. Only the others are looked at again.
void Presenter::MarkChangedRows(const Screen& screen) {
  static_assert(sizeof(Cell) == 3, "rows are compared as bytes");
  for (int row = 1; row <= WindowRows; ++row) {
    changed_[row] = !valid_ || std::memcmp(&screen.At(row, 1), &shown_.At(row, 1),
                                           ScreenColumns * sizeof(Cell)) != 0;
  }
}

void Presenter::MarkAllRows() {
  changed_.fill(true);
}

std::string Presenter::Frame(const Screen& screen) {
  MarkChangedRows(screen);
  shown_ = screen;
  if (!valid_) {
    View fresh{};
    fresh.cells.fill(UnknownCell);
    std::string out = caps_.resetAttributes;
    AfterReset(fresh);
    if (caps_.backgroundColorErase) {
      Clear(fresh, out, ClearingFor(screen).background);
    } else {
      out += caps_.clearScreen;  // blanks in the terminal's own colours: unknown cells
      fresh.row = fresh.column = caps_.clearHomes ? 1 : 0;
    }
    Draw(fresh, out, screen);
    view_ = fresh;
    valid_ = true;
    noticeShown_ = false;
    return out;
  }
  View over = view_;
  std::string out;
  Draw(over, out, screen);
  DrawInBestOrder(over, out, screen);
  // Over a cleared screen a frame needs the clear and a byte for every cell left at least.
  if (!caps_.backgroundColorErase || out.size() <= caps_.clearScreen.size()) {
    view_ = over;
    return out;
  }
  Clearing clearing = ClearingFor(screen);
  if (out.size() > caps_.clearScreen.size() + static_cast<std::size_t>(clearing.cellsLeft)) {
    View cleared = view_;
    std::string redrawn;
    Clear(cleared, redrawn, clearing.background);
    MarkAllRows();
    Draw(cleared, redrawn, screen);
    if (redrawn.size() < out.size()) {
      view_ = cleared;
      return redrawn;
    }
  }
  view_ = over;
  return out;
}

std::string Presenter::Park(int terminalRows, bool resetFollows) {
  int lowest = noticeShown_ ? 1 : 0;
  for (int row = 1; valid_ && row <= WindowRows; ++row) {
    for (int column = 1; column <= ScreenColumns; ++column) {
      const Cell& cell = view_.At(row, column);
      if (!IsBlank(cell.ch) || (cell.bg != Black && cell.bg != UnknownCell.bg)) lowest = row;
    }
  }
  std::string out;
  if (!resetFollows || lowest >= terminalRows) {
    out = caps_.resetAttributes;
    AfterReset(view_);
  }
  if (lowest == 0) {
    MoveTo(view_, out, 1, 1);
    return out;
  }
  // A line feed from column 1 of the lowest row moves down, or scrolls when it is the
  // last, and leaves the cursor in column 1 whether or not it also returns the carriage.
  MoveTo(view_, out, std::min(lowest, terminalRows), 1);
  out += "\n";
  view_.row = std::min(lowest + 1, terminalRows);
  return out;
}

std::string Presenter::Leave(int terminalRows) {
  // Sent whatever the view says: the notice hides the cursor behind the view's back.
  std::string out = Park(terminalRows) + caps_.showCursor;
  view_.cursorVisible = 1;
  return out;
}

std::string Presenter::SizeNotice(int terminalColumns) {
  // Code page 437 has no multiplication sign.
  const char32_t* notice = caps_.cellEncoding == CellEncoding::Cp437
                               ? U"Please make the terminal at least 80x24."
                               : U"Please make the terminal at least 80×24.";
  std::string out = caps_.resetAttributes + caps_.clearScreen;
  if (!caps_.clearHomes) out += CursorPosition(1, 1);
  for (int i = 0; notice[i] != U'\0' && i < terminalColumns; ++i) AppendUtf8(out, notice[i]);
  out += caps_.hideCursor;
  valid_ = false;
  noticeShown_ = true;
  return out;
}

// A small change (an animation's step) may cost less drawn in another order than from
// left to right: the cells in the colours already set first, a colour reset only once,
// the cursor left where the next step begins. The frame's pieces, runs of changed cells
// in one colour, are drawn in every order, and the shortest is kept if it beats `out`.
void Presenter::DrawInBestOrder(View& drawn, std::string& out, const Screen& screen) const {
  struct Piece {
    int row, from, to;
  };
  std::vector<Piece> pieces;
  for (int row = 1; row <= WindowRows; ++row) {
    if (!changed_[row]) continue;
    for (int column = 1; column <= ScreenColumns; ++column) {
      const Cell& wanted = screen.At(row, column);
      if (LooksSame(view_.At(row, column), wanted)) continue;
      if (!pieces.empty()) {
        Piece& last = pieces.back();
        const Cell& before = screen.At(row, last.to);
        bool sameColors = before.bg == wanted.bg &&
                          (IsBlank(wanted.ch) || IsBlank(before.ch) || before.fg == wanted.fg);
        if (last.row == row && last.to == column - 1 && sameColors) {
          last.to = column;
          continue;
        }
      }
      if (pieces.size() == MostPiecesReordered) return;
      pieces.push_back({row, column, column});
    }
  }
  if (pieces.size() < 2) return;
  std::vector<std::size_t> order(pieces.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // One view for every order: drawing writes only the cells of the pieces' rows, which are
  // put back before the next.
  View view = view_;
  auto drawInOrder = [&](std::string& bytes, std::size_t shortest) {
    for (const Piece& piece : pieces) {
      std::copy_n(&view_.At(piece.row, 1), ScreenColumns, &view.At(piece.row, 1));
    }
    view.row = view_.row, view.column = view_.column;
    view.foreground = view_.foreground, view.background = view_.background;
    view.cursorVisible = view_.cursorVisible, view.cursorShaped = view_.cursorShaped;
    for (std::size_t i : order) {
      const Piece& piece = pieces[i];
      for (int column = piece.from; column <= piece.to; ++column) {
        if (LooksSame(view.At(piece.row, column), screen.At(piece.row, column))) continue;
        PutCell(view, bytes, piece.row, column, screen.At(piece.row, column));
        if (caps_.repeatGlyph) column = RepeatGlyph(view, bytes, screen, piece.row, column);
      }
      if (bytes.size() >= shortest) return;
    }
    PlaceCursor(view, bytes, screen);
  };
  std::optional<std::vector<std::size_t>> best;
  std::size_t shortest = out.size();
  while (std::next_permutation(order.begin(), order.end())) {  // the first is `out`'s own
    std::string bytes;
    drawInOrder(bytes, shortest);
    if (bytes.size() < shortest) best = order, shortest = bytes.size();
  }
  if (!best) return;
  order = *best;
  out.clear();
  drawInOrder(out, std::string::npos);
  drawn = view;
}

void Presenter::Draw(View& view, std::string& out, const Screen& screen) const {
  for (int row = 1; row <= WindowRows; ++row) {
    if (changed_[row]) DrawRow(view, out, screen, row);
  }
  PlaceCursor(view, out, screen);
}

void Presenter::DrawRow(View& view, std::string& out, const Screen& screen, int row) const {
  bool canErase = caps_.backgroundColorErase && !caps_.clearToLineEnd.empty();
  for (int column = 1; column <= ScreenColumns; ++column) {
    const Cell& wanted = screen.At(row, column);
    if (LooksSame(view.At(row, column), wanted)) continue;
    if (canErase) {
      // The rest of the row blank in one background: erase it in one go when enough of
      // it changes.
      int changed = 0;
      bool blankRest = true;
      for (int c = column; c <= ScreenColumns && blankRest; ++c) {
        const Cell& cell = screen.At(row, c);
        blankRest = IsBlank(cell.ch) && cell.bg == wanted.bg;
        changed += LooksSame(view.At(row, c), cell) ? 0 : 1;
      }
      if (blankRest && changed >= ErasingWorthCells) {
        MoveTo(view, out, row, column);
        SetColors(view, out, view.foreground, wanted.bg);
        out += caps_.clearToLineEnd;
        for (int c = column; c <= ScreenColumns; ++c) {
          view.At(row, c) = Cell{' ', static_cast<std::uint8_t>(view.foreground), wanted.bg};
        }
        return;
      }
    }
    PutCell(view, out, row, column, wanted);
    if (caps_.repeatGlyph) column = RepeatGlyph(view, out, screen, row, column);
  }
}

// After the cell in `column` is written: the cells behind it that show the same in the
// colours now set go as one REP where that is shorter than their glyphs. Returns the
// last column written.
int Presenter::RepeatGlyph(View& view, std::string& out, const Screen& screen, int row,
                           int column) const {
  const Cell written = view.At(row, column);
  auto same = [&](const Cell& cell) {
    return cell.ch == written.ch && cell.bg == written.bg &&
           (IsBlank(cell.ch) || cell.fg == written.fg);
  };
  int last = column;
  for (int c = column + 1; c <= ScreenColumns && same(screen.At(row, c)); ++c) {
    // Cells that already show the same are written again only on the way to one that
    // does not.
    if (!LooksSame(view.At(row, c), screen.At(row, c))) last = c;
  }
  int count = last - column;
  std::string glyph;
  AppendGlyph(glyph, written.ch);
  if (count == 0 || 3 + Digits(count) >= count * static_cast<int>(glyph.size())) return column;
  if (caps_.repeatOnlyAscii && glyph.size() > 1) return column;
  out += "\x1b[" + Number(count) + "b";
  for (int c = column + 1; c <= last; ++c) view.At(row, c) = written;
  view.column = last + 1;  // ColumnBehindRow after column 80
  return last;
}

void Presenter::PlaceCursor(View& view, std::string& out, const Screen& screen) const {
  if (!screen.cursorVisible) {
    if (view.cursorVisible != 0) out += caps_.hideCursor;
    view.cursorVisible = 0;
    return;  // a hidden cursor may stay wherever drawing left it
  }
  int row = std::clamp(screen.cursorRow, 1, WindowRows);
  int column = std::clamp(screen.cursorColumn, 1, ScreenColumns);  // behind column 80: at 80
  MoveTo(view, out, row, column);
  // Some terminals' cnorm puts back their own cursor shape: the underline follows it.
  if (view.cursorVisible == 1) return;
  // Once the terminal has had the whole of cnorm and the shape, showing the cursor again
  // after civis's plain DECTCEM needs only DECTCEM.
  bool plainToggle = caps_.hideCursor == "\x1b[?25l" && caps_.showCursor.ends_with("\x1b[?25h");
  if (view.cursorShaped && view.cursorVisible == 0 && plainToggle) {
    out += "\x1b[?25h";
  } else {
    out += caps_.showCursor + caps_.underlineCursor;
  }
  view.cursorVisible = 1;
  view.cursorShaped = true;
}

void Presenter::Clear(View& view, std::string& out, int background) const {
  SetColors(view, out, view.foreground < 0 ? LightGrey : view.foreground, background);
  out += caps_.clearScreen;
  view.cells.fill(
      Cell{' ', static_cast<std::uint8_t>(view.foreground), static_cast<std::uint8_t>(background)});
  view.row = view.column = caps_.clearHomes ? 1 : 0;
}

void Presenter::PutCell(View& view, std::string& out, int row, int column, const Cell& cell) const {
  MoveTo(view, out, row, column);
  // A blank needs only its background: it keeps whatever foreground is set.
  bool keepForeground = IsBlank(cell.ch) && view.foreground >= 0;
  int foreground = keepForeground ? view.foreground : cell.fg;
  SetColors(view, out, foreground, cell.bg);
  AppendGlyph(out, cell.ch);
  view.At(row, column) = Cell{cell.ch, static_cast<std::uint8_t>(foreground), cell.bg};
  view.column = column + 1;  // ColumnBehindRow after column 80
}

// The cheapest way to the cell, among absolute addressing and the relative motions
// that hold on every terminal width. After a glyph in column 80 the terminal may wait
// to wrap or stand in column 81 of a wider row, so only CR and absolute motions are
// trusted from there.
void Presenter::MoveTo(View& view, std::string& out, int row, int column) const {
  if (view.row == row && view.column == column) return;
  if (caps_.cursorAddress) {
    out += caps_.cursorAddress(row, column);
  } else {
    out += Motion(view, row, column);
  }
  view.row = row;
  view.column = column;
}

std::string Presenter::Motion(const View& view, int row, int column) const {
  std::string best = CursorPosition(row, column);
  auto consider = [&best](std::string candidate) {
    if (candidate.size() < best.size()) best = std::move(candidate);
  };
  if (view.row == 0) return best;  // nothing to move from
  int down = row - view.row;
  if (down == 0) {
    consider(RowMotion(view, row, view.column, column));
    return best;
  }
  if (column == 1 && down > 0) consider("\r" + Repeat("\n", down));
  if (view.column > ScreenColumns) return best;
  std::string along = RowMotion(view, row, view.column, column);
  if (down > 0) {
    if (caps_.lineFeedKeepsColumn) consider(Repeat("\n", down) + along);
    consider("\x1b[" + Number(down) + "B" + along);
  } else {
    consider((down == -1 ? std::string("\x1b[A") : "\x1b[" + Number(-down) + "A") + along);
  }
  if (caps_.rowAddress) consider("\x1b[" + Number(row) + "d" + along);
  return best;
}

// Motions along one row, from a column that may be ColumnBehindRow.
std::string Presenter::RowMotion(const View& view, int row, int from, int to) const {
  if (from == to) return {};
  std::string best = to == 1               ? std::string("\r")
                     : caps_.columnAddress ? "\x1b[" + Number(to) + "G"
                                           : CursorPosition(row, to);
  auto consider = [&best](std::string candidate) {
    if (candidate.size() < best.size()) best = std::move(candidate);
  };
  if (from > ScreenColumns) return best;
  if (to > from) {
    consider(to - from == 1 ? std::string("\x1b[C") : "\x1b[" + Number(to - from) + "C");
    if (std::optional<std::string> gap = Rewrite(view, row, from, to)) consider(*gap);
  } else {
    consider(from - to > 1 ? "\x1b[" + Number(from - to) + "D" : std::string("\x1b[D"));
    // A Backspace a column, where that is shorter (up to three).
    if (caps_.backspaceMoves) consider(std::string(static_cast<std::size_t>(from - to), '\b'));
  }
  return best;
}

// Writing the cells between again, in the colours already set, where that leaves them
// looking as they do.
std::optional<std::string> Presenter::Rewrite(const View& view, int row, int from, int to) const {
  if (to - from > LongestRewrittenGap || view.foreground < 0 || view.background < 0) {
    return std::nullopt;
  }
  std::string out;
  for (int column = from; column < to; ++column) {
    const Cell& cell = view.At(row, column);
    if (cell.bg != view.background) return std::nullopt;
    if (!IsBlank(cell.ch) && cell.fg != view.foreground) return std::nullopt;
    AppendGlyph(out, cell.ch);
  }
  return out;
}

void Presenter::AppendGlyph(std::string& out, std::uint8_t ch) const {
  if (caps_.cellEncoding == CellEncoding::Utf8) return AppendUtf8(out, GlyphOf(ch));
  // The control bytes would act instead of showing; none of them is typed or on a screen.
  if (ch == 0) {
    out += ' ';
  } else if (ch < 0x20 || ch == 0x7F) {
    out += '?';
  } else {
    out += static_cast<char>(ch);
  }
}

// The colours a reset leaves: an ANSI-BBS terminal's light grey on black, or the
// terminal's own.
void Presenter::AfterReset(View& view) const {
  bool ansiBbs = caps_.colorMode == ColorMode::AnsiBbs;
  view.foreground = ansiBbs ? LightGrey : -1;
  view.background = ansiBbs ? Black : -1;
}

void Presenter::SetColors(View& view, std::string& out, int foreground, int background) const {
  out += SgrChange(caps_.colorMode, view.foreground, view.background, foreground, background);
  view.foreground = foreground;
  view.background = background;
}

}  // namespace vrx
