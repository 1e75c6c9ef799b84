// Terminal capabilities from terminfo. The strings are copied out and the terminfo
// entry freed at once; where terminfo does not know the terminal, xterm's strings
// stand in, since nearly every terminal in use today speaks them.
#include "terminal/posix/terminfo.h"

#include <cstdlib>
#include <string_view>

// term.h defines a macro for every capability name; it comes last so that none of
// them can collide with a standard header.
#include <term.h>

namespace vrx {

namespace {

std::string WithoutPadding(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.substr(i, 2) == "$<") {
      std::size_t close = text.find('>', i);
      if (close != std::string_view::npos) {
        i = close;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

// A string capability with its padding ("$<5>") taken out; empty when absent.
std::string StringCap(const char* name) {
  char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return {};
  return WithoutPadding(value);
}

// A parameterised capability given its numbers; empty where terminfo cannot evaluate it.
// tiparm takes as many ints as the string uses; the X/Open tparm, all that an older
// ncurses has (macOS's own), takes the string as a char* and always nine longs.
std::string Evaluate(const std::string& format, int a, int b = 0) {
  if (format.empty()) return {};
#if VRXAPP_HAVE_TIPARM
  const char* value = tiparm(format.c_str(), a, b);
#else
  std::string copy = format;
  const char* value = tparm(copy.data(), long{a}, long{b}, 0L, 0L, 0L, 0L, 0L, 0L, 0L);
#endif
  if (value == nullptr) return {};
  return WithoutPadding(value);
}

bool StartsWith(const char* text, std::string_view prefix) {
  return text != nullptr && std::string_view(text).substr(0, prefix.size()) == prefix;
}

TerminalCaps FromTerminfo(const char* term, const std::string& cup) {
  TerminalCaps caps = AnsiCaps(ChooseColorMode(tigetnum("colors"), std::getenv("COLORTERM")));
  caps.backgroundColorErase = tigetflag("bce") > 0;
  // A terminal that addresses like ECMA-48 is trusted with the relative motions too,
  // as far as terminfo lists them.
  if (Evaluate(cup, 4, 9) != "\x1b[5;10H") {
    caps.cursorAddress = [cup](int row, int column) { return Evaluate(cup, row - 1, column - 1); };
  }
  caps.columnAddress = Evaluate(StringCap("hpa"), 9) == "\x1b[10G";
  caps.rowAddress = Evaluate(StringCap("vpa"), 4) == "\x1b[5d";
  caps.clearScreen = StringCap("clear");
  if (caps.clearScreen.empty()) caps.clearScreen = Evaluate(cup, 0, 0) + StringCap("ed");
  caps.clearToLineEnd = StringCap("el");
  // Terminfo's rep takes a byte, so only its ECMA-48 form is trusted: with it a glyph of
  // any length is repeated.
  if (std::string rep = StringCap("rep"); !rep.empty()) {
    caps.repeatGlyph = Evaluate(rep, 'x', 5) == "x\x1b[4b";
  }
  // A terminal type that has REP may still be tmux's pane (TERM set by hand), whose
  // REP knows no glyph but ASCII in the versions still shipped.
  caps.repeatOnlyAscii = std::getenv("TMUX") != nullptr;
  if (std::string sgr0 = StringCap("sgr0"); !sgr0.empty()) caps.resetAttributes = sgr0;
  caps.hideCursor = StringCap("civis");
  caps.showCursor = StringCap("cnorm");
  std::string shape = StringCap("Ss");
  caps.underlineCursor = Evaluate(shape, 4);
  caps.resetCursorShape = Evaluate(shape, 0);
  if (StartsWith(term, "linux")) {
    // The console's own cursor sizes; its cnorm puts back the default size.
    caps.underlineCursor = "\x1b[?2c";
    caps.resetCursorShape.clear();
  }
  if (std::string on = StringCap("BE"); !on.empty()) {
    caps.pasteOn = on;
    caps.pasteOff = StringCap("BD");
  }
  return caps;
}

}  // namespace

std::optional<TerminalCaps> ReadTerminalCaps(int fd) {
  const char* term = std::getenv("TERM");
  if (term != nullptr && std::string_view(term) == "dumb") return std::nullopt;
  int status = 0;
  if (setupterm(nullptr, fd, &status) != 0) {
    // setupterm refuses a hard-copy terminal itself, with status 1, and leaves the
    // entry it read as the current one.
    if (status == 1) {
      if (cur_term != nullptr) del_curterm(cur_term);
      return std::nullopt;
    }
    // Terminfo does not know this terminal: speak xterm.
    return AnsiCaps(ChooseColorMode(16, std::getenv("COLORTERM")));
  }
  std::string cup = StringCap("cup");
  bool hardcopy = tigetflag("hc") > 0;
  std::optional<TerminalCaps> caps;
  if (!cup.empty() && !hardcopy) caps = FromTerminfo(term, cup);
  del_curterm(cur_term);
  return caps;
}

}  // namespace vrx
