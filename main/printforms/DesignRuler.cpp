/*
 * Draws a centimetre scale along one axis, using the page's own pixels per millimetre so that
 * ticks and page line up. The constructor fixes only the depth and leaves the length to the
 * layout. A new offset is stored and a repaint scheduled, which shifts each tick.
 */
#include "DesignRuler.h"

#include "DesignPage.h"

#include <QPainter>
#include <cmath>

namespace {
constexpr double kDepthMm = 19;
}

DesignRuler::DesignRuler(Qt::Orientation orientation, int lengthMm, QWidget* parent)
    : QWidget(parent), m_orientation(orientation), m_lengthMm(lengthMm)
{
    const int depth = int(std::ceil(kDepthMm * DesignPage::kPxPerMm));
    if (orientation == Qt::Horizontal)
        setFixedHeight(depth);
    else
        setFixedWidth(depth);
}

void DesignRuler::setOffset(int px)
{
    m_offset = px;
    update();
}

void DesignRuler::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    const double s = DesignPage::kPxPerMm;
    // along: millimetres along the ruler; from/to: millimetres into it.
    auto line = [&](double along, double from, double to) {
        // With an offset of 50, the 100 mm tick lands at 378 - 50 = 328 pixels.
        const double a = along * s - m_offset;
        if (m_orientation == Qt::Horizontal)
            p.drawLine(QPointF(a, from * s), QPointF(a, to * s));
        else
            p.drawLine(QPointF(from * s, a), QPointF(to * s, a));
    };
    p.setPen(Qt::blue);
    for (int mm = 0; mm <= m_lengthMm; ++mm)
        line(mm, 4, 13);
    // Runs after the blue ticks so that the longer red ones cover them at the tens.
    for (int mm = 0; mm <= m_lengthMm; mm += 10) {
        p.setPen(Qt::red);
        line(mm, 1, 18);
        p.setPen(Qt::black);
        const double a = (mm + 0.5) * s - m_offset;
        const QString text = QString::number(mm / 10);
        if (m_orientation == Qt::Horizontal)
            p.drawText(QPointF(a, 4 * s), text);
        else
            p.drawText(QPointF(1.5 * s, a + 3 * s), text);
    }
}
