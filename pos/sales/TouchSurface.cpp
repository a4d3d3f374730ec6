#include "TouchSurface.h"

#include <QPainter>

TouchSurface::TouchSurface(QWidget* parent) : QFrame(parent)
{
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TouchSurface::ClearBorder()
{
    setFrameStyle(QFrame::NoFrame);
}

void TouchSurface::Enable()
{
    m_disabled = false;
    Redraw();
}

void TouchSurface::Disable()
{
    m_disabled = true;
    Redraw();
}

void TouchSurface::Set_Background(const QImage&, int x, int y)
{
    m_backgroundSet = true;
    m_backgroundOffset = QPoint(x, y);
}

QImage& TouchSurface::New_Surface(int height)
{
    m_surface = QImage(qMax(width(), 1), qMax(height < 0 ? this->height() : height, 1), QImage::Format_RGB32);
    m_surface.fill(Qt::white);
    return m_surface;
}

void TouchSurface::paintEvent(QPaintEvent* event)
{
    {
        QPainter painter(this);
        painter.drawImage(0, 0, m_surface);
    }
    QFrame::paintEvent(event);
}

void TouchSurface::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    Redraw();
}
