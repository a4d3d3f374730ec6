#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <optional>

class QWidget;

// Shows a call window, which comes at any moment, also while a question box is open.
// Without a box it opens top-most as before, activated when asked. With a modal box open, the
// box keeps the keyboard and stays in view, so that Return never answers a question the operator
// cannot see: the window opens beside the box, without the focus, where the screen has room for
// it there; else beneath the box, which is kept above it meanwhile. Once the box closes, the
// window comes to the front, top-most and activated when asked, as it would have opened.
// UI thread only; the watcher lives as the window's child and goes with it.
class CallWindowShow : public QObject
{
public:
    static void Show(QWidget* window, bool activate);
    ~CallWindowShow() override;

    // Where a window of `frame` size lies beside `box` (frame rectangles) inside `area` without
    // covering it, 8 pixels apart: right of it, left of it, below or above, in that order; none
    // when no side has room.
    static std::optional<QRect> Beside(const QRect& box, const QSize& frame, const QRect& area);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CallWindowShow(QWidget* window, QWidget* box, bool activate);
    void watch(QWidget* box);
    void keepBoxAbove(QWidget* box);
    void boxClosed(QWidget* closed);
    void releaseBox();

    QPointer<QWidget> m_window;
    QPointer<QWidget> m_box;
    bool m_activate;
    bool m_boxRaised = false;
    Qt::WindowFlags m_boxFlags;
};
