// The personal details form: 23 answers on one framed screen.
#pragma once

#include "console/console.h"
#include "forms/application_record.h"

namespace vrx {

void FillPersonalForm(Console& console, ApplicationRecord& record);

}  // namespace vrx
