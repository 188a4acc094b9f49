// SPDX-License-Identifier: MIT
// Byte layouts of stored numbers: a real is an IEEE single, least significant
// byte first, whatever the host's byte order.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace cord {

inline void EncodeFloat(char* dst, float value) {
  uint32_t bits = std::bit_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) dst[i] = static_cast<char>((bits >> (8 * i)) & 0xFF);
}

inline float DecodeFloat(const char* src) {
  uint32_t bits = 0;
  for (int i = 0; i < 4; ++i)
    bits |= static_cast<uint32_t>(static_cast<unsigned char>(src[i])) << (8 * i);
  return std::bit_cast<float>(bits);
}

}  // namespace cord
