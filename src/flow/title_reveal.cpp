// Placeholder until the title reveal is built.
#include "flow/title_reveal.h"

namespace vrx {

void TitleReveal(Console&) {}

}  // namespace vrx
