// The dynamic programme runs over the cells in screen order: rows top to bottom, each
// row left to right. At a cell its states are the colours set (the pen), whether the
// rest of the row and the rows below it were erased and in which background; the
// cursor stands at the cell. From there it may write the cell's glyph (first setting
// any pen that shows it so), repeat it with REP, erase the rest of the row or of the
// screen in any pen, or move on to a later cell without writing the cells between.
// Between rows the cursor's position is part of the state. A state that another at
// the same place reaches by one SGR (or one cursor motion) for no more bytes is
// dropped. Before the first row the whole screen may be erased in any background.
#include "ideal_writer.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <unordered_map>
#include <vector>

#include "console/cp437.h"
#include "console/utf8.h"

namespace vrx::bench {

namespace {

// The ANSI number of each PC colour's low three bits (SGR 30 + n).
constexpr std::array<int, 8> Ansi = {0, 4, 2, 6, 1, 5, 3, 7};

// Pens: foreground -1..15 and background -1..7 (-1 the terminal's default), and one
// that is unknown.
constexpr int PenCount = 17 * 9 + 1;
constexpr int UnknownPen = PenCount - 1;
constexpr int PenOf(int fg, int bg) {
  return (fg + 1) * 9 + (bg + 1);
}
constexpr int FgOf(int pen) {
  return pen / 9 - 1;
}
constexpr int BgOf(int pen) {
  return pen % 9 - 1;
}

// Rewriting more cells than this in a row never beats one cursor motion (CUP costs at
// most 8 bytes and every motion at least 1).
constexpr int RewriteWindow = 7;
constexpr int Positions = ColumnBehindRow + 1;  // columns 1..81, index 0 unused
constexpr int Erasures = BackgroundCount + 1;   // 0: not erased, b + 1: erased in b
constexpr int KeyCount = PenCount * Erasures * Erasures;
constexpr int Infinite = std::numeric_limits<int>::max() / 4;
// A change of at most this many pieces is also drawn in every order of them (at least
// as many as the presenter reorders).
constexpr std::size_t MostPiecesReordered = 7;

std::string Number(int n) {
  return std::to_string(n);
}

struct Look {
  char32_t glyph = 0xFFFFFFFF;  // unknown: never the same as a cell
  int fg = -3;
  int bg = -3;
};

bool IsBlank(const Look& look) {
  return look.glyph == U' ';
}

bool SameLook(const Look& shown, const Look& wanted) {
  if (shown.glyph != wanted.glyph || shown.bg != wanted.bg) return false;
  return IsBlank(wanted) || shown.fg == wanted.fg;
}

// The SGR that takes the terminal from pen `from` to pen `to` (`to` known).
std::string LocalSgr(int from, int to) {
  if (from == to) return {};
  int ff = from == UnknownPen ? -3 : FgOf(from), fb = from == UnknownPen ? -3 : BgOf(from);
  int tf = FgOf(to), tb = BgOf(to);
  auto color = [](int fg) { return Number((fg < 8 ? 30 : 90) + Ansi[fg & 7]); };
  std::string best;
  // Without a reset only a PC colour can be set.
  if ((tf >= 0 || ff == tf) && (tb >= 0 || fb == tb)) {
    std::string parameters;
    if (ff != tf) parameters = color(tf);
    if (fb != tb) parameters += (parameters.empty() ? "" : ";") + Number(40 + Ansi[tb]);
    best = "\x1b[" + parameters + "m";
  }
  std::string reset = "0";
  if (tf >= 0) reset += ";" + color(tf);
  if (tb >= 0) reset += ";" + Number(40 + Ansi[tb]);
  std::string withReset = reset == "0" ? "\x1b[m" : "\x1b[" + reset + "m";
  if (best.empty() || withReset.size() < best.size()) best = withReset;
  return best;
}

// On an ANSI-BBS terminal bold is the only way to the bright foregrounds and a reset
// the only way out of bold; a reset gives light grey on black.
std::string DoorSgr(int from, int to) {
  if (from == to) return {};
  bool unknown = from == UnknownPen;
  int ff = unknown ? -3 : FgOf(from), fb = unknown ? -3 : BgOf(from);
  int tf = FgOf(to), tb = BgOf(to);
  auto add = [](std::string& parameters, const std::string& p) {
    parameters += (parameters.empty() ? "" : ";") + p;
  };
  std::string best;
  if (tf >= 8 || (!unknown && ff < 8)) {
    std::string parameters;
    if (tf >= 8 && (unknown || ff < 8)) add(parameters, "1");
    if (unknown || (ff & 7) != (tf & 7)) add(parameters, Number(30 + Ansi[tf & 7]));
    if (unknown || fb != tb) add(parameters, Number(40 + Ansi[tb]));
    best = "\x1b[" + parameters + "m";
  }
  std::string parameters = "0";
  if (tf >= 8) add(parameters, "1");
  if ((tf & 7) != LightGrey) add(parameters, Number(30 + Ansi[tf & 7]));
  if (tb != Black) add(parameters, Number(40 + Ansi[tb]));
  std::string withReset = "\x1b[" + parameters + "m";
  if (best.empty() || withReset.size() < best.size()) best = withReset;
  return best;
}

struct Position {
  int row = 0;  // 0: unknown
  int column = 0;
};

bool Known(const Position& at) {
  return at.row > 0;
}

std::string Cup(int row, int column) {
  if (column == 1) return row == 1 ? "\x1b[H" : "\x1b[" + Number(row) + "H";
  return "\x1b[" + Number(row) + ";" + Number(column) + "H";
}

std::string Relative(int n, char final) {
  return n == 1 ? std::string("\x1b[") + final : "\x1b[" + Number(n) + final;
}

// The rules as tables: SGR strings between every two pens, and cursor motions.
class Rules {
 public:
  explicit Rules(IdealRules rules) : rules_(rules), sgr_(PenCount * PenCount) {
    for (int from = 0; from < PenCount; ++from) {
      for (int to = 0; to < UnknownPen; ++to) {
        if (!Usable(to)) continue;
        sgr_[from * PenCount + to] =
            rules == IdealRules::Door ? DoorSgr(from, to) : LocalSgr(from, to);
      }
    }
    for (int to = 0; to < UnknownPen; ++to) {
      if (Usable(to)) pens_.push_back(to);
    }
  }

