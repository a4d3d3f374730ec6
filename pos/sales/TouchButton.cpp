/*
 * Keeps a touch button's face as an image that paintEvent merely copies to the screen. State
 * changes, resizes and left-button events call the subclass's draw, which fills a fresh image from
 * newFace.
 */
#include "TouchButton.h"

#include <QMouseEvent>
#include <QPainter>

TouchButton::TouchButton(QWidget* parent, QColor faceColour, QColor background)
    : QWidget(parent), m_colour(faceColour), m_background(background)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TouchButton::Disable()
{
    m_disabled = true;
    draw(Face::Disabled);
}

void TouchButton::Enable()
{
    m_disabled = false;
    draw(Face::Normal);
}

void TouchButton::SetBackColor(const QColor& colour)
{
    m_colour = colour;
    draw(Face::Normal);
}

QImage& TouchButton::newFace()
{
    // At least one pixel each way, since an image of size zero is null and cannot be painted on.
    m_face = QImage(std::max(width(), 1), std::max(height(), 1), QImage::Format_RGB32);
    m_face.fill(m_background);
    update();
    return m_face;
}

void TouchButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawImage(0, 0, m_face);
}

void TouchButton::resizeEvent(QResizeEvent*)
{
    draw(restingFace());
}

void TouchButton::mousePressEvent(QMouseEvent* e)
{
    if (!m_disabled && e->button() == Qt::LeftButton)
        draw(Face::Pressed);
}

void TouchButton::mouseReleaseEvent(QMouseEvent* e)
{
    if (m_disabled || e->button() != Qt::LeftButton)
        return;
    draw(Face::Normal);
    // Sent after the normal face is drawn, so a handler that calls Disable keeps its disabled
    // face.
    emit Clicked();
}
