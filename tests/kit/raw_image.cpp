// SPDX-License-Identifier: MIT
#include "kit/raw_image.h"

namespace cord::test {
namespace {

unsigned char Bcd(unsigned value) {
  return static_cast<unsigned char>((value / 10) << 4 | value % 10);
}

}  // namespace

std::string RawTrack(const std::string& iso, RawMode mode, unsigned first_sector) {
  if (mode == RawMode::kCooked) return iso;
  std::string raw;
  const std::size_t sectors = iso.size() / 2048;
  raw.reserve(sectors * 2352);
  for (std::size_t k = 0; k < sectors; ++k) {
    const unsigned address = first_sector + static_cast<unsigned>(k) + 150;
    std::string sector(2352, '\0');
    for (int i = 1; i <= 10; ++i) sector[i] = '\xff';
    sector[12] = static_cast<char>(Bcd(address / 75 / 60));
    sector[13] = static_cast<char>(Bcd(address / 75 % 60));
    sector[14] = static_cast<char>(Bcd(address % 75));
    std::size_t data = 16;
    if (mode == RawMode::kMode1) {
      sector[15] = 1;
    } else {
      sector[15] = 2;
      // Subheader twice: file 0, channel 0, submode data (form 1), coding 0.
      sector[18] = sector[22] = 0x08;
      data = 24;
    }
    sector.replace(data, 2048, iso, k * 2048, 2048);
    raw += sector;
  }
  return raw;
}

std::string AudioTrack(unsigned sectors) { return std::string(std::size_t{sectors} * 2352, '\0'); }

std::string CueTime(std::size_t frames) {
  std::string time;
  for (std::size_t part : {frames / 75 / 60, frames / 75 % 60, frames % 75}) {
    if (!time.empty()) time += ':';
    time += static_cast<char>('0' + part / 10 % 10);
    time += static_cast<char>('0' + part % 10);
  }
  return time;
}

const char* CueModeName(RawMode mode) {
  switch (mode) {
    case RawMode::kCooked: return "MODE1/2048";
    case RawMode::kMode1: return "MODE1/2352";
    case RawMode::kMode2: return "MODE2/2352";
  }
  return "";
}

}  // namespace cord::test