  bool Door() const { return rules_ == IdealRules::Door; }
  bool Rep() const { return rules_ == IdealRules::LocalRep; }
  // A pen these rules can set: on an ANSI-BBS terminal every colour is a PC colour.
  bool Usable(int pen) const { return !Door() || (FgOf(pen) >= 0 && BgOf(pen) >= 0); }
  const std::vector<int>& Pens() const { return pens_; }
  const std::string& Sgr(int from, int to) const { return sgr_[from * PenCount + to]; }
  int SgrCost(int from, int to) const { return static_cast<int>(Sgr(from, to).size()); }

  // The cheapest motion between two places on the screen; column 81 is the place
  // behind a glyph in column 80, where the terminal may be waiting to wrap or stand in
  // column 81 of a wider row, so only CR and absolute motions are taken from there.
  std::string Motion(Position from, Position to) const {
    if (Known(from) && from.row == to.row && from.column == to.column) return {};
    std::string best = Cup(to.row, to.column);
    if (!Known(from)) return best;
    auto consider = [&best](std::string candidate) {
      if (candidate.size() < best.size()) best = std::move(candidate);
    };
    if (from.column > ScreenColumns) {
      consider("\r" + Motion({from.row, 1}, to));
      if (!Door()) consider("\x1b[" + Number(to.column) + "G" + Motion({from.row, to.column}, to));
      return best;
    }
    int down = to.row - from.row;
    if (down == 0) {
      consider(Along(from.column, to.column));
      return best;
    }
    if (down > 0) {
      consider("\r" + std::string(static_cast<std::size_t>(down), '\n') + Along(1, to.column));
      // Locally a line feed keeps the column (a raw tty); behind a telnet client it may
      // also return the carriage, so there only from column 1.
      if (!Door() || from.column == 1) {
        consider(std::string(static_cast<std::size_t>(down), '\n') + Along(from.column, to.column));
      }
      consider(Relative(down, 'B') + Along(from.column, to.column));
    } else {
      consider(Relative(-down, 'A') + Along(from.column, to.column));
    }
    if (!Door()) consider("\x1b[" + Number(to.row) + "d" + Along(from.column, to.column));
    return best;
  }

  int MotionCost(Position from, Position to) const {
    int key = ((Known(from) ? from.row * Positions + from.column : 0) * 26 + to.row) * Positions +
              to.column;
    auto found = motionCosts_.find(key);
    if (found != motionCosts_.end()) return found->second;
    int cost = static_cast<int>(Motion(from, to).size());
    motionCosts_.emplace(key, cost);
    return cost;
  }

