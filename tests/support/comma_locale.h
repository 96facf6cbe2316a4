#pragma once
// Sets the C library's locale to one that writes a decimal comma, as Qt does at start-up from a
// German user's environment, and puts the previous locale back at the end of its scope.
// scripts/deps generates de_DE.UTF-8.

#include <clocale>
#include <string>

namespace fxtest {

inline constexpr const char* kCommaLocale = "de_DE.UTF-8";

class CommaLocale {
 public:
  CommaLocale() {
    const char* now = std::setlocale(LC_ALL, nullptr);
    previous_ = now ? now : "C";
    ok_ = std::setlocale(LC_ALL, kCommaLocale) != nullptr;
    if (ok_) {
      const std::lconv* lc = std::localeconv();
      ok_ = lc && lc->decimal_point && std::string(lc->decimal_point) == ",";
    }
  }
  ~CommaLocale() { std::setlocale(LC_ALL, previous_.c_str()); }
  CommaLocale(const CommaLocale&) = delete;
  CommaLocale& operator=(const CommaLocale&) = delete;

  // False when the system has no such locale (then the C library is left as it was).
  bool ok() const { return ok_; }

 private:
  std::string previous_;
  bool ok_ = false;
};

// For GTEST_SKIP when the locale is missing.
inline constexpr const char* kNoCommaLocaleText =
    "the de_DE.UTF-8 locale is not installed (scripts/deps generates it)";

}  // namespace fxtest
