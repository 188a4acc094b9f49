// SPDX-License-Identifier: MIT
#include "base/real.h"

#include <cmath>

#include "base/failure.h"

namespace cord {

int ToWhole(float value) {
  if (std::isnan(value)) Fail(kOverflow);
  // rint honours the default round-to-nearest-even mode.
  double rounded = std::rint(static_cast<double>(value));
  if (rounded < -32768.0 || rounded > 32767.0) Fail(kOverflow);
  return static_cast<int>(rounded);
}

}  // namespace cord
