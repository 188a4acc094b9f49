// SPDX-License-Identifier: MIT
#include "kit/files.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace cord::test {

// Reads, writes, lists and compares whole files for tests, with std::runtime_error or a
// std::filesystem exception where reading, writing or listing fails. The functions share no state.
// Contents pass as raw bytes in binary mode, and ShortDiff turns two of them into a message
// through Excerpt.
void WriteFile(const std::string& path, std::string_view bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool FileExists(const std::string& path) {
  struct stat info;
  // lstat does not follow a final link, so a dangling one still counts as there.
  return lstat(path.c_str(), &info) == 0;
}

std::vector<std::string> ListDir(const std::string& path) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path)) {
    names.push_back(entry.path().filename().string());
  }
  // Directory iteration has no fixed order; sorting makes listings comparable.
  std::sort(names.begin(), names.end());
  return names;
}

namespace {

// Up to 24 bytes of `bytes` from `from`, printable ASCII as it is, the rest as \xNN.
std::string Excerpt(std::string_view bytes, std::size_t from) {
  static const char kHex[] = "0123456789abcdef";
  std::string text;
  for (std::size_t i = from; i < bytes.size() && i < from + 24; ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    // The backslash is escaped too, so a literal one cannot be mistaken for the start of an
    // escape.
    if (byte >= 0x20 && byte < 0x7f && byte != '\\') {
      text += static_cast<char>(byte);
    } else {
      text += {'\\', 'x', kHex[byte >> 4], kHex[byte & 15]};
    }
  }
  return text;
}

}  // namespace

std::string ShortDiff(std::string_view a, std::string_view b) {
  if (a == b) return "";
  // This form stops at the end of the shorter input: "abc" against "abcd" differs at byte 3, with
  // an empty excerpt for the first.
  const auto [in_a, in_b] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
  const auto at = static_cast<std::size_t>(in_a - a.begin());
  return std::to_string(a.size()) + " and " + std::to_string(b.size()) +
         " bytes, first difference at byte " + std::to_string(at) + ": \"" + Excerpt(a, at) +
         "\" against \"" + Excerpt(b, at) + "\"";
}

}  // namespace cord::test
