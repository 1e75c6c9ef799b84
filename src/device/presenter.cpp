// Drawing the model on the terminal with few bytes. Two cells look the same when
// they show the same glyph on the same background and, unless the glyph is blank, in
// the same foreground; only cells that look different are written. Each frame is
// drawn twice in memory where the terminal can erase in colour, once over what it
// shows and once over a cleared screen, and the shorter is sent.
#include "device/presenter.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "console/cp437.h"
#include "device/size_notice.h"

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
  if (shown.bg != wanted.bg) return false;
  if (shown.ch != wanted.ch && GlyphOf(shown.ch) != GlyphOf(wanted.ch)) return false;
  return shown.fg == wanted.fg || IsBlank(wanted.ch);
}

std::string Number(int n) {
  return std::to_string(n);
}

std::string CursorPosition(int row, int column) {
  if (column == 1) return row == 1 ? "\x1b[H" : "\x1b[" + Number(row) + "H";
  return "\x1b[" + Number(row) + ";" + Number(column) + "H";
}

std::string RgbParameters(int selector, int color) {
  auto rgb = static_cast<int>(PcPalette[static_cast<std::size_t>(color)]);  // 24 bits
  return Number(selector) + ";2;" + Number((rgb >> 16) & 0xFF) + ";" + Number((rgb >> 8) & 0xFF) +
         ";" + Number(rgb & 0xFF);
}

void AddParameter(std::string& parameters, const std::string& parameter) {
  if (!parameters.empty()) parameters += ';';
  parameters += parameter;
}

