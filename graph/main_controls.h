#pragma once
// The state of the main window's controls that the graph windows change: its ribbon buttons
// (enabled, pressed), its read-out panels and boxes (text, shown, enabled, back colour) and its
// caption. The windows set and read this state; the main window shows it by connecting to the
// signals, and feeds back what the user changes (a ribbon pressed, a box typed into), so that a
// getter always gives what the main window shows. With no main window (a window on its own) the
// state is kept and nothing shows it.

#include <QObject>
#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace graph {

enum class MainButton {
  Zoom,
  ScaleX,
  ScaleY,
  ScaleXY,
  ScaleAllX,
  ScaleAllY,
  ScaleAllXY,
  MouseCursor,  // bMouseCursor: the measuring-cursor mode
  VertLines,    // bVertLines
  SavePlus,     // bSavePlus
  ScanButton,   // scanbutton: the acquisition set-up
  User,         // mUser: the New user's profile menu entry
  Control,      // control: the Device button
};
inline constexpr std::size_t kMainButtonCount = static_cast<std::size_t>(MainButton::Control) + 1;

enum class MainPanel {
  CoordX,
  CoordY,
  ZoomCoordX,
  ZoomCoordY,
  TextWave0,  // TextWave_0: excitation wavelength box
  TextWave1,  // TextWave_1: emission wavelength box
  TextHT,     // high-tension box
  Control,    // the Device button's caption
  Framevolt,  // the voltmeter frame: the channel read-outs are written only while it is shown
  LabelMeasure1,
  LabelMeasure2,
  LabelMeasure3,
  LabelMeasure4,
  LabelUnit1,
  LabelUnit2,
  LabelUnit3,
  LabelUnit4,
};
inline constexpr std::size_t kMainPanelCount = static_cast<std::size_t>(MainPanel::LabelUnit4) + 1;

// The voltmeter's read-out of channel k (1..4): its value and its unit.
MainPanel LabelMeasure(int k);
MainPanel LabelUnit(int k);

// A back colour of a panel that gives the system button-face colour back.
inline constexpr std::int32_t kButtonFaceBackColor = -1;

class MainControls : public QObject {
  Q_OBJECT

 public:
  // Every setter stores the state and announces it, even when it is the state already stored:
  // the main window may have changed its control by itself meanwhile.
  void setButtonEnabled(MainButton id, bool enabled);
  void setButtonsEnabled(std::initializer_list<MainButton> ids, bool enabled);
  void setButtonChecked(MainButton id, bool checked);
  bool buttonEnabled(MainButton id) const { return buttons_[index(id)].enabled; }
  bool buttonChecked(MainButton id) const { return buttons_[index(id)].checked; }

  // The scale ribbons in three groups: ScaleX and ScaleAllX, ScaleY and ScaleAllY, ScaleXY and
  // ScaleAllXY.
  void enableScaleButtons(bool x, bool y, bool xy);
  // The measuring-cursor mode: the bMouseCursor ribbon is pressed.
  bool measuringCursorMode() const { return buttonChecked(MainButton::MouseCursor); }

  void setPanelText(MainPanel id, const QString& text);
  void setPanelVisible(MainPanel id, bool visible);
  void setPanelEnabled(MainPanel id, bool enabled);
  // Back colour as a 24-bit value R + 256 G + 65536 B, or kButtonFaceBackColor.
  void setPanelBackColor(MainPanel id, std::int32_t color);
  QString panelText(MainPanel id) const { return panels_[index(id)].text; }
  bool panelVisible(MainPanel id) const { return panels_[index(id)].visible; }
  bool panelEnabled(MainPanel id) const { return panels_[index(id)].enabled; }
  std::int32_t panelBackColor(MainPanel id) const { return panels_[index(id)].backColor; }

  // The main window's caption (the title of its messages and pictures); empty with none.
  void setCaption(const QString& caption);
  const QString& caption() const { return caption_; }

  // Asks the main window to close, which ends the program (E&xit).
  void requestMainWindowClose();

  // Back to the start: every control as a main window has none, every connection gone.
  void reset();

 signals:
  void buttonEnabledChanged(graph::MainButton id, bool enabled);
  void buttonCheckedChanged(graph::MainButton id, bool checked);
  void panelTextChanged(graph::MainPanel id, const QString& text);
  void panelVisibleChanged(graph::MainPanel id, bool visible);
  void panelEnabledChanged(graph::MainPanel id, bool enabled);
  void panelBackColorChanged(graph::MainPanel id, std::int32_t color);
  void captionChanged(const QString& caption);
  void mainWindowCloseRequested();

 private:
  struct Button {
    bool enabled = false;
    bool checked = false;
  };
  struct Panel {
    QString text;
    bool visible = false;
    bool enabled = true;
    std::int32_t backColor = kButtonFaceBackColor;
  };
  template <class Id>
  static std::size_t index(Id id) {
    return static_cast<std::size_t>(id);
  }

  std::array<Button, kMainButtonCount> buttons_{};
  std::array<Panel, kMainPanelCount> panels_{};
  QString caption_;
};

// The one model of the process.
MainControls& Controls();

}  // namespace graph