 private:
  std::string Along(int from, int to) const {
    if (from == to) return {};
    std::string best =
        to == 1 ? std::string("\r") : Relative(std::abs(to - from), to > from ? 'C' : 'D');
    if (!Door()) {
      // A Backspace a column, where that is shorter.
      if (to < from && static_cast<std::size_t>(from - to) < best.size()) {
        best = std::string(static_cast<std::size_t>(from - to), '\b');
      }
      std::string cha = "\x1b[" + Number(to) + "G";
      if (cha.size() < best.size()) best = cha;
    }
    return best;
  }

  IdealRules rules_;
  std::vector<std::string> sgr_;
  std::vector<int> pens_;
  mutable std::unordered_map<int, int> motionCosts_;
};

// One step of the search: the bytes it adds are a cursor motion (kept as its two ends
// until the winner is written out) and then `text`.
struct Node {
  int cost = 0;
  int parent = -1;
  Position moveFrom;
  Position moveTo;  // row 0: no motion
  std::string text;
};

// A state between two rows: where the cursor stands, the pen, and the background the
// rows below were erased in.
struct Between {
  int pen = UnknownPen;
  int erased = 0;
  Position at;
  int node = -1;
};

int Key(int pen, int erasedRow, int erasedBelow) {
  return (pen * Erasures + erasedRow) * Erasures + erasedBelow;
}

class Search {
 public:
  Search(const Rules& rules, const std::vector<Look>* before, const std::vector<Look>& after)
      : rules_(rules),
        before_(before),
        after_(&after),
        stamp_(Shared().stamp),
        slot_(Shared().slot),
        dead_cost_(Shared().dead),
        active_(Shared().active),
        generation_(Shared().generation) {}

  int AddRoot(int cost, int parent, std::string text) {
    nodes_.push_back(Node{cost, parent, {}, {}, std::move(text)});
    return static_cast<int>(nodes_.size()) - 1;
  }
  const Node& At(int node) const { return nodes_[static_cast<std::size_t>(node)]; }

  // The cheapest way through all rows from the given states; returns the final node and
  // the state it ends in.
  Between Run(std::vector<Between> states, const Screen& screen, int visibleBefore) {
    return Finish(Rows(std::move(states), 1, WindowRows), screen, visibleBefore);
  }

  // The states in which the cheapest ways through rows `first` to `last` end.
  std::vector<Between> Rows(std::vector<Between> states, int first, int last) {
    for (int row = first; row <= last; ++row) states = Row(row, std::move(states));
    return states;
  }

  // From here on the terminal shows `before` and the search is to make it show `after`
  // (both outlive the search); `eraseBelow` lets it erase the rows below (ED).
  void Retarget(const std::vector<Look>* before, const std::vector<Look>& after, bool eraseBelow) {
    before_ = before;
    after_ = &after;
    eraseBelow_ = eraseBelow;
  }

  // Of states that have drawn every row, the one that places the cursor for the fewest
  // bytes in all; returns the final node and the state it ends in.
  Between Finish(const std::vector<Between>& states, const Screen& screen, int visibleBefore) {
    Between best;
    int bestCost = Infinite;
    Position target{std::clamp(screen.cursorRow, 1, WindowRows),
                    std::clamp(screen.cursorColumn, 1, ScreenColumns)};
    std::string bestRewrite;
    for (const Between& state : states) {
      int cost = At(state.node).cost;
      std::string rewrite;
      if (screen.cursorVisible) {
        int motion = rules_.MotionCost(state.at, target);
        // The cells up to the cursor written again in the pen set, where that is shorter.
        if (RewriteTo(state, target, rewrite) && static_cast<int>(rewrite.size()) < motion) {
          motion = static_cast<int>(rewrite.size());
        } else {
          rewrite.clear();
        }
        cost += motion;
      }
      if (cost < bestCost) bestCost = cost, best = state, bestRewrite = rewrite;
    }
    std::string visibility;
    if (screen.cursorVisible && visibleBefore != 1) visibility = "\x1b[?25h";
    if (!screen.cursorVisible && visibleBefore != 0) visibility = "\x1b[?25l";
    Node last{bestCost + static_cast<int>(visibility.size()), best.node, {}, {}, visibility};
    if (screen.cursorVisible) {
      if (bestRewrite.empty()) {
        last.moveFrom = best.at, last.moveTo = target;
      } else {
        last.text = bestRewrite + last.text;
      }
      best.at = target;
    }
    nodes_.push_back(std::move(last));
    best.node = static_cast<int>(nodes_.size()) - 1;
    return best;
  }

