#pragma once
// The program started as a user starts it, in settings and lock folders of its own, with the
// windows of every kind registered; TearDown ends the session and puts the process back.

#include <gtest/gtest.h>

#include <QApplication>
#include <functional>
#include <memory>
#include <string>

#include "../catalogue_fixture.h"
#include "app/instrument_bench.h"
#include "app/ui/about_box.h"
#include "app/ui/main_window.h"
#include "app/ui/startup_main.h"
#include "app/ui/window_handlers.h"
#include "core/app_state.h"
#include "graph/window_registry.h"
#include "platform/process_reset.h"
#include "test_paths.h"
#include "ucn/ucn_state.h"

namespace fxtest {

class ProgramSessionTest : public ::testing::Test {
 protected:
  TempDir dir;
  TempDir lockDir;
  std::function<void()> previousEnd;
  // The program's instruments; they outlive its windows.
  std::unique_ptr<app::InstrumentBench> bench;

  void SetUp() override {
    ResetAllSettingsState();
    ucn::ResetUcnState();
    previousEnd = app::startMDI::setProcessEndHandler([] {});
    bench = std::make_unique<app::InstrumentBench>();
    app::InstallWindowHandlers(*bench);
  }
  void TearDown() override {
    app::EndSession();
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    app::startMDI::setProcessEndHandler(previousEnd);
    for (std::int16_t kind = 1; kind <= core::kWindowKinds; ++kind)
      graph::RegisterWindowFactory(kind, nullptr);
    ucn::ResetUcnState();
    ResetAllSettingsState();
    platform::RemoveInstalledParts();
  }

  // Start-up with a file named on the command line.
  app::startMDI& start(const std::string& commandLine = "") {
    EXPECT_TRUE(app::Main(*bench, {dir.path().string(), commandLine, lockDir.path().string()}));
    app::startMDI* main = app::startMDI::instance();
    if (app::SplashWindow()) app::SplashWindow()->close();
    QApplication::processEvents();
    return *main;
  }
};

}  // namespace fxtest
