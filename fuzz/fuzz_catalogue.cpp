// SPDX-License-Identifier: MIT
// Fuzzes loading the disc catalogue from arbitrary bytes, the updater's way
// (N = the length over 244 rounded, halves to even; a last record padded with
// NUL bytes) and the editor's (whole records up to the 40th): every record
// loaded gives back its stored bytes exactly, group numbers of any bits included.
#include <cstdint>
#include <string>
#include <string_view>

#include "base/failure.h"
#include "fuzz_support.h"
#include "records/catalogue.h"

using namespace cord;

// One input, checked; libFuzzer saves it when a check stops the run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);

  // Halves go to the even neighbour: 122 bytes over a whole number of records
  // add a record only to an odd count.
  std::size_t whole = size / kDiscRecordSize;
  std::size_t part = size % kDiscRecordSize;
  std::size_t count =
      whole + (2 * part > kDiscRecordSize || (2 * part == kDiscRecordSize && whole % 2 == 1));

  std::vector<DiscRecord> entries;
  try {
    entries = CatalogueFromBytes(bytes);
  } catch (const Failure& failure) {
    FUZZ_CHECK(failure.number() == kOverflow && count > 32767);
    return 0;
  }
  FUZZ_CHECK(entries.size() == count);
  for (std::size_t k = 0; k < entries.size(); ++k) {
    std::string stored(bytes.substr(std::min(size, k * kDiscRecordSize), kDiscRecordSize));
    stored.resize(kDiscRecordSize, '\0');
    FUZZ_CHECK(EncodeDisc(entries[k]) == stored);
  }

  EditorSlots slots = SlotsFromBytes(bytes);
  for (std::size_t k = 0; k < slots.size(); ++k) {
    std::string stored = k < whole ? std::string(bytes.substr(k * kDiscRecordSize, kDiscRecordSize))
                                   : std::string(kDiscRecordSize, '\0');
    FUZZ_CHECK(EncodeDisc(slots[k]) == stored);
  }
  return 0;
}
