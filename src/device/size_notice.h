// The one line that stands in place of the screen while the window is smaller than
// 80×24, the same on every device.
#pragma once

#include <string_view>

namespace vrx {

inline constexpr std::u32string_view SizeNoticeText = U"Please make the terminal at least 80×24.";
// Code page 437 has no multiplication sign: a terminal that shows its bytes gets an x.
inline constexpr char32_t SizeNoticeTimesInCp437 = U'x';

}  // namespace vrx
