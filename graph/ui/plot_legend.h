#pragma once
// The legend of a graph window, its active and second plot, and the display styles of the
// Options menu (Normal, Bold, Point).
//
// Controls skipped where a window lacks them, handed over in the window's Panels: the legend
// labels "FilesName_1" .. (10 in the analysis and spectra windows, 4 in the kinetics and chart
// windows), the legend panel "Framefile" with "Remove", the markers "Curfile_1" and "Curfile_2",
// "CommentsButton" and "LegendButton" (spectra window); reached by name: the menu items "mNone",
// "mBold" and "mplotpoint".

#include <QLabel>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "data/plot_set.h"

namespace graph {

class GraphWidget;
class GraphWindow;
class GraphWindowBase;

// Point styles of the active plot and of the second plot in the Point display style.
inline constexpr int kActivePointStyle = 22;
inline constexpr int kSecondPointStyle = 14;
// Legend labels of a window with a name width it does not choose itself.
inline constexpr int kDefaultLegendNameWidth = 25;
// A colour argument that stands for the system button-face colour.
inline constexpr std::int32_t kButtonFaceColor = -1;

using SlotOrderArray = std::array<std::int16_t, data::kMaxSlots + 1>;

enum class PlotStyle { Normal, Bold, Point };

// A legend label that reports clicks with the shift state (bits 1 Shift, 2 Ctrl, 4 Alt).
class LegendLabel : public QLabel {
  Q_OBJECT
 public:
  LegendLabel(int position, QWidget* parent);
  int position() const { return position_; }
 signals:
  void clicked(int position, int shift);

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  int position_;
};

// Creates the labels FilesName_1 .. FilesName_count in parent, hidden.
std::vector<LegendLabel*> CreateLegendLabels(QWidget& parent, int count);

// FilesName_<position> of a window's Panels, null outside them.
QLabel* LegendLabelAt(QWidget& window, int position);
// Curfile_<marker> (1 or 2) of a window's Panels, null outside them.
QLabel* ActivePlotMarker(QWidget& window, int marker);

// Text and background of a label, 24-bit colours (kButtonFaceColor for the background allowed).
void SetLabelColors(QWidget* label, std::int32_t fore, std::int32_t back);
std::int32_t LabelForeColor(const QWidget& label);
std::int32_t LabelBackColor(const QWidget& label);

// The style whose menu item carries the check mark (Bold before Point; Normal when neither).
PlotStyle CheckedPlotStyle(QWidget& window);

// Rebuilds the legend: label i shows the shortened file name of slot SlotOrder(i) in the colour
// of graph plot i + 3, the active label inverted, the labels beyond PlotCount hidden; the
// display style is applied again and the Comments (and Selector) button follow PlotCount.
void RefreshPlotLegend(std::int16_t kind, GraphWindow& window, std::int16_t ActiveSlot,
                       const SlotOrderArray& SlotOrder, const data::PlotSet& names,
                       GraphWidget& graph, std::int16_t PlotCount);
void RefreshPlotLegend(GraphWindowBase& window);

// Sizes the labels and the legend panel of the analysis and spectra windows.
void LayoutLegendPanel(std::int16_t kind, GraphWindow& window, std::int16_t PlotCount);

// Makes the trace at legend position p the value of slotVariable (the active slot with marker
// 1, the second slot with marker 2) and marks it. set gives SlotOrder and PlotCount;
// slotVariable may be one of its fields.
void HighlightActivePlot(int p, std::int16_t& slotVariable, const data::PlotSet& set,
                         GraphWindow& window, int marker, GraphWidget& graph);

// A click on legend label p (or on the trace at position p, or a plot key): without Shift the
// trace becomes the active plot and the second plot is dropped; with Shift (bit 0 of shift) it
// becomes the second plot unless it is the active one. A new active plot with another Y unit
// gives the window that unit (YUnit, title, menus).
void SelectActivePlot(int p, std::int16_t& ActiveSlot, std::int16_t& SecondSlot,
                      GraphWindow& window, data::PlotSet& set, GraphWidget& graph, int shift,
                      std::string& YUnit, std::int16_t& YMilli);
void SelectActivePlot(GraphWindowBase& window, int p, int shift);

// The three items of Options > Selected File(s). Nothing with no plot or when the item is
// already ticked.
void SetPlotStyleBold(GraphWindow& window, GraphWidget& graph, const data::PlotSet& set);
void SetPlotStylePoints(GraphWindow& window, GraphWidget& graph, const data::PlotSet& set);
void SetPlotStyleNormal(GraphWindow& window, GraphWidget& graph, std::int16_t PlotCount);

}  // namespace graph
