#pragma once

#include "MonitorLogic.h"

#include <QPixmap>

class QChart;

// The dashboard's pictures: the graphs on charts, the courier bar as a painted shape.
namespace MonitorCharts {

// Counts (line and points, left axis 0..C) and amounts (right axis 0..A) per day; the dates
// are labelled on every k-th day. The chart is the caller's.
QChart* Daily_Chart(const Graph_Model& model);
// One bar series of two sets (counts and amounts), each scaled to its own largest value; the
// real figures stand under each column's label. At most N columns.
QChart* Pair_Chart(const Graph_Model& model);
// The courier bar on white: delivered green, cancelled red, open grey.
QPixmap Courier_Bar_Picture(const Courier_Bar& bar, const QSize& size);

} // namespace MonitorCharts
