#pragma once

#include <QMargins>
#include <QObject>
#include <QRect>

class QWidget;

// Keeps a top-level window's outer rectangle, frame and title bar included, where its owner
// put it. The window manager makes the frame only after the window is shown, so a geometry set
// before then puts the client where the frame should be and the window lands a title bar's
// height too low. Here the client gets the rectangle less the frame, and again each time the
// frame becomes known or changes; a window that keeps a fixed size gets the new size fixed.
// Until its own frame is known a shown window is placed with the frame last seen on another
// one. A window without a frame gets the rectangle itself. Owned by the window; UI thread.
class FramePlacement : public QObject
{
    Q_OBJECT
public:
    explicit FramePlacement(QWidget* window);
    // `estimateFrame`: a window not shown yet takes the frame last seen on another window, so
    // that it opens at its size rather than being resized once shown.
    void Place(const QRect& outer, bool estimateFrame = false);
    QRect outer() const { return m_outer; }
    // The client rectangle of an outer one for a frame.
    static QRect Client_Rect(const QRect& outer, const QMargins& frame);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QMargins frame() const;
    void apply();

    QWidget* m_window;
    QRect m_outer;
    QMargins m_used;
    bool m_applying = false;
    bool m_pending = false;
    bool m_estimate = false;
};
