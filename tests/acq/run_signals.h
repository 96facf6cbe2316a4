#pragma once
// Every signal of a kinetics run, heard by its name whatever its arguments: what a test sees the
// run send after a Stop (nothing more of the stopped run).

#include <gtest/gtest.h>

#include <QMetaMethod>
#include <QObject>
#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "acq/kinetics_run.h"

namespace fxtest {

// Calls heard(name) at each signal of `run`, for as long as `context` lives. A signal the run
// declares and this does not hear fails the test.
inline void HearEverySignal(acq::KineticsRun& run, QObject& context,
                            std::function<void(const char*)> heard) {
  using Run = acq::KineticsRun;
  std::vector<std::string> names;
  const auto on = [&](auto signal, const char* name) {
    QObject::connect(&run, signal, &context, [heard, name] { heard(name); });
    names.emplace_back(name);
  };
  on(&Run::stateChanged, "stateChanged");
  on(&Run::setUpAgain, "setUpAgain");
  on(&Run::starting, "starting");
  on(&Run::started, "started");
  on(&Run::ended, "ended");
  on(&Run::interrupted, "interrupted");
  on(&Run::dataEvent, "dataEvent");
  on(&Run::channelsRenamed, "channelsRenamed");
  on(&Run::shotInProgress, "shotInProgress");
  on(&Run::pointsReady, "pointsReady");
  on(&Run::readouts, "readouts");
  on(&Run::shotEnded, "shotEnded");
  on(&Run::averageAdded, "averageAdded");
  on(&Run::autoSaveDue, "autoSaveDue");
  on(&Run::controllerStopDue, "controllerStopDue");
  on(&Run::message, "message");
  on(&Run::impedanceSpectrumDone, "impedanceSpectrumDone");
  on(&Run::vorlexRunDone, "vorlexRunDone");
  on(&Run::seriesContinues, "seriesContinues");
  const QMetaObject& declared = Run::staticMetaObject;
  for (int i = declared.methodOffset(); i < declared.methodCount(); ++i) {
    const QMetaMethod m = declared.method(i);
    if (m.methodType() != QMetaMethod::Signal) continue;
    const std::string name = m.name().toStdString();
    if (std::find(names.begin(), names.end(), name) == names.end())
      ADD_FAILURE() << "the run's signal " << name << " is not heard";
  }
}

// The names heard from `from` on, joined for a failure's message.
inline std::string HeardSince(const std::vector<std::string>& heard, std::size_t from) {
  std::string all;
  for (std::size_t i = from; i < heard.size(); ++i) all += (all.empty() ? "" : ", ") + heard[i];
  return all;
}

}  // namespace fxtest
