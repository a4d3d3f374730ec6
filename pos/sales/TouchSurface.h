#pragma once

#include <QFrame>
#include <QImage>

// What the scrolling touch pickers share: a kept image drawn whole on every change and shown
// at once (the screen updates once per redraw), a frame whose border can be removed, the
// disabled look, and the background that the host hands over. UI thread only.
class TouchSurface : public QFrame
{
    Q_OBJECT
public:
    void ClearBorder();
    // Disabling only changes the pictures; touches are still taken.
    void Enable();
    void Disable();
    // Only the flag and the offset are kept: every full redraw clears the surface anyway.
    void Set_Background(const QImage& picture, int x, int y);

    const QImage& Surface() const { return m_surface; }
    bool Is_Disabled() const { return m_disabled; }

protected:
    explicit TouchSurface(QWidget* parent);
    // Draws the whole surface (see New_Surface) and calls update().
    virtual void Redraw() = 0;
    // The kept image made anew, white, of the widget's size (the height given, or the widget's).
    QImage& New_Surface(int height = -1);
    QImage& surface() { return m_surface; }

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QImage m_surface;
    bool m_disabled = false;
    bool m_backgroundSet = false;
    QPoint m_backgroundOffset;
};
