// SPDX-License-Identifier: MIT
#include "dos/cue_sheet.h"

#include <optional>
#include <vector>

#include "base/quoted_words.h"
#include "base/text_rules.h"

namespace cord {
namespace {

// One TRACK line and what its INDEX lines said.
struct Track {
  int line = 0;
  std::size_t file = 0;  // index into the sheet's files
  bool data = false;     // a mode whose sectors hold 2048 bytes of user data
  uint32_t sector_bytes = 2352;
  uint32_t data_offset = 0;
  std::optional<uint64_t> first_frame;  // its first INDEX (00 or 01)
  std::optional<uint64_t> data_frame;   // its INDEX 01
};

struct File {
  std::string name;
  bool binary = false;
  int line = 0;
};

// A track mode's layout; false for a mode that holds no data track here.
bool ModeLayout(const std::string& mode, Track* track) {
  struct Mode {
    const char* name;
    uint32_t sector_bytes;
    uint32_t data_offset;
  };
  static constexpr Mode kModes[] = {{"MODE1/2048", 2048, 0},
                                    {"MODE1/2352", 2352, 16},
                                    {"MODE2/2336", 2336, 8},
                                    {"MODE2/2352", 2352, 24}};
  for (const Mode& m : kModes) {
    if (mode == m.name) {
      track->data = true;
      track->sector_bytes = m.sector_bytes;
      track->data_offset = m.data_offset;
      return true;
    }
  }
  return false;
}

// mm:ss:ff as frames; nothing when it is not such a time.
std::optional<uint64_t> Frames(const std::string& time) {
  unsigned part[3] = {0, 0, 0};
  std::size_t k = 0;
  for (int p = 0; p < 3; ++p) {
    const std::size_t begin = k;
    while (k < time.size() && time[k] >= '0' && time[k] <= '9' && k - begin < 4) {
      part[p] = part[p] * 10 + static_cast<unsigned>(time[k++] - '0');
    }
    if (k == begin) return std::nullopt;
    if (p < 2 && (k >= time.size() || time[k++] != ':')) return std::nullopt;
  }
  if (k != time.size() || part[1] >= 60 || part[2] >= 75) return std::nullopt;
  return (uint64_t{part[0]} * 60 + part[1]) * 75 + part[2];
}

std::string AtLine(int line, const std::string& what) {
  return "line " + std::to_string(line) + ": " + what;
}

// The sheet's lines read into its files and tracks; a reason when one is
// at fault.
class SheetReader {
 public:
  bool Line(int number, std::string_view text, std::string* reason);
  std::vector<File> files;
  std::vector<Track> tracks;

