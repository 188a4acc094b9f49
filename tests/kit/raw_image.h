// SPDX-License-Identifier: MIT
// BIN images of a CD's data track made from an ISO 9660 image, as a CD
// burner's raw copy stores them, with the CUE sheets that name them.
#pragma once

#include <cstddef>
#include <string>

namespace cord::test {

// How each 2048-byte sector of the image is stored.
enum class RawMode {
  kCooked,  // as it is (MODE1/2048)
  kMode1,   // 2352 bytes: sync 00 FF*10 00, header (MSF, mode 1), data, EDC/ECC zeroed
  kMode2,   // 2352 bytes: sync, header (MSF, mode 2), subheader of form 1, data, EDC/ECC zeroed
};

// `iso` (whole 2048-byte sectors) stored in `mode`; the sectors' addresses
// start at `first_sector` (the track's place on the disc after the 2-second
// lead-in).
std::string RawTrack(const std::string& iso, RawMode mode, unsigned first_sector = 0);

// `sectors` raw sectors of silence: an audio track's bytes.
std::string AudioTrack(unsigned sectors);

// `frames` (75 a second) as a CUE sheet writes a time: mm:ss:ff.
std::string CueTime(std::size_t frames);

// The word a CUE sheet's TRACK line gives `mode`: "MODE1/2048" and so on.
const char* CueModeName(RawMode mode);

}  // namespace cord::test
