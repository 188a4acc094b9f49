#include "updater/screen_merge.h"

#include <cmath>
#include <cstring>

#include "base/drive_letter.h"
#include "base/failure.h"
#include "base/real.h"
#include "base/text_rules.h"

namespace cord {

const std::string_view kAnsiFooter = "\x1b[0mDisc status by CORDVANE v1.0\xe0\r\n";
const std::string_view kAsciiFooter = "Disc status by CORDVANE v1.0\xe0\r\n";

namespace {

constexpr uint8_t kStart = 0x01;
constexpr uint8_t kEnd = 0x02;

}  // namespace

ScreenMerge::ScreenMerge(DosDrives& drives, std::string_view output_path)
    : output_(std::make_unique<ReplacementFile>(drives, output_path)) {}

void ScreenMerge::OpenTemplate(DosDrives& drives, std::string_view template_path) {
  template_ = std::make_unique<InputFile>(drives, template_path);
}

void ScreenMerge::AdvanceToDrive(int i) {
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
      output_->Write(run.substr(0, n));
      template_->Skip(n);
      if (template_->AtEnd()) return;
      continue;
    }
    // A placeholder's or stray end's byte, or reading at the end (failure 62).
    uint8_t c = template_->ReadByte();
    if (c == kStart) {
      uint8_t letter = template_->ReadByte();
      if (DriveNumber(static_cast<char>(letter)) != i) return;
      width_ = 1.0f;
      do {
        c = template_->ReadByte();
        width_ += 1.0f;
      } while (c != kEnd && !template_->AtEnd());
    }
    if (c == kEnd) return;
    output_->WriteByte(c);
    if (template_->AtEnd()) return;
  }
}

void ScreenMerge::WriteField(std::string name) {
  std::string text = CleanField(name);
  float length = static_cast<float>(text.size());
  if (width_ >= 1.0f && width_ < length) {
    // A name wider than its field is cut to the field.
    text.resize(static_cast<std::size_t>(width_));
    length = width_;
  }
  int blanks = ToWhole(width_ - length);
  if (blanks < 0) Fail(kIllegalFunctionCall);
  output_->Write(text);
  output_->Write(std::string(static_cast<std::size_t>(blanks), ' '));
}

void ScreenMerge::CopyRest() {
  // An exhausted template copies nothing, so a template may end right after
  // its last placeholder.
  // Straight from the template's buffer, without a copy between.
  for (std::string_view run; !(run = template_->Buffered()).empty();) {
    output_->Write(run);
    template_->Skip(run.size());
  }
}

void ScreenMerge::WriteFooter(std::string_view footer) { output_->Write(footer); }

void ScreenMerge::Finish() {
  template_.reset();
  output_->Finish();
}

void ScreenMerge::Commit() {
  Finish();
  output_->Commit();
}

Screens OpenScreens(DosDrives& drives, SettingsRecord& settings) {
  std::string text_dir = DirPrefix(settings.TextFilesDir);
  std::string program_dir = DirPrefix(settings.CordvaneDir);
  Screens screens;
  screens.ansi = std::make_unique<ScreenMerge>(drives, text_dir + "CORDVANE.ANS");
  screens.ascii = std::make_unique<ScreenMerge>(drives, text_dir + "CORDVANE.ASC");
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
