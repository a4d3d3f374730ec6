/*
 * Turns the figures of a Graph_Model or a Courier_Bar into something a widget can show. Both
 * charts are built the same way: newChart gives the plain frame, the model's first n entries fill
 * the series, and series and axes join the chart before they are attached to each other, because
 * attachAxis works only between members of the same chart. Once added, they belong to the chart,
 * so the caller has just the chart to delete. The code divides by the model's c, a and k, which
 * From_Entries keeps at 1 or more. The courier bar needs no chart and is painted straight onto a
 * pixmap.
 */
#include "MonitorCharts.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QLineSeries>
#include <QPainter>
#include <QScatterSeries>
#include <QValueAxis>

namespace MonitorCharts {

namespace {

const QColor kCountColor(0x00, 0x00, 0xFF);
const QColor kAmountColor(0xFF, 0x00, 0x00);

QChart* newChart()
{
    auto* chart = new QChart;
    chart->legend()->hide();
    chart->setBackgroundBrush(Qt::white);
    chart->setMargins(QMargins(4, 4, 4, 4));
    return chart;
}

// Rounds to a whole number for the column label, so 12.5 is shown as 13.
QString amountText(Money m) { return QString::number(qRound64(m.toDouble())); }

} // namespace

QChart* Daily_Chart(const Graph_Model& model)
{
    QChart* chart = newChart();
    auto* countLine = new QLineSeries;
    auto* countPoints = new QScatterSeries;
    auto* amountLine = new QLineSeries;
    auto* amountPoints = new QScatterSeries;
    countLine->setName(QStringLiteral("Adet"));
    amountLine->setName(QStringLiteral("Ciro"));
    for (auto* s : {countLine, amountLine})
        s->setPen(QPen(s == countLine ? kCountColor : kAmountColor, 2));
    // The points repeat the line's values in a second series, as a line series here draws no
    // markers of its own.
    for (auto* s : {countPoints, amountPoints}) {
        s->setMarkerSize(6);
        s->setColor(s == countPoints ? kCountColor : kAmountColor);
        s->setBorderColor(s->color());
    }
    auto* dates = new QCategoryAxis;
    dates->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    // Half a column of room on both sides keeps the first and last points off the frame: 7 days
    // give -0.5..6.5. With no entries the range is -0.5..0.5, which still has a width.
    dates->setRange(-0.5, std::max(0, model.n - 1) + 0.5);
    for (int i = 0; i < model.n; ++i) {
        const Graph_Entry& e = model.entries[size_t(i)];
        countLine->append(i, double(e.count));
        countPoints->append(i, double(e.count));
        amountLine->append(i, e.amount.toDouble());
        amountPoints->append(i, e.amount.toDouble());
        // Labels sit on days 0, k, 2k and so on: 60 days with k = 3 give 20 labels. Every day
        // still gets its point.
        if (i % model.k == 0)
            dates->append(e.label, i);
    }
    auto* counts = new QValueAxis;
    counts->setRange(0, double(model.c));
    counts->setLabelFormat(QStringLiteral("%.0f"));
    // Marks on whole numbers only: five even marks over 0..3 read "0 1 2 2 3".
    counts->setTickType(QValueAxis::TicksDynamic);
    counts->setTickAnchor(0);
    // With c = 23 the step is 5, so the marks stand at 0, 5, 10, 15 and 20 while the axis itself
    // ends at 23.
    counts->setTickInterval(double(model.Count_Step()));
    counts->setLabelsColor(kCountColor);
    auto* amounts = new QValueAxis;
    amounts->setRange(0, model.a.toDouble());
    amounts->setLabelFormat(QStringLiteral("%.0f"));
    amounts->setTickType(QValueAxis::TicksDynamic);
    amounts->setTickAnchor(0);
    amounts->setTickInterval(double(model.Amount_Step()));
    amounts->setLabelsColor(kAmountColor);
    chart->addAxis(dates, Qt::AlignBottom);
    chart->addAxis(counts, Qt::AlignLeft);
    chart->addAxis(amounts, Qt::AlignRight);
    for (QXYSeries* s : std::initializer_list<QXYSeries*>{countLine, countPoints, amountLine, amountPoints}) {
        chart->addSeries(s);
        s->attachAxis(dates);
        s->attachAxis(s == countLine || s == countPoints ? counts : amounts);
    }
    return chart;
}

QChart* Pair_Chart(const Graph_Model& model)
{
    constexpr double kPairHeadroom = 1.1;
    QChart* chart = newChart();
    auto* countSet = new QBarSet(QStringLiteral("Adet"));
    auto* amountSet = new QBarSet(QStringLiteral("Ciro"));
    countSet->setColor(QColor(0x00, 0xE0, 0x90));
    countSet->setBorderColor(QColor(0x00, 0x80, 0x00));
    amountSet->setColor(QColor(0xFF, 0x80, 0x80));
    amountSet->setBorderColor(QColor(0xFF, 0x00, 0x00));
    QStringList categories;
    for (int i = 0; i < model.n; ++i) {
        const Graph_Entry& e = model.entries[size_t(i)];
        // Counts and amounts share one axis, so each becomes a share of its maximum: 3 orders with
        // c = 12 make a bar of 0.25. The maxima cover the entries beyond n too, so it can happen
        // that no count bar shown reaches 1.
        countSet->append(double(e.count) / double(model.c));
        amountSet->append(e.amount.toDouble() / model.a.toDouble());
        // The axis draws its labels as rich text: lines break at "<br>", and a name is escaped.
        QString label = e.label.toHtmlEscaped() + QStringLiteral("<br>") + QString::number(e.count)
                        + QStringLiteral("<br>") + amountText(e.amount);
        // Equal texts would merge columns: a zero-width space keeps them apart.
        while (categories.contains(label))
            label += QChar(0x200B);
        categories << label;
    }
    auto* series = new QBarSeries;
    series->append(countSet);
    series->append(amountSet);
    chart->addSeries(series);
    auto* axisX = new QBarCategoryAxis;
    axisX->append(categories);
    // Each label whole, its three lines under its column: cut, it read "AYRAN 7...".
    axisX->setTruncateLabels(false);
    auto* axisY = new QValueAxis;
    // Room above the largest bars, which ran up to the frame.
    axisY->setRange(0, kPairHeadroom);
    // The axis carries shares, not figures, so its numbers would mislead; the real ones are in the
    // labels.
    axisY->setLabelsVisible(false);
    chart->addAxis(axisX, Qt::AlignBottom);
    chart->addAxis(axisY, Qt::AlignLeft);
    series->attachAxis(axisX);
    series->attachAxis(axisY);
    return chart;
}

QPixmap Courier_Bar_Picture(const Courier_Bar& bar, const QSize& size)
{
    QPixmap picture(size);
    picture.fill(Qt::white);
    if (bar.all <= 0)
        return picture;
    QPainter p(&picture);
    const double h = std::max(1, size.height() - 4);
    const auto box = [&](double width, const QColor& fill, const QColor& frame) {
        p.setPen(frame);
        p.setBrush(fill);
        p.drawRect(QRectF(2, 2, width, h));
    };
    // Widest first, all from the same left edge, so that each later box covers part of the one
    // before. With all 100, closed 60 and delivered 40, green shows over 0..40, red over 40..60
    // and grey over 60..100. Another order would hide the shorter boxes.
    box(bar.all, QColor(0xE0, 0xE0, 0xE0), QColor(0xE0, 0xE0, 0xE0));
    if (bar.closed > 0)
        box(bar.closed, QColor(0xFF, 0x9D, 0x7F), QColor(0xFF, 0x00, 0x00));
    if (bar.delivered > 0)
        box(bar.delivered, QColor(0x54, 0xCE, 0x79), QColor(0x00, 0xFF, 0x00));
    // The outline comes last and without a fill, or it would paint over the segments.
    p.setBrush(Qt::NoBrush);
    p.setPen(QColor(0xC0, 0xC0, 0xC0));
    p.drawRect(QRectF(2, 2, bar.all, h));
    return picture;
}

} // namespace MonitorCharts