  // A motion to a cell left of the target on its row and the glyphs from there on
  // written again in the pen set, where that shows each of them as wanted; the
  // cheapest such way, or false.
  bool RewriteTo(const Between& state, Position target, std::string& text) const {
    if (state.pen == UnknownPen) return false;
    bool found = false;
    for (int from = std::max(1, target.column - RewriteWindow); from < target.column; ++from) {
      std::string glyphs;
      bool fits = true;
      for (int c = from; c < target.column && fits; ++c) {
        const Look& want = (*after_)[Index(target.row, c)];
        fits = want.bg == BgOf(state.pen) && (IsBlank(want) || want.fg == FgOf(state.pen));
        if (rules_.Door()) {
          glyphs += static_cast<char>(*Cp437FromCodePoint(want.glyph));
        } else {
          AppendUtf8(glyphs, want.glyph);
        }
      }
      if (!fits) continue;
      std::string way = rules_.Motion(state.at, Position{target.row, from}) + glyphs;
      if (!found || way.size() < text.size()) text = way, found = true;
    }
    return found;
  }

  // The states that no other reaches by one SGR and one motion for no more bytes.
  std::vector<Between> Settled(std::vector<Between> states) const {
    return Settle(std::move(states));
  }

  std::string Bytes(int node) const {
    std::vector<const Node*> path;
    for (int at = node; at >= 0; at = At(at).parent) path.push_back(&At(at));
    std::string out;
    for (auto step = path.rbegin(); step != path.rend(); ++step) {
      if ((*step)->moveTo.row > 0) out += rules_.Motion((*step)->moveFrom, (*step)->moveTo);
      out += (*step)->text;
    }
    return out;
  }

 private:
  // The row's cells, what they show and what may be done with them.
  void Prepare(int row) {
    row_ = row;
    for (int c = 1; c <= ScreenColumns; ++c) {
      const Look& want = (*after_)[Index(row, c)];
      target_[c] = want;
      glyph_[c].clear();
      if (rules_.Door()) {
        auto b = static_cast<std::uint8_t>(*Cp437FromCodePoint(want.glyph));
        glyph_[c] = std::string(1, static_cast<char>(b));
      } else {
        AppendUtf8(glyph_[c], want.glyph);
      }
      for (int e = 0; e < Erasures; ++e) {
        Look shown = e > 0                ? Look{U' ', -1, e - 1}
                     : before_ == nullptr ? Look{}
                                          : (*before_)[Index(row, c)];
        need_[e][c] = !SameLook(shown, want);
      }
    }
    for (int e = 0; e < Erasures; ++e) {
      nextNeed_[e][Positions - 1] = Positions - 1;
      for (int c = ScreenColumns; c >= 1; --c) {
        nextNeed_[e][c] = need_[e][c] ? c : nextNeed_[e][c + 1];
      }
    }
    blankBackgrounds_[Positions - 1] = 0;
    allBlankIn_[Positions - 1] = -2;  // any
    for (int c = ScreenColumns; c >= 1; --c) {
      const Look& want = target_[c];
      blankBackgrounds_[c] = blankBackgrounds_[c + 1] | (IsBlank(want) ? 1 << want.bg : 0);
      int rest = allBlankIn_[c + 1];
      allBlankIn_[c] = !IsBlank(want) || (rest != -2 && rest != want.bg) ? -1 : want.bg;
      runEnd_[c] = c < ScreenColumns && SameRun(want, target_[c + 1]) ? runEnd_[c + 1] : c;
    }
    for (int c = 1; c <= ScreenColumns; ++c) {
      runStart_[c] = c > 1 && SameRun(target_[c - 1], target_[c]) ? runStart_[c - 1] : c;
    }
  }

  // Two cells one REP can write: the same glyph in one pen.
  static bool SameRun(const Look& a, const Look& b) {
    return a.glyph == b.glyph && a.bg == b.bg && (IsBlank(a) || a.fg == b.fg);
  }

  static std::size_t Index(int row, int column) {
    return static_cast<std::size_t>((row - 1) * ScreenColumns + (column - 1));
  }

  // Whether a state at the column for that cost would be kept: the text of a step is
  // made only then.
  bool Better(int column, int key, int cost) const {
    std::size_t at = static_cast<std::size_t>(column) * KeyCount + static_cast<std::size_t>(key);
    if (stamp_[at] != generation_) return true;
    return slot_[at] >= 0 ? cost < At(slot_[at]).cost : cost < dead_cost_[at];
  }

