#include "titrator/titrator_run.h"

#include <utility>

namespace titrator {
namespace {

std::function<void()>& runButton() {
  static std::function<void()> press;
  return press;
}

}  // namespace

void SetTitratorRunButton(std::function<void()> press) {
  runButton() = std::move(press);
}

void PressTitratorRun() {
  if (runButton()) runButton()();
}

}  // namespace titrator
