// SPDX-License-Identifier: MIT
// The buffered file kinds at the edges of their buffers: pieces written of
// every size around the buffer's, a 1Ah end met just before, at and after a
// buffer boundary, and whole files read that are larger than a buffer.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/failure.h"
#include "dos/dos_drives.h"
#include "dos/input_file.h"
#include "dos/record_file.h"
#include "dos/replacement_file.h"
#include "kit/files.h"
#include "kit/scratch_dir.h"
#include "platform/posix_fs.h"

namespace cord {
namespace {

// The size of the buffers the file kinds read and write with.
constexpr std::size_t kBuffer = 16384;

// Bytes 0..250 repeated, different at each position modulo 251, never 1Ah.
std::string Pattern(std::size_t n, std::size_t start = 0) {
  std::string bytes(n, '\0');
  for (std::size_t i = 0; i < n; ++i) {
    char c = static_cast<char>((start + i) % 251);
    bytes[i] = c == 0x1A ? 'z' : c;
  }
  return bytes;
}

class BufferEdgesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = std::filesystem::canonical(scratch_.path()).string();
    std::string error;
    drives_ = DosDrives::Open(RealFs(), root_, &error);
    ASSERT_TRUE(drives_.has_value()) << error;
  }

  test::ScratchDir scratch_;
  std::string root_;
  std::optional<DosDrives> drives_;
};

TEST_F(BufferEdgesTest, PiecesOfEverySizeAroundTheBufferArriveInOrder) {
  const std::vector<std::vector<std::size_t>> plans = {
      {10, kBuffer, 5},
      {kBuffer - 1, 1, 1},
      {kBuffer + 1, kBuffer - 2, 3 * kBuffer, 0, 7},
      {1, 2, 3, kBuffer - 6, kBuffer, kBuffer + 5},
  };
  for (const auto& plan : plans) {
    std::string expected;
    {
      ReplacementFile file(*drives_, "OUT.BIN");
      for (std::size_t size : plan) {
        std::string piece = Pattern(size, expected.size());
        if (size == 1) {
          file.WriteByte(static_cast<uint8_t>(piece[0]));
        } else {
          file.Write(piece);
        }
        expected += piece;
      }
      file.Commit();
    }
    EXPECT_EQ(test::ReadFile(root_ + "/OUT.BIN"), expected) << plan.size() << " pieces";
  }
}

TEST_F(BufferEdgesTest, InputEndsAtA1AhNearABufferBoundary) {
  for (std::size_t at : {kBuffer - 1, kBuffer, kBuffer + 1, 2 * kBuffer, 2 * kBuffer + 3}) {
    const std::string before = Pattern(at);
    test::WriteFile(root_ + "/IN.TXT", before + "\x1A" + Pattern(100));
    // Byte by byte.
    std::string got;
    {
      InputFile input(*drives_, "IN.TXT");
      while (!input.AtEnd()) got += static_cast<char>(input.ReadByte());
      int failure = 0;
      try {
        input.ReadByte();
      } catch (const Failure& f) {
        failure = f.number();
      }
      EXPECT_EQ(failure, 62) << at;
    }
    EXPECT_EQ(got, before) << at;
    // In runs, and in blocks of an odd size.
    got.clear();
    {
      InputFile input(*drives_, "IN.TXT");
      for (std::string_view run; !(run = input.Buffered()).empty(); input.Skip(run.size()))
        got += run;
      EXPECT_TRUE(input.AtEnd());
    }
    EXPECT_EQ(got, before) << at;
    got.clear();
    {
      InputFile input(*drives_, "IN.TXT");
      char block[1000];
      while (std::size_t n = input.Read(block, sizeof block)) got.append(block, n);
    }
    EXPECT_EQ(got, before) << at;
  }
}

TEST_F(BufferEdgesTest, WholeFilesLargerThanABufferAreReadWhole) {
  for (std::size_t size :
       {std::size_t{0}, std::size_t{1}, kBuffer, std::size_t{4096 * 3 + 1}, std::size_t{100017}}) {
    const std::string bytes = Pattern(size);
    test::WriteFile(root_ + "/ALL.DAT", bytes);
    RecordFile file(*drives_, "ALL.DAT", 100, /*create=*/false);
    EXPECT_EQ(file.Length(), size);
    EXPECT_EQ(file.ReadAll(), bytes) << size;
  }
}

}  // namespace
}  // namespace cord
