// Typed ahead: keys written to the pty in one go. The program takes every key that
// waits before it draws again, so a burst costs what its end result costs: menu moves
// against one move, and 1,000 keys (a letter and Backspace in turn) into a field.
#include <cstdio>
#include <string>

#include "benchmarks.h"
#include "figures.h"
#include "pty_session.h"
#include "session_steps.h"

namespace vrx::bench {

namespace {

constexpr const char* Down = "\x1b[B";
constexpr int MenuItems = 4;

std::string Times(const std::string& keys, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += keys;
  return out;
}

// Writes the keys at once and reads what the program answers until it is quiet.
std::vector<Chunk> Burst(PtySession& pty, const std::string& keys) {
  pty.Write(keys);
  return pty.ReadUntilQuiet(milliseconds(300), milliseconds(10000));
}

void MenuMoves(const BenchContext& context) {
  PtySession pty(context.program, context.scratch, context.term);
  WaitForMenu(pty);
  std::vector<Chunk> one = Burst(pty, Down);  // item 1 to item 2
  int item = 2;
  std::printf("one menu move: %zu bytes\n", ByteCount(one));
  // Each burst starts on item 1, as the single move did; 100 moves end there again.
  for (int moves : {100, 101, 103}) {
    if (item != 1) Burst(pty, Times(Down, (MenuItems + 1 - item) % MenuItems));
    std::vector<Chunk> burst = Burst(pty, Times(Down, moves));
    item = 1 + moves % MenuItems;
    std::printf("%d menu moves written at once: %zu bytes in %zu reads (goal <= %zu)\n", moves,
                ByteCount(burst), burst.size(), 2 * ByteCount(one));
  }
}

void FieldKeys(const BenchContext& context) {
  PtySession pty(context.program, context.scratch, context.term);
  WaitForMenu(pty);
  GoToFirstField(pty);
  std::vector<Chunk> burst = Burst(pty, Times("a\x7f", 500));
  std::printf(
      "1000 keys into a field written at once (a letter and Backspace in turn): "
      "%zu bytes in %zu reads\n",
      ByteCount(burst), burst.size());
}

}  // namespace

void RunTypedAhead(const BenchContext& context) {
  Heading("typed ahead: keys written at once");
  MenuMoves(context);
  FieldKeys(context);
}

}  // namespace vrx::bench
