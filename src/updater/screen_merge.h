// SPDX-License-Identifier: MIT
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

#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "dos/dos_drives.h"
#include "dos/input_file.h"
#include "dos/output_file.h"
#include "records/settings.h"

namespace cord {

// The largest template a screen is made from: 128 MB, twice the largest
// the benchmarks use and far beyond any caller's screen. A larger one is
// failure 7 from its size, before a byte of it is read or written.
constexpr uint64_t kTemplateLimit = 128ull << 20;

// The footers, CR LF included; E0h is the alpha after the version ("v1.0α").
extern const std::string_view kAnsiFooter;
extern const std::string_view kAsciiFooter;

// One screen being made: its template, its new output and the current width.
// Every failure carries the detail of what failed: the template and the drive
// whose placeholder is wrong, or the output's name.
class ScreenMerge {
 public:
  // Begins the new output as `outputs` make them (a replacement, or a
  // checking run's output that keeps nothing); nothing replaces the old
  // screen before Commit.
  ScreenMerge(DosDrives& drives, std::string_view output_path,
              const OutputFiles& outputs = ReplacingOutputs());

  // Opens the template for reading.
  void OpenTemplate(DosDrives& drives, std::string_view template_path);

  // Copies template bytes to the output until drive i's placeholder (1 = A)
  // has been read, or a placeholder of another drive's letter, a stray 02h or
  // the template's end stops it. Reading at the end is failure 62: an
  // advance that starts at the end, a template that ends right after a
  // placeholder's 01h or its letter.
  void AdvanceToDrive(int i);

  // Writes the cleaned name and blanks up to the width; a name wider than a
  // width of 1 or more is cut to it, with a width of 0 it is failure 5.
  void WriteField(std::string name);

  // Copies what is left of the template (at least one byte: a template at
  // its end is failure 62), then the footer. The one template that may be at
  // its end copies nothing: one that ended right at the closing 02h of the
  // placeholder the last advance read, as a template that simply ends after
  // its last placeholder does.
  void CopyRest();
  void WriteFooter(std::string_view footer);

  // Tells that the screen is known to change (a disc came or went), so that
  // the old one is not read to compare.
  void ExpectChange();
  // Closes the template and writes the whole new screen out (failure 61 on a
  // full disk), leaving only its replacing of the old screen for Commit.
  void Finish();
  // Replaces the old screen with the finished one; false, replacing
  // nothing, when another run has replaced it since the merge was begun.
  bool Commit();
  // The new screen's output, for a run that commits its outputs together
  // once each is finished (Finish).
  OutputFile& output() { return *output_; }

  // The field width W, a real that only a placeholder of the drive being handled sets.
  float width() const { return width_; }

 private:
  // Runs `body`, giving a failure without a detail the output's name: the
  // template's own failures carry theirs.
  template <typename Body>
  void Guarded(Body&& body);
  // Appends to the screen: in the template's buffer, over bytes already
  // taken, while it is built there; otherwise to the new file.
  void Out(std::string_view bytes) {
    if (building_ == Building::kInPlace && out_ + bytes.size() <= template_->writable_end()) {
      std::memmove(out_, bytes.data(), bytes.size());
      out_ += bytes.size();
      return;
    }
    OutSlow(bytes);
  }
  void OutByte(uint8_t byte) {
    const char c = static_cast<char>(byte);
    Out(std::string_view(&c, 1));
  }
  // Out when the screen is not built in place, or the bytes do not fit there.
  void OutSlow(std::string_view bytes);
  // Writes the screen built in place to the new file, and copies from now on.
  void Spill();
  // "template NAME" and the drive letter text "X:" for the details.
  std::string TemplateText() const;
  static std::string DriveText(int i);
  // The detail of a finishing copy that finds the template at its end.
  // The detail of a template without drive `i`'s placeholder, saying what one is.
  std::string NoPlaceholder(int i) const;
  std::string EndDetail() const;

  DosDrives* drives_;
  std::string output_name_;
  std::string template_name_;
  std::unique_ptr<OutputFile> output_;
  std::unique_ptr<InputFile> template_;
  // Where the screen is built: in the template's own buffer, which saves the
  // memory of a second copy of it, or in the new file's buffer.
  enum class Building { kUndecided, kInPlace, kCopied };
  Building building_ = Building::kUndecided;
  char* out_ = nullptr;  // in place: the end of the screen so far
  float width_ = 0.0f;
  int drive_ = 0;            // the drive of the last advance (0: none yet)
  int other_letter_ = 0;     // the letter of another drive's placeholder that ended it (0: none)
  bool at_closing_ = false;  // it read its placeholder, and the template ended with the 02h
  int missing_drive_ = 0;    // the first drive whose advance ended without its placeholder
  int cut_drive_ = 0;        // the first drive whose placeholder the template's end cut off
};

// The ANSI and the ASCII screen, always handled in that order.
struct Screens {
  std::unique_ptr<ScreenMerge> ansi;
  std::unique_ptr<ScreenMerge> ascii;
};

// Begins both outputs in the text-files directory as `outputs` make them,
// then opens both templates from the program directory.
Screens OpenScreens(DosDrives& drives, SettingsRecord& settings, const OutputFiles& outputs);

// Copies the rest of both templates, then writes both footers.
void FinishScreens(Screens& screens);

}  // namespace cord
