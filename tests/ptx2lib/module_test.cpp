// The built module, loaded by path as the program loads it.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <cstring>
#include <set>
#include <string>

#include "exported_names.h"
#include "libs/ptx2lib/lib_state.h"
#include "test_paths.h"

namespace {

const std::string kModule = fxtest::BinPath("libptx2lib.so");

// Loads the built library anew for each test and unloads it after, so its load and unload work
// runs every time. The lock folder is set before dlopen because that work happens inside dlopen:
// the shared count is already 1 when it returns.
class Ptx2Module : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("PTX2LIB_LOCK_DIR", dir_.path().c_str(), 1);
    handle_ = dlopen(kModule.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle_, nullptr) << dlerror();
  }
  void TearDown() override {
    if (handle_) dlclose(handle_);
    ::unsetenv("PTX2LIB_LOCK_DIR");
  }
  // Nothing checks F against the real export, so the signature must be written out exactly. A
  // missing name gives null, which callers have to test before calling.
  template <typename F>
  F fn(const char* name) {
    return reinterpret_cast<F>(dlsym(handle_, name));
  }
  // Reads the first integer of the shared memory without creating it, so -1 means that no process
  // has it. A short read leaves the zeros in place and gives 0.
  int32_t processCount() {
    const int fd = shm_open(ptx2::sharedMapName().c_str(), O_RDONLY, 0);
    if (fd < 0) return -1;
    int32_t v[3] = {};
    (void)!::pread(fd, v, sizeof v, 0);
    ::close(fd);
    return v[0];
  }

  fxtest::TempDir dir_;
  void* handle_ = nullptr;
};

TEST_F(Ptx2Module, ExportsExactlyTheInterface) {
  const std::set<std::string> expected = {
      "Ptx_LoadProgram",   "Ptx_SendMsg",         "Ptx_Disconnect",       "Ptx_Connect",
      "Ptx2_GetChPlugged", "Ptx2_ChannelPlugged", "Serial_Echo",          "Ptx2_GetMessage",
      "Ptx2_GetData",      "Ptx2_LoadProtocol",   "Ptx2_StopChannel",     "Ptx2_StopChannels",
      "Ptx2_StartChannel", "Ptx2_StartChannels",  "Ptx2_GetChannelInfos", "Ptx2_SendMsg",
      "Ptx2_LoadFlash",    "Ptx2_LoadFirmware",   "Ptx2_Disconnect",      "Ptx2_Connect",
      "GetLibVersion"};
  // Compares whole sets, so an extra export fails the test just as a missing one does.
  EXPECT_EQ(fxtest::ExportedNames(kModule), expected);
  // The older names must be the same functions, not wrappers, so their addresses are equal.
  EXPECT_EQ(dlsym(handle_, "Ptx_Connect"), dlsym(handle_, "Ptx2_Connect"));
  EXPECT_EQ(dlsym(handle_, "Ptx_Disconnect"), dlsym(handle_, "Ptx2_Disconnect"));
  EXPECT_EQ(dlsym(handle_, "Ptx_SendMsg"), dlsym(handle_, "Ptx2_SendMsg"));
}

TEST_F(Ptx2Module, VersionCapacityRules) {
  auto version = fn<uint8_t (*)(char*, uint8_t*)>("GetLibVersion");
  ASSERT_NE(version, nullptr);
  char buf[32];
  std::memset(buf, 'x', sizeof buf);
  // The text has 9 characters and needs 10 bytes. A refused call leaves both buffer and capacity
  // untouched; a good one replaces the capacity with the length without the NUL, so it must be set
  // again before each call.
  uint8_t cap = 9;  // no room for the NUL
  EXPECT_EQ(version(buf, &cap), 0);
  EXPECT_EQ(cap, 9);
  EXPECT_EQ(buf[0], 'x');
  cap = 15;
  EXPECT_EQ(version(buf, &cap), 1);
  EXPECT_STREQ(buf, "1.33.0.13");
  EXPECT_EQ(cap, 9);
  cap = 0;
  EXPECT_EQ(version(buf, &cap), 0);
  cap = 10;
  EXPECT_EQ(version(nullptr, &cap), 0);
  EXPECT_EQ(version(buf, nullptr), 0);
}

TEST_F(Ptx2Module, DisconnectWithoutLinkIsNotConnected) {
  auto disconnect = fn<int32_t (*)()>("Ptx2_Disconnect");
  // A library whose guards failed would answer -40, so -1 also shows that loading succeeded.
  EXPECT_EQ(disconnect(), -1);
}

// Run by the test below in a process of its own: holds the module loaded until told to let go.
TEST(Ptx2ModuleChild, HoldLibrary) {
  const char* fds = std::getenv("PTX2_CHILD_FDS");
  if (!fds) GTEST_SKIP() << "runs only as the child process";
  int in = -1, out = -1;
  ASSERT_EQ(std::sscanf(fds, "%d,%d", &in, &out), 2);
  void* h = dlopen(kModule.c_str(), RTLD_NOW);
  ASSERT_NE(h, nullptr);
  // Sent only after dlopen has returned, so the parent reads the count when this process is
  // already in it. The read below then holds the library until the parent answers.
  const char b = 1;
  (void)!::write(out, &b, 1);
  char r;
  (void)!::read(in, &r, 1);
  dlclose(h);
}

TEST_F(Ptx2Module, SecondProcessRaisesSharedCount) {
  EXPECT_EQ(processCount(), 1);
  int toChild[2], fromChild[2];
  ASSERT_EQ(::pipe(toChild), 0);
  ASSERT_EQ(::pipe(fromChild), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // Pipe descriptors stay open across exec, so passing their numbers is enough. A new program
    // image is needed because a plain fork would inherit the library as already loaded, without
    // running its load work.
    const std::string fds = std::to_string(toChild[0]) + "," + std::to_string(fromChild[1]);
    ::setenv("PTX2_CHILD_FDS", fds.c_str(), 1);
    ::execl("/proc/self/exe", "child", "--gtest_filter=Ptx2ModuleChild.HoldLibrary",
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  char b;
  ASSERT_EQ(::read(fromChild[0], &b, 1), 1);
  EXPECT_EQ(processCount(), 2);
  (void)!::write(toChild[1], &b, 1);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // The child is a full test run, so exit status 0 also means that its own assertions held.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(processCount(), 1);
  for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]}) ::close(fd);
}

}  // namespace
