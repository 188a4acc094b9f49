// The caller screens: each template in the program directory is copied byte
// for byte into the text-files directory with every enabled drive's disc name
// put where that drive's placeholder stood.
//
// Template form: any bytes. A placeholder is 01h, a drive letter (either case),
// any number of filler bytes, 02h; it is dropped from the output and its
// length less one (letter to closing 02h) is the field's width. The template
// ends at its first 1Ah or its physical end; nothing from the 1Ah on is copied.
// Each output ends with a footer line.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "records/settings.h"
#include "platform/dos_drives.h"
#include "platform/dos_file.h"

namespace cord {

// The footers, CR LF included; E0h is the alpha after the version ("v1.0α").
extern const std::string_view kAnsiFooter;
extern const std::string_view kAsciiFooter;

// One screen being made: its template, its new output and the current width.
class ScreenMerge {
 public:
  // Creates the new output; nothing replaces the old screen before Commit.
  ScreenMerge(DosDrives& drives, std::string_view output_path);

  // Opens the template for reading.
  void OpenTemplate(DosDrives& drives, std::string_view template_path);

  // Copies template bytes to the output until drive i's placeholder (1 = A)
  // has been read, or a placeholder of another drive's letter, a stray 02h or
  // the template's end stops it. Reading at the end is failure 62.
  void AdvanceToDrive(int i);

  // Writes the cleaned name and blanks up to the width; a name wider than a
  // width of 1 or more is cut to it, with a width of 0 it is failure 5.
  void WriteField(std::string name);

  // Copies what is left of the template, then the footer.
  void CopyRest();
  void WriteFooter(std::string_view footer);

  // Closes the template and writes the whole new screen out (failure 61 on a
  // full disk), leaving only its replacing of the old screen for Commit.
  void Finish();
  // Replaces the old screen with the finished one.
  void Commit();

  // The field width W, a real that only a placeholder of the drive being handled sets.
  float width() const { return width_; }

 private:
  std::unique_ptr<ReplacementFile> output_;
  std::unique_ptr<InputFile> template_;
  float width_ = 0.0f;
};

// The ANSI and the ASCII screen, always handled in that order.
struct Screens {
  std::unique_ptr<ScreenMerge> ansi;
  std::unique_ptr<ScreenMerge> ascii;
};

// Creates both outputs in the text-files directory, then opens both templates
// from the program directory.
Screens OpenScreens(DosDrives& drives, SettingsRecord& settings);

// Copies the rest of both templates, then writes both footers.
void FinishScreens(Screens& screens);

}  // namespace cord
