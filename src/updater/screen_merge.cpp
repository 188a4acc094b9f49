// SPDX-License-Identifier: MIT
#include "updater/screen_merge.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "base/drive_letter.h"
#include "base/failure.h"
#include "base/real.h"
#include "base/text_rules.h"
#include "base/version.h"
#include "dos/failure_details.h"

namespace cord {

const std::string_view kAnsiFooter = "\x1b[0mDisc status by CORDVANE v" CORD_VERSION_SHOWN "\r\n";
const std::string_view kAsciiFooter = "Disc status by CORDVANE v" CORD_VERSION_SHOWN "\r\n";

namespace {

constexpr uint8_t kStart = 0x01;
constexpr uint8_t kEnd = 0x02;

// More than either footer takes.
constexpr std::size_t kFooterRoom = 64;

}  // namespace

ScreenMerge::ScreenMerge(DosDrives& drives, std::string_view output_path,
                         const OutputFiles& outputs)
    : drives_(&drives), output_name_(output_path) {
  // A screen that comes out as it was (the same discs in the same drives)
  // leaves its file as it is.
  Guarded([&] { output_ = outputs.Begin(drives, output_path, OutputBegin::kWhenWritten); });
  // Nor is a screen another run has put there since replaced: it is newer.
  output_->PublishOnlyOver(output_->Seen());
}

template <typename Body>
void ScreenMerge::Guarded(Body&& body) {
  NamingFailures(*drives_, output_name_, Access::kWrite, std::forward<Body>(body));
}

std::string ScreenMerge::TemplateText() const { return "template " + template_name_; }

std::string ScreenMerge::DriveText(int i) {
  return std::string(1, static_cast<char>('A' + i - 1)) + ":";
}

std::string ScreenMerge::NoPlaceholder(int i) const {
  // Sysops who type the placeholder as the two characters ^A get this too.
  return TemplateText() + " has no placeholder for drive " + DriveText(i) +
         " (a placeholder is the byte 01h, Ctrl-A, followed by the drive letter, not the "
         "characters ^A)";
}

std::string ScreenMerge::EndDetail() const {
  if (cut_drive_ != 0)
    return TemplateText() + " ends inside the placeholder for drive " + DriveText(cut_drive_);
  if (missing_drive_ != 0) return NoPlaceholder(missing_drive_);
  if (drive_ == 0) return TemplateText() + " is empty";
  return TemplateText() + " ends before its finishing copy";
}

void ScreenMerge::OpenTemplate(DosDrives& drives, std::string_view template_path) {
  template_name_ = std::string(template_path);
  // Room for the footer, for a screen built in the template's own buffer.
  template_ = std::make_unique<InputFile>(drives, template_path, kFooterRoom);
  if (std::optional<uint64_t> size = template_->known_size(); size && *size > kTemplateLimit) {
    Fail(kOutOfMemory, TemplateText() + " is " + std::to_string(*size) +
                           " bytes, more than a screen is made from (" +
                           std::to_string(kTemplateLimit) + ")");
  }
}

void ScreenMerge::OutSlow(std::string_view bytes) {
  if (building_ == Building::kUndecided) {
    // Decided once the template's first bytes are read: in its own buffer
    // when that holds the whole template, since a screen is never longer
    // than the template it has read (a placeholder gives a field one byte
    // shorter) but for the footer, which the spare bytes take.
    if (template_ && template_->whole()) {
      building_ = Building::kInPlace;
      out_ = template_->front();
      Out(bytes);
      return;
    }
    building_ = Building::kCopied;
    // Else in the new file's buffer: the screen is the template less a byte
    // a placeholder, and a footer, so a buffer that size writes it in one call.
    if (template_ && template_->known_size())
      output_->ExpectSize(*template_->known_size() + kFooterRoom);
  }
  // In place, a field wider than what it replaced (a width left from another
  // drive's placeholder) would overtake the template: the screen so far is
  // written, and the rest copied.
  if (building_ == Building::kInPlace) Spill();
  output_->Write(bytes);
}

void ScreenMerge::Spill() {
  output_->Write(
      std::string_view(template_->front(), static_cast<std::size_t>(out_ - template_->front())));
  building_ = Building::kCopied;
}

void ScreenMerge::AdvanceToDrive(int i) {
  drive_ = i;
  other_letter_ = 0;
  at_closing_ = false;
  // Noted for the detail of a later failure: this drive got no placeholder.
  auto missing = [&] {
    if (missing_drive_ == 0) missing_drive_ = i;
  };
  // Reading at the end is failure 62; each place says what was cut short.
  auto need_byte = [&](const char* what) {
    if (template_->AtEnd()) Fail(kInputPastEnd, TemplateText() + what + DriveText(i));
  };
  // A template that ended inside an earlier drive's placeholder is cut
  // there, whichever drive comes next.
  if (cut_drive_ != 0 && template_->AtEnd()) Fail(kInputPastEnd, EndDetail());
  if (template_->AtEnd()) Fail(kInputPastEnd, NoPlaceholder(i));
  Guarded([&] {
    for (;;) {
      // Ordinary bytes go over as a whole run: up to the next 01h or 02h, the
      // 1Ah or the end of what is buffered.
      std::string_view run = template_->Buffered();
      std::size_t n = run.size();
      if (n > 0) {
        if (const void* start = std::memchr(run.data(), kStart, n)) {
          n = static_cast<std::size_t>(static_cast<const char*>(start) - run.data());
        }
        if (const void* end = std::memchr(run.data(), kEnd, n)) {
          n = static_cast<std::size_t>(static_cast<const char*>(end) - run.data());
        }
      }
      if (n > 0) {
        // Taken first: the output may then be built over it (Out).
        template_->Skip(n);
        Out(run.substr(0, n));
        if (template_->AtEnd()) return missing();
        continue;
      }
      // A placeholder's or stray end's byte.
      uint8_t c = template_->ReadByte();
      if (c == kStart) {
        need_byte(" ends right after the 01h of a placeholder, while looking for drive ");
        uint8_t letter = template_->ReadByte();
        if (DriveNumber(static_cast<char>(letter)) != i) {
          other_letter_ = letter;
          return missing();
        }
        width_ = 1.0f;
        do {
          need_byte(" ends right after the letter of the placeholder for drive ");
          c = template_->ReadByte();
          width_ += 1.0f;
        } while (c != kEnd && !template_->AtEnd());
        if (c == kEnd) {
          at_closing_ = template_->AtEnd();
          return;
        }
        // The template ended inside the placeholder: its last byte is
        // copied, and the drive had its placeholder, cut as it is.
        if (cut_drive_ == 0) cut_drive_ = i;
        OutByte(c);
        return;
      }
      if (c == kEnd) return missing();
      OutByte(c);
      if (template_->AtEnd()) return missing();
    }
  });
}

void ScreenMerge::WriteField(std::string name) {
  std::string text = CleanField(name);
  float length = static_cast<float>(text.size());
  if (width_ >= 1.0f && width_ < length) {
    // A name wider than its field is cut to the field.
    text.resize(static_cast<std::size_t>(width_));
    length = width_;
  }
  int blanks = 0;
  try {
    blanks = ToWhole(width_ - length);
  } catch (const Failure& failure) {
    throw Failure(
        failure.number(), failure.where(),
        TemplateText() + ": the field of drive " + DriveText(drive_) + " is wider than 32767");
  }
  if (blanks < 0) {
    // No placeholder of this drive was ever read: there is no field.
    if (other_letter_ != 0) {
      // What is missing is this drive's placeholder: the other one may be a
      // drive's out of order, a mistyped letter or a drive not enabled.
      Fail(kIllegalFunctionCall, TemplateText() + " has no placeholder for drive " +
                                     DriveText(drive_) + " before the one for drive " +
                                     std::string(1, static_cast<char>(other_letter_)) +
                                     ": (one for each enabled drive, in drive order)");
    }
    Fail(kIllegalFunctionCall, NoPlaceholder(drive_));
  }
  Guarded([&] {
    Out(text);
    Out(std::string(static_cast<std::size_t>(blanks), ' '));
  });
}

void ScreenMerge::CopyRest() {
  if (template_->AtEnd()) {
    // Only a template that ended with the placeholder its last advance read
    // has nothing left to copy; any other is cut short.
    if (at_closing_) return;
    Fail(kInputPastEnd, EndDetail());
  }
  // Straight from the template's buffer, without a copy between.
  Guarded([&] {
    for (std::string_view run; !(run = template_->Buffered()).empty();) {
      template_->Skip(run.size());
      Out(run);
    }
  });
}

void ScreenMerge::WriteFooter(std::string_view footer) {
  Guarded([&] { Out(footer); });
}

void ScreenMerge::ExpectChange() { output_->ExpectChange(); }

void ScreenMerge::Finish() {
  if (building_ == Building::kInPlace) {
    // The screen built in the template's buffer is the new file's whole content.
    const auto size = static_cast<std::size_t>(out_ - template_->front());
    Guarded([&] { output_->FinishWith(std::string_view(template_->front(), size)); });
    building_ = Building::kCopied;
  }
  template_.reset();
  Guarded([&] { output_->Finish(); });
}

bool ScreenMerge::Commit() {
  Finish();
  bool put = false;
  Guarded([&] { put = output_->Commit(); });
  return put;
}

Screens OpenScreens(DosDrives& drives, SettingsRecord& settings, const OutputFiles& outputs) {
  std::string text_dir = DirPrefix(settings.TextFilesDir);
  std::string program_dir = DirPrefix(settings.CordvaneDir);
  Screens screens;
  screens.ansi = std::make_unique<ScreenMerge>(drives, text_dir + "CORDVANE.ANS", outputs);
  screens.ascii = std::make_unique<ScreenMerge>(drives, text_dir + "CORDVANE.ASC", outputs);
  screens.ansi->OpenTemplate(drives, program_dir + "CORDVANE.ANS");
  screens.ascii->OpenTemplate(drives, program_dir + "CORDVANE.ASC");
  return screens;
}

void FinishScreens(Screens& screens) {
  screens.ansi->CopyRest();
  screens.ascii->CopyRest();
  screens.ansi->WriteFooter(kAnsiFooter);
  screens.ascii->WriteFooter(kAsciiFooter);
}

}  // namespace cord
