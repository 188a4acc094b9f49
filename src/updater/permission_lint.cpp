// SPDX-License-Identifier: MIT
#include "updater/permission_lint.h"

#include <algorithm>
#include <utility>

#include "base/cp437.h"
#include "base/failure.h"
#include "base/report_text.h"
#include "dos/failure_details.h"
#include "dos/probed_file.h"
#include "records/catalogue.h"
#include "records/drive_table.h"
#include "records/settings.h"
#include "updater/group_file.h"

namespace cord {
namespace {

// A refusal, as a run would meet it, rather than a file not there.
bool Refused(int failure) {
  return failure == kPathFileAccessError || failure == kPermissionDenied;
}

// The line of input `name` when a run would be refused reading it.
// Adds `line` unless it is there already: files in one closed folder share
// their line.
void AddOnce(std::vector<std::string>& lines, std::string line) {
  if (std::find(lines.begin(), lines.end(), line) == lines.end()) lines.push_back(std::move(line));
}

void LintInput(DosDrives& drives, const std::string& name, std::vector<std::string>& lines) {
  const int failure = TryOpenAndClose(drives, name);
  if (Refused(failure)) AddOnce(lines, DescribeFailure(drives, name, failure, Access::kRead));
}

// The line of output `name` when a run would be refused writing it.
void LintOutput(DosDrives& drives, const std::string& name, std::vector<std::string>& lines) {
  try {
    CheckWritable(drives, name);
  } catch (const Failure& failure) {
    if (Refused(failure.number())) AddOnce(lines, failure.detail());
  }
}

}  // namespace

std::vector<std::string> LintPermissions(DosDrives& drives) {
  std::vector<std::string> lines;
  LintInput(drives, kSettingsName, lines);
  LintInput(drives, kDriveTableName, lines);
  ProbedFile file;
  if (TryOpenToRead(drives, kSettingsName, &file) != 0) return lines;
  SettingsRecord settings;
  try {
    settings = ReadSettings(std::move(file));
  } catch (const Failure&) {
    return lines;  // the run reports it
  }
  const std::string program_dir = DirPrefix(settings.CordvaneDir);
  const std::string text_dir = DirPrefix(settings.TextFilesDir);
  const std::string group_file = DirPrefix(settings.ProBoardDir) + kGroupFileName;
  for (const std::string& input :
       {DiscPath(settings), program_dir + "CORDVANE.ANS", program_dir + "CORDVANE.ASC", group_file})
    LintInput(drives, input, lines);
  for (const std::string& output :
       {text_dir + "CORDVANE.ANS", text_dir + "CORDVANE.ASC", group_file})
    LintOutput(drives, output, lines);
  return lines;
}

int WritePermissionLints(DosDrives& drives, Console& console) {
  const std::vector<std::string> lines = LintPermissions(drives);
  for (const std::string& line : lines) console.WriteWholeLine(HostTextToCp437(CutLine(line)));
  return static_cast<int>(lines.size());
}

}  // namespace cord
