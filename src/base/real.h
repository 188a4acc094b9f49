// SPDX-License-Identifier: MIT
// Reals as whole numbers: every index, count and record number goes through
// ToWhole, which rounds halves to even and refuses what 16 bits cannot hold.
#pragma once

namespace cord {

// Nearest whole number, halves to the even neighbour (2.5 -> 2, 3.5 -> 4).
// Failure 6 (Overflow) outside -32768..32767, and for NaN.
int ToWhole(float value);

// Truth values are numbers: -1 true, 0 false.
constexpr float kTrue = -1.0f;
constexpr float kFalse = 0.0f;

}  // namespace cord
