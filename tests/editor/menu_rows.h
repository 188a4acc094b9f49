// SPDX-License-Identifier: MIT
// The main menu of a first start, row by row without trailing blanks, as both
// the console model and a real terminal must show it; lines below it as rows.
// Whatever the editor adds of its own stands on row 25, never among these.
#pragma once

#include <string>
#include <vector>

namespace cord::test {

// Rows 1 to 12 of the menu with three empty directories.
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
  };
}

// The rows a line written whole takes below the menu: 80 columns to a row,
// each row without trailing blanks. A line holding a host path takes as many
// rows as the path's length needs, so a test must not count them itself.
inline std::vector<std::string> WholeLineRows(const std::string& line) {
  std::vector<std::string> rows;
  for (std::size_t from = 0; from == 0 || from < line.size(); from += 80) {
    std::string row = line.substr(from, 80);
    row.erase(row.find_last_not_of(' ') + 1);
    rows.push_back(row);
  }
  return rows;
}

// `lines` written one after another, as rows.
inline std::vector<std::string> WholeLinesRows(const std::vector<std::string>& lines) {
  std::vector<std::string> rows;
  for (const std::string& line : lines) {
    for (std::string& row : WholeLineRows(line)) rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace cord::test
