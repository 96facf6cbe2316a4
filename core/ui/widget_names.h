#pragma once
// A control made and given the object name the command routing and the tests know it by, in one
// expression.

#include <QByteArray>
#include <QString>
#include <string>

namespace core {

template <typename T>
T* Named(T* w, const char* name) {
  w->setObjectName(QString::fromLatin1(name));
  return w;
}

template <typename T>
T* Named(T* w, const QByteArray& name) {
  w->setObjectName(QString::fromLatin1(name));
  return w;
}

template <typename T>
T* Named(T* w, const QString& name) {
  w->setObjectName(name);
  return w;
}

template <typename T>
T* Named(T* w, const std::string& name) {
  w->setObjectName(QString::fromStdString(name));
  return w;
}

}  // namespace core