// A row, column or colour as an index.
constexpr std::size_t Index(int n) {
  return static_cast<std::size_t>(n);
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
            AddParameter(parameters, Number(30 + AnsiColorOf[foreground & 7]));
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
// cell shows its model cell. Only the others are looked at again; they are taken into the
// copy of the model, and their blanks counted per background.
void Presenter::TakeChangedRows(const Screen& screen) {
  static_assert(sizeof(Cell) == 3, "rows are compared as bytes");
  for (int row = 1; row <= WindowRows; ++row) {
    const Cell* cells = &screen.At(row, 1);
    changed_[Index(row)] =
        !valid_ || unfinished_[Index(row)] ||
        std::memcmp(cells, &shown_.At(row, 1), ScreenColumns * sizeof(Cell)) != 0;
    if (!changed_[Index(row)]) continue;
    std::copy_n(cells, ScreenColumns, &shown_.At(row, 1));
    blanks_[Index(row)].fill(0);
    for (int column = 0; column < ScreenColumns; ++column) {
      if (IsBlank(cells[column].ch) && cells[column].bg < BackgroundCount) {
        ++blanks_[Index(row)][cells[column].bg];
      }
    }
  }
}

void Presenter::MarkAllRows() {
  changed_.fill(true);
}

// The background to clear the screen in, and how many cells are left to draw over it:
// a bound below the bytes a frame over the cleared screen needs.
struct Presenter::Clearing {
  int background = Black;
  int cellsLeft = 0;
};

// The background most blanks of the model have.
Presenter::Clearing Presenter::ClearingOfModel() const {
  std::array<int, BackgroundCount> counts{};
  for (int row = 1; row <= WindowRows; ++row) {
    for (int background = 0; background < BackgroundCount; ++background) {
      counts[Index(background)] += blanks_[Index(row)][Index(background)];
    }
  }
  auto most = std::max_element(counts.begin(), counts.end());
  return {static_cast<int>(most - counts.begin()), WindowRows * ScreenColumns - *most};
}

// The cursor, the colours and the changed rows of the view, to put back.
struct Presenter::Snapshot {
  int row, column, foreground, background, cursorVisible;
  bool cursorShaped;
  std::vector<std::pair<int, std::array<Cell, ScreenColumns>>> rows;
};

Presenter::Snapshot Presenter::Take() const {
  Snapshot snapshot{view_.row,
                    view_.column,
                    view_.foreground,
                    view_.background,
                    view_.cursorVisible,
                    view_.cursorShaped,
                    {}};
  for (int row = 1; row <= WindowRows; ++row) {
    if (!changed_[Index(row)]) continue;
    snapshot.rows.emplace_back(row, std::array<Cell, ScreenColumns>{});
    std::copy_n(&view_.At(row, 1), ScreenColumns, snapshot.rows.back().second.begin());
  }
  return snapshot;
}

void Presenter::PutBack(const Snapshot& snapshot) {
  view_.row = snapshot.row, view_.column = snapshot.column;
  view_.foreground = snapshot.foreground, view_.background = snapshot.background;
  view_.cursorVisible = snapshot.cursorVisible, view_.cursorShaped = snapshot.cursorShaped;
  for (const auto& [row, cells] : snapshot.rows) {
    std::copy_n(cells.begin(), ScreenColumns, &view_.At(row, 1));
  }
}

std::string Presenter::Frame(const Screen& screen, std::size_t most) {
  cut_ = false;
  if (most == Whole) return WholeFrame(screen);
  // What the frame starts from, to draw it again in part where the whole is too long.
  View view = view_;
  Screen shown = shown_;
  auto changed = changed_, unfinished = unfinished_;
  auto blanks = blanks_;
  bool valid = valid_, noticeShown = noticeShown_, cleared = cleared_;
  std::string out = WholeFrame(screen);
  if (out.size() <= most) return out;
  bool clear = cleared_;
  view_ = view, shown_ = shown, changed_ = changed, unfinished_ = unfinished, blanks_ = blanks;
  valid_ = valid, noticeShown_ = noticeShown, cleared_ = cleared;
  return CutFrame(screen, std::max<std::size_t>(most, 1), clear);
}

// The part of a frame that fits, drawn the way the whole begins: over a cleared screen
// where the whole clears it, otherwise in screen order over what the terminal shows.
std::string Presenter::CutFrame(const Screen& screen, std::size_t most, bool clear) {
  TakeChangedRows(screen);
  std::string out;
  bool whole = false;
  if (!valid_ || clear) {
    View fresh{};
    if (valid_) {
      fresh.foreground = view_.foreground, fresh.background = view_.background;
      fresh.cursorVisible = view_.cursorVisible, fresh.cursorShaped = view_.cursorShaped;
    } else {
      fresh.cells.fill(UnknownCell);
      out = caps_.resetAttributes;
      AfterReset(fresh);
    }
    if (caps_.backgroundColorErase) {
      Clear(fresh, out, ClearingOfModel().background);
    } else {
      out += caps_.clearScreen;
      fresh.row = fresh.column = caps_.clearHomes ? 1 : 0;
    }
    MarkAllRows();
    whole = Draw(fresh, out, screen, most);
    view_ = fresh;
    valid_ = true;
    noticeShown_ = false;
  } else {
    whole = Draw(view_, out, screen, most);
  }
  cut_ = !whole;
  cleared_ = false;  // the rest goes over what this part showed
  unfinished_ = changed_;
  if (whole) unfinished_.fill(false);
  return out;
}

std::string Presenter::WholeFrame(const Screen& screen) {
  TakeChangedRows(screen);
  unfinished_.fill(false);
  cleared_ = !valid_;
  if (!valid_) {
    View fresh{};
    fresh.cells.fill(UnknownCell);
    std::string out = caps_.resetAttributes;
    AfterReset(fresh);
    if (caps_.backgroundColorErase) {
      Clear(fresh, out, ClearingOfModel().background);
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
  // The frame drawn in screen order in the view itself, then in the best order of its
  // pieces from where it began, if that is shorter.
  std::vector<Piece> pieces = PiecesOf(screen);
  Snapshot before = Take();
  std::string out;
  Draw(view_, out, screen);
  if (pieces.size() >= 2) {
    Snapshot inOrder = Take();
    PutBack(before);
    if (!DrawInBestOrder(pieces, out, screen)) PutBack(inOrder);
  }
  // Over a cleared screen a frame needs the clear and a byte for every cell left at least.
  if (!caps_.backgroundColorErase || out.size() <= caps_.clearScreen.size()) return out;
  Clearing clearing = ClearingOfModel();
  if (out.size() <= caps_.clearScreen.size() + static_cast<std::size_t>(clearing.cellsLeft)) {
    return out;
  }
  View cleared{};  // its cells all erased below
  cleared.foreground = before.foreground, cleared.background = before.background;
  cleared.cursorVisible = before.cursorVisible, cleared.cursorShaped = before.cursorShaped;
  std::string redrawn;
  Clear(cleared, redrawn, clearing.background);
  MarkAllRows();
  Draw(cleared, redrawn, screen);
  if (redrawn.size() >= out.size()) return out;
  view_ = cleared;
  cleared_ = true;
  return redrawn;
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
  std::string out = caps_.resetAttributes + caps_.clearScreen;
  if (!caps_.clearHomes) out += CursorPosition(1, 1);
  const bool cp437 = caps_.cellEncoding == CellEncoding::Cp437;
  const auto columns = static_cast<std::size_t>(std::max(terminalColumns, 0));
  for (std::size_t i = 0; i < SizeNoticeText.size() && i < columns; ++i) {
    char32_t glyph = SizeNoticeText[i];
    AppendUtf8(out, cp437 && glyph > 0x7F ? SizeNoticeTimesInCp437 : glyph);
  }
  out += caps_.hideCursor;
  valid_ = false;
  noticeShown_ = true;
  return out;
}

// A small change (an animation's step) may cost less drawn in another order than from
// left to right: the cells in the colours already set first, a colour reset only once,
// the cursor left where the next step begins. The frame's pieces, runs of changed cells
// in one colour, are drawn in every order, and the shortest is kept if it beats `out`.
// The pieces of the change, or none when there are more than MostPiecesReordered.
std::vector<Presenter::Piece> Presenter::PiecesOf(const Screen& screen) const {
  std::vector<Piece> pieces;
  for (int row = 1; row <= WindowRows; ++row) {
    if (!changed_[Index(row)]) continue;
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
      if (pieces.size() == MostPiecesReordered) return {};
      pieces.push_back({row, column, column});
    }
  }
  return pieces;
}

// From the view as the frame began: true, with the view and `out` those of the shortest
// order, where one beats `out`; false, the view as it was, where none does.
bool Presenter::DrawInBestOrder(const std::vector<Piece>& pieces, std::string& out,
                                const Screen& screen) {
  View& view = view_;
  // The orders are walked depth first, each prefix drawn once in the view and taken back
  // (the bytes cut, the cells of its row from the piece on and the cursor and colours put
  // back) before the next; a prefix that cannot end shorter than the best order so far
  // goes no deeper. Without REP each piece's glyphs have to be written whatever comes
  // before it: the least the pieces left can take.
  std::array<std::size_t, MostPiecesReordered> least{};
  std::size_t leastLeft = 0;
  for (std::size_t i = 0; i < pieces.size() && !caps_.repeatGlyph; ++i) {
    for (int column = pieces[i].from; column <= pieces[i].to; ++column) {
      least[i] += static_cast<std::size_t>(GlyphLength(screen.At(pieces[i].row, column).ch));
    }
    leastLeft += least[i];
  }
  std::string bytes;
  std::vector<std::size_t> order;
  std::optional<std::vector<std::size_t>> best;
  std::size_t shortest = out.size();
  unsigned used = 0;
  auto drawPiece = [&](const Piece& piece) {
    for (int column = piece.from; column <= piece.to; ++column) {
      if (LooksSame(view.At(piece.row, column), screen.At(piece.row, column))) continue;
      PutCell(view, bytes, piece.row, column, screen.At(piece.row, column));
      if (caps_.repeatGlyph) column = RepeatGlyph(view, bytes, screen, piece.row, column);
    }
  };
  auto visit = [&](auto& self) -> void {
    if (order.size() == pieces.size()) {
      bool inScreenOrder = true;  // `out`'s own order
      for (std::size_t i = 0; i < order.size(); ++i) inScreenOrder = inScreenOrder && order[i] == i;
      if (inScreenOrder) return;
      int row = view.row, column = view.column, visible = view.cursorVisible;
      bool shaped = view.cursorShaped;
      std::size_t length = bytes.size();
      PlaceCursor(view, bytes, screen);
      if (bytes.size() < shortest) best = order, shortest = bytes.size();
      bytes.resize(length);
      view.row = row, view.column = column, view.cursorVisible = visible,
      view.cursorShaped = shaped;
      return;
    }
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      if (used & (1u << i)) continue;
      const Piece& piece = pieces[i];
      std::array<Cell, ScreenColumns> cells;
      int from = piece.from, count = ScreenColumns - piece.from + 1;
      std::copy_n(&view.At(piece.row, from), count, cells.begin());
      int row = view.row, column = view.column, foreground = view.foreground,
          background = view.background;
      std::size_t length = bytes.size();
      drawPiece(piece);
      leastLeft -= least[i];
      if (bytes.size() + leastLeft < shortest) {
        order.push_back(i);
        used |= 1u << i;
        self(self);
        used &= ~(1u << i);
        order.pop_back();
      }
      leastLeft += least[i];
      bytes.resize(length);
      std::copy_n(cells.begin(), count, &view.At(piece.row, from));
      view.row = row, view.column = column, view.foreground = foreground;
      view.background = background;
    }
  };
  visit(visit);
  if (!best) return false;
  for (std::size_t i : *best) drawPiece(pieces[i]);
  PlaceCursor(view, bytes, screen);
  out = std::move(bytes);
  return true;
}

// False where drawing stopped at `most` bytes: a part ends between rows, before the
// first row still to change once it has that many.
bool Presenter::Draw(View& view, std::string& out, const Screen& screen, std::size_t most) const {
  for (int row = 1; row <= WindowRows; ++row) {
    if (!changed_[Index(row)]) continue;
    if (out.size() >= most && RowDiffers(view, screen, row)) return false;
    DrawRow(view, out, screen, row);
  }
  PlaceCursor(view, out, screen);
  return true;
}

bool Presenter::RowDiffers(const View& view, const Screen& screen, int row) const {
  for (int column = 1; column <= ScreenColumns; ++column) {
    if (!LooksSame(view.At(row, column), screen.At(row, column))) return true;
  }
  return false;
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
    AppendMotion(view, out, row, column);
  }
  view.row = row;
  view.column = column;
}

