// The stage order and every way the program ends. Errors of any stage travel as
// exceptions to the one trap here; nothing of the failing stage runs after it.
#include "flow/driver.h"

#include <exception>

#include "flow/credits_screen.h"
#include "flow/main_menu.h"
#include "flow/title_reveal.h"
#include "forms/info_screen.h"
#include "forms/personal_form.h"
#include "forms/site_form.h"
#include "output/confirm_save.h"

namespace vrx {

namespace {

// A site's application: its own form and question after the personal one. N ends the
// program without the credits.
Ending SiteStages(Console& console, Outcome& outcome, const ApplicationFolder& folder) {
  SiteForm(console, outcome.record);
  if (ConfirmSave(console, SaveVariant::Site) == SaveAnswer::No) {
    return console.EndHere(Ending::SiteDeclined);
  }
  outcome.savedFile = WriteApplicationFile(outcome.record, outcome.choice, folder);
  return CreditsScreen(console);
}

// Every path ends the program: the credits, an Esc at the menu, N at the site's
// question. Each returns its ending where it branches; only an ending from inside a
// stage (Esc in a field) unwinds, so that a run the applicant finishes throws nothing.
Ending RunStages(Console& console, Outcome& outcome, const ApplicationFolder& folder) {
  TitleReveal(console);
  outcome.choice = MainMenu(console);

  console.SetColor(LightGrey, Black);
  if (outcome.choice == MenuChoice::Quit) return CreditsScreen(console);
  if (outcome.choice != MenuChoice::Courier && outcome.choice != MenuChoice::Site &&
      outcome.choice != MenuChoice::Member) {
    return console.EndHere(Ending::MenuEscape);
  }

  ShowInfoScreen(console);
  FillPersonalForm(console, outcome.record);
  if (outcome.choice == MenuChoice::Site) return SiteStages(console, outcome, folder);

  if (ConfirmSave(console, SaveVariant::Personal) == SaveAnswer::Yes) {
    outcome.savedFile = WriteApplicationFile(outcome.record, outcome.choice, folder);
  }
  return CreditsScreen(console);
}

// The message stands at the cursor in the colours the failing stage left.
[[noreturn]] void ErrorTrap(Console& console, Outcome& outcome, const std::exception& error) {
  outcome.failure = error.what();
  console.PutLine(ErrorTrapMessage);
  console.EndProgram(Ending::Error);
}

}  // namespace

Outcome RunProgram(Console& console, const ApplicationFolder& folder) {
  Outcome outcome;
  RunProgram(console, folder, outcome);
  return outcome;
}

void RunProgram(Console& console, const ApplicationFolder& folder, Outcome& outcome) {
  try {
    console.SetColor(LightGrey, Black);
    console.ClearScreen();
    try {
      console.SetCursorVisible(false);
      outcome.ending = RunStages(console, outcome, folder);
    } catch (const std::exception& error) {
      ErrorTrap(console, outcome, error);
    }
  } catch (const ProgramEnd& end) {
    outcome.ending = end.ending;
  }
  outcome.exitStatus = outcome.ending == Ending::Error ? 1 : 0;
}

}  // namespace vrx
