// SPDX-License-Identifier: MIT
// The failure number an action raises, for tests that expect one: a table of
// cases can then hold the number beside the action.
#pragma once

#include <functional>
#include <string>

#include "base/failure.h"

namespace cord::test {

// The number of the Failure `action` throws, or 0 when it throws none;
// `detail`, when given, gets the failure's detail line.
inline int FailureOf(const std::function<void()>& action, std::string* detail = nullptr) {
  try {
    action();
    return 0;
  } catch (const Failure& failure) {
    if (detail != nullptr) *detail = failure.detail();
    return failure.number();
  }
}

}  // namespace cord::test
