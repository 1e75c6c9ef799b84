// The group information screen: heading, a framed block of ten shaded lines, and the
// "Smack it!" banner that slides through its window on row 20 until Enter is read.
// Only foregrounds change; the cursor stays hidden as the program start left it.
#include "forms/info_screen.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/pieces.h"
#include "forms/frame_lines.h"

namespace vrx {

namespace {

constexpr After End = After::LineEnd;

// clang-format off
constexpr Piece InfoHead[] = {
  { 1,  1, LightGrey,  "                   ",                                                              End },
  { 2,  1, DarkGrey,   "                   -/-\\- "                                                            },
  { 2, 26, Shaded,     "Dravel Tolvane Vorn Aplication "                                                       },
  { 2, 57, DarkGrey,   "-/-\\-",                                                                           End },
  { 3,  1, DarkGrey,   FootFrameLine,                                                                      End },
  { 4,  1, DarkGrey,   "                                     ",                                            End },
  { 5,  1, DarkGrey,   "┌-──── -────────────────── -──[ "                                                      },
  { 5, 33, Shaded,     "THE BASiC'S"                                                                           },
  { 5, 44, DarkGrey,   " ]── ─-── ──────-  ──────--  --───-┐",                                             End },
  { 6,  1, DarkGrey,   "",                                                                                 End },
  { 7,  1, LightGreen, "",                                                                                 End },
};

// What the group tells an applicant, each line drawn in the five shades.
constexpr Piece InfoLines[] = {
  { 8,  1, Shaded,     " VRX iS A CREW OF BBS CALLERS WHO MOVE THE FRESHEST FiLES FROM BOARD TO BOARD!",    End },
  { 9,  1, Shaded,     "  COURiERS CALL LD EVERY NiGHT AND SPREAD OUR RELEASES TO THE BOARDS, FAST!!    ",  End },
  {10,  1, Shaded,     " SLAMM SiTES ARE THE BOARDS THAT GET OUR STUFF 1ST, AND KEEP THE NODES HUMMiN' ",   End },
  {11,  1, Shaded,     " MEMBERS REP THE TAG, HELP OUT WHERE THEY CAN AND KEEP THE CREW BiZ PRiVATE",       End },
  {12,  1, Shaded,     " WE WANT LOYALTY: NO LEAKiNG, NO LAMERZ, NO DOUBLE TAGGiNG WiTH OTHER CREWS!! ",    End },
  {13,  1, Shaded,     " STAY ACTiVE! iF YOU GO SiLENT FOR A MONTH WiTHOUT A WORD, YOU GET THE BOOT...",    End },
  {14,  1, Shaded,     "    ANSWER EVERY QUESTiON ON THE NEXT SCREENS, STRAiGHT UP AND NO BULL...  ",       End },
  {15,  1, Shaded,     "  WHEN YOU ARE DONE, HiT Y TO SAVE, AND YOUR APP WiLL GET WRiTTEN TO A PHiLE ",     End },
  {16,  1, Shaded,     " NAMED AFTER YOUR 2 LETTER ABB. (AB SAVES AS AB-VRX.APP) iN THE DiR YOU'RE iN.  ",  End },
  {17,  1, Shaded,     " HAND THAT FiLE TO A VRX MEMBER OR UPLOAD iT TO OUR HQ. WE'LL GET BACK TO YA!",     End },
};

constexpr Piece InfoFoot[] = {
  {18,  1, LightGreen, "",                                                                                 End },
  {19,  1, DarkGrey,   FootFrameLine,                                                                      End },
};

// Where each information line must stand: its first and last visible column and the
// column its trailing blanks reach. Rows 9 and 16 end in column 80; their line end
// then moves down one row only, so the foot frame still lands on row 19.
struct LineExtent {
  std::size_t row;
  std::size_t firstVisible;
  std::size_t lastVisible;
  std::size_t lastColumn;
};

constexpr LineExtent InfoLineExtents[] = {
  { 8, 2, 78, 78},
  { 9, 3, 76, 80},
  {10, 2, 78, 79},
  {11, 2, 75, 75},
  {12, 2, 77, 78},
  {13, 2, 78, 78},
  {14, 5, 73, 75},
  {15, 3, 76, 77},
  {16, 2, 78, 80},
  {17, 2, 77, 77},
};
// clang-format on

// The shading puts a colour on the first two and the last two visible characters,
// so those four must be visible for the line to show all five shades.
constexpr bool FitsItsExtent(std::string_view text, const LineExtent& extent) {
  std::size_t first = text.find_first_not_of(' ');
  std::size_t last = text.find_last_not_of(' ');
  return first + 1 == extent.firstVisible && last + 1 == extent.lastVisible &&
         text.size() == extent.lastColumn && text[first + 1] != ' ' && text[last - 1] != ' ';
}

constexpr bool InfoLinesFitTheirExtents() {
  if (std::size(InfoLines) != std::size(InfoLineExtents)) return false;
  for (std::size_t i = 0; i < std::size(InfoLines); ++i) {
    const Piece& line = InfoLines[i];
    const LineExtent& extent = InfoLineExtents[i];
    if (line.row != extent.row || line.foreground != Shaded) return false;
    if (!FitsItsExtent(line.text.View(), extent)) return false;
  }
  return true;
}
static_assert(InfoLinesFitTheirExtents(), "an information line leaves the extent of its row");

// The banner. Each frame writes from the window's first cell: some blanks in the
// colour the frame before left (light green, so they show nothing), then its runs.
constexpr int BannerRow = 20;
constexpr int BannerWindowColumn = 34;

// Redrawn at the start of every cycle; its nine blanks empty the window.
constexpr Piece BannerBracket[] = {
    {BannerRow, 32, DarkGrey, "-[         ]-"},
};

// A frame's runs hold their texts, of at most five characters, in place.
struct Run {
  char text[6];  // NOLINT: a plain array, so that the table takes the texts as they are
  std::uint8_t colour;
};

struct BannerFrame {
  std::uint8_t blanks;
  std::array<Run, 5> runs;
  long pause;
};

// clang-format off
constexpr BannerFrame BannerFrames[] = {
  {0, {{{"!", LightGreen}                                                                            }}, StepPause},
  {0, {{{"t", LightGreen}, {"!",     Green}                                                          }}, StepPause},
  {0, {{{"i", LightGreen}, {"t",     Green},    {"!",     DarkGrey}                                  }}, StepPause},
  {0, {{{" ", LightGreen}, {"i",     Green},    {"t!",    DarkGrey}                                  }}, StepPause},
  {0, {{{"k", LightGreen}, {" ",     Green},    {"it!",   DarkGrey}                                  }}, StepPause},
  {0, {{{"c", LightGreen}, {"k",     Green},    {" it!",  DarkGrey}                                  }}, StepPause},
  {0, {{{"a", LightGreen}, {"c",     Green},    {"k it!", DarkGrey}                                  }}, StepPause},
  {0, {{{"m", LightGreen}, {"a",     Green},    {"ck it", DarkGrey}, {"!", Green}                    }}, StepPause},
  {0, {{{"S", LightGreen}, {"m",     Green},    {"ack i", DarkGrey}, {"t", Green}, {"!", LightGreen} }}, HoldPause},
  {0, {{{" ", LightGreen}, {"S",     Green},    {"mack ", DarkGrey}, {"i", Green}, {"t", LightGreen} }}, StepPause},
  {2, {{{"Smack", DarkGrey}, {" ",   Green},    {"i",     LightGreen}                                }}, StepPause},
  {3, {{{"Smac",  DarkGrey}, {"k",   Green},    {" ",     LightGreen}                                }}, StepPause},
  {4, {{{"Sma",   DarkGrey}, {"c",   Green},    {"k",     LightGreen}                                }}, StepPause},
  {5, {{{"Sm",    DarkGrey}, {"a",   Green},    {"c",     LightGreen}                                }}, StepPause},
  {6, {{{"S",     DarkGrey}, {"m",   Green},    {"a",     LightGreen}                                }}, StepPause},
  {7, {{{"S",     Green},    {"m",   LightGreen}                                                     }}, StepPause},
  {8, {{{"S",     LightGreen}                                                                        }}, StepPause},
  {9, {{                                                                                             }}, StepPause},
};
// clang-format on

void DrawFrame(Console& console, const BannerFrame& frame) {
  console.Locate(BannerRow, BannerWindowColumn);
  console.PutSpaces(frame.blanks);
  for (const Run& run : frame.runs) {
    if (run.text[0] == '\0') break;
    console.SetColor(run.colour);
    console.Put(run.text);
  }
}

// The next event: a key, or a paste taken whole (as far as it has come) and given
// as its end mark. A paste still coming when a cycle starts goes on being dropped.
Key PollEvent(Console& console, bool& inPaste) {
  for (;;) {
    Key key = console.PollKey();
    if (key == PasteBegins) inPaste = true;
    if (key == PasteEnds) inPaste = false;
    if (!inPaste || key.empty()) return key;
  }
}

// One poll before each cycle and never during one: keys typed meanwhile wait and
// are read one per cycle, a paste as one. Only exactly Enter acts; Esc and extended
// keys are dropped.
void SmackBanner(Console& console) {
  bool inPaste = false;
  while (PollEvent(console, inPaste) != CharKey(Enter)) {
    DrawPieces<BannerBracket>(console);
    for (const BannerFrame& frame : BannerFrames) {
      DrawFrame(console, frame);
      console.Pause(frame.pause);
    }
  }
}

}  // namespace

// The PC's keyboard buffer held 15 keys: while the banner runs no more wait, so that a
// flood or a key held down costs at most 15 rounds before an Enter typed after it acts.
constexpr std::size_t WaitingKeysAtTheBanner = 15;

void ShowInfoScreen(Console& console) {
  console.ClearScreen();
  DrawPieces<InfoHead>(console);
  DrawPieces<InfoLines>(console);
  DrawPieces<InfoFoot>(console);
  console.SetWaitingKeyLimit(WaitingKeysAtTheBanner);
  SmackBanner(console);
  console.SetWaitingKeyLimit(std::nullopt);
}

}  // namespace vrx
