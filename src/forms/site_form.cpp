// The site details form, asked only of a site: a framed screen of shaded labels and
// masks, then 22 answers about the applicant's board. The answers of the personal
// form stay in the record; clearing the screen only removes them from view.
#include "forms/site_form.h"

#include "console/pieces.h"
#include "forms/field_table.h"

namespace vrx {

namespace {

constexpr After End = After::LineEnd;

// Blanks between the pieces are never written; the cleared screen shows through.
// clang-format off
constexpr Piece SiteScreen[] = {
  { 1,  1, DarkGrey,   "",                                                                                 End },
  { 2,  1, DarkGrey,   "",                                                                                 End },
  { 3,  1, DarkGrey,   "┌-──── -────────────────── -──["                                                       },
  { 3, 33, Shaded,     "SiTE iNFORMATiON"                                                                      },
  { 3, 50, DarkGrey,   "]── ─-───────────────--  ───-┐",                                                   End },
  { 4,  1, DarkGrey,   "",                                                                                 End },
  { 5,  1, Shaded,     "BOARD NAME"                                                                            },
  { 5, 11, DarkGrey,   ":"                                                                                     },
  { 5, 31, Shaded,     "RUNNING SOFTWARE"                                                                      },
  { 5, 47, DarkGrey,   ":",                                                                                End },
  { 6,  1, Shaded,     "NUMBER OF NODES"                                                                       },
  { 6, 16, DarkGrey,   ":"                                                                                     },
  { 6, 31, Shaded,     "CURRENT NUP"                                                                           },
  { 6, 42, DarkGrey,   ":",                                                                                End },
  { 7,  1, Shaded,     "BOARD NUMBERS"                                                                         },
  { 7, 14, DarkGrey,   ": (   )   -"                                                                           },
  { 7, 31, Shaded,     "MODEM"                                                                                 },
  { 7, 36, DarkGrey,   ": [     ]",                                                                        End },
  { 8, 16, DarkGrey,   "(   )   ─"                                                                             },
  { 8, 31, Shaded,     "MODEM"                                                                                 },
  { 8, 36, DarkGrey,   ": [     ]",                                                                        End },
  { 9, 16, DarkGrey,   "(   )   ─"                                                                             },
  { 9, 31, Shaded,     "MODEM"                                                                                 },
  { 9, 36, DarkGrey,   ": [     ]",                                                                        End },
  {10, 16, DarkGrey,   "(   )   ─"                                                                             },
  {10, 31, Shaded,     "MODEM"                                                                                 },
  {10, 36, DarkGrey,   ": [     ]",                                                                        End },
  {11, 16, DarkGrey,   "(   )   ─"                                                                             },
  {11, 31, Shaded,     "MODEM"                                                                                 },
  {11, 36, DarkGrey,   ": [     ]",                                                                        End },
  {12,  1, Shaded,     "SYSOP(s)"                                                                              },
  {12,  9, DarkGrey,   ": ["                                                                                   },
  {12, 31, Shaded,     "CO-SYSOP"                                                                              },
  {12, 39, DarkGrey,   ": [                          ]",                                                   End },
  {13,  1, Shaded,     "SYSOP(s)"                                                                              },
  {13,  9, DarkGrey,   ": ["                                                                                   },
  {13, 31, Shaded,     "CO-SYSOP"                                                                              },
  {13, 39, DarkGrey,   ": [                          ]",                                                   End },
  {14, 31, Shaded,     "CO-SYSOP"                                                                              },
  {14, 39, DarkGrey,   ": [                          ]",                                                   End },
  {15,  1, DarkGrey,   "",                                                                                 End },
  {16,  1, Shaded,     "POSiTiON APPYiNG FOR?"                                                                 },
  {16, 22, DarkGrey,   ": [   ]"                                                                               },
  {16, 30, LightGreen, "H"                                                                                     },
  {16, 31, Green,      "Q",                                                                                End },
  {17, 24, DarkGrey,   "[   ]"                                                                                 },
  {17, 30, Shaded,     "DiSTRO",                                                                           End },
  {18, 24, DarkGrey,   "[   ]"                                                                                 },
  {18, 30, Shaded,     "MEMBER BOARD",                                                                     End },
  {19,  1, DarkGrey,   "",                                                                                 End },
  {20,  1, DarkGrey,   "└- -──────────────────────-- --──────────────────────────────────   -────────-┘",  End },
};

using R = ApplicationRecord;
constexpr auto Text = Editor::Text;
constexpr auto Phone = Editor::Phone;

// Each node's number and modem speed are asked in turn; the sysops come before the
// co-sysops, so the cursor goes back up from row 13 to row 12.
constexpr FormField SiteFields[] = {
  {&R::SiteBoardName,        5, 13, Text,  16, FieldMode::TitleCase },
  {&R::SiteSoftware,         5, 49, Text,  20, FieldMode::TitleCase },
  {&R::SiteNodeCount,        6, 18, Text,   2, FieldMode::Digits    },
  {&R::SiteNup,              6, 44, Text,  20, FieldMode::AsTyped   },
  {&R::NodeNumber1,          7, 17, Phone,  0, FieldMode::AsTyped   },
  {&R::NodeBaud1,            7, 39, Text,   5, FieldMode::Digits    },
  {&R::NodeNumber2,          8, 17, Phone,  0, FieldMode::AsTyped   },
  {&R::NodeBaud2,            8, 39, Text,   5, FieldMode::Digits    },
  {&R::NodeNumber3,          9, 17, Phone,  0, FieldMode::AsTyped   },
  {&R::NodeBaud3,            9, 39, Text,   5, FieldMode::Digits    },
  {&R::NodeNumber4,         10, 17, Phone,  0, FieldMode::AsTyped   },
  {&R::NodeBaud4,           10, 39, Text,   5, FieldMode::Digits    },
  {&R::NodeNumber5,         11, 17, Phone,  0, FieldMode::AsTyped   },
  {&R::NodeBaud5,           11, 39, Text,   5, FieldMode::Digits    },
  {&R::SysOp1,              12, 12, Text,  18, FieldMode::TitleCase },
  {&R::SysOp2,              13, 12, Text,  18, FieldMode::TitleCase },
  {&R::CoSysOp1,            12, 42, Text,  26, FieldMode::TitleCase },
  {&R::CoSysOp2,            13, 42, Text,  26, FieldMode::TitleCase },
  {&R::CoSysOp3,            14, 42, Text,  26, FieldMode::TitleCase },
  {&R::PositionHq,          16, 25, Text,   3, FieldMode::TitleCase },
  {&R::PositionDistro,      17, 25, Text,   3, FieldMode::TitleCase },
  {&R::PositionMemberBoard, 18, 25, Text,   3, FieldMode::TitleCase },
};
// clang-format on

}  // namespace

void SiteForm(Console& console, ApplicationRecord& record) {
  console.ClearScreen();
  DrawPieces<SiteScreen>(console);
  AskFields(console, record, SiteFields);
}

}  // namespace vrx
