// SPDX-License-Identifier: MIT
// MemoryFs's cases: those of the host's behaviour run on the fake and on the
// kernel alike (HostCase), those of the fake's own instruments on it alone.
#include "kit/memory_fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kit/host_under_test.h"

namespace cord {
namespace {

using Names = std::vector<std::string>;
using test::HostKind;
using test::HostUnderTest;

// Everything from the offset of `fd` on, read in small pieces so that each
// read starts where the last one stopped (and a little more at most, should
// the offset never reach the end).
std::string ReadRest(HostFs& fs, int fd) {
  std::string text;
  char piece[2];
  for (int reads = 0; reads < 100; ++reads) {
    ssize_t n = fs.Read(fd, piece, sizeof piece);
    if (n <= 0) {
      EXPECT_EQ(n, 0);
      return text;
    }
    text.append(piece, static_cast<std::size_t>(n));
  }
  ADD_FAILURE() << "no end after " << text.size() << " bytes";
  return text;
}

ssize_t WriteText(HostFs& fs, int fd, std::string_view text) {
  return fs.Write(fd, text.data(), text.size());
}

// 0 after opening `path` and closing it again, or the open's failure.
int TryOpen(HostFs& fs, const std::string& path, int flags, mode_t mode = 0644) {
  int fd = fs.Open(path, flags, mode);
  if (fd < 0) return fd;
  EXPECT_EQ(fs.Close(fd), 0);
  return 0;
}

// Runs `call` on a descriptor of `path` opened read-only.
int WithFd(HostFs& fs, const std::string& path, const std::function<int(int)>& call) {
  int fd = fs.Open(path, O_RDONLY);
  if (fd < 0) return fd;
  int result = call(fd);
  EXPECT_EQ(fs.Close(fd), 0);
  return result;
}

ino_t InodeOf(HostUnderTest& host, const std::string& path) {
  FileInfo info;
  EXPECT_EQ(host.LinkStat(path, &info), 0) << path;
  return info.inode;
}

// The names under `dir` with their kind, mode, owner, inode and bytes.
std::string DescribeTree(HostUnderTest& host, const std::string& dir) {
  std::string text;
  for (const std::string& name : host.List(dir.empty() ? "/" : dir)) {
    const std::string path = dir + "/" + name;
    FileInfo info;
    EXPECT_EQ(host.LinkStat(path, &info), 0) << path;
    text += path + " " + std::to_string(info.mode) + " " + std::to_string(info.owner) + " " +
            std::to_string(info.inode);
    if (S_ISREG(info.mode)) text += " [" + host.Contents(path).value_or("?") + "]";
    text += "\n";
    if (S_ISDIR(info.mode)) text += DescribeTree(host, path);
  }
  return text;
}

// The whole tree and the open descriptor count: what a call that must do
// nothing may not change. Taken as root where the host can, so that no
// permission hides a name.
std::string Describe(HostUnderTest& host) {
  const uid_t user = host.user();
  const gid_t group = host.group();
  if (host.AnyUser()) host.SetUser(0, 0);
  std::string text =
      "fds=" + std::to_string(host.OpenDescriptors()) + "\n" + DescribeTree(host, "");
  if (host.AnyUser()) host.SetUser(user, group);
  return text;
}

// Why a case of other users is skipped on the kernel.
constexpr const char* kNeedsRoot = "cases of other users need root on the kernel (setfsuid, chown)";

// A call's answer with a detail of what it gave folded in, or its failure.
long WithDetail(long answer, long detail) { return answer < 0 ? answer : answer * 1000 + detail; }

// The host's behaviour, the same on both: each case runs on a MemoryFs and on
// the kernel in a scratch directory, so that the fake is held to the kernel.
class HostCase : public ::testing::TestWithParam<HostKind> {
 protected:
  HostUnderTest host{GetParam()};
  HostFs& fs = host.fs();
};

INSTANTIATE_TEST_SUITE_P(Hosts, HostCase, ::testing::Values(HostKind::kMemory, HostKind::kKernel),
                         [](const ::testing::TestParamInfo<HostKind>& info) {
                           return info.param == HostKind::kMemory ? "Memory" : "Kernel";
                         });

// ---- Path resolution ----

// Files, directories and links of every kind a path can meet.
void PopulateForResolution(HostUnderTest& host) {
  host.AddFile("/d/file", "hello");
  host.AddDirectory("/d/sub");
  host.AddLink("/d/rel", "file");
  host.AddLink("/d/abs", "/d/file");
  host.AddLink("/d/sub/up", "../file");
  host.AddLink("/d/into", "sub");
  host.AddLink("/d/chain", "into/up");
  host.AddLink("/d/dangling", "missing");
  host.AddLink("/d/loop", "loop2");
  host.AddLink("/d/loop2", "loop");
  host.AddLink("/d/root", "/");
  host.SetCurrentDirectory("/d/sub");
}

TEST_P(HostCase, StatFollowsLinksAndLinkStatStopsAtTheLast) {
  PopulateForResolution(host);
  struct Case {
    const char* path;
    int stat;
    const char* reaches;  // the path Stat lands on, when it succeeds
    int link_stat;
    bool is_link;  // what LinkStat sees
  };
  const Case cases[] = {
      {"/d/file", 0, "/d/file", 0, false},
      {"/d/rel", 0, "/d/file", 0, true},
      {"/d/abs", 0, "/d/file", 0, true},
      {"/d/sub/up", 0, "/d/file", 0, true},
      // A relative target is taken from the link's own directory, /d/sub.
      {"/d/into/up", 0, "/d/file", 0, true},
      {"/d/chain", 0, "/d/file", 0, true},
      {"/d/root/d/file", 0, "/d/file", 0, false},
      {"/d/./sub/../file", 0, "/d/file", 0, false},
      {"/d/sub/../../d//file", 0, "/d/file", 0, false},
      {"up", 0, "/d/file", 0, true},
      {"../rel", 0, "/d/file", 0, true},
      // A trailing slash follows the link, even for LinkStat.
      {"/d/into/", 0, "/d/sub", 0, false},
      {"/d/dangling", -ENOENT, nullptr, 0, true},
      {"/d/loop", -ELOOP, nullptr, 0, true},
      {"/d/loop/x", -ELOOP, nullptr, -ELOOP, false},
      {"/d/missing/x", -ENOENT, nullptr, -ENOENT, false},
      {"/d/file/x", -ENOTDIR, nullptr, -ENOTDIR, false},
      {"/d/file/", -ENOTDIR, nullptr, -ENOTDIR, false},
      {"/d/rel/", -ENOTDIR, nullptr, -ENOTDIR, false},
      {"", -ENOENT, nullptr, -ENOENT, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    FileInfo info;
    ASSERT_EQ(fs.Stat(host.At(c.path), &info), c.stat);
    if (c.reaches != nullptr) {
      EXPECT_EQ(info.inode, InodeOf(host, c.reaches));
    }
    FileInfo link;
    ASSERT_EQ(host.LinkStat(c.path, &link), c.link_stat);
    if (c.link_stat == 0) {
      EXPECT_EQ(S_ISLNK(link.mode), c.is_link);
    }
  }
  // The root's ".." is the root (the kernel's scratch directory has a parent).
  if (host.memory() != nullptr) {
    FileInfo info;
    EXPECT_EQ(fs.Stat("/../d//file", &info), 0);
    EXPECT_EQ(info.inode, InodeOf(host, "/d/file"));
  }
}

TEST_P(HostCase, ReadLinkGivesTheTargetText) {
  PopulateForResolution(host);
  struct Case {
    const char* path;
    int result;
    const char* target;
  };
  const Case cases[] = {
      {"/d/rel", 0, "file"},    {"/d/dangling", 0, "missing"}, {"/d/into/up", 0, "../file"},
      {"/d/file", -EINVAL, ""}, {"/d/none", -ENOENT, ""},
  };
  for (const Case& c : cases) {
    std::string target;
    EXPECT_EQ(fs.ReadLink(host.At(c.path), &target), c.result) << c.path;
    EXPECT_EQ(target, c.target) << c.path;
  }
}

TEST_P(HostCase, OpenFollowsTheLastLinkUnlessTold) {
  PopulateForResolution(host);
  struct Case {
    const char* path;
    int flags;
    int result;
  };
  const Case cases[] = {
      {"/d/rel", O_RDONLY, 0},
      {"/d/rel", O_RDONLY | O_NOFOLLOW, -ELOOP},
      {"/d/into/../file", O_RDONLY | O_NOFOLLOW, 0},
      {"/d/into", O_RDONLY | O_DIRECTORY, 0},
      {"/d/into", O_RDONLY | O_DIRECTORY | O_NOFOLLOW, -ENOTDIR},
      {"/d/rel", O_RDONLY | O_DIRECTORY, -ENOTDIR},
      {"/d/loop", O_RDONLY, -ELOOP},
      // O_EXCL takes the link itself as the existing name, dangling or not.
      {"/d/dangling", O_WRONLY | O_CREAT | O_EXCL, -EEXIST},
      {"/d/rel", O_WRONLY | O_CREAT | O_EXCL, -EEXIST},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TryOpen(fs, host.At(c.path), c.flags), c.result)
        << c.path << " flags " << std::oct << c.flags;
  }
  EXPECT_FALSE(host.Exists("/d/missing"));
}

TEST_P(HostCase, CreatingThroughADanglingLinkMakesItsTarget) {
  PopulateForResolution(host);
  int fd = fs.Open(host.At("/d/dangling"), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(WriteText(fs, fd, "made"), 4);
  EXPECT_EQ(fs.Close(fd), 0);
  EXPECT_EQ(host.Contents("/d/missing"), "made");
  std::string target;
  EXPECT_EQ(fs.ReadLink(host.At("/d/dangling"), &target), 0);
}

TEST_P(HostCase, FortyLinksAreFollowedButNotFortyOne) {
  for (int count : {40, 41}) {
    const std::string dir = "/" + std::to_string(count);
    host.AddFile(dir + "/f", "x");
    for (int i = 0; i < count; ++i) {
      host.AddLink(dir + "/l" + std::to_string(i),
                   i + 1 < count ? "l" + std::to_string(i + 1) : dir + "/f");
    }
    FileInfo info;
    EXPECT_EQ(fs.Stat(host.At(dir + "/l0"), &info), count <= 40 ? 0 : -ELOOP) << count << " links";
  }
}

// ---- Calls relative to a directory handle ----

// The handle the drive layer holds on a directory, and what is in it.
void PopulateForHandles(HostUnderTest& host) {
  host.AddFile("/d/file", "abc");
  host.AddFile("/d/sub/inner", "i");
  host.AddLink("/d/link", "file");
  host.AddLink("/d/dangling", "missing");
  host.AddLink("/d/linked", "sub");
}

// The kind of file open on `fd` (S_IFREG and so on), or the failure.
long KindOf(HostFs& fs, int fd) {
  FileInfo info;
  const int answer = fs.FileStat(fd, &info);
  return answer < 0 ? answer : static_cast<long>(info.mode & S_IFMT);
}

TEST_P(HostCase, CallsThroughAHandleFollowNoLink) {
  using Call = std::function<long(HostUnderTest&, int dir)>;
  // Opens `name` in `dir` with `flags`: the kind of what was opened.
  auto open_at = [](const char* name, int flags) {
    return Call([=](HostUnderTest& h, int dir) {
      const int fd = h.fs().OpenAt(dir, name, flags, 0644);
      if (fd < 0) return long(fd);
      const long kind = KindOf(h.fs(), fd);
      EXPECT_EQ(h.fs().Close(fd), 0);
      return kind;
    });
  };
  auto stat_at = [](const char* name) {
    return Call([=](HostUnderTest& h, int dir) {
      FileInfo info;
      const int answer = h.fs().StatAt(dir, name, &info);
      return answer < 0 ? long(answer) : long(info.mode & S_IFMT);
    });
  };
  auto read_link_at = [](const char* name) {
    return Call([=](HostUnderTest& h, int dir) {
      std::string target;
      const int answer = h.fs().ReadLinkAt(dir, name, &target);
      return WithDetail(answer, long(target.size()));
    });
  };
  auto unlink_at = [](const char* name) {
    return Call([=](HostUnderTest& h, int dir) { return long(h.fs().UnlinkAt(dir, name)); });
  };
  auto rename_at = [](const char* from, const char* to) {
    return Call([=](HostUnderTest& h, int dir) { return long(h.fs().RenameAt(dir, from, to)); });
  };
  auto access_at = [](const char* name, int mode) {
    return Call([=](HostUnderTest& h, int dir) { return long(h.fs().AccessAt(dir, name, mode)); });
  };
  // Opens `path` by whole path with no link on the way.
  auto open_no_links = [](const char* path, int flags) {
    return Call([=](HostUnderTest& h, int) {
      const int fd = h.fs().OpenNoLinks(h.At(path), flags);
      if (fd < 0) return long(fd);
      const long kind = KindOf(h.fs(), fd);
      EXPECT_EQ(h.fs().Close(fd), 0);
      return kind;
    });
  };
  struct Case {
    const char* what;
    Call call;
    long result;
  };
  const Case cases[] = {
      {"open a file", open_at("file", O_RDONLY), S_IFREG},
      {"open a link", open_at("link", O_RDONLY), -ELOOP},
      {"open a link to a directory", open_at("linked", O_RDONLY | O_DIRECTORY), -ENOTDIR},
      {"O_PATH holds the link itself", open_at("link", O_PATH), S_IFLNK},
      {"O_PATH on a file", open_at("file", O_PATH), S_IFREG},
      {"open a directory", open_at("sub", O_RDONLY | O_DIRECTORY), S_IFDIR},
      {"O_DIRECTORY on a file", open_at("file", O_RDONLY | O_DIRECTORY), -ENOTDIR},
      {"open a missing name", open_at("missing", O_RDONLY), -ENOENT},
      {"create through a dangling link", open_at("dangling", O_WRONLY | O_CREAT), -ELOOP},
      {"create a new name", open_at("new", O_WRONLY | O_CREAT | O_EXCL), S_IFREG},
      {"an unnamed file in the directory", open_at(".", O_TMPFILE | O_RDWR), S_IFREG},
      {"stat a link", stat_at("link"), S_IFLNK},
      {"stat the directory itself", stat_at("."), S_IFDIR},
      {"stat a missing name", stat_at("missing"), -ENOENT},
      {"read a link", read_link_at("link"), 4},
      {"read a file as a link", read_link_at("file"), -EINVAL},
      {"unlink a file", unlink_at("file"), 0},
      {"unlink a link, not its file", unlink_at("link"), 0},
      {"unlink a directory", unlink_at("sub"), -EISDIR},
      {"unlink a missing name", unlink_at("missing"), -ENOENT},
      {"rename a file", rename_at("file", "moved"), 0},
      {"rename a directory over a file", rename_at("sub", "file"), -ENOTDIR},
      {"rename a missing name", rename_at("missing", "moved"), -ENOENT},
      {"access a file", access_at("file", R_OK | W_OK), 0},
      {"access a dangling link itself", access_at("dangling", F_OK), 0},
      {"access a missing name", access_at("missing", F_OK), -ENOENT},
      {"whole path, no link", open_no_links("/d/sub/inner", O_RDONLY), S_IFREG},
      {"whole path through a link", open_no_links("/d/linked/inner", O_RDONLY), -ELOOP},
      {"whole path to a link", open_no_links("/d/link", O_RDONLY), -ELOOP},
      {"whole path to a link, O_PATH", open_no_links("/d/link", O_PATH), -ELOOP},
      {"whole path to a link itself", open_no_links("/d/link", O_PATH | O_NOFOLLOW), S_IFLNK},
      {"whole path to a link, a directory wanted",
       open_no_links("/d/linked", O_RDONLY | O_DIRECTORY), -ELOOP},
      {"whole path to a link, a directory wanted, O_NOFOLLOW",
       open_no_links("/d/linked", O_RDONLY | O_DIRECTORY | O_NOFOLLOW), -ENOTDIR},
      {"O_PATH on a link, a directory wanted", open_at("linked", O_PATH | O_DIRECTORY), -ENOTDIR},
  };
  for (const Case& c : cases) {
    HostUnderTest each(GetParam());
    PopulateForHandles(each);
    const int dir = each.fs().Open(each.At("/d"), O_PATH | O_DIRECTORY);
    ASSERT_GE(dir, 0);
    const std::string before = Describe(each);
    const long result = c.call(each, dir);
    EXPECT_EQ(result, c.result) << c.what;
    if (result < 0) {
      EXPECT_EQ(Describe(each), before) << c.what;
    }
    EXPECT_EQ(each.fs().Close(dir), 0);
    EXPECT_EQ(each.OpenDescriptors(), 0) << c.what;
  }
}

// A handle opened with O_PATH names a file and reads nothing of it.
TEST_P(HostCase, AnOPathHandleReadsNothing) {
  PopulateForHandles(host);
  const int dir = fs.Open(host.At("/d"), O_PATH | O_DIRECTORY);
  const int file = fs.Open(host.At("/d/file"), O_PATH);
  ASSERT_GE(dir, 0);
  ASSERT_GE(file, 0);
  char byte;
  EXPECT_EQ(fs.Read(file, &byte, 1), -EBADF);
  EXPECT_EQ(fs.ReadAt(file, &byte, 1, 0), -EBADF);
  EXPECT_EQ(WriteText(fs, file, "x"), -EBADF);
  EXPECT_EQ(KindOf(fs, file), S_IFREG) << "its kind is told";
  std::vector<DirEntry> entries;
  EXPECT_EQ(fs.ListDirectory(dir, &entries), -EBADF);
  EXPECT_EQ(entries.size(), 0u);
  const int opened = fs.OpenAt(dir, "file", O_RDONLY);
  ASSERT_GE(opened, 0) << "names are opened through it";
  EXPECT_EQ(ReadRest(fs, opened), "abc");
  for (int fd : {dir, file, opened}) EXPECT_EQ(fs.Close(fd), 0);
}

// An unnamed file made through a handle gets its name there.
TEST_P(HostCase, AnUnnamedFileIsNamedThroughAHandle) {
  PopulateForHandles(host);
  const int dir = fs.Open(host.At("/d"), O_PATH | O_DIRECTORY);
  const int fd = fs.OpenAt(dir, ".", O_TMPFILE | O_RDWR, 0600);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(WriteText(fs, fd, "new"), 3);
  EXPECT_EQ(fs.LinkAt(fd, dir, "file"), -EEXIST);
  EXPECT_EQ(fs.LinkAt(fd, dir, "named"), 0);
  EXPECT_EQ(host.Contents("/d/named"), "new");
  EXPECT_EQ(host.Contents("/d/file"), "abc");
  for (int each : {dir, fd}) EXPECT_EQ(fs.Close(each), 0);
}

// ---- Permissions ----

// Files of user 1000 (group 1000) and of others, and directories that
// refuse searching or writing.
void PopulateForPermissions(HostUnderTest& fs) {
  fs.AddFile("/p/mine", "m", 0600);
  fs.AddFile("/p/group", "g", 0640);
  fs.SetOwner("/p/group", 2000, 1000);
  fs.AddFile("/p/other", "o", 0604);
  fs.SetOwner("/p/other", 2000, 2000);
  fs.AddFile("/p/owner_shut_out", "s", 0066);
  fs.AddDirectory("/locked", 0700);
  fs.SetOwner("/locked", 2000, 2000);
  fs.AddFile("/locked/f", "f", 0666);
  fs.AddDirectory("/ro", 0555);
  fs.AddFile("/ro/f", "f", 0666);
  // A sticky folder of another user, as /tmp is: each removes only their own.
  fs.AddDirectory("/sticky", 01777);
  fs.SetOwner("/sticky", 2000, 2000);
  fs.AddFile("/sticky/mine", "m", 0666);
  fs.AddFile("/sticky/theirs", "t", 0666);
  fs.SetOwner("/sticky/theirs", 3000, 3000);
}

TEST_P(HostCase, PermissionsAreCheckedAsTheKernelDoes) {
  if (!host.AnyUser()) GTEST_SKIP() << kNeedsRoot;
  using Call = std::function<int(HostUnderTest&)>;
  auto open = [](std::string path, int flags) {
    return Call([=](HostUnderTest& h) { return TryOpen(h.fs(), h.At(path), flags); });
  };
  auto access = [](std::string path, int mode) {
    return Call([=](HostUnderTest& h) { return h.fs().Access(h.At(path), mode); });
  };
  auto chown = [](std::string path, uid_t owner, gid_t group) {
    return Call([=](HostUnderTest& h) {
      return WithFd(h.fs(), h.At(path),
                    [&](int fd) { return h.fs().ChangeOwner(fd, owner, group); });
    });
  };
  auto chmod = [](std::string path) {
    return Call([=](HostUnderTest& h) {
      return WithFd(h.fs(), h.At(path), [&](int fd) { return h.fs().ChangeMode(fd, 0666); });
    });
  };
  auto unlink = [](std::string path) {
    return Call([=](HostUnderTest& h) { return h.Unlink(path); });
  };
  auto rename = [](std::string from, std::string to) {
    return Call([=](HostUnderTest& h) { return h.Rename(from, to); });
  };
  struct Case {
    const char* what;
    uid_t user;
    Call call;
    int result;
  };
  const Case cases[] = {
      {"owner opens own 0600", 1000, open("/p/mine", O_RDWR), 0},
      {"stranger opens 0600", 1001, open("/p/mine", O_RDONLY), -EACCES},
      {"root opens 0600 of another", 0, open("/p/mine", O_RDWR), 0},
      {"group reads 0640", 1000, open("/p/group", O_RDONLY), 0},
      {"group writes 0640", 1000, open("/p/group", O_WRONLY), -EACCES},
      {"truncating needs write", 1000, open("/p/group", O_RDONLY | O_TRUNC), -EACCES},
      {"other reads 0604", 1000, open("/p/other", O_RDONLY), 0},
      {"owner bits rule the owner", 1000, open("/p/owner_shut_out", O_RDONLY), -EACCES},
      {"no search in 0700 of another", 1000, open("/locked/f", O_RDONLY), -EACCES},
      {"no listing of 0700 of another", 1000, open("/locked", O_RDONLY | O_DIRECTORY), -EACCES},
      {"root searches anything", 0, open("/locked/f", O_RDWR), 0},
      {"no creating in 0555", 1000, open("/ro/new", O_WRONLY | O_CREAT), -EACCES},
      {"root creates in 0555", 0, open("/ro/new", O_WRONLY | O_CREAT), 0},
      {"a file in 0555 stays writable", 1000, open("/ro/f", O_WRONLY), 0},
      {"no unlinking in 0555", 1000, [](HostUnderTest& h) { return h.Unlink("/ro/f"); }, -EACCES},
      {"no renaming out of 0555", 1000, [](HostUnderTest& h) { return h.Rename("/ro/f", "/p/f"); },
       -EACCES},
      {"no renaming into 0555", 1000,
       [](HostUnderTest& h) { return h.Rename("/p/mine", "/ro/mine"); }, -EACCES},
      {"root unlinks in 0555", 0, [](HostUnderTest& h) { return h.Unlink("/ro/f"); }, 0},
      {"unlinking own in a sticky folder", 1000, unlink("/sticky/mine"), 0},
      {"no unlinking another's in a sticky folder", 1000, unlink("/sticky/theirs"), -EPERM},
      {"the sticky folder's owner unlinks any", 2000, unlink("/sticky/theirs"), 0},
      {"root unlinks any in a sticky folder", 0, unlink("/sticky/theirs"), 0},
      {"no renaming another's in a sticky folder", 1000, rename("/sticky/theirs", "/sticky/t"),
       -EPERM},
      {"no renaming over another's in a sticky folder", 1000,
       rename("/sticky/mine", "/sticky/theirs"), -EPERM},
      {"renaming own in a sticky folder", 1000, rename("/sticky/mine", "/sticky/m"), 0},
      {"a directory for writing", 0, open("/p", O_WRONLY), -EISDIR},
      {"access to own", 1000, access("/p/mine", R_OK | W_OK), 0},
      {"access to run own 0600", 1000, access("/p/mine", X_OK), -EACCES},
      {"root runs only what someone may", 0, access("/p/mine", X_OK), -EACCES},
      {"root searches any directory", 0, access("/locked", X_OK), 0},
      {"access below a shut directory", 1000, access("/locked/f", F_OK), -EACCES},
      {"chmod of another's file", 1000, chmod("/p/other"), -EPERM},
      {"chmod of own file", 1000, chmod("/p/mine"), 0},
      {"chown to another owner", 1000, chown("/p/mine", 2000, 1000), -EPERM},
      {"chown to another group", 1000, chown("/p/mine", 1000, 2000), -EPERM},
      {"chown of another's file", 1000, chown("/p/other", 2000, 2000), -EPERM},
      {"chown restating own ids", 1000, chown("/p/mine", 1000, 1000), 0},
      {"root chowns", 0, chown("/p/mine", 2000, 2000), 0},
  };
  for (const Case& c : cases) {
    HostUnderTest each(GetParam());
    PopulateForPermissions(each);
    each.SetUser(c.user, c.user);
    const std::string before = Describe(each);
    const int result = c.call(each);
    EXPECT_EQ(result, c.result) << c.what;
    if (result < 0) {
      EXPECT_EQ(Describe(each), before) << c.what;
    }
  }
}

// ---- Opening ----

TEST_P(HostCase, OpenFlagsActOnAFile) {
  struct Case {
    const char* what;
    const char* path;
    int flags;
    std::string_view write;
    int result;
    std::optional<std::string> contents;  // of `path` afterwards
  };
  const Case cases[] = {
      {"write over the start", "/f", O_WRONLY, "X", 0, "Xbc"},
      {"write past the end", "/f", O_RDWR, "12345", 0, "12345"},
      {"truncate", "/f", O_WRONLY | O_TRUNC, "", 0, ""},
      {"truncate read-only", "/f", O_RDONLY | O_TRUNC, "", 0, ""},
      {"append", "/f", O_WRONLY | O_APPEND, "de", 0, "abcde"},
      {"create keeps an existing file", "/f", O_WRONLY | O_CREAT, "", 0, "abc"},
      {"exclusive refuses an existing file", "/f", O_WRONLY | O_CREAT | O_EXCL, "", -EEXIST, "abc"},
      {"exclusive creates", "/new", O_WRONLY | O_CREAT | O_EXCL, "n", 0, "n"},
      {"missing without create", "/new", O_RDONLY, "", -ENOENT, std::nullopt},
      {"create under a missing directory", "/none/new", O_WRONLY | O_CREAT, "", -ENOENT,
       std::nullopt},
      {"create with a trailing slash", "/new/", O_WRONLY | O_CREAT, "", -EISDIR, std::nullopt},
      {"directory flag on a file", "/f", O_RDONLY | O_DIRECTORY, "", -ENOTDIR, "abc"},
      {"both access bits: neither reads nor writes", "/f", O_ACCMODE, "", 0, "abc"},
  };
  for (const Case& c : cases) {
    HostUnderTest each(GetParam());
    HostFs& fs = each.fs();
    each.AddFile("/f", "abc");
    int fd = fs.Open(each.At(c.path), c.flags, 0644);
    if (c.result < 0) {
      EXPECT_EQ(fd, c.result) << c.what;
    } else {
      ASSERT_GE(fd, 3) << c.what;
      if (!c.write.empty()) {
        EXPECT_EQ(WriteText(fs, fd, c.write), static_cast<ssize_t>(c.write.size())) << c.what;
      }
      EXPECT_EQ(fs.Close(fd), 0);
    }
    EXPECT_EQ(each.Contents(c.path), c.contents) << c.what;
    EXPECT_EQ(each.OpenDescriptors(), 0) << c.what;
  }
}

TEST_P(HostCase, ANewFileTakesUmaskAndUser) {
  host.AddDirectory("/d", 0777);
  host.AddFile("/d/old", "", 0666);
  host.SetUmask(027);
  ASSERT_EQ(TryOpen(fs, host.At("/d/new"), O_WRONLY | O_CREAT, 0666), 0);
  ASSERT_EQ(TryOpen(fs, host.At("/d/old"), O_WRONLY | O_CREAT, 0600), 0);
  FileInfo info;
  ASSERT_EQ(fs.Stat(host.At("/d/new"), &info), 0);
  EXPECT_EQ(info.mode, S_IFREG | 0640);
  EXPECT_EQ(info.owner, host.user());
  EXPECT_EQ(info.group, host.group());
  ASSERT_EQ(fs.Stat(host.At("/d/old"), &info), 0);
  EXPECT_EQ(info.mode, S_IFREG | 0666) << "the mode is only for new files";
}

// The fake's clock stamps every change.
TEST(MemoryFsOpen, ANewFileTakesTheClock) {
  MemoryFs fs;
  fs.AddDirectory("/d", 0777);
  fs.AddFile("/d/old", "", 0666);
  fs.SetUser(1234, 55);
  fs.SetClock(5000);
  ASSERT_EQ(TryOpen(fs, "/d/new", O_WRONLY | O_CREAT, 0666), 0);
  ASSERT_EQ(TryOpen(fs, "/d/old", O_WRONLY | O_CREAT, 0600), 0);
  FileInfo info;
  ASSERT_EQ(fs.Stat("/d/new", &info), 0);
  EXPECT_EQ(info.owner, 1234u);
  EXPECT_EQ(info.group, 55u);
  EXPECT_EQ(info.modified, 5000);
  ASSERT_EQ(fs.Stat("/d", &info), 0);
  EXPECT_EQ(info.modified, 5000) << "a new entry changes its directory";
  ASSERT_EQ(fs.Stat("/d/old", &info), 0);
  EXPECT_NE(info.modified, 5000);
  EXPECT_EQ(info.owner, 1000u);
}

// A FIFO is named, listed and held by O_PATH as the kernel does. (The fake
// refuses any other open of one, -ENXIO, and counts it: the kernel would
// open it, or wait for a writer. That refusal is its instrument.)
TEST_P(HostCase, AFifoIsNamedListedAndHeld) {
  host.AddFifo("/d/fifo");
  const int dir = fs.Open(host.At("/d"), O_RDONLY | O_DIRECTORY);
  std::vector<DirEntry> entries;
  ASSERT_EQ(fs.ListDirectory(dir, &entries), 0);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].type, DT_FIFO);
  FileInfo info;
  ASSERT_EQ(fs.StatAt(dir, "fifo", &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.mode));
  const int held = fs.OpenAt(dir, "fifo", O_PATH);
  ASSERT_GE(held, 0);
  EXPECT_EQ(KindOf(fs, held), S_IFIFO);
  char byte;
  EXPECT_EQ(fs.Read(held, &byte, 1), -EBADF);
  EXPECT_EQ(fs.OpenAt(dir, "fifo", O_WRONLY | O_NONBLOCK), -ENXIO) << "no reader";
  for (int fd : {dir, held}) EXPECT_EQ(fs.Close(fd), 0);
}

// ---- Descriptors ----

TEST(MemoryFsDescriptors, LowestFreeNumberFromThreeAndCounted) {
  MemoryFs fs;
  fs.AddFile("/f", "abc");
  EXPECT_EQ(fs.Open("/f", O_RDONLY), 3);
  EXPECT_EQ(fs.Open("/f", O_RDONLY), 4);
  EXPECT_EQ(fs.Open("/f", O_RDONLY), 5);
  EXPECT_EQ(fs.OpenDescriptors(), 3);
  EXPECT_EQ(fs.Close(4), 0);
  EXPECT_EQ(fs.Close(4), -EBADF);
  // With 3 and 5 still open, the gap at 4 is filled before 6 is considered. The failed open that
  // follows takes no number, so the count stays at 3.
  EXPECT_EQ(fs.Open("/f", O_RDONLY), 4);
  EXPECT_EQ(fs.Open("/none", O_RDONLY), -ENOENT);
  EXPECT_EQ(fs.OpenDescriptors(), 3);
  for (int fd : {3, 4, 5}) EXPECT_EQ(fs.Close(fd), 0);
  EXPECT_EQ(fs.OpenDescriptors(), 0);
}

TEST_P(HostCase, EachDescriptorKeepsItsOffsetAndAccessMode) {
  host.AddFile("/f", "abcde");
  const int reader = fs.Open(host.At("/f"), O_RDONLY);
  const int other = fs.Open(host.At("/f"), O_RDONLY);
  const int writer = fs.Open(host.At("/f"), O_WRONLY);
  char buffer[8];
  EXPECT_EQ(fs.Read(reader, buffer, 2), 2);
  EXPECT_EQ(fs.ReadAt(reader, buffer, sizeof buffer, 1), 4) << "ReadAt stops at the end";
  EXPECT_EQ(std::string(buffer, 4), "bcde");
  EXPECT_EQ(fs.ReadAt(reader, buffer, sizeof buffer, 9), 0);
  EXPECT_EQ(ReadRest(fs, reader), "cde") << "ReadAt leaves the offset";
  EXPECT_EQ(ReadRest(fs, other), "abcde");
  EXPECT_EQ(WriteText(fs, reader, "x"), -EBADF);
  EXPECT_EQ(fs.Read(writer, buffer, 1), -EBADF);
  EXPECT_EQ(fs.ReadAt(writer, buffer, 1, 0), -EBADF);
  EXPECT_EQ(fs.Read(99, buffer, 1), -EBADF);
  FileInfo info;
  EXPECT_EQ(fs.FileStat(99, &info), -EBADF);
  EXPECT_EQ(fs.Sync(writer), 0);
  EXPECT_EQ(fs.Sync(99), -EBADF);
  EXPECT_EQ(fs.Truncate(99, 0), -EBADF);
  // Both access bits: leave asked to read and write, and a descriptor for neither.
  const int neither = fs.Open(host.At("/f"), O_ACCMODE);
  ASSERT_GE(neither, 0);
  EXPECT_EQ(fs.Read(neither, buffer, 1), -EBADF);
  EXPECT_EQ(WriteText(fs, neither, "x"), -EBADF);
  EXPECT_EQ(fs.Truncate(neither, 0), -EINVAL);
  EXPECT_EQ(fs.Close(neither), 0);
  host.AddFile("/readable", "r", 0444);
  if (host.user() != 0) {
    EXPECT_EQ(fs.Open(host.At("/readable"), O_ACCMODE), -EACCES);
  }
  for (int fd : {reader, other, writer}) EXPECT_EQ(fs.Close(fd), 0);
}

// The fake lists in name order; the kernel's order is its own.
TEST_P(HostCase, ListingIsTyped) {
  host.AddFile("/d/b", "");
  host.AddDirectory("/d/c");
  host.AddLink("/d/a", "b");
  const int dir = fs.Open(host.At("/d"), O_RDONLY | O_DIRECTORY);
  std::vector<DirEntry> entries;
  ASSERT_EQ(fs.ListDirectory(dir, &entries), 0);
  ASSERT_EQ(entries.size(), 3u);
  if (host.kernel()) {
    std::sort(entries.begin(), entries.end(),
              [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  }
  EXPECT_EQ(entries[0].name, "a");
  EXPECT_EQ(entries[0].type, DT_LNK);
  EXPECT_EQ(entries[1].name, "b");
  EXPECT_EQ(entries[1].type, DT_REG);
  EXPECT_EQ(entries[2].name, "c");
  EXPECT_EQ(entries[2].type, DT_DIR);
  ASSERT_EQ(fs.ListDirectory(dir, &entries), 0);
  EXPECT_EQ(entries.size(), 3u) << "the first listing read the directory to its end";
  const int file = fs.Open(host.At("/d/b"), O_RDONLY);
  EXPECT_EQ(fs.ListDirectory(file, &entries), -ENOTDIR);
  // Reading a directory: -EISDIR; ext4 says -EINVAL once it was listed to its end.
  char byte;
  const ssize_t read = fs.Read(dir, &byte, 1);
  EXPECT_TRUE(read == -EISDIR || (host.kernel() && read == -EINVAL)) << read;
  for (int fd : {dir, file}) EXPECT_EQ(fs.Close(fd), 0);
}

// ---- Renaming and unlinking ----

TEST_P(HostCase, OpenDescriptorsKeepTheirFileThroughRenameAndUnlink) {
  host.AddFile("/c/CV/DISCS.DAT", "old");
  const int reader = fs.Open(host.At("/c/CV/DISCS.DAT"), O_RDONLY);
  const int writer = fs.Open(host.At("/c/CV/DISCS.TMP"), O_WRONLY | O_CREAT | O_EXCL, 0644);
  ASSERT_GE(writer, 0);
  EXPECT_EQ(WriteText(fs, writer, "new"), 3);
  ASSERT_EQ(host.Rename("/c/CV/DISCS.TMP", "/c/CV/DISCS.DAT"), 0);
  EXPECT_EQ(host.List("/c/CV"), Names{"DISCS.DAT"});
  EXPECT_EQ(host.Contents("/c/CV/DISCS.DAT"), "new");
  EXPECT_EQ(ReadRest(fs, reader), "old") << "the replaced file lives on while open";
  EXPECT_EQ(WriteText(fs, writer, "er"), 2);
  EXPECT_EQ(host.Contents("/c/CV/DISCS.DAT"), "newer");
  ASSERT_EQ(host.Unlink("/c/CV/DISCS.DAT"), 0);
  EXPECT_EQ(WriteText(fs, writer, "!"), 1);
  FileInfo info;
  ASSERT_EQ(fs.FileStat(writer, &info), 0);
  EXPECT_EQ(info.size, 6u);
  EXPECT_EQ(info.links, 0u) << "no name left";
  EXPECT_FALSE(host.Exists("/c/CV/DISCS.DAT"));
  EXPECT_EQ(fs.Close(reader), 0);
  EXPECT_EQ(fs.Close(writer), 0);
}

void PopulateForRename(HostUnderTest& host) {
  host.AddFile("/r/file", "f");
  host.AddFile("/r/other", "o");
  host.AddFile("/r/dir/inner", "i");
  host.AddDirectory("/r/empty");
  host.AddFile("/r/full/x", "x");
  host.AddLink("/r/link", "file");
  const int fd = host.fs().Open(host.At("/r/file"), O_RDONLY);
  EXPECT_EQ(host.Link(fd, "/r/hard"), 0);
  EXPECT_EQ(host.fs().Close(fd), 0);
}

TEST_P(HostCase, RenameReplacesWhatMayBeReplaced) {
  struct Case {
    const char* from;
    const char* to;
    int result;
  };
  const Case cases[] = {
      {"/r/file", "/r/other", 0},        {"/r/file", "/r/new", 0},
      {"/r/file", "/r/dir/new", 0},      {"/r/link", "/r/new", 0},
      {"/r/dir", "/r/empty", 0},         {"/r/dir", "/r/full/dir", 0},
      {"/r/file", "/r/file", 0},         {"/r/file", "/r/hard", 0},
      {"/r/file", "/r/empty", -EISDIR},  {"/r/dir", "/r/file", -ENOTDIR},
      {"/r/dir", "/r/full", -ENOTEMPTY}, {"/r/dir", "/r/dir/sub", -EINVAL},
      {"/r/none", "/r/new", -ENOENT},    {"/r/file", "/r/none/new", -ENOENT},
      {"/r/file", "/r/new/", -ENOTDIR},  {"/r/file/", "/r/new", -ENOTDIR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
    HostUnderTest each(GetParam());
    PopulateForRename(each);
    const std::string before = Describe(each);
    const ino_t moved = each.Exists(c.from) ? InodeOf(each, c.from) : 0;
    // Two names of one file are left as they are.
    const bool same_file = each.Exists(c.to) && InodeOf(each, c.to) == moved;
    ASSERT_EQ(each.Rename(c.from, c.to), c.result);
    if (c.result < 0 || same_file) {
      EXPECT_EQ(Describe(each), before);
    } else {
      EXPECT_EQ(InodeOf(each, c.to), moved);
      EXPECT_FALSE(each.Exists(c.from));
    }
  }
}

// The names of a file as stat counts them, a link's own among them.
TEST_P(HostCase, LinkCountsCountTheNames) {
  PopulateForRename(host);
  host.AddHardLink("/r/link", "/r/link2");
  struct Case {
    const char* path;
    uint64_t links;
  };
  const Case cases[] = {{"/r/file", 2}, {"/r/hard", 2}, {"/r/other", 1}, {"/r/link", 2}};
  for (const Case& c : cases) {
    FileInfo info;
    ASSERT_EQ(host.LinkStat(c.path, &info), 0) << c.path;
    EXPECT_EQ(info.links, c.links) << c.path;
  }
  ASSERT_EQ(host.Unlink("/r/hard"), 0);
  FileInfo info;
  ASSERT_EQ(host.LinkStat("/r/file", &info), 0);
  EXPECT_EQ(info.links, 1u);
}

TEST_P(HostCase, AMovedDirectoryHasItsNewParentAsDotDot) {
  PopulateForRename(host);
  ASSERT_EQ(host.Rename("/r/dir", "/r/full/moved"), 0);
  EXPECT_EQ(host.Contents("/r/full/moved/../x"), "x");
  EXPECT_EQ(host.Contents("/r/full/moved/inner"), "i");
}

TEST_P(HostCase, UnlinkRemovesNamesButNotDirectories) {
  struct Case {
    const char* path;
    int result;
  };
  const Case cases[] = {
      {"/r/file", 0},       {"/r/link", 0},          {"/r/dir", -EISDIR},
      {"/r/none", -ENOENT}, {"/r/file/x", -ENOTDIR},
  };
  for (const Case& c : cases) {
    HostUnderTest each(GetParam());
    PopulateForRename(each);
    EXPECT_EQ(each.Unlink(c.path), c.result) << c.path;
    EXPECT_EQ(each.Exists(c.path), c.result == -EISDIR) << c.path;
    const bool removed = std::string(c.path) == "/r/file";
    EXPECT_EQ(each.Contents("/r/file"), removed ? std::nullopt : std::optional<std::string>("f"))
        << c.path;
  }
}

// ---- Unnamed files ----

TEST_P(HostCase, AnUnnamedFileIsNamedByLink) {
  host.AddDirectory("/d");
  const int fd = fs.Open(host.At("/d"), O_TMPFILE | O_RDWR, 0640);
  ASSERT_GE(fd, 3);
  EXPECT_EQ(WriteText(fs, fd, "data"), 4);
  EXPECT_EQ(host.List("/d"), Names{});
  ASSERT_EQ(host.Link(fd, "/d/name"), 0);
  EXPECT_EQ(host.Contents("/d/name"), "data");
  FileInfo info;
  ASSERT_EQ(fs.Stat(host.At("/d/name"), &info), 0);
  EXPECT_EQ(info.mode, S_IFREG | 0640);
  EXPECT_EQ(host.Link(fd, "/d/name"), -EEXIST);
  EXPECT_EQ(host.Link(fd, "/d/again"), 0) << "a second name for a named file";
  EXPECT_EQ(InodeOf(host, "/d/again"), info.inode);
  EXPECT_EQ(fs.Close(fd), 0);
}

TEST_P(HostCase, UnnamedFileRefusals) {
  struct Case {
    const char* what;
    std::function<int(HostUnderTest&)> call;
    int result;
  };
  // Links the file opened with `flags` to /d/name, after taking away the
  // name `drop` (given first, for an unnamed file) when there is one.
  auto link_after = [](int flags, const char* drop) {
    return [=](HostUnderTest& h) {
      const bool unnamed = (flags & O_TMPFILE) == O_TMPFILE;
      const int fd = h.fs().Open(h.At(unnamed ? "/d" : "/d/file"), flags, 0600);
      EXPECT_GE(fd, 3);
      if (drop != nullptr) {
        if (unnamed) {
          EXPECT_EQ(h.Link(fd, drop), 0);
        }
        EXPECT_EQ(h.Unlink(drop), 0);
      }
      const int result = h.Link(fd, "/d/name");
      EXPECT_EQ(h.fs().Close(fd), 0);
      return result;
    };
  };
  // Tries an unnamed file's open in `dir`, with `flags` added to O_TMPFILE.
  auto open_in = [](const char* dir, int flags) {
    return [=](HostUnderTest& h) { return TryOpen(h.fs(), h.At(dir), O_TMPFILE | flags); };
  };
  const Case cases[] = {
      {"on a file", open_in("/d/file", O_RDWR), -ENOTDIR},
      {"on a missing directory", open_in("/none", O_RDWR), -ENOENT},
      {"read-only", open_in("/d", O_RDONLY), -EINVAL},
      {"in a directory not writable", open_in("/shut", O_RDWR), -EACCES},
      {"exclusive never gets a name", link_after(O_TMPFILE | O_RDWR | O_EXCL, nullptr), -ENOENT},
      {"a name once lost stays lost", link_after(O_TMPFILE | O_RDWR, "/d/first"), -ENOENT},
      {"an unlinked file stays unlinked", link_after(O_RDWR, "/d/file"), -ENOENT},
  };
  for (const Case& c : cases) {
    HostUnderTest each(GetParam());
    each.AddFile("/d/file", "");
    each.AddDirectory("/shut", 0555);
    EXPECT_EQ(c.call(each), c.result) << c.what;
    EXPECT_FALSE(each.Exists("/d/name")) << c.what;
    EXPECT_EQ(each.OpenDescriptors(), 0) << c.what;
  }
}

TEST_P(HostCase, TemporaryNamesAreUniqueAndPrivate) {
  host.AddDirectory("/d");
  std::string first = "/d/DISCS.XXXXXX";
  std::string second = first;
  const int a = host.CreateTemporary(&first, O_CLOEXEC);
  const int b = host.CreateTemporary(&second, O_CLOEXEC);
  ASSERT_GE(a, 3);
  ASSERT_GE(b, 3);
  EXPECT_NE(first, second);
  for (const std::string& name : {first, second}) {
    EXPECT_EQ(name.size(), std::string("/d/DISCS.XXXXXX").size());
    EXPECT_EQ(name.rfind("/d/DISCS.", 0), 0u) << name;
    EXPECT_EQ(name.find("XXXXXX"), std::string::npos) << name;
    FileInfo info;
    ASSERT_EQ(fs.Stat(host.At(name), &info), 0);
    EXPECT_EQ(info.mode, S_IFREG | 0600);
  }
  EXPECT_EQ(WriteText(fs, a, "t"), 1);
  EXPECT_EQ(host.Contents(first), "t");
  std::string bad = "/d/DISCS.XXXXX";
  EXPECT_EQ(host.CreateTemporary(&bad, 0), -EINVAL);
  std::string nowhere = "/none/XXXXXX";
  EXPECT_EQ(host.CreateTemporary(&nowhere, 0), -ENOENT);
  EXPECT_EQ(nowhere, "/none/XXXXXX");
  EXPECT_EQ(host.OpenDescriptors(), 2);
  for (int fd : {a, b}) EXPECT_EQ(fs.Close(fd), 0);
}

// ---- Read-only ----

TEST(MemoryFsReadOnly, EveryChangeIsRefused) {
  struct Case {
    const char* what;
    std::function<long(MemoryFs&, int fd)> call;  // `fd` is open on /d/f for O_RDWR
    long result;
  };
  const Case cases[] = {
      {"open for writing", [](MemoryFs& fs, int) { return TryOpen(fs, "/d/f", O_WRONLY); }, -EROFS},
      {"truncate", [](MemoryFs& fs, int) { return TryOpen(fs, "/d/f", O_RDONLY | O_TRUNC); },
       -EROFS},
      {"create", [](MemoryFs& fs, int) { return TryOpen(fs, "/d/new", O_WRONLY | O_CREAT); },
       -EROFS},
      {"unnamed", [](MemoryFs& fs, int) { return TryOpen(fs, "/d", O_TMPFILE | O_RDWR); }, -EROFS},
      {"write", [](MemoryFs& fs, int fd) { return WriteText(fs, fd, "x"); }, -EROFS},
      {"rename", [](MemoryFs& fs, int) { return fs.Rename("/d/f", "/d/g"); }, -EROFS},
      {"unlink", [](MemoryFs& fs, int) { return fs.Unlink("/d/f"); }, -EROFS},
      {"chmod", [](MemoryFs& fs, int fd) { return fs.ChangeMode(fd, 0600); }, -EROFS},
      {"chown", [](MemoryFs& fs, int fd) { return fs.ChangeOwner(fd, 1000, 1000); }, -EROFS},
      {"link", [](MemoryFs& fs, int fd) { return fs.Link(fd, "/d/g"); }, -EROFS},
      {"access for writing", [](MemoryFs& fs, int) { return fs.Access("/d/f", W_OK); }, -EROFS},
      {"temporary",
       [](MemoryFs& fs, int) {
         std::string name = "/d/XXXXXX";
         return fs.CreateTemporary(&name, 0);
       },
       -EROFS},
      {"open an existing file with O_CREAT",
       [](MemoryFs& fs, int) { return TryOpen(fs, "/d/f", O_RDONLY | O_CREAT); }, 0},
      {"read", [](MemoryFs& fs, int fd) { return ReadRest(fs, fd) == "abc" ? 0 : -1; }, 0},
      {"access for reading", [](MemoryFs& fs, int) { return fs.Access("/d/f", R_OK); }, 0},
  };
  for (const Case& c : cases) {
    HostUnderTest host(HostKind::kMemory);
    MemoryFs& fs = *host.memory();
    fs.AddFile("/d/f", "abc");
    const int fd = fs.Open("/d/f", O_RDWR);
    fs.MakeReadOnly(true);
    const std::string before = Describe(host);
    EXPECT_EQ(c.call(fs, fd), c.result) << c.what;
    EXPECT_EQ(Describe(host), before) << c.what;
  }
}

// ---- Failure injection ----

TEST(MemoryFsFaults, TheNthCallFailsOnce) {
  MemoryFs fs;
  fs.AddFile("/f", "");
  const int fd = fs.Open("/f", O_WRONLY);
  fs.FailCall(FsCall::kWrite, 2, EIO);
  EXPECT_EQ(WriteText(fs, fd, "a"), 1);
  // The failed write stores nothing and leaves the offset at 1, so "c" follows "a" directly. It
  // still counts as a call, which makes three.
  EXPECT_EQ(WriteText(fs, fd, "b"), -EIO);
  EXPECT_EQ(WriteText(fs, fd, "c"), 1);
  EXPECT_EQ(fs.Contents("/f"), "ac");
  EXPECT_EQ(fs.Calls(FsCall::kWrite), 3);
}

// A failed call leaves everything as it was: the same call made again
// afterwards answers as it would have the first time, on a twin left alone.
TEST(MemoryFsFaults, AFailedCallHasNoEffect) {
  using Call = std::function<long(MemoryFs&, int fd)>;  // `fd` is open on /d/f for O_RDWR
  struct Case {
    FsCall kind;
    Call call;
  };
  FileInfo info;
  std::string text;
  char buffer[2];
  const Case cases[] = {
      {FsCall::kOpen, [](MemoryFs& fs, int) { return fs.Open("/d/f", O_RDONLY); }},
      {FsCall::kCreate,
       [](MemoryFs& fs, int) { return fs.Open("/d/new", O_WRONLY | O_CREAT, 0644); }},
      {FsCall::kCreate, [](MemoryFs& fs, int) { return fs.Open("/d", O_TMPFILE | O_RDWR, 0644); }},
      {FsCall::kRead,
       [&](MemoryFs& fs, int fd) {
         const long answer = fs.Read(fd, buffer, sizeof buffer);
         return WithDetail(answer, buffer[0]);
       }},
      {FsCall::kReadAt,
       [&](MemoryFs& fs, int fd) {
         const long answer = fs.ReadAt(fd, buffer, 1, 2);
         return WithDetail(answer, buffer[0]);
       }},
      {FsCall::kWrite, [](MemoryFs& fs, int fd) { return WriteText(fs, fd, "XY"); }},
      {FsCall::kWriteSynced, [](MemoryFs& fs, int fd) { return fs.WriteSynced(fd, "XY", 2); }},
      {FsCall::kSync, [](MemoryFs& fs, int fd) { return fs.Sync(fd); }},
      {FsCall::kFileStat,
       [&](MemoryFs& fs, int fd) {
         const long answer = fs.FileStat(fd, &info);
         return WithDetail(answer, long(info.size));
       }},
      {FsCall::kStat,
       [&](MemoryFs& fs, int) {
         const long answer = fs.Stat("/d/l", &info);
         return WithDetail(answer, long(info.size));
       }},
      {FsCall::kLinkStat,
       [&](MemoryFs& fs, int) {
         const long answer = fs.LinkStat("/d/l", &info);
         return WithDetail(answer, long(info.size));
       }},
      {FsCall::kReadLink,
       [&](MemoryFs& fs, int) {
         const long answer = fs.ReadLink("/d/l", &text);
         return WithDetail(answer, long(text.size()));
       }},
      {FsCall::kListDirectory,
       [](MemoryFs& fs, int) {
         std::vector<DirEntry> entries;
         const int answer =
             WithFd(fs, "/d", [&](int dir) { return fs.ListDirectory(dir, &entries); });
         return WithDetail(answer, long(entries.size()));
       }},
      {FsCall::kCreateTemporary,
       [&](MemoryFs& fs, int) {
         text = "/d/t.XXXXXX";
         return fs.CreateTemporary(&text, 0);
       }},
      {FsCall::kRename, [](MemoryFs& fs, int) { return fs.Rename("/d/f", "/d/g"); }},
      {FsCall::kUnlink, [](MemoryFs& fs, int) { return fs.Unlink("/d/f"); }},
      {FsCall::kChangeMode, [](MemoryFs& fs, int fd) { return fs.ChangeMode(fd, 0600); }},
      {FsCall::kChangeOwner, [](MemoryFs& fs, int fd) { return fs.ChangeOwner(fd, 7, 7); }},
      {FsCall::kAccess, [](MemoryFs& fs, int) { return fs.Access("/d/f", R_OK); }},
      {FsCall::kLink, [](MemoryFs& fs, int fd) { return fs.Link(fd, "/d/hard"); }},
      {FsCall::kWriteAt, [](MemoryFs& fs, int fd) { return fs.WriteAt(fd, "XY", 2, 1); }},
      {FsCall::kTruncate, [](MemoryFs& fs, int fd) { return fs.Truncate(fd, 1); }},
      {FsCall::kLock, [](MemoryFs& fs, int fd) { return fs.Lock(fd, false); }},
  };
  for (const Case& c : cases) {
    const int kind = static_cast<int>(c.kind);
    HostUnderTest failing_host(HostKind::kMemory);
    HostUnderTest twin_host(HostKind::kMemory);
    MemoryFs& failing = *failing_host.memory();
    MemoryFs& twin = *twin_host.memory();
    for (MemoryFs* fs : {&failing, &twin}) {
      fs->AddFile("/d/f", "abc");
      fs->AddLink("/d/l", "f");
      fs->SetUser(0, 0);
    }
    const int fd = failing.Open("/d/f", O_RDWR);
    ASSERT_EQ(twin.Open("/d/f", O_RDWR), fd);
    failing.ResetCounts();
    failing.FailCall(c.kind, 1, EIO);
    EXPECT_EQ(c.call(failing, fd), -EIO) << "kind " << kind;
    EXPECT_EQ(failing.Calls(c.kind), 1) << "kind " << kind;
    EXPECT_EQ(Describe(failing_host), Describe(twin_host)) << "kind " << kind;
    const long answer = c.call(twin, fd);
    EXPECT_GE(answer, 0) << "kind " << kind;
    EXPECT_EQ(c.call(failing, fd), answer) << "kind " << kind;
    EXPECT_EQ(Describe(failing_host), Describe(twin_host)) << "kind " << kind;
  }
}

// What an in-place rewrite uses: writes at an offset, truncation, and one
// lock a file held by the description that took it.
TEST_P(HostCase, WritesAtOffsetsTruncatesAndLocks) {
  host.AddFile("/f", "abcdef");
  const int fd = fs.Open(host.At("/f"), O_WRONLY);
  EXPECT_EQ(fs.WriteAt(fd, "XY", 2, 1), 2);
  EXPECT_EQ(fs.WriteAt(fd, "Z", 1, 8), 1);
  EXPECT_EQ(host.Contents("/f"), std::string("aXYdef\0\0Z", 9));
  EXPECT_EQ(fs.WriteAt(fd, "PQ", 2, 0), 2);
  EXPECT_EQ(fs.Truncate(fd, 3), 0);
  EXPECT_EQ(host.Contents("/f"), "PQY");
  EXPECT_EQ(fs.Truncate(fd, 5), 0);
  EXPECT_EQ(host.Contents("/f"), std::string("PQY\0\0", 5));
  const int reader = fs.Open(host.At("/f"), O_RDONLY);
  EXPECT_EQ(fs.WriteAt(reader, "x", 1, 0), -EBADF);
  EXPECT_EQ(fs.Truncate(reader, 0), -EINVAL);

  EXPECT_EQ(fs.Lock(fd, false), 0);
  EXPECT_EQ(fs.Lock(fd, true), 0) << "the holder may take it again";
  EXPECT_EQ(fs.Lock(reader, false), -EWOULDBLOCK);
  EXPECT_EQ(fs.Close(fd), 0);
  EXPECT_EQ(fs.Lock(reader, false), 0) << "closing releases the lock";
  EXPECT_EQ(fs.Close(reader), 0);
}

// The kernel would wait for ever where nothing can release the lock; the
// fake, which cannot wait, says so.
TEST(MemoryFsInPlace, AWaitForALockNothingCanReleaseIsRefused) {
  MemoryFs fs;
  fs.AddFile("/f", "abc");
  const int holder = fs.Open("/f", O_WRONLY);
  const int other = fs.Open("/f", O_RDONLY);
  EXPECT_EQ(fs.Lock(holder, false), 0);
  EXPECT_EQ(fs.Lock(other, true), -EDEADLK);
}

// A write lease, as the kernel grants it: only while no other description
// has the file open. One granted is held until its descriptor closes (an
// open meanwhile would wait for it), so each is taken last.
TEST_P(HostCase, AWriteLeaseOnlyWhileNobodyElseHasTheFileOpen) {
  host.AddFile("/f", "abc");
  const std::string f = host.At("/f");
  struct Case {
    const char* what;
    int flags;  // of the descriptor that asks
    int other;  // of another one open meanwhile, or -1
    int result;
  };
  const Case cases[] = {
      {"alone, reading", O_RDONLY, -1, 0},
      {"another reader", O_RDONLY, O_RDONLY, -EAGAIN},
      {"a writer", O_RDONLY, O_WRONLY, -EAGAIN},
      {"alone, writing", O_WRONLY, -1, 0},
      {"writing, another reader", O_RDWR, O_RDONLY, -EAGAIN},
  };
  for (const Case& c : cases) {
    const int other = c.other < 0 ? -1 : fs.Open(f, c.other);
    const int fd = fs.Open(f, c.flags);
    EXPECT_EQ(fs.TakeWriteLease(fd), c.result) << c.what;
    EXPECT_EQ(fs.Close(fd), 0);
    if (other >= 0) {
      EXPECT_EQ(fs.Close(other), 0);
    }
  }
}

// Leases are the owner's, and root's. (Root keeps CAP_LEASE whatever its
// file-system ids, so the kernel's refusal of another user's file is shown
// by an ordinary user's run only.)
TEST_P(HostCase, AWriteLeaseIsTheOwnersOrRoots) {
  host.AddFile("/f", "abc");
  host.AddFile("/theirs", "abc");
  if (host.AnyUser()) host.SetOwner("/theirs", 2000, 2000);
  struct Case {
    const char* what;
    const char* path;
    bool as_root;
    int result;
  };
  const Case cases[] = {
      {"own file", "/f", false, 0},
      {"another user's file", "/theirs", false, -EACCES},
      {"root, another user's file", "/theirs", true, 0},
  };
  const uid_t user = host.user();
  for (const Case& c : cases) {
    const bool theirs = std::string(c.path) == "/theirs";
    if (theirs && !host.AnyUser()) continue;
    if (theirs && host.kernel() && !c.as_root) continue;
    if (c.as_root) host.SetUser(0, 0);
    const int fd = fs.Open(host.At(c.path), O_RDONLY);
    EXPECT_EQ(fs.TakeWriteLease(fd), c.result) << c.what;
    EXPECT_EQ(fs.Close(fd), 0);
    if (c.as_root) host.SetUser(user, user);
  }
}

TEST(MemoryFsFaults, CreatingOpensCountAsOpensToo) {
  MemoryFs fs;
  fs.AddDirectory("/d");
  EXPECT_EQ(fs.Open("/d/f", O_RDONLY), -ENOENT);
  EXPECT_EQ(TryOpen(fs, "/d/f", O_WRONLY | O_CREAT), 0);
  EXPECT_EQ(TryOpen(fs, "/d", O_TMPFILE | O_RDWR), 0);
  // The three are the failed open and the two creating ones, so a call is counted whatever its
  // answer. The closes are those made inside TryOpen.
  EXPECT_EQ(fs.Calls(FsCall::kOpen), 3);
  EXPECT_EQ(fs.Calls(FsCall::kCreate), 2);
  EXPECT_EQ(fs.Calls(FsCall::kClose), 2);
  fs.ResetCounts();
  EXPECT_EQ(fs.Calls(FsCall::kOpen), 0);
  EXPECT_EQ(fs.Calls(FsCall::kCreate), 0);

  fs.FailCall(FsCall::kCreate, 1, ENOSPC);
  // A failure waiting for kCreate is neither triggered nor used up by an open that creates
  // nothing; it is still there for the next line.
  EXPECT_EQ(TryOpen(fs, "/d/f", O_RDONLY), 0) << "not a create";
  EXPECT_EQ(TryOpen(fs, "/d/g", O_WRONLY | O_CREAT), -ENOSPC);
  EXPECT_FALSE(fs.Exists("/d/g"));
  EXPECT_EQ(TryOpen(fs, "/d/g", O_WRONLY | O_CREAT), 0);
}

TEST(MemoryFsFaults, AShortWriteStoresPartOfOneWrite) {
  MemoryFs fs;
  const int fd = fs.Open("/f", O_WRONLY | O_CREAT, 0644);
  fs.ShortWrite(2, 3);
  EXPECT_EQ(WriteText(fs, fd, "abcdef"), 6);
  EXPECT_EQ(WriteText(fs, fd, "ghijkl"), 3);
  EXPECT_EQ(WriteText(fs, fd, "mn"), 2);
  fs.ShortWrite(1, 10);
  EXPECT_EQ(WriteText(fs, fd, "op"), 2) << "a limit above the size changes nothing";
  EXPECT_EQ(fs.Contents("/f"), "abcdefghimnop");
  fs.ShortWrite(1, 1);
  EXPECT_EQ(fs.WriteAt(fd, "PQ", 2, 0), 1) << "a short write holds for WriteAt too";
  EXPECT_EQ(fs.Contents("/f"), "Pbcdefghimnop");
}

TEST(MemoryFsFaults, AFailedCloseStillReleasesTheDescriptor) {
  MemoryFs fs;
  fs.AddFile("/f", "");
  const int fd = fs.Open("/f", O_RDONLY);
  fs.FailCall(FsCall::kClose, 1, EIO);
  // Close is the exception to failures having no effect: as on Linux, the number is given up even
  // when an error is reported. Closing again answers -EBADF, so a caller must not retry.
  EXPECT_EQ(fs.Close(fd), -EIO);
  EXPECT_EQ(fs.OpenDescriptors(), 0);
  EXPECT_EQ(fs.Close(fd), -EBADF);
}

TEST(MemoryFsFaults, TheLogNamesEachCallAndItsAnswer) {
  MemoryFs fs;
  fs.AddFile("/c/CV/DISCS.DAT", "x");
  // This descriptor is left open on purpose of the numbering: it holds 3, so the logged open below
  // answers 4.
  fs.Open("/c/CV/DISCS.DAT", O_RDONLY);
  EXPECT_TRUE(fs.Log().empty()) << "off until enabled";
  fs.EnableLog(true);
  const int fd = fs.Open("/c/CV/DISCS.DAT", O_RDONLY);
  fs.FailCall(FsCall::kRead, 1, EIO);
  char byte;
  fs.Read(fd, &byte, 1);
  fs.Rename("/c/CV/DISCS.DAT", "/c/CV/OLD.DAT");
  // The extra parentheses keep the commas of the list from being taken as separators between the
  // macro's arguments. Failures appear in the log by their errno name.
  EXPECT_EQ(fs.Log(), (Names{"open /c/CV/DISCS.DAT -> 4", "read 4 -> -EIO",
                             "rename /c/CV/DISCS.DAT /c/CV/OLD.DAT -> 0"}));
}

}  // namespace
}  // namespace cord
