// Placeholder until the site form is built.
#include "forms/site_form.h"

namespace vrx {

void SiteForm(Console& console, ApplicationRecord&) { console.ClearScreen(); }

}  // namespace vrx
