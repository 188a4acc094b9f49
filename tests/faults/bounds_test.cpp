// SPDX-License-Identifier: MIT
// The bounds on what an input may cost a run, each met at its worst: a CD
// image whose root folder holds two million records, a folder of more names
// than a disc's folder holds, a template past its limit and a sparse one of
// a gigabyte. Each is a clear failure or note, and the run's peak memory is
// printed as a figure (docs/reliability.md).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <tuple>

#include "fault_support.h"
#include "kit/process.h"
#include "updater/board_fixture.h"
#include "updater/screen_merge.h"

namespace cord::test {
namespace {

using namespace std::string_literals;

constexpr std::size_t kSector = 2048;

void Both32(std::string& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>(value >> (8 * i));
  for (int i = 3; i >= 0; --i) out += static_cast<char>(value >> (8 * i));
}

// One directory record of `name` (ECMA-119 9.1).
std::string Record(const std::string& name, uint32_t extent, uint32_t size, bool folder) {
  std::string record(2, '\0');
  Both32(record, extent);
  Both32(record, size);
  record.append(7, '\0');
  record += static_cast<char>(folder ? 2 : 0);
  record.append(2, '\0');
  record += "\x01\x00\x00\x01"s;
  record += static_cast<char>(name.size());
  record += name;
  if (record.size() % 2 != 0) record += '\0';
  record[0] = static_cast<char>(record.size());
  return record;
}

// Sectors of 34-byte file records (the smallest a record is, 60 to a
// sector), after the folder's own two records.
std::string FolderOfRecords(uint32_t self, uint32_t parent, uint32_t sectors, std::size_t records,
                            bool unique, const std::string& more = "") {
  std::string body;
  std::string sector = Record(std::string(1, '\0'), self, sectors * kSector, true) +
                       Record(std::string(1, '\1'), parent, sectors * kSector, true) + more;
  std::string file = Record("A", 0, 0, false);
  for (std::size_t i = 0; i < records; ++i) {
    if (unique) {
      std::string name = std::to_string(i);
      file = Record("F" + std::string(6 - std::min<std::size_t>(6, name.size()), '0') + name, 0, 0,
                    false);
    }
    if (sector.size() + file.size() > kSector) {
      sector.resize(kSector, '\0');
      body += sector;
      sector.clear();
    }
    sector += file;
  }
  sector.resize(kSector, '\0');
  body += sector;
  body.resize(static_cast<std::size_t>(sectors) * kSector, '\0');
  return body;
}

uint32_t SectorsFor(std::size_t records, bool unique) {
  return static_cast<uint32_t>((records + 2) / (kSector / (unique ? 40 : 34)) + 1);
}

// An image whose root folder holds `records` file records and `folders`
// folders of `each` records: the worst a disc's directory bytes can cost
// its reader. The names are all "A", or `unique` ("F000000" on). Written to
// `path` a folder at a time.
void WriteImageOfRecords(const std::string& path, std::size_t records, int folders,
                         std::size_t each, bool unique) {
  constexpr uint32_t kRoot = 20;
  const uint32_t root_sectors = SectorsFor(records + static_cast<std::size_t>(folders), unique);
  const uint32_t folder_sectors = SectorsFor(each, unique);
  const uint32_t total = kRoot + root_sectors + static_cast<uint32_t>(folders) * folder_sectors;
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  std::string head(kRoot * kSector, '\0');
  std::string pvd(kSector, '\0');
  pvd[0] = 1;
  pvd.replace(1, 5, "CD001");
  pvd[6] = 1;
  std::string size;
  Both32(size, total);
  pvd.replace(80, 8, size);
  pvd.replace(8, 64, std::string(64, ' '));
  pvd.replace(120, 4, "\x01\x00\x00\x01"s);  // one volume in the set, the first
  pvd.replace(124, 4, "\x01\x00\x00\x01"s);
  pvd.replace(128, 4, "\x00\x08\x08\x00"s);                  // the logical block: 2048, both orders
  pvd.replace(132, 8, "\x0a\x00\x00\x00\x00\x00\x00\x0a"s);  // path table size
  pvd[140] = 18;                                             // ... and place
  pvd[151] = 19;
  pvd.replace(156, 34, Record(std::string(1, '\0'), kRoot, root_sectors * kSector, true));
  pvd.replace(190, 623, std::string(623, ' '));
  for (std::size_t date : {813u, 830u, 847u, 864u}) pvd.replace(date, 16, std::string(16, '0'));
  pvd[881] = 1;
  head.replace(16 * kSector, kSector, pvd);
  head.replace(17 * kSector, 7,
               "\xff"
               "CD001\x01");
  std::string subfolders;
  for (int i = 0; i < folders; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "D%05d", i);
    subfolders += Record(name, kRoot + root_sectors + static_cast<uint32_t>(i) * folder_sectors,
                         folder_sectors * kSector, true);
  }
  std::string body =
      head + FolderOfRecords(kRoot, kRoot, root_sectors, records, unique, subfolders);
  ASSERT_EQ(write(fd, body.data(), body.size()), static_cast<ssize_t>(body.size()));
  for (int i = 0; i < folders; ++i) {
    body = FolderOfRecords(kRoot + root_sectors + static_cast<uint32_t>(i) * folder_sectors, kRoot,
                           folder_sectors, each, unique);
    ASSERT_EQ(write(fd, body.data(), body.size()), static_cast<ssize_t>(body.size()));
  }
  close(fd);
}

// The usual board with drive D: enabled, where the catalogue's second disc
// would be.
void BoardWithDriveD(Board& board) {
  board.StandardSettings();
  board.Drives("CD");
  board.Catalogue({Board::Disc(2.0f, "Games (online)", "Games (offline)", "GAMES", "\\GAMES.ID"),
                   Board::Disc(5.0f, "Tools (online)", "Tools (offline)", "TOOLS", "\\TOOLS.ID")});
  board.GroupFile(Board::Groups(6));
  board.Templates("C: " + Placeholder('C', 20) + "\r\nD: " + Placeholder('D', 20) + "\r\n",
                  "C: " + Placeholder('C', 20) + "\r\nD: " + Placeholder('D', 20) + "\r\n");
  board.Write("GAMES.ID", "");
}

// One run of the updater on `board`, bounded at 60 s: how it ended, its
// output and its peak memory.
struct MeasuredRun {
  BoundedEnd end;
  std::string output;
};
MeasuredRun Measured(Board& board, const Launch& launch = {}) {
  ScratchDir capture;
  const std::string output = capture / "output";
  MeasuredRun run;
  // The child's peak counts the pages it shares with this process when it
  // is forked: as few as can be, so that the figure is the program's.
  malloc_trim(0);
  run.end = WaitWithin(Start(CORDVANE_BIN, board.c(), launch, output), std::chrono::seconds(60));
  run.output = FileExists(output) ? ReadFile(output) : "";
  return run;
}

// The peak memory a run may take on the worst disc: the stated figure.
constexpr long kImagePeakKb = 160 * 1024;

TEST(BoundsTest, DirectoryBytesGivenToTheImageLibraryAreBounded) {
#if defined(__SANITIZE_ADDRESS__)
  // Its shadow memory and quarantine are the sanitizer's, and its address
  // space a great deal more than ulimit -v lets through.
  GTEST_SKIP() << "a sanitized program's memory is not the program's own";
#endif
  struct Case {
    const char* what;
    std::size_t records;  // in the root folder
    int folders;          // below it
    std::size_t each;     // records in each
    bool unique;          // the names differ
  };
  const Case cases[] = {
      // 64 MB of records in the root: refused from the root's size.
      {"1.96 million records in the root", 1'960'000, 0, 0, false},
      // Just below 8 MB of records, all parsed: the worst a readable disc costs.
      {"240,000 records in the root", 240'000, 0, 0, false},
      {"195,000 names in the root", 195'000, 0, 0, true},
      // Folders of their own size each, more than 8 MB together: refused by
      // the reads past the budget.
      {"100 folders of 40,000 records", 0, 100, 40'000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Board board;
    BoardWithDriveD(board);
    const std::string image = board.c("BIG.ISO");
    WriteImageOfRecords(image, c.records, c.folders, c.each, c.unique);
    board.Link("dosdevices/d:", image);
    long peak = 0;
    for (bool limited : {false, true}) {
      Launch launch;
      // Address space for the program and the stated figure, no more.
      if (limited) launch.limits.push_back({RLIMIT_AS, rlim_t{256} << 20});
      const MeasuredRun run = Measured(board, launch);
      ASSERT_TRUE(run.end.ended);
      ASSERT_TRUE(WIFEXITED(run.end.status)) << run.end.status;
      EXPECT_EQ(WEXITSTATUS(run.end.status), 0) << run.output;
      // No library exit and no stop report: a disc past the bounds is a drive
      // that reads as empty, with the line that says why.
      if (c.records == 240'000) {
        EXPECT_EQ(run.output, "") << "a disc within the budget is read";
      } else {
        EXPECT_EQ(run.output.rfind("Drive D: is broken, read as empty: ", 0), 0) << run.output;
        EXPECT_NE(run.output.find("disc cannot be read: "), std::string::npos) << run.output;
      }
      EXPECT_NE(board.Read("PB/TXT/CORDVANE.ASC").find("D: Unrecognized CD!"), std::string::npos);
      EXPECT_LT(run.end.peak_kb, kImagePeakKb) << limited;
      peak = std::max(peak, run.end.peak_kb);
    }
    Figure(std::string("bounds: peak KB of a run, image with ") + c.what, peak);
  }
}

// What `cordvane --check` prints on `board`.
std::string Check(Board& board) {
  return RunProgram(CORDVANE_BIN, board.c(), "", {"--check"}).output;
}

TEST(BoundsTest, NamesListedPerFolderStopAtWhatAFatFolderHolds) {
  const std::string note = " holds more than 65536 names: only the first 65536 the host lists";
  struct Case {
    const char* what;
    std::size_t names;  // in drive D:'s root, where the check looks for TOOLS.ID
    bool cut;
  };
  const Case cases[] = {
      {"65,536 names", 65'536, false},
      {"65,537 names", 65'537, true},
      {"300,000 names", 300'000, true},
  };
  // One board whose folder grows from case to case: the names are made once.
  Board board;
  BoardWithDriveD(board);
  const std::string root = board.MapDrive('D');
  std::size_t made = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (std::size_t i = made; i < c.names; ++i, ++made) {
      const int fd =
          open((root + "/F" + std::to_string(i)).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
      ASSERT_GE(fd, 0);
      close(fd);
    }
    const std::string checked = Check(board);
    EXPECT_EQ(checked.find(root + note) != std::string::npos, c.cut) << checked;
    const MeasuredRun run = Measured(board);
    ASSERT_TRUE(run.end.ended);
    EXPECT_EQ(run.output, "");
    EXPECT_NE(board.Read("PB/TXT/CORDVANE.ASC").find("C: GAMES"), std::string::npos);
    Figure(std::string("bounds: peak KB of a run, drive root of ") + c.what, run.end.peak_kb);
  }
}

TEST(BoundsTest, NamesPerFolderOfAnImageStopAtWhatAFatFolderHolds) {
  for (std::size_t names : {std::size_t{65'536}, std::size_t{65'537}}) {
    SCOPED_TRACE(names);
    Board board;
    BoardWithDriveD(board);
    const std::string image = board.c("NAMES.ISO");
    WriteImageOfRecords(image, names, 0, 0, /*unique=*/true);
    board.Link("dosdevices/d:", image);
    const std::string checked = Check(board);
    EXPECT_EQ(checked.find("a folder holds more than 65536 names") != std::string::npos,
              names > 65'536)
        << checked;
  }
}

// A template of `size` bytes that holds no data but its last line (a sparse
// file, as a board account could plant one).
void SparseTemplate(const std::string& path, uint64_t size, const std::string& last) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(pwrite(fd, last.data(), last.size(), static_cast<off_t>(size - last.size())),
            static_cast<ssize_t>(last.size()));
  close(fd);
}

TEST(BoundsTest, TemplatesPastTheirLimitAreRefusedFromTheirSize) {
  struct Case {
    const char* what;
    uint64_t size;
    bool refused;
  };
  const Case cases[] = {
      {"at the limit (128 MB)", kTemplateLimit, false},
      {"a byte past it", kTemplateLimit + 1, true},
      {"1 GB", uint64_t{1} << 30, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Board board;
    BoardWithDriveD(board);
    const std::string last =
        "C: " + Placeholder('C', 20) + "\r\nD: " + Placeholder('D', 20) + "\r\n";
    board.MapDrive('D');
    SparseTemplate(board.c("CV/CORDVANE.ANS"), c.size, last);
    board.Write("PB/TXT/CORDVANE.ANS", "old ansi");
    const MeasuredRun run = Measured(board);
    ASSERT_TRUE(run.end.ended);
    ASSERT_TRUE(WIFEXITED(run.end.status));
    EXPECT_EQ(WEXITSTATUS(run.end.status), 0);
    if (c.refused) {
      EXPECT_TRUE(run.output.starts_with("\nOut of memory in line 0 of module CORDVANE"))
          << run.output;
      EXPECT_NE(run.output.find("template C:\\CV\\CORDVANE.ANS is " + std::to_string(c.size) +
                                " bytes, more than a screen is made from (134217728)"),
                std::string::npos)
          << run.output;
      EXPECT_EQ(board.Read("PB/TXT/CORDVANE.ANS"), "old ansi");
    } else {
      EXPECT_EQ(run.output, "");
      struct stat info;
      ASSERT_EQ(stat(board.c("PB/TXT/CORDVANE.ANS").c_str(), &info), 0);
      EXPECT_GT(static_cast<uint64_t>(info.st_size), kTemplateLimit - 100);
    }
    Figure(std::string("bounds: peak KB of a run, template ") + c.what, run.end.peak_kb);
  }
}

}  // namespace
}  // namespace cord::test
