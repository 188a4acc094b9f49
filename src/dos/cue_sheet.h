// SPDX-License-Identifier: MIT
// A CUE sheet, the text file beside a CD's BIN image that DOSBox's `imgmount
// d disc.cue -t iso` takes: where the disc's data track lies. As in DOSBox,
// the disc's files are read from its first track: a data track with audio
// tracks after it (a mixed-mode game CD) is read, audio ignored; a sheet whose
// first track is audio has no files to show.
//
// The sheet, as read here: lines of words separated by blanks or tabs, ended
// by LF or CR LF; a word in double quotes may hold blanks. The commands read:
//
//   FILE "name" BINARY        the file the tracks below it are in, relative
//                             to the sheet's folder (WAVE, MP3, AIFF and
//                             MOTOROLA files hold audio only here)
//   TRACK nn MODE            a track of the current file: AUDIO, MODE1/2048,
//                             MODE1/2352, MODE2/2336, MODE2/2352 (others:
//                             CDG, CDI/... are no data track here)
//   INDEX nn mm:ss:ff        a point of the current track in the file, in
//                             minutes, seconds and frames (75 a second) from
//                             the file's start; INDEX 01 is where the track's
//                             data begins, INDEX 00 its pregap in the file
//   PREGAP mm:ss:ff          a pregap not held in the file: no bytes
//   POSTGAP, REM, CATALOG, TITLE, PERFORMER, SONGWRITER, FLAGS, ISRC,
//   CDTEXTFILE and any other command are ignored.
//
// A track's sectors follow one another in its file, each of the track's
// sector size; a track ends where the next track of the same file begins, or
// at the file's end. A sector's 2048 bytes of user data start at byte 0 of a
// 2048-byte sector, 16 of a raw mode-1 sector (12 bytes of sync, 4 of header),
// 24 of a raw mode-2 form-1 sector (sync, header, 8 of subheader), 8 of a
// 2336-byte mode-2 sector.
//
// Bounds: a sheet of at most kCueMaxBytes, lines of at most kCueMaxLine
// bytes, at most 99 tracks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace cord {

constexpr std::size_t kCueMaxBytes = 64 * 1024;
constexpr std::size_t kCueMaxLine = 1024;
constexpr int kCueMaxTracks = 99;

// How a data track's sectors are laid out in its file.
struct SectorLayout {
  uint64_t start = 0;            // byte offset of the track's first sector
  uint64_t end = 0;              // byte offset where the track ends; 0: the file's end
  uint32_t sector_bytes = 2048;  // 2048, 2336 or 2352
  uint32_t data_offset = 0;      // where a sector's 2048 bytes of user data begin
};

// The sheet's data track, or why there is none.
struct CueSheet {
  bool read = false;  // `file` and `layout` are the first data track's
  std::string file;   // as the FILE line names it
  int file_line = 0;  // the number of that FILE line, for messages
  SectorLayout layout;
  // When not read: what is wrong in the sysop's terms, to follow "CUE sheet
  // ": "line 3: TRACK without a FILE before it", "names no data track".
  std::string reason;
};

// Reads `text`, a whole sheet of at most kCueMaxBytes.
CueSheet ReadCueSheet(std::string_view text);

// The layout of a raw mode-1 BIN given without its sheet.
constexpr SectorLayout kRawMode1{0, 0, 2352, 16};

}  // namespace cord
