#pragma once
// Takes the effective user away from root for its scope, so that file permissions apply to a
// test run as root as they do to a user.

#include <gtest/gtest.h>
#include <unistd.h>

namespace fxtest {

class AsPlainUser {
 public:
  AsPlainUser() : wasRoot_(::geteuid() == 0) {
    if (wasRoot_) {
      EXPECT_EQ(::seteuid(65534), 0);
    }
  }
  ~AsPlainUser() {
    if (wasRoot_) {
      EXPECT_EQ(::seteuid(0), 0);
    }
  }
  AsPlainUser(const AsPlainUser&) = delete;
  AsPlainUser& operator=(const AsPlainUser&) = delete;

 private:
  bool wasRoot_;
};

}  // namespace fxtest