 private:
  bool Index(int number, const std::vector<std::string>& words, std::string* reason);
};

bool SheetReader::Line(int number, std::string_view text, std::string* reason) {
  std::optional<std::vector<std::string>> words = QuotedWords(text);
  if (!words) {
    *reason = AtLine(number, "a quote is not closed");
    return false;
  }
  if (words->empty()) return true;
  const std::string command = UpperCase((*words)[0]);
  if (command == "FILE") {
    if (words->size() != 3 || (*words)[1].empty()) {
      *reason = AtLine(number, "FILE needs a file name and its type");
      return false;
    }
    files.push_back(File{(*words)[1], UpperCase((*words)[2]) == "BINARY", number});
    return true;
  }
  if (command == "TRACK") {
    if (files.empty()) {
      *reason = AtLine(number, "TRACK without a FILE before it");
      return false;
    }
    if (words->size() != 3) {
      *reason = AtLine(number, "TRACK needs a number and a mode");
      return false;
    }
    if (tracks.size() == kCueMaxTracks) {
      *reason = AtLine(number, "more than 99 tracks");
      return false;
    }
    Track track;
    track.line = number;
    track.file = files.size() - 1;
    ModeLayout(UpperCase((*words)[2]), &track);
    tracks.push_back(track);
    return true;
  }
  if (command == "INDEX") return Index(number, *words, reason);
  return true;  // PREGAP (no bytes in the file), REM, TITLE and the rest
}

bool SheetReader::Index(int number, const std::vector<std::string>& words, std::string* reason) {
  if (tracks.empty() || tracks.back().file != files.size() - 1) {
    *reason = AtLine(number, "INDEX without a TRACK of its FILE before it");
    return false;
  }
  std::optional<uint64_t> frame = words.size() == 3 ? Frames(words[2]) : std::nullopt;
  if (!frame) {
    *reason = AtLine(number, "INDEX needs a number and a time mm:ss:ff");
    return false;
  }
  Track& track = tracks.back();
  if (track.first_frame && *frame < *track.first_frame) {
    *reason = AtLine(number, "INDEX lies before the track's first index");
    return false;
  }
  if (!track.first_frame) track.first_frame = frame;
  if (words[1] == "01" || words[1] == "1") track.data_frame = frame;
  return true;
}

// Where `tracks[k]`, a data track, lies in its file: each track of the file
// before it covers its frames at its own sector size.
bool Place(const std::vector<Track>& tracks, std::size_t k, SectorLayout* layout,
           std::string* reason) {
  const Track& data = tracks[k];
  if (!data.data_frame) {
    *reason = AtLine(data.line, "the data track has no INDEX 01");
    return false;
  }
  uint64_t byte = 0;  // of the current track's first index
  const Track* before = nullptr;
  for (std::size_t j = 0; j <= k; ++j) {
    const Track& track = tracks[j];
    if (track.file != data.file) continue;
    if (!track.first_frame || (before != nullptr && *track.first_frame < *before->first_frame)) {
      *reason = AtLine(track.line, "the track has no INDEX, or one before the track above it");
      return false;
    }
    if (before != nullptr)
      byte += (*track.first_frame - *before->first_frame) * before->sector_bytes;
    before = &track;
  }
  layout->start = byte + (*data.data_frame - *data.first_frame) * data.sector_bytes;
  layout->sector_bytes = data.sector_bytes;
  layout->data_offset = data.data_offset;
  layout->end = 0;
  for (std::size_t j = k + 1; j < tracks.size(); ++j) {
    if (tracks[j].file != data.file) continue;
    if (tracks[j].first_frame && *tracks[j].first_frame > *data.first_frame) {
      layout->end = byte + (*tracks[j].first_frame - *data.first_frame) * data.sector_bytes;
    }
    break;
  }
  return true;
}

}  // namespace

CueSheet ReadCueSheet(std::string_view text) {
  CueSheet sheet;
  if (text.size() > kCueMaxBytes) {
    sheet.reason = "is longer than " + std::to_string(kCueMaxBytes / 1024) + " KiB";
    return sheet;
  }
  SheetReader reader;
  int number = 0;
  while (!text.empty()) {
    const std::string_view line = TakeLine(&text);
    ++number;
    if (line.size() > kCueMaxLine) {
      sheet.reason = AtLine(number, "longer than a CUE sheet's line");
      return sheet;
    }
    if (!reader.Line(number, line, &sheet.reason)) return sheet;
  }
  // The disc is read from its first track, as DOSBox reads it: a disc whose
  // first track is audio shows no files there, whatever tracks follow.
  std::size_t data = 0;
  while (data < reader.tracks.size() && !reader.tracks[data].data) ++data;
  if (data > 0 && data < reader.tracks.size()) {
    sheet.reason = AtLine(reader.tracks[0].line,
                          "the first track is audio, and DOS reads a disc from its first track");
    return sheet;
  }
  if (data < reader.tracks.size()) {
    const Track& track = reader.tracks[data];
    const File& file = reader.files[track.file];
    if (!file.binary) {
      sheet.reason = AtLine(file.line, "the data track's FILE is not BINARY");
      return sheet;
    }
    if (!Place(reader.tracks, data, &sheet.layout, &sheet.reason)) return sheet;
    sheet.file = file.name;
    sheet.file_line = file.line;
    sheet.read = true;
    return sheet;
  }
  sheet.reason = reader.tracks.empty() ? "names no TRACK" : "names no data track";
  return sheet;
}

}  // namespace cord
