/*
 * Fits top-level windows to their screen's free area as they are shown. The event filter passes
 * each such window to Fit, which works out its screen, frame margins and whether it was placed;
 * Fitted_Geometry does the arithmetic on plain rectangles, and Fit applies the result if it
 * differs.
 */
#include "ScreenFit.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <algorithm>

ScreenFit* ScreenFit::Install()
{
    auto* app = QCoreApplication::instance();
    if (!app)
        return nullptr;
    if (auto* installed = app->findChild<ScreenFit*>(QString(), Qt::FindDirectChildrenOnly))
        return installed;
    auto* fit = new ScreenFit(app);
    app->installEventFilter(fit);
    return fit;
}

QRect ScreenFit::Fitted_Geometry(const QRect& window, const QMargins& frame, const QRect& area, bool placed)
{
    if (!area.isValid())
        return window;
    // The frame takes its share first: an area 1000 wide with borders of 4 leaves 992 for the
    // inner width.
    const QRect room = area.marginsRemoved(frame);
    QRect fitted(window.topLeft(), window.size().boundedTo(room.size()));
    if (!placed)
        fitted.moveCenter(room.center());
    // QRect::right() is left + width - 1, hence the + 1. In a room from 4 to 995, a window 300
    // wide may start from 4 to 696. The size is bounded beforehand, so the upper limit never falls
    // below the lower one, which std::clamp requires.
    fitted.moveLeft(std::clamp(fitted.left(), room.left(), room.right() + 1 - fitted.width()));
    fitted.moveTop(std::clamp(fitted.top(), room.top(), room.bottom() + 1 - fitted.height()));
    return fitted;
}

void ScreenFit::Fit(QWidget* window)
{
    if (!window || !window->isWindow() || window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return;
    switch (window->windowType()) {
    case Qt::Window:
    case Qt::Dialog:
    case Qt::Sheet:
    case Qt::Drawer:
    case Qt::Tool:
    case Qt::SplashScreen:
        break;
    default:
        return; // menus, drop-downs, tool tips and the desktop go where Qt puts them
    }
    // The screen under the window's middle decides; a middle that lies on no screen falls back to
    // the window's own.
    const QScreen* screen = QGuiApplication::screenAt(window->geometry().center());
    if (!screen)
        screen = window->screen();
    if (!screen)
        return;
    // A window not mapped yet has no frame: the window manager's title bar and borders are
    // reckoned as the style draws them.
    QMargins frame;
    if (window->frameGeometry() != window->geometry()) {
        const QRect outer = window->frameGeometry(), inner = window->geometry();
        frame = QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                         outer.bottom() - inner.bottom());
    } else if (!(window->windowFlags() & Qt::FramelessWindowHint) && window->windowType() != Qt::SplashScreen) {
        const int border = 4;
        frame = QMargins(border, window->style()->pixelMetric(QStyle::PM_TitleBarHeight) + border, border, border);
    }
    // A window without an explicit size gets its size now, since the fitting below measures it.
    if (!window->testAttribute(Qt::WA_Resized))
        window->adjustSize();
    const bool placed = window->testAttribute(Qt::WA_Moved);
    const QRect fitted = Fitted_Geometry(window->geometry(), frame, screen->availableGeometry(), placed);
    if (fitted == window->geometry())
        return;
    // Qt does not size a window below its minimum, so the minimum is lowered first: 1200 by 600
    // with a fitted size of 1000 by 700 becomes 1000 by 600.
    if (fitted.width() < window->minimumWidth() || fitted.height() < window->minimumHeight())
        window->setMinimumSize(window->minimumSize().boundedTo(fitted.size()));
    // A dialog placed by nobody is put over its owner by its own show event, after this one,
    // within the screen: it only gets the size.
    if (!placed && window->inherits("QDialog"))
        window->resize(fitted.size());
    else
        window->setGeometry(fitted);
}

bool ScreenFit::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        if (w->isWindow())
            Fit(w);
    }
    // The base filter returns false, so the event still reaches the window.
    return QObject::eventFilter(watched, event);
}
