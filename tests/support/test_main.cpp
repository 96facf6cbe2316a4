// main() of the logic tests: every test starts on the process as it started.

#include <gtest/gtest.h>

#include "process_guard.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  fxtest::InstallProcessGuard();
  return RUN_ALL_TESTS();
}
