#pragma once

#include <QMargins>
#include <QObject>
#include <QRect>
#include <QSize>

class QWidget;

// Keeps every top-level window of a program whole within the free area of its screen when it
// is shown: a window larger than the area is shrunk to it (below its minimum size, if need be:
// its layout or scroll area then takes the loss), a window placed by nobody is centred (a dialog
// is left to Qt, which puts it over its owner), and a placed one is moved in just far enough. Menus, drop-downs and tool tips are left alone, and
// so are maximised and full-screen windows. Installed on the application by both programs; used
// on the UI thread only.
class ScreenFit : public QObject
{
    Q_OBJECT
public:
    explicit ScreenFit(QObject* parent = nullptr) : QObject(parent) {}

    // Installs one filter on the running application (a second call finds the first) and
    // returns it; the application owns it, deleting it takes it off.
    static ScreenFit* Install();

    // The inner geometry a window of inner rectangle `window` and frame `frame` gets in the
    // free area `area`; `placed`: somebody gave the window its place.
    static QRect Fitted_Geometry(const QRect& window, const QMargins& frame, const QRect& area, bool placed);

    // Fits `window` now (what the filter does when it is shown).
    static void Fit(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
