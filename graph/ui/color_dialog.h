#pragma once
// The colour dialog " Colors settings": pick an element (plot area, trace colours 1 to 10,
// baseline, grid, border), give it a palette swatch or a custom red/green/blue mix, then Apply
// to the settings or take the defaults at once with Default. Windows already open keep their
// colours; each element takes the settings when it is next drawn.

#include <QDialog>
#include <array>

#include "graph/graph_colors.h"

class QFrame;
class QLabel;
class QScrollBar;
class QPushButton;

namespace graph {

class color : public QDialog {
  Q_OBJECT
 public:
  explicit color(QWidget* parent = nullptr);

  const ColorDialogModel& model() const { return model_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void refreshPreviews();
  void highlightSelectedObject();
  void showSelectedColor();
  void scrollChanged();

  ColorDialogModel model_;
  bool settingScrollBars_ = false;

  QFrame* Framebord;
  QFrame* Framebg;
  std::array<QFrame*, 10> Line1{};
  QFrame* Linebase;
  QFrame* Linegrid;
  std::array<QLabel*, ColorDialogModel::kElementCount> elementLabels_{};  // by element code
  std::array<QLabel*, 40> lcolor{};
  QScrollBar* HScrollred;
  QScrollBar* HScrollgreen;
  QScrollBar* HScrollblue;
};

// Shows the colour dialog modally (the main window's Option > Graph And Plot Area).
void ShowColorDialog(QWidget* parent);

}  // namespace graph
