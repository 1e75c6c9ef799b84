// The site details form: 22 answers about the applicant's own board.
#pragma once

#include "console/console.h"
#include "forms/application_record.h"

namespace vrx {

void SiteForm(Console& console, ApplicationRecord& record);

}  // namespace vrx
