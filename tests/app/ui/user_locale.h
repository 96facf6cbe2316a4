#pragma once
// A user's locale as the program sees it: the C library's (which Qt sets from the environment),
// Qt's default locale, the settings locale and the decimal mark taken from it at start-up. Put
// back at the end of its scope.

#include <QLocale>
#include <optional>

#include "app/settings_catalogue.h"
#include "comma_locale.h"
#include "core/app_state.h"

namespace fxtest {

class UserLocale {
 public:
  explicit UserLocale(bool comma) : comma_(comma), previous_(QLocale()) {
    if (comma) {
      c_.emplace();
      ok_ = c_->ok();
    }
    apply();
  }
  ~UserLocale() {
    QLocale::setDefault(previous_);
    app::SetSettingsLocale(std::nullopt);
    core::gDecimalSeparator = ".";
  }
  UserLocale(const UserLocale&) = delete;
  UserLocale& operator=(const UserLocale&) = delete;

  // Again after a window's start-up has put its own state back.
  void apply() {
    const QLocale locale = comma_ ? QLocale(QLocale::German, QLocale::Germany) : QLocale::c();
    QLocale::setDefault(locale);
    app::SetSettingsLocale(locale);
    core::gDecimalSeparator = comma_ ? "," : ".";
  }
  bool ok() const { return ok_; }

 private:
  bool comma_;
  QLocale previous_;
  std::optional<CommaLocale> c_;
  bool ok_ = true;
};

}  // namespace fxtest
