// The "Save application?" question below the finished form.
#pragma once

#include "console/console.h"

namespace vrx {

enum class SaveVariant { Personal, Site };
enum class SaveAnswer { Yes, No };

SaveAnswer ConfirmSave(Console& console, SaveVariant variant);

}  // namespace vrx
