#pragma once
// Takes the user away from root for its scope, so that file permissions apply to a test run as
// root as they do to a user: the real and effective user and group become those of "nobody"
// (so that access() answers for that user too), root staying the saved user to come back to.
// What the test touches as that user must be open to others (a test folder is not).

#include <gtest/gtest.h>
#include <unistd.h>

namespace fxtest {

inline constexpr uid_t kPlainUserId = 65534;

class AsPlainUser {
 public:
  AsPlainUser() : wasRoot_(::geteuid() == 0) {
    if (wasRoot_) {
      EXPECT_EQ(::setresgid(kPlainUserId, kPlainUserId, 0), 0);
      EXPECT_EQ(::setresuid(kPlainUserId, kPlainUserId, 0), 0);
    }
  }
  ~AsPlainUser() {
    if (wasRoot_) {
      EXPECT_EQ(::setresuid(0, 0, 0), 0);
      EXPECT_EQ(::setresgid(0, 0, 0), 0);
    }
  }
  AsPlainUser(const AsPlainUser&) = delete;
  AsPlainUser& operator=(const AsPlainUser&) = delete;

 private:
  bool wasRoot_;
};

}  // namespace fxtest
