// SPDX-License-Identifier: MIT
// A DOS name parsed into its drive and the parts of its absolute form: which
// bytes fail it and where, which failure comes first, dots and blanks.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/failure.h"
#include "dos/drive_map.h"
#include "kit/memory_fs.h"

namespace cord {
namespace {

TEST(DosNameParse, ANameIsItsDriveAndTheAbsolutePartsOrAFailure) {
  MemoryFs fs;
  fs.AddFile("/board/c/CV/CORDVANE.CFG", "cfg");
  fs.AddLink("/board/c/CV/dosdevices/c:", "/board/c");
  fs.AddLink("/board/c/CV/dosdevices/d:", "/cd/d");
  fs.AddDirectory("/cd/d");
  std::string error;
  std::optional<DriveMap> map = DriveMap::Read(fs, "/board/c/CV", &error, false);
  ASSERT_TRUE(map.has_value()) << error;

  const std::string long_part(126, 'A');  // "D:\" and it: the longest absolute form
  struct Case {
    std::string name;
    int failure;
    const char* absolute;  // DosPath::Prefix of all its parts, when it parses
  };
  const Case cases[] = {
      {"D:\\DATA\\DISC07.ID", 0, "D:\\DATA\\DISC07.ID"},
      {"d:/data/disc07.id   ", 0, "D:\\DATA\\DISC07.ID"},
      {"D:\\DATA \\DISC07.ID", 0, "D:\\DATA\\DISC07.ID"},
      {"D:DATA", 0, "D:\\DATA"},
      {"DATA\\X", 0, "C:\\CV\\DATA\\X"},
      {"C:..\\X", 0, "C:\\X"},
      {"D:\\A\\..\\B", 0, "D:\\B"},
      {"D:\\A\\...\\B", 0, "D:\\B"},
      {"D:\\..\\B", 0, "D:\\B"},
      {"D:\\A\\.\\B\\. .\\", 0, "D:\\A"},
      {"D:\\", 0, "D:\\"},
      {"D:\\" + long_part, 0, nullptr},
      {"D:\\" + long_part + "A", kBadFileName, nullptr},
      {"D:\\" + long_part + "\\..\\X", 0, "D:\\X"},
      // A refused byte anywhere: in the first four bytes of a part, past
      // them, at its end, as the last byte of the name.
      {"D:\\DI<C\\X", kBadFileName, nullptr},
      {"D:\\DATA\\DISC0|7.ID", kBadFileName, nullptr},
      {"D:\\DATA\\DISC07.I+", kBadFileName, nullptr},
      {"D:\\DATA\\DISC07.ID\x01", kBadFileName, nullptr},
      {"D:\\A:B", kBadFileName, nullptr},
      {"1:\\X", kBadFileName, nullptr},
      {"", kBadFileName, nullptr},
      {"   ", kBadFileName, nullptr},
      // A refused byte before a drive without an entry, that before a name
      // too long.
      {"Q:\\X", kDeviceUnavailable, nullptr},
      {"Q:\\X;Y", kBadFileName, nullptr},
      {"Q:\\" + long_part + "AAAA", kDeviceUnavailable, nullptr},
  };
  for (const Case& c : cases) {
    const DosPath path = map->Parse(c.name);
    EXPECT_EQ(path.failure, c.failure) << '"' << c.name << '"';
    if (c.failure == 0 && c.absolute != nullptr) {
      EXPECT_EQ(path.Prefix(path.count), c.absolute) << '"' << c.name << '"';
    }
  }
}

}  // namespace
}  // namespace cord
