#include "platform/ui/hidden_while.h"

#include <QPointer>
#include <QWidget>

namespace platform {

void HiddenWhile(QWidget* window, const std::function<void()>& work) {
  QPointer<QWidget> alive(window);
  const QPoint place = window->pos();
  const QSize size = window->size();
  window->hide();
  work();
  if (!alive) return;
  // Placed and sized before it shows: a window moved and resized keeps both when shown.
  window->resize(size);
  window->move(place);
  window->show();
}

}  // namespace platform
