// SPDX-License-Identifier: MIT
// Fuzzes loading ProBoard's group file from arbitrary bytes: storing gives
// back every byte loaded (a partial last record included), and renaming a
// group changes bytes 0 to 79 of its record and nothing else.
//
// Input: the file's bytes; their first two choose a group number to rename
// (from two below slot 0 to two above the last slot).
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "base/failure.h"
#include "base/fixed_text.h"
#include "fuzz_support.h"
#include "updater/group_file.h"

using namespace cord;

// One input, checked; libFuzzer saves it when a check stops the run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const int records = static_cast<int>(size / kGroupRecordSize);

  GroupFile groups;
  try {
    groups.FromBytes(bytes);
  } catch (const Failure& failure) {
    FUZZ_CHECK(failure.number() == kOverflow && records > 32767);
    return 0;
  }
  FUZZ_CHECK(groups.last_slot() == records);
  FUZZ_CHECK(groups.ToBytes() == bytes);

  if (size < 2) return 0;
  int k = (data[0] | data[1] << 8) % (records + 5) - 2;
  Text80 name;
  for (int i = 0; i < 80; ++i) name.data()[i] = static_cast<char>(i * 7 + data[0]);
  groups.SetGroupName(k, name);
  std::string expected(bytes);
  if (k >= 1 && k <= records) {
    std::memcpy(expected.data() + static_cast<std::size_t>(k - 1) * kGroupRecordSize, name.data(),
                80);
  }
  FUZZ_CHECK(groups.ToBytes() == expected);
  return 0;
}