// The candidates are weighed by their lengths and only the shortest is written out; of
// equal ones the first.
// A motion of at most two steps: a step to the row (or a whole CUP), then one along it.
enum class Presenter::Step : std::uint8_t {
  None,
  Cup,
  Cr,
  CrLines,
  Lines,
  Cud,
  Cuu,
  Vpa,
  Cha,
  Cuf,
  Cub,
  Bs,
  Rewrite,
};

struct Presenter::Move {
  Step first = Step::None;
  int n = 0;  // the first step's count or row
  Step along = Step::None;
  int m = 0;  // the second step's count or column
  int length = 0;
};

namespace {

int Parameter(int n) {
  return n < 10 ? 1 : n < 100 ? 2 : 3;
}

int CupLength(int row, int column) {
  if (column == 1) return row == 1 ? 3 : 3 + Parameter(row);
  return 4 + Parameter(row) + Parameter(column);
}

// ESC [ n X, with n left out where it is 1 and `shortOne` allows.
int CsiLength(int n, bool shortOne) {
  return shortOne && n == 1 ? 3 : 3 + Parameter(n);
}

void AppendCsi(std::string& out, int n, char final, bool shortOne) {
  out += "\x1b[";
  if (!(shortOne && n == 1)) out += Number(n);
  out += final;
}

}  // namespace

