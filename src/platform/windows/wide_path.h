// UTF-8 paths as the wide-character calls of Windows take them.
#pragma once

#include <string>

namespace vrx {

std::wstring WidePath(const std::string& path);

}  // namespace vrx
