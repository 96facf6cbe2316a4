/*
 * Keeps a model of the main window's buttons, panels and caption, and announces changes by
 * signals. A setter writes the state first and emits afterwards, so a directly connected slot that
 * calls a getter sees the new value. Callers share the one object that Controls() returns.
 */
#include "graph/main_controls.h"

#include <algorithm>

namespace graph {

namespace {

// The k-th of four panels that follow each other from `first`.
MainPanel Nth(MainPanel first, int k) {
  // Relies on the four enumerators standing in sequence: LabelMeasure1 with k = 3 gives
  // LabelMeasure3. A k outside 1..4 is brought to the nearer end, so 0 gives the first panel and 9
  // the fourth.
  return static_cast<MainPanel>(static_cast<int>(first) + std::clamp(k, 1, 4) - 1);
}

}  // namespace

MainPanel LabelMeasure(int k) {
  return Nth(MainPanel::LabelMeasure1, k);
}

MainPanel LabelUnit(int k) {
  return Nth(MainPanel::LabelUnit1, k);
}

void MainControls::setButtonEnabled(MainButton id, bool enabled) {
  buttons_[index(id)].enabled = enabled;
  emit buttonEnabledChanged(id, enabled);
}

void MainControls::setButtonsEnabled(std::initializer_list<MainButton> ids, bool enabled) {
  for (MainButton id : ids) setButtonEnabled(id, enabled);
}

void MainControls::setButtonChecked(MainButton id, bool checked) {
  buttons_[index(id)].checked = checked;
  emit buttonCheckedChanged(id, checked);
}

void MainControls::enableScaleButtons(bool x, bool y, bool xy) {
  setButtonsEnabled({MainButton::ScaleX, MainButton::ScaleAllX}, x);
  setButtonsEnabled({MainButton::ScaleY, MainButton::ScaleAllY}, y);
  setButtonsEnabled({MainButton::ScaleXY, MainButton::ScaleAllXY}, xy);
}

void MainControls::setPanelText(MainPanel id, const QString& text) {
  panels_[index(id)].text = text;
  emit panelTextChanged(id, text);
}

void MainControls::setPanelVisible(MainPanel id, bool visible) {
  panels_[index(id)].visible = visible;
  emit panelVisibleChanged(id, visible);
}

void MainControls::setPanelEnabled(MainPanel id, bool enabled) {
  panels_[index(id)].enabled = enabled;
  emit panelEnabledChanged(id, enabled);
}

void MainControls::setPanelBackColor(MainPanel id, std::int32_t color) {
  panels_[index(id)].backColor = color;
  emit panelBackColorChanged(id, color);
}

void MainControls::setCaption(const QString& caption) {
  caption_ = caption;
  emit captionChanged(caption);
}

void MainControls::requestMainWindowClose() {
  emit mainWindowCloseRequested();
}

void MainControls::reset() {
  // Assigning {} brings back the member defaults: buttons disabled and unpressed, panels hidden
  // but enabled. No signal is emitted for this.
  buttons_ = {};
  panels_ = {};
  caption_.clear();
  // Without arguments this drops every connection made to this object's signals, so a main window
  // must connect again after a reset.
  disconnect();
}

MainControls& Controls() {
  static MainControls controls;
  return controls;
}

}  // namespace graph
