// SPDX-License-Identifier: MIT
// The real host file system: each call of the interface is the one POSIX
// call it names, with nothing added.
#pragma once

#include "platform/host_fs.h"

namespace cord {

class PosixFs : public HostFs {
 public:
  int Open(const std::string& path, int flags, mode_t mode = 0) override;
  int OpenNoLinks(const std::string& path, int flags, mode_t mode = 0) override;
  int Close(int fd) override;
  ssize_t Read(int fd, void* buffer, std::size_t size) override;
  ssize_t ReadAt(int fd, void* buffer, std::size_t size, uint64_t offset) override;
  ssize_t Write(int fd, const void* buffer, std::size_t size) override;
  ssize_t WriteSynced(int fd, const void* buffer, std::size_t size) override;
  ssize_t WriteAt(int fd, const void* buffer, std::size_t size, uint64_t offset) override;
  int Truncate(int fd, uint64_t length) override;
  int Sync(int fd) override;
  int Lock(int fd, bool wait) override;
  int TakeWriteLease(int fd) override;
  int FileStat(int fd, FileInfo* info) override;
  int Stat(const std::string& path, FileInfo* info) override;
  int LinkStat(const std::string& path, FileInfo* info) override;
  int ReadLink(const std::string& path, std::string* target) override;
  int ListDirectory(int fd, std::vector<DirEntry>* entries) override;
  int ListDirectoryNames(int fd, const TakeName& take) override;
  int ChangeMode(int fd, mode_t mode) override;
  int ChangeOwner(int fd, uid_t owner, gid_t group) override;
  int Access(const std::string& path, int mode) override;
  int OpenAt(int dir, const std::string& name, int flags, mode_t mode = 0) override;
  int StatAt(int dir, const std::string& name, FileInfo* info) override;
  int ReadLinkAt(int dir, const std::string& name, std::string* target) override;
  int RenameAt(int dir, const std::string& from, const std::string& to) override;
  int LinkAt(int fd, int dir, const std::string& name) override;
  int UnlinkAt(int dir, const std::string& name) override;
  int AccessAt(int dir, const std::string& name, int mode) override;
  int SetStatusFlags(int fd, int flags) override;
  int CurrentDirectory(std::string* path) override;
  mode_t Umask() override;
  uid_t EffectiveUser() override;
  gid_t EffectiveGroup() override;

  int FileAttributesAt(int dir, const std::string& name, uint64_t* attributes) override;
  int FileSystemType(int dir, uint64_t* type) override;
};

// The one real file system of the process.
HostFs& RealFs();

}  // namespace cord
