// The version of both programs as --version prints it, kept in this one
// place so that the build can set it from the project's version.
#pragma once

namespace cord {

// The release, "major.minor".
inline constexpr const char* kVersion = "1.0";

}  // namespace cord