  void Relax(int column, int key, int cost, int parent, Position from, Position to,
             std::string text) {
    std::size_t at = static_cast<std::size_t>(column) * KeyCount + static_cast<std::size_t>(key);
    if (stamp_[at] == generation_ && slot_[at] >= 0 && At(slot_[at]).cost <= cost) return;
    if (stamp_[at] != generation_) {
      stamp_[at] = generation_;
      active_[static_cast<std::size_t>(column)].push_back(key);
    } else if (slot_[at] < 0 && dead_cost_[at] <= cost) {
      return;
    }
    nodes_.push_back(Node{cost, parent, from, to, std::move(text)});
    slot_[at] = static_cast<int>(nodes_.size()) - 1;
  }

  int Alive(int column, int key) const {
    return slot_[static_cast<std::size_t>(column) * KeyCount + static_cast<std::size_t>(key)];
  }

  // Drops the states at a column that the cheapest of their erase state reaches by one
  // SGR for no more bytes.
  void Prune(int column) {
    std::array<int, Erasures * Erasures> best;
    best.fill(-1);
    for (int key : active_[static_cast<std::size_t>(column)]) {
      int node = Alive(column, key);
      int group = key % (Erasures * Erasures);
      if (node >= 0 && (best[group] < 0 || At(node).cost < At(Alive(column, best[group])).cost)) {
        best[group] = key;
      }
    }
    for (int key : active_[static_cast<std::size_t>(column)]) {
      int node = Alive(column, key);
      int group = key % (Erasures * Erasures);
      if (node < 0 || key == best[group]) continue;
      int leader = best[group];
      int cost = At(Alive(column, leader)).cost +
                 rules_.SgrCost(leader / (Erasures * Erasures), key / (Erasures * Erasures));
      if (cost <= At(node).cost) {
        std::size_t at =
            static_cast<std::size_t>(column) * KeyCount + static_cast<std::size_t>(key);
        dead_cost_[at] = At(node).cost;
        slot_[at] = -1;
      }
    }
  }

  // The pens that show a cell as wanted: its own, or for a blank any foreground.
  void PensFor(const Look& want, std::vector<int>& pens) const {
    pens.clear();
    if (!IsBlank(want)) {
      pens.push_back(PenOf(want.fg, want.bg));
      return;
    }
    for (int pen : rules_.Pens()) {
      if (BgOf(pen) == want.bg) pens.push_back(pen);
    }
  }

  std::vector<Between> Row(int row, std::vector<Between> states) {
    Prepare(row);
    ++generation_;
    for (auto& list : active_) list.clear();
    std::vector<Between> next;
    for (const Between& state : states) {
      int first = nextNeed_[state.erased][1];
      if (first == Positions - 1) {
        next.push_back(state);
        continue;
      }
      int cost = At(state.node).cost;
      int key = Key(state.pen, state.erased, state.erased);
      auto enter = [&](int column) {
        Position to{row, column};
        Relax(column, key, cost + rules_.MotionCost(state.at, to), state.node, state.at, to, {});
      };
      for (int c = std::max(1, first - RewriteWindow); c <= first; ++c) enter(c);
      if (rules_.Rep() && runStart_[first] < first - RewriteWindow) enter(runStart_[first]);
    }
    std::vector<int> pens;
    for (int c = 1; c < Positions; ++c) {
      auto& list = active_[static_cast<std::size_t>(c)];
      if (list.empty()) continue;
      Prune(c);
      std::size_t firstLevel = list.size();
      for (std::size_t i = 0; i < firstLevel && c <= ScreenColumns; ++i) Erase(c, list[i], pens);
      for (std::size_t i = 0; i < list.size(); ++i) Expand(c, list[i], pens, next);
    }
    return Settle(std::move(next));
  }

