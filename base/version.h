// The program version, set once by the build (the project's VERSION).
#pragma once

#ifndef MB_VERSION
#error "MB_VERSION comes from the build"
#endif

namespace mb {
inline constexpr const char* kVersion = MB_VERSION;
}  // namespace mb
