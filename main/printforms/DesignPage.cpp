/*
 * Paints the shapes the logic yields and turns mouse pixels into millimetres for the signals. The
 * logic is only read here, so each paint asks it for fresh shapes. A move stores the pointer,
 * emits the point and then schedules a repaint.
 */
#include "DesignPage.h"

#include <QMouseEvent>
#include <QPainter>
#include <cmath>

DesignPage::DesignPage(const PrintForms::DesignerLogic& logic, QWidget* parent)
    : QWidget(parent), m_logic(logic), m_measure(std::make_unique<PrintForms::Font_Measure>())
{
    // Without tracking, Qt sends moves only while a button is held, and the crosshair would stand
    // still.
    setMouseTracking(true);
    // 210 mm times 3.78 is 793.8, rounded up to 794, plus one pixel for the closing edge.
    setFixedSize(int(std::ceil(kWidthMm * kPxPerMm)) + 1, int(std::ceil(kHeightMm * kPxPerMm)) + 1);
}

DesignPage::~DesignPage() = default;

QPoint DesignPage::Pixel(QPointF mm)
{
    return QPoint(int(std::lround(mm.x() * kPxPerMm)), int(std::lround(mm.y() * kPxPerMm)));
}

QPointF DesignPage::Millimetres(QPointF px)
{
    return px / kPxPerMm;
}

void DesignPage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0xFF, 0xFF, 0xF0));
    p.setPen(QColor(0x90, 0x90, 0x90));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    PrintForms::Paint_Design(p, m_logic.Draw(*m_measure), m_logic.Design(), kPxPerMm);
    // The pointer starts at -1, so there is no crosshair before the first move.
    if (m_pointer.x() >= 0) {
        QPen dotted(Qt::gray);
        dotted.setStyle(Qt::DotLine);
        p.setPen(dotted);
        p.drawLine(QPointF(0, m_pointer.y()), QPointF(width(), m_pointer.y()));
        p.drawLine(QPointF(m_pointer.x(), 0), QPointF(m_pointer.x(), height()));
    }
}

void DesignPage::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit Pressed(Millimetres(event->position()));
}

void DesignPage::mouseMoveEvent(QMouseEvent* event)
{
    m_pointer = event->position();
    emit Moved(Millimetres(event->position()));
    update();
}

void DesignPage::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit Released();
}
