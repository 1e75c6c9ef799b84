// Placeholder until the application file is built.
#include "output/application_file.h"

#include <stdexcept>

namespace vrx {

void WriteApplicationFile(const ApplicationRecord&, MenuChoice) {
  throw std::runtime_error("saving is not built yet");
}

}  // namespace vrx
