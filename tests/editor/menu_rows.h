// SPDX-License-Identifier: MIT
// The main menu of a first start, row by row without trailing blanks, as both
// the console model and a real terminal must show it.
#pragma once

#include <string>
#include <vector>

namespace cord::test {

// Rows 1 to 13 of the menu with three empty directories.
inline std::vector<std::string> FreshMenuRows(const std::string& alpha) {
  return {
      "CORDCFG v1.0" + alpha + " - configuration for the CORDVANE disc status updater",
      "Directories, CD drive letters and the catalogue of 40 discs",
      "",
      "<C>ordvane Directory:",
      "<P>roBoard Directory:",
      "<T>extfiles Directory:",
      "<D>rive Letters:       ABCDEFGHIJKLMNOPQRSTUVWXYZ",
      "",
      "<E>dit Disc Information",
      "<Q>uit to DOS",
      "",
      "Select:",
      "",
  };
}

}  // namespace cord::test