  // EL (and locally ED) in any pen whose background some blank still to come has.
  void Erase(int c, int key, std::vector<int>& pens) {
    int node = Alive(c, key);
    if (node < 0) return;
    int pen = key / (Erasures * Erasures);
    int erasedRow = key / Erasures % Erasures, erasedBelow = key % Erasures;
    int next = nextNeed_[erasedRow][c];
    int cost = At(node).cost;
    int backgrounds = 0;
    if (next <= ScreenColumns && next - c <= RewriteWindow) backgrounds = blankBackgrounds_[c];
    // Locally the rows below may be erased from a place where this row needs nothing more.
    bool below = !rules_.Door() && eraseBelow_;
    int belowOnly = next > ScreenColumns && below ? allBlankIn_[c] : -1;
    for (int b = 0; b < BackgroundCount; ++b) {
      bool row = backgrounds & (1 << b);
      if (!row && b != belowOnly) continue;
      PensFor(Look{U' ', -1, b}, pens);
      for (int q : pens) {
        const std::string& sgr = rules_.Sgr(pen, q);
        int paid = cost + static_cast<int>(sgr.size()) + 3;
        if (row && erasedRow != b + 1 && Better(c, Key(q, b + 1, erasedBelow), paid)) {
          Relax(c, Key(q, b + 1, erasedBelow), paid, node, {}, {}, sgr + "\x1b[K");
        }
        if (below && erasedBelow != b + 1 && Better(c, Key(q, b + 1, b + 1), paid)) {
          Relax(c, Key(q, b + 1, b + 1), paid, node, {}, {}, sgr + "\x1b[J");
        }
      }
    }
  }

  void Expand(int c, int key, std::vector<int>& pens, std::vector<Between>& next) {
    int node = Alive(c, key);
    if (node < 0) return;
    int pen = key / (Erasures * Erasures);
    int erasedRow = key / Erasures % Erasures, erasedBelow = key % Erasures;
    int cost = At(node).cost;
    int needed = c <= ScreenColumns ? nextNeed_[erasedRow][c] : Positions - 1;
    if (needed == Positions - 1) {
      next.push_back(Between{pen, erasedBelow, Position{row_, c}, node});
      return;
    }
    // Write this cell, maybe with a REP of it behind.
    if (needed - c <= RewriteWindow || (rules_.Rep() && runEnd_[c] >= needed)) {
      const Look& want = target_[c];
      PensFor(want, pens);
      int length = static_cast<int>(glyph_[c].size());
      // A REP ends where the run ends, or behind the last cell of it that needs writing.
      int lastNeeded = 0;
      for (int k = c + 1; k <= runEnd_[c]; ++k) {
        if (need_[erasedRow][k]) lastNeeded = k;
      }
      for (int q : pens) {
        const std::string& sgr = rules_.Sgr(pen, q);
        int paid = cost + static_cast<int>(sgr.size()) + length;
        if (Better(c + 1, Key(q, erasedRow, erasedBelow), paid)) {
          Relax(c + 1, Key(q, erasedRow, erasedBelow), paid, node, {}, {}, sgr + glyph_[c]);
        }
        if (!rules_.Rep()) continue;
        for (int end : {runEnd_[c], lastNeeded}) {
          int count = end - c;
          if (count < 1) continue;
          int repBytes = 3 + (count >= 10 ? 2 : 1);
          if (repBytes >= count * length) continue;
          if (!Better(end + 1, Key(q, erasedRow, erasedBelow), paid + repBytes)) continue;
          std::string rep = "\x1b[" + Number(count) + "b";
          Relax(end + 1, Key(q, erasedRow, erasedBelow), paid + static_cast<int>(rep.size()), node,
                {}, {}, sgr + glyph_[c] + rep);
        }
      }
    }
    if (needed == c) return;
    Position from{row_, c};
    auto jump = [&](int to) {
      Position there{row_, to};
      Relax(to, key, cost + rules_.MotionCost(from, there), node, from, there, {});
    };
    for (int to = std::max(c + 1, needed - RewriteWindow); to <= needed; ++to) jump(to);
    if (rules_.Rep() && runStart_[needed] > c && runStart_[needed] < needed - RewriteWindow) {
      jump(runStart_[needed]);
    }
  }

  // Drops the states between rows that another reaches by one SGR and one motion for
  // no more bytes.
  std::vector<Between> Settle(std::vector<Between> states) const {
    std::sort(states.begin(), states.end(), [this](const Between& a, const Between& b) {
      return At(a.node).cost < At(b.node).cost;
    });
    std::vector<Between> kept;
    for (const Between& state : states) {
      bool dominated = false;
      for (const Between& other : kept) {
        if (other.erased != state.erased) continue;
        int reach = 0;
        if (Known(state.at)) {
          Position to{state.at.row, std::min(state.at.column, ScreenColumns)};
          reach = rules_.MotionCost(other.at, to);
          if (state.at.column > ScreenColumns && !Known(other.at)) reach = Infinite;
        }
        int cost = At(other.node).cost + rules_.SgrCost(other.pen, state.pen) + reach;
        if (cost <= At(state.node).cost) {
          dominated = true;
          break;
        }
      }
      if (!dominated) kept.push_back(state);
    }
    return kept;
  }

