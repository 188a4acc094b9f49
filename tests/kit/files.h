// SPDX-License-Identifier: MIT
// Whole files on the real disk, for setting up and checking tests,
// benchmarks and fuzz targets: every failure throws, so none goes unseen.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cord::test {

// Writes `bytes` to `path`, creating the directories above it; throws
// std::runtime_error when it cannot.
void WriteFile(const std::string& path, std::string_view bytes);
// The whole file; throws std::runtime_error when it cannot be read.
std::string ReadFile(const std::string& path);
// True when `path` names anything, a dangling link included.
bool FileExists(const std::string& path);
// Names of the entries of a directory, sorted.
std::vector<std::string> ListDir(const std::string& path);
// "" when `a` and `b` are the same bytes; otherwise a line short enough for a
// failure message however large they are: both sizes, the offset of the first
// difference and a few bytes of each from there, escaped.
std::string ShortDiff(std::string_view a, std::string_view b);

}  // namespace cord::test