void Presenter::AppendMotion(const View& view, std::string& out, int row, int column) const {
  Move best{Step::Cup, row, Step::None, column, CupLength(row, column)};
  auto consider = [&best](Move candidate) {
    if (candidate.length < best.length) best = candidate;
  };
  int down = row - view.row;
  if (view.row != 0 && down == 0) {
    Move along = RowMotion(view, row, view.column, column);
    consider(along);
  } else if (view.row != 0) {
    if (column == 1 && down > 0) consider({Step::CrLines, down, Step::None, 0, 1 + down});
    if (view.column <= ScreenColumns) {
      Move along = RowMotion(view, row, view.column, column);
      auto then = [&along](Step first, int n, int length) {
        return Move{first, n, along.first, along.n, length + along.length};
      };
      if (down > 0) {
        if (caps_.lineFeedKeepsColumn) consider(then(Step::Lines, down, down));
        consider(then(Step::Cud, down, CsiLength(down, false)));
      } else {
        consider(then(Step::Cuu, -down, CsiLength(-down, true)));
      }
      if (caps_.rowAddress) consider(then(Step::Vpa, row, CsiLength(row, false)));
    }
  }
  AppendStep(view, out, best.first, best.n, row, column);
  AppendStep(view, out, best.along, best.m, row, column);
}

