/*
 * Shows tiles in columns on a strip that is dragged sideways and glides on after the release.
 * m_left, the strip's shift in the view, ties the parts together: drag and glide change it,
 * painting and hit testing read it. A press selects a tile at once, but the release reports it
 * only when the strip has come to rest.
 */
#include "TouchTileStrip.h"

#include "CustomerListLogic.h"

#include <QMouseEvent>
#include <QPainter>

TouchTileStrip::TouchTileStrip(int columnPitch, int rowPitch, QWidget* parent)
    : QWidget(parent), m_columnPitch(columnPitch), m_rowPitch(rowPitch), m_glide(this)
{
}

int TouchTileStrip::rowsPerColumn() const
{
    return CustomerListLogic::Rows_Per_Column(height() - 6);
}

int TouchTileStrip::stripWidth() const
{
    const int count = tileCount();
    // Rounds up to whole columns: 9 tiles in rows of 4 give 8 / 4 + 1 = 3 columns.
    return count == 0 ? 0 : ((count - 1) / rowsPerColumn() + 1) * m_columnPitch;
}

void TouchTileStrip::reset()
{
    // The glide's steps work on m_left, so it is stopped before the position is cleared.
    m_glide.Stop();
    m_selected = -1;
    m_previous = -1;
    m_left = 0;
    update();
}

void TouchTileStrip::setSelected(int index)
{
    m_previous = m_selected;
    m_selected = index;
    update();
}

void TouchTileStrip::paintEvent(QPaintEvent*)
{
    QImage canvas(size(), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::white);
    const int rows = rowsPerColumn();
    for (int i = 0; i < tileCount(); ++i) {
        // The 3-pixel margin is taken off again in the press handler; the two must match or
        // presses hit the wrong tile.
        const QPoint corner(3 + m_left + (i / rows) * m_columnPitch, 3 + (i % rows) * m_rowPitch);
        if (corner.x() + m_columnPitch < 0 || corner.x() > width())
            continue;
        drawTile(canvas, i, corner, i == m_selected);
    }
    QPainter(this).drawImage(0, 0, canvas);
}

void TouchTileStrip::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    m_glide.Stop();
    m_dragging = true;
    m_pressX = int(e->position().x());
    m_pressMs = TouchClock::Now_Ms();
    m_pressLeft = m_left;
    const int index = CustomerListLogic::Entry_At(int(e->position().x()) - 3 - m_left, int(e->position().y()) - 3,
                                                  m_columnPitch, m_rowPitch, rowsPerColumn(), tileCount());
    // A press that hits no tile keeps the earlier selection, which the release then reports again.
    if (index >= 0)
        setSelected(index);
}

void TouchTileStrip::mouseMoveEvent(QMouseEvent* e)
{
    if (!m_dragging)
        return;
    // Measured from the press, not from the previous move, so rounding does not add up during a
    // drag.
    m_left = m_pressLeft + int(e->position().x()) - m_pressX;
    update();
}

void TouchTileStrip::mouseReleaseEvent(QMouseEvent* e)
{
    if (!m_dragging || e->button() != Qt::LeftButton)
        return;
    m_dragging = false;
    int velocity = CustomerListLogic::Flick_Velocity(m_left - m_pressLeft, TouchClock::Now_Ms() - m_pressMs);
    const qint64 start = TouchClock::Now_Ms();
    auto report = [this] {
        setEnabled(true);
        // Checked again because the number of tiles may have changed while the strip was gliding.
        if (m_selected >= 0 && m_selected < tileCount())
            emit TileReleased(m_selected);
    };
    // Reports at once only if the strip is nearly still and covers the view at both ends.
    // Otherwise a glide runs first, even without a flick.
    if (std::abs(velocity) <= 1 && m_left <= 0 && m_left + stripWidth() >= width() - 6) {
        report();
        return;
    }
    // Keeps presses away during the glide; `report` enables the widget again.
    setEnabled(false);
    if (velocity == 0)
        velocity = m_left > 0 ? -2 : 2; // brings a strip dragged past an end back
    m_glide.Start(
        [this, velocity, start]() mutable {
            const bool more = CustomerListLogic::Glide_Step(velocity, m_left, stripWidth(), width() - 6);
            update();
            // Ends the glide after one second at the latest, even if the strip could go on.
            return more && TouchClock::Now_Ms() - start < 1000;
        },
        report);
}

void TouchTileStrip::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        emit DoubleClick();
}
