#pragma once

#include "TouchGlide.h"

#include <QImage>
#include <QWidget>

// A horizontal strip of tiles in columns that a finger drags and flicks: the common part of
// the touch customer and courier lists. A press picks the tile under it, the release (after
// the glide) reports it, a double click is passed on. The glide runs on a timer with the
// control disabled. UI thread.
class TouchTileStrip : public QWidget
{
    Q_OBJECT
public:
    TouchTileStrip(int columnPitch, int rowPitch, QWidget* parent = nullptr);

    int selectedIndex() const { return m_selected; }
    int stripLeft() const { return m_left; }
    int rowsPerColumn() const;
    bool gliding() const { return m_glide.Running(); }

signals:
    void TileReleased(int index);
    void DoubleClick();

protected:
    virtual int tileCount() const = 0;
    // Draws one tile into `canvas` with its corner at `corner`.
    virtual void drawTile(QImage& canvas, int index, QPoint corner, bool selected) const = 0;
    // A new list: no selection, strip at its left end, everything drawn again.
    void reset();
    void setSelected(int index);
    int stripWidth() const;

    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;

private:
    int m_columnPitch;
    int m_rowPitch;
    int m_selected = -1;
    int m_previous = -1;
    int m_left = 0;
    bool m_dragging = false;
    int m_pressX = 0;
    int m_pressLeft = 0;
    qint64 m_pressMs = 0;
    TouchGlide m_glide;
};
