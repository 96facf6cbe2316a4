// The leak check of the test runs sees a leak made in a window's event handler: its allocation
// passes through Qt's signal code, which the suppressions of the test runs must not hide.

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <string>

#include "test_paths.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kLeaksChecked = true;
#else
constexpr bool kLeaksChecked = false;
#endif

// Leaks a block from a button's click handler, as a faulty window would.
TEST(LeakCheckChild, DISABLED_LeaksInAClickHandler) {
  [[maybe_unused]] static char* volatile kept = nullptr;
  QPushButton button;
  QObject::connect(&button, &QPushButton::clicked, [] {
    char* block = new char[48];
    block[0] = 1;
    kept = block;
  });
  button.click();
  kept = nullptr;  // the only pointer to the block is gone
}

TEST(LeakCheck, ALeakInAClickHandlerFailsTheRun) {
  if (!kLeaksChecked) GTEST_SKIP() << "built without AddressSanitizer";
  QProcess child;
  // The options the test scripts give every test program.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("ASAN_OPTIONS", "detect_leaks=1:abort_on_error=0");
  env.insert("LSAN_OPTIONS",
             QString::fromStdString("suppressions=" + fxtest::FixturePath("../lsan.supp") +
                                    ":print_suppressions=0"));
  env.insert("QT_QPA_PLATFORM", "offscreen");
  child.setProcessEnvironment(env);
  child.start(QString::fromStdString(fxtest::BinPath("test_graph_ui")),
              {"--gtest_also_run_disabled_tests", "--gtest_filter=LeakCheckChild.*"});
  ASSERT_TRUE(child.waitForFinished(60000));
  const std::string out =
      child.readAllStandardOutput().toStdString() + child.readAllStandardError().toStdString();
  EXPECT_NE(child.exitCode(), 0) << out;
  EXPECT_NE(out.find("LeakSanitizer: detected memory leaks"), std::string::npos) << out;
  EXPECT_NE(out.find("48 byte(s) leaked"), std::string::npos) << out;
}

}  // namespace
