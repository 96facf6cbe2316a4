// The limit that tests put on the size of files to make writes fail as on a full disk: whatever
// the test does under it, the process is left as it was, signal handling included.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

#include "test_paths.h"

namespace {

void OnFileTooLarge(int, siginfo_t*, void*) {}

// The handling of SIGXFSZ as sigaction() reports it.
struct sigaction Handling() {
  struct sigaction now {};
  ::sigaction(SIGXFSZ, nullptr, &now);
  return now;
}

// A test that stops at a failed assertion while the limit is on.
void StopsUnderTheLimit() {
  const fxtest::FileSizeLimit limit(4096);
  ASSERT_TRUE(limit.set());
  rlimit now{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &now), 0);
  ASSERT_EQ(now.rlim_cur, rlim_t{4096});
  ASSERT_EQ(Handling().sa_handler, SIG_IGN);
  FAIL() << "stopped mid-way";
}

TEST(FileSizeLimit, PutsTheLimitAndTheSignalsHandlingBackAfterAnAssertionStopsTheTest) {
  // A handler installed with its own flags, taking the signal's details.
  struct sigaction own {};
  own.sa_sigaction = OnFileTooLarge;
  own.sa_flags = SA_SIGINFO | SA_NODEFER;
  sigemptyset(&own.sa_mask);
  sigaddset(&own.sa_mask, SIGUSR2);
  struct sigaction before {};
  ASSERT_EQ(::sigaction(SIGXFSZ, &own, &before), 0);
  rlimit limitBefore{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limitBefore), 0);

  EXPECT_FATAL_FAILURE(StopsUnderTheLimit(), "stopped mid-way");

  const struct sigaction after = Handling();
  rlimit limitAfter{};
  ::getrlimit(RLIMIT_FSIZE, &limitAfter);
  ::sigaction(SIGXFSZ, &before, nullptr);
  EXPECT_EQ(limitAfter.rlim_cur, limitBefore.rlim_cur);
  EXPECT_EQ(limitAfter.rlim_max, limitBefore.rlim_max);
  EXPECT_EQ(after.sa_sigaction, &OnFileTooLarge);
  EXPECT_EQ(after.sa_flags & (SA_SIGINFO | SA_NODEFER | SA_RESTART), SA_SIGINFO | SA_NODEFER);
  EXPECT_TRUE(sigismember(&after.sa_mask, SIGUSR2));
}

}  // namespace
