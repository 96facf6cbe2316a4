#pragma once
// Takes the user away from root for its scope, so that file permissions apply to a test run as
// root as they do to a user: the real and effective user and group become those of "nobody"
// (so that access() answers for that user too), root staying the saved user to come back to.
// What the test touches as that user must be open to others (a test folder is not).
//
// AsUser does the same for any user and group; given the groups the user is a member of
// besides, it takes those in place of root's.

#include <grp.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "test_paths.h"

namespace fxtest {

inline constexpr uid_t kPlainUserId = 65534;

class AsUser {
 public:
  AsUser(uid_t uid, gid_t gid, std::optional<std::vector<gid_t>> groups = std::nullopt)
      : wasRoot_(::geteuid() == 0), groupsTaken_(groups.has_value()) {
    if (!wasRoot_) return;
    if (groupsTaken_) {
      const int count = ::getgroups(0, nullptr);
      rootGroups_.resize(static_cast<std::size_t>(count > 0 ? count : 0));
      if (count > 0) ::getgroups(count, rootGroups_.data());
      EXPECT_EQ(::setgroups(groups->size(), groups->data()), 0);
    }
    EXPECT_EQ(::setresgid(gid, gid, 0), 0);
    EXPECT_EQ(::setresuid(uid, uid, 0), 0);
  }
  ~AsUser() {
    if (!wasRoot_) return;
    EXPECT_EQ(::setresuid(0, 0, 0), 0);
    EXPECT_EQ(::setresgid(0, 0, 0), 0);
    if (groupsTaken_) {
      EXPECT_EQ(::setgroups(rootGroups_.size(), rootGroups_.data()), 0);
    }
  }
  AsUser(const AsUser&) = delete;
  AsUser& operator=(const AsUser&) = delete;
  // False when the test does not run as root and so cannot act as another user.
  bool acting() const { return wasRoot_; }

 private:
  bool wasRoot_;
  bool groupsTaken_;
  std::vector<gid_t> rootGroups_;
};

class AsPlainUser : public AsUser {
 public:
  AsPlainUser() : AsUser(kPlainUserId, kPlainUserId) {}
};

// Closes `folder`, made in `reach` (a test folder for the plain user), to writing as a read-only
// disk is, the plain user free to look in it: its files `writable` (written there by the test)
// anyone may write, so that only the folder refuses a save over them.
inline void MakeReadOnlyForPlainUser(const TempDir& reach, const std::string& folder,
                                     const std::vector<std::string>& writable = {}) {
  namespace fs = std::filesystem;
  const fs::perms search = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                           fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
  fs::permissions(reach.path(), fs::perms::owner_all | search);
  const fs::perms anyoneWrites = fs::perms::owner_read | fs::perms::owner_write |
                                 fs::perms::group_read | fs::perms::group_write |
                                 fs::perms::others_read | fs::perms::others_write;
  for (const std::string& file : writable) fs::permissions(file, anyoneWrites);
  fs::permissions(folder, search);
}

}  // namespace fxtest
