// The logo and the highlight-bar menu. Up and Down move the light green highlight
// with wrap-around and redraw every item; Enter picks, Esc leaves without a pick;
// any other key is dropped without a redraw.
#include "flow/main_menu.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/cp437.h"
#include "flow/logo_art.h"

namespace vrx {

namespace {

constexpr std::array<Cp437Text, MenuItemCount> MenuTexts = {
    "Apply as Tolvane",
    "Apply as Slamm Site",
    "Apply as VRX Membha",
    "Quit to Dos",
};

// The texts as the program keeps them: side by side, each item's from its start to the
// next one's.
consteval std::size_t MenuTextBytes() {
  std::size_t bytes = 0;
  for (const Cp437Text& text : MenuTexts) bytes += text.View().size();
  return bytes;
}

struct MenuTextPool {
  std::array<char, MenuTextBytes()> bytes{};
  std::array<std::uint8_t, MenuItemCount + 1> starts{};
};

consteval MenuTextPool PackMenuTexts() {
  MenuTextPool pool;
  std::size_t at = 0;
  for (std::size_t item = 0; item < MenuTexts.size(); ++item) {
    pool.starts[item] = static_cast<std::uint8_t>(at);
    for (char c : MenuTexts[item].View()) pool.bytes[at++] = c;
  }
  pool.starts[MenuTexts.size()] = static_cast<std::uint8_t>(at);
  return pool;
}

constexpr MenuTextPool MenuPool = PackMenuTexts();

// The highlight covers these blanks before the text, so each item starts five
// columns right of MenuColumn.
constexpr std::string_view MenuIndent = "     ";
constexpr int MenuTextColumn = MenuColumn + static_cast<int>(MenuIndent.size());

std::string_view MenuText(int item) {
  const auto index = static_cast<std::size_t>(item - 1);  // items count from 1
  const std::size_t start = MenuPool.starts[index];
  return {MenuPool.bytes.data() + start, MenuPool.starts[index + 1] - start};
}
int MenuRow(int item) {
  return MenuTopRow + item;
}

void DrawItems(Console& console) {
  console.SetColor(Green, Black);
  for (int item = 1; item <= MenuItemCount; ++item) {
    console.Locate(MenuRow(item), MenuTextColumn);
    console.PutLine(MenuText(item));
  }
}

// The first highlight leaves the cursor right behind the text.
void DrawFirstHighlight(Console& console, int item) {
  console.Locate(MenuRow(item), MenuColumn);
  console.Put(MenuIndent);
  console.SetColor(LightGreen, Black);
  console.Put(MenuText(item));
}

// A redraw leaves the cursor at column 1 of the row below the highlighted item.
void Redraw(Console& console, int highlighted) {
  console.SetColor(Green, Black);
  for (int item = 1; item <= MenuItemCount; ++item) {
    console.Locate(MenuRow(item), MenuColumn);
    console.Put(MenuIndent);
    console.Put(MenuText(item));
  }
  console.Locate(MenuRow(highlighted), MenuColumn);
  console.SetColor(LightGreen, Black);
  console.Put(MenuIndent);
  console.Put(MenuText(highlighted));
  console.PutLine();
}

int ItemAbove(int item) {
  return item == 1 ? MenuItemCount : item - 1;
}
int ItemBelow(int item) {
  return item == MenuItemCount ? 1 : item + 1;
}

}  // namespace

MenuChoice MainMenu(Console& console) {
  DrawLogo(console);
  DrawItems(console);
  int highlighted = 1;
  DrawFirstHighlight(console, highlighted);

  const Key up = ExtendedKey(ScanUp);
  const Key down = ExtendedKey(ScanDown);
  for (;;) {
    Key key = console.WaitKey();
    if (key == CharKey(Escape)) return MenuChoice::Escaped;
    if (key == CharKey(Enter)) return static_cast<MenuChoice>(highlighted);
    if (key == up) {
      highlighted = ItemAbove(highlighted);
    } else if (key == down) {
      highlighted = ItemBelow(highlighted);
    } else {
      continue;
    }
    Redraw(console, highlighted);
  }
}

}  // namespace vrx
