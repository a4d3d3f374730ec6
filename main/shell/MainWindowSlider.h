#pragma once

#include "MainWindowLogic.h"

#include <QWidget>

// The slider of the main window: the strip between the left column and the right side. It lies
// behind the calls strip and the detail area, so that what shows of it is the gap beside the
// left column and the band under the calls strip. Its left 20 pixels toggle the left column,
// the rest drags the calls strip's lower edge; a click on the container's left edge expands a
// collapsed column. It draws the toggle arrow and the grip; the window lays itself out again on
// Layout_Needed. UI thread.
class MainWindowSlider : public QWidget
{
    Q_OBJECT
public:
    // `container`: the parent, whose height the calls strip's share is of; `screenHeight` in pixels.
    MainWindowSlider(int screenHeight, QWidget* container);

    const MainWindowLogic::Slider_State& state() const { return m_state; }
    // The grip's top, in the slider's pixels, from the window layout.
    void setGripTop(int y);

signals:
    // The calls strip's height or the left column changed.
    void Layout_Needed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showCursor();

    MainWindowLogic::Slider_State m_state;
    int m_gripTop = 0;
};
