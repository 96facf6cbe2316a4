#pragma once
// Scales the application's font for the length of its scope, as a user's larger system font
// would, and puts the previous font back at the end.

#include <QApplication>
#include <QFont>

namespace fxtest {

class ScaledAppFont {
 public:
  explicit ScaledAppFont(double factor) : previous_(QApplication::font()) {
    QFont scaled = previous_;
    scaled.setPointSizeF(previous_.pointSizeF() * factor);
    QApplication::setFont(scaled);
  }
  ~ScaledAppFont() { QApplication::setFont(previous_); }
  ScaledAppFont(const ScaledAppFont&) = delete;
  ScaledAppFont& operator=(const ScaledAppFont&) = delete;

 private:
  QFont previous_;
};

}  // namespace fxtest
