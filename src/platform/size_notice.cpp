// SPDX-License-Identifier: MIT
#include "platform/size_notice.h"

#include <algorithm>

namespace cord {

// Builds four wordings of the same message, longest first, and returns the first that fits the
// width. For 80 x 25 needed and 40 x 20 present, width 40 rejects the 48-character form and takes
// the 30-character one.
std::string SizeNotice(int needed_columns, int needed_rows, int columns, int rows, int width) {
  const std::string needed_wide =
      std::to_string(needed_columns) + " x " + std::to_string(needed_rows);
  const std::string has_wide = std::to_string(columns) + " x " + std::to_string(rows);
  const std::string needed = std::to_string(needed_columns) + "x" + std::to_string(needed_rows);
  const std::string has = std::to_string(columns) + "x" + std::to_string(rows);
  const std::string forms[] = {
      "Needs a terminal of " + needed_wide + "; this one is " + has_wide,
      "Needs " + needed_wide + "; this is " + has_wide,
      "Needs " + needed + ", has " + has,
      "Need " + needed + ": " + has,
  };
  // A negative width becomes 0 here; converted directly it would turn huge and everything would
  // fit.
  const auto fits = static_cast<std::size_t>(std::max(width, 0));
  for (const std::string& form : forms) {
    if (form.size() <= fits) return form;
  }
  return forms[3].substr(0, fits);
}

}  // namespace cord