  // The tables of states at every column and key, kept from search to search; a
  // generation number tells this row's entries from older ones.
  struct Tables {
    std::vector<int> stamp = std::vector<int>(static_cast<std::size_t>(Positions) * KeyCount, 0);
    std::vector<int> slot = std::vector<int>(static_cast<std::size_t>(Positions) * KeyCount, -1);
    std::vector<int> dead = std::vector<int>(static_cast<std::size_t>(Positions) * KeyCount, 0);
    std::vector<std::vector<int>> active = std::vector<std::vector<int>>(Positions);
    int generation = 0;
  };
  static Tables& Shared() {
    static thread_local Tables tables;
    return tables;
  }

  const Rules& rules_;
  const std::vector<Look>* before_;
  const std::vector<Look>* after_;
  bool eraseBelow_ = true;
  std::vector<Node> nodes_;
  std::vector<int>& stamp_;
  std::vector<int>& slot_;
  std::vector<int>& dead_cost_;
  std::vector<std::vector<int>>& active_;
  int& generation_;
  int row_ = 0;
  std::array<Look, Positions> target_{};
  std::array<std::string, Positions> glyph_{};
  bool need_[Erasures][Positions] = {};
  int nextNeed_[Erasures][Positions] = {};
  int blankBackgrounds_[Positions] = {};
  int allBlankIn_[Positions] = {};
  int runEnd_[Positions] = {};
  int runStart_[Positions] = {};
};

// A run of cells in one row that look different and want the same colours (a blank
// any foreground): the pieces a small change is made of.
struct Piece {
  int row, from, to;
};

// The pieces that turn `before` into `after`, or none when there are more than `most`.
std::vector<Piece> PiecesOf(const std::vector<Look>& before, const std::vector<Look>& after,
                            std::size_t most) {
  std::vector<Piece> pieces;
  for (int row = 1; row <= WindowRows; ++row) {
    for (int column = 1; column <= ScreenColumns; ++column) {
      auto at = [row](int c) {
        return static_cast<std::size_t>((row - 1) * ScreenColumns + c - 1);
      };
      const Look& want = after[at(column)];
      if (SameLook(before[at(column)], want)) continue;
      if (!pieces.empty()) {
        Piece& last = pieces.back();
        const Look& previous = after[at(last.to)];
        bool sameColors = previous.bg == want.bg &&
                          (IsBlank(want) || IsBlank(previous) || previous.fg == want.fg);
        if (last.row == row && last.to == column - 1 && sameColors) {
          last.to = column;
          continue;
        }
      }
      if (pieces.size() == most) return {};
      pieces.push_back({row, column, column});
    }
  }
  return pieces;
}

std::vector<Look> LooksOf(IdealRules rules, const Screen& screen) {
  std::vector<Look> looks;
  looks.reserve(WindowRows * ScreenColumns);
  for (int row = 1; row <= WindowRows; ++row) {
    for (int column = 1; column <= ScreenColumns; ++column) {
      const Cell& cell = screen.At(row, column);
      looks.push_back(Look{IdealWriter::ShownGlyph(rules, cell.ch), cell.fg, cell.bg});
    }
  }
  return looks;
}

int GlyphBytes(IdealRules rules, char32_t glyph) {
  if (rules == IdealRules::Door) return 1;
  std::string bytes;
  AppendUtf8(bytes, glyph);
  return static_cast<int>(bytes.size());
}

const Rules& RulesFor(IdealRules rules) {
  static const Rules local(IdealRules::Local), rep(IdealRules::LocalRep), door(IdealRules::Door);
  return rules == IdealRules::Door ? door : rules == IdealRules::LocalRep ? rep : local;
}

}  // namespace

char32_t IdealWriter::ShownGlyph(IdealRules rules, std::uint8_t ch) {
  if (rules == IdealRules::Door && ch != 0 && (ch < 0x20 || ch == 0x7F)) return U'?';
  return GlyphOf(ch);
}

std::string IdealWriter::Frame(const Screen& screen) {
  const Rules& rules = RulesFor(rules_);
  std::vector<Look> after = LooksOf(rules_, screen);
  std::vector<Look> before;
  if (known_) before = LooksOf(rules_, shown_);
  Search search(rules, known_ ? &before : nullptr, after);
  int pen = pen_.fg == -3 ? UnknownPen : PenOf(pen_.fg, pen_.bg);
  Position at{row_, column_};
  Between start{pen, 0, at, search.AddRoot(0, -1, {})};
  Between best = search.Run({start}, screen, cursorVisible_);
  int bestCost = search.At(best.node).cost;
  // Erasing the whole screen first, in any background that the bytes left could pay for.
  for (int b = 0; b < BackgroundCount; ++b) {
    int least = 4;
    for (const Look& look : after) {
      if (!(IsBlank(look) && look.bg == b)) least += GlyphBytes(rules_, look.glyph);
    }
    if (least >= bestCost) continue;
    std::vector<Between> cleared;
    for (int q : rules.Pens()) {
      if (BgOf(q) != b) continue;
      std::string sgr = rules.Sgr(pen, q);
      int root = search.AddRoot(static_cast<int>(sgr.size()) + 4, -1, sgr + "\x1b[2J");
      // ECMA-48 keeps the cursor where it was; ANSI.SYS takes it home: from a caller's
      // terminal it is unknown.
      cleared.push_back(Between{q, b + 1, rules.Door() ? Position{} : at, root});
    }
    Between other = search.Run(std::move(cleared), screen, cursorVisible_);
    if (search.At(other.node).cost < bestCost) best = other, bestCost = search.At(other.node).cost;
  }
  // A small change in any order of its pieces: a dynamic programme over the sets of
  // pieces drawn, each set's states those in which its cheapest orders end. The
  // terminal shows the same whatever the order, so each piece is drawn by the search
  // over its row from every state of the set before it; ED would reach into pieces
  // drawn or not, so only EL erases here.
  std::vector<Piece> pieces =
      known_ ? PiecesOf(before, after, MostPiecesReordered) : std::vector<Piece>{};
  if (pieces.size() >= 2) {
    std::size_t sets = std::size_t{1} << pieces.size();
    std::vector<std::vector<Between>> reached(sets);
    std::vector<std::vector<Look>> shows(sets);
    reached[0] = {Between{pen, 0, at, search.AddRoot(0, -1, {})}};
    shows[0] = before;
    for (std::size_t set = 0; set + 1 < sets; ++set) {
      if (reached[set].empty()) continue;
      std::vector<Between> from = search.Settled(std::move(reached[set]));
      for (std::size_t j = 0; j < pieces.size(); ++j) {
        std::size_t bit = std::size_t{1} << j, next = set | bit;
        if (set & bit) continue;
        if (shows[next].empty()) {
          shows[next] = shows[set];
          const Piece& piece = pieces[j];
          for (int c = piece.from; c <= piece.to; ++c) {
            std::size_t cell = static_cast<std::size_t>((piece.row - 1) * ScreenColumns + c - 1);
            shows[next][cell] = after[cell];
          }
        }
        search.Retarget(&shows[set], shows[next], false);
        std::vector<Between> got = search.Rows(from, pieces[j].row, pieces[j].row);
        reached[next].insert(reached[next].end(), got.begin(), got.end());
      }
      std::vector<Look>().swap(shows[set]);
    }
    search.Retarget(&before, after, true);
    Between other =
        search.Finish(search.Settled(std::move(reached[sets - 1])), screen, cursorVisible_);
    if (search.At(other.node).cost < bestCost) best = other, bestCost = search.At(other.node).cost;
  }
  std::string out = search.Bytes(best.node);
  shown_ = screen;
  known_ = true;
  pen_ = best.pen == UnknownPen ? Pen{} : Pen{FgOf(best.pen), BgOf(best.pen)};
  row_ = best.at.row;
  column_ = best.at.column;
  cursorVisible_ = screen.cursorVisible ? 1 : 0;
  return out;
}

}  // namespace vrx::bench

namespace vrx::bench {

std::string IdealWriter::Park(int terminalRows) {
  int lowest = 0;
  for (int row = 1; known_ && row <= WindowRows; ++row) {
    for (int column = 1; column <= ScreenColumns; ++column) {
      const Cell& cell = shown_.At(row, column);
      if (ShownGlyph(rules_, cell.ch) != U' ' || cell.bg != Black) lowest = row;
    }
  }
  const Rules& rules = RulesFor(rules_);
  std::string out = rules_ == IdealRules::Door ? "\x1b[0m" : "\x1b[m";
  pen_ = rules_ == IdealRules::Door ? Pen{LightGrey, Black} : Pen{-1, -1};
  Position to{std::min(lowest + 1, terminalRows), 1};
  out += rules.Motion(Position{row_, column_}, to);
  if (lowest >= terminalRows) out += "\r\n";
  row_ = to.row, column_ = 1;
  return out;
}

}  // namespace vrx::bench
