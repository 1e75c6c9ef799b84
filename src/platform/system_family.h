// The family of systems the program is built for, for the few answers above the
// platform floor that differ by family: which options the command line takes, how a
// door is started, what a path looks like.
#pragma once

namespace vrx {

enum class SystemFamily { Posix, Windows };
#ifdef _WIN32
inline constexpr SystemFamily ThisSystem = SystemFamily::Windows;
#else
inline constexpr SystemFamily ThisSystem = SystemFamily::Posix;
#endif

}  // namespace vrx