// Motions along one row, from a column that may be ColumnBehindRow: the step as a motion's
// first, with its count or column.
Presenter::Move Presenter::RowMotion(const View& view, int row, int from, int to) const {
  if (from == to) return {};
  Move best = to == 1               ? Move{Step::Cr, 0, Step::None, 0, 1}
              : caps_.columnAddress ? Move{Step::Cha, to, Step::None, 0, CsiLength(to, false)}
                                    : Move{Step::Cup, row, Step::None, 0, CupLength(row, to)};
  auto consider = [&best](Step step, int n, int length) {
    if (length < best.length) best = {step, n, Step::None, 0, length};
  };
  if (from > ScreenColumns) return best;
  if (to > from) {
    consider(Step::Cuf, to - from, CsiLength(to - from, true));
    if (int gap = RewriteLength(view, row, from, to); gap >= 0) consider(Step::Rewrite, from, gap);
  } else {
    consider(Step::Cub, from - to, CsiLength(from - to, true));
    // A Backspace a column, where that is shorter (up to three).
    if (caps_.backspaceMoves) consider(Step::Bs, from - to, from - to);
  }
  return best;
}

// Writes one step of a motion to `row`, `column` (a Rewrite's count is the column it starts
// from; a CUP as the second step goes to `column` of `row`).
void Presenter::AppendStep(const View& view, std::string& out, Step step, int n, int row,
                           int column) const {
  switch (step) {
    case Step::None:
      return;
    case Step::Cup:
      out += CursorPosition(row, column);
      return;
    case Step::Cr:
      out += '\r';
      return;
    case Step::CrLines:
      out += '\r';
      out.append(static_cast<std::size_t>(n), '\n');
      return;
    case Step::Lines:
      out.append(static_cast<std::size_t>(n), '\n');
      return;
    case Step::Cud:
      return AppendCsi(out, n, 'B', false);
    case Step::Cuu:
      return AppendCsi(out, n, 'A', true);
    case Step::Vpa:
      return AppendCsi(out, n, 'd', false);
    case Step::Cha:
      return AppendCsi(out, n, 'G', false);
    case Step::Cuf:
      return AppendCsi(out, n, 'C', true);
    case Step::Cub:
      return AppendCsi(out, n, 'D', true);
    case Step::Bs:
      out.append(static_cast<std::size_t>(n), '\b');
      return;
    case Step::Rewrite:
      for (int c = n; c < column; ++c) AppendGlyph(out, view.At(row, c).ch);
      return;
  }
}

// Writing the cells between again, in the colours already set, where that leaves them
// looking as they do: its bytes, or -1.
int Presenter::RewriteLength(const View& view, int row, int from, int to) const {
  if (to - from > LongestRewrittenGap || view.foreground < 0 || view.background < 0) return -1;
  int length = 0;
  for (int column = from; column < to; ++column) {
    const Cell& cell = view.At(row, column);
    if (cell.bg != view.background) return -1;
    if (!IsBlank(cell.ch) && cell.fg != view.foreground) return -1;
    length += GlyphLength(cell.ch);
  }
  return length;
}

int Presenter::GlyphLength(std::uint8_t ch) const {
  if (caps_.cellEncoding != CellEncoding::Utf8) return 1;
  char32_t glyph = GlyphOf(ch);
  return glyph < 0x80 ? 1 : glyph < 0x800 ? 2 : glyph < 0x10000 ? 3 : 4;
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
  if (foreground == view.foreground && background == view.background) return;
  out += SgrChange(caps_.colorMode, view.foreground, view.background, foreground, background);
  view.foreground = foreground;
  view.background = background;
}

}  // namespace vrx
