#include "CallWindowShow.h"

#include <QApplication>
#include <QEvent>
#include <QMargins>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace {

constexpr int kGap = 8;

// The box the operator is answering, if any; the call window itself never counts.
QWidget* openBox(const QWidget* window, const QWidget* closing = nullptr)
{
    QWidget* box = QApplication::activeModalWidget();
    return box && box != window && box != closing && box->isVisible() ? box : nullptr;
}

void showOnTop(QWidget* window, bool activate)
{
    window->setAttribute(Qt::WA_ShowWithoutActivating, false);
    // Setting a flag hides a shown window: only when it is missing.
    if (!window->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        window->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    window->show();
    window->raise();
    if (activate)
        window->activateWindow();
}

// The decoration around a window's inner area, as the window system draws it for the box.
QMargins frameOf(const QWidget* box)
{
    const QRect inner = box->geometry();
    const QRect outer = box->frameGeometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

} // namespace

CallWindowShow::CallWindowShow(QWidget* window, QWidget* box, bool activate)
    : QObject(window), m_window(window), m_activate(activate)
{
    watch(box);
}

CallWindowShow::~CallWindowShow()
{
    // A call window closed before the box (its countdown ran out) leaves the box as it was.
    releaseBox();
}

void CallWindowShow::Show(QWidget* window, bool activate)
{
    if (!window)
        return;
    QWidget* box = openBox(window);
    if (!box) {
        showOnTop(window, activate);
        return;
    }
    // The window's own frame is known only once it shows: the box's stands for it.
    const QMargins frame = frameOf(box);
    if (!window->testAttribute(Qt::WA_Resized))
        window->adjustSize();
    const QScreen* screen = box->screen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    const std::optional<QRect> beside = Beside(box->frameGeometry(), window->size().grownBy(frame), area);
    window->setAttribute(Qt::WA_ShowWithoutActivating, true);
    if (beside)
        window->setGeometry(beside->marginsRemoved(frame));
    window->show();
    auto* watcher = new CallWindowShow(window, box, activate);
    if (!beside)
        watcher->keepBoxAbove(box);
    box->activateWindow();
}

void CallWindowShow::keepBoxAbove(QWidget* box)
{
    // No room beside: the box joins the top-most windows over the call window until it closes.
    // Its platform window takes the flag; the widget's own flags would hide the box, and a
    // hidden box ends its question.
    QWindow* handle = box->windowHandle();
    if (!handle)
        return;
    m_boxFlags = handle->flags();
    m_boxRaised = true;
    handle->setFlags(m_boxFlags | Qt::WindowStaysOnTopHint);
    box->raise();
}

std::optional<QRect> CallWindowShow::Beside(const QRect& box, const QSize& frame, const QRect& area)
{
    const auto across = [&](int left) { return std::max(area.left(), std::min(left, area.right() + 1 - frame.width())); };
    const auto down = [&](int top) { return std::max(area.top(), std::min(top, area.bottom() + 1 - frame.height())); };
    const int middleLeft = box.center().x() - frame.width() / 2;
    const int middleTop = box.center().y() - frame.height() / 2;
    const QRect sides[] = {
        {QPoint(box.right() + 1 + kGap, down(middleTop)), frame},
        {QPoint(box.left() - kGap - frame.width(), down(middleTop)), frame},
        {QPoint(across(middleLeft), box.bottom() + 1 + kGap), frame},
        {QPoint(across(middleLeft), box.top() - kGap - frame.height()), frame},
    };
    for (const QRect& r : sides)
        if (area.contains(r) && !r.intersects(box))
            return r;
    return std::nullopt;
}

void CallWindowShow::watch(QWidget* box)
{
    m_box = box;
    box->installEventFilter(this);
    // A box deleted without being hidden first ends the wait too.
    connect(box, &QObject::destroyed, this, [this, box] { boxClosed(box); });
}

bool CallWindowShow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_box && event->type() == QEvent::Hide)
        boxClosed(m_box);
    return false;
}

void CallWindowShow::boxClosed(QWidget* closed)
{
    if (!closed || (m_box && m_box != closed))
        return;
    releaseBox();
    disconnect(closed, nullptr, this, nullptr);
    // After the box has gone and the window system has handed the focus back.
    QTimer::singleShot(0, this, [this, closed] {
        if (m_box)
            return;
        // A question asked from the answer keeps the keyboard in its turn.
        if (QWidget* next = openBox(m_window, closed)) {
            watch(next);
            keepBoxAbove(next);
            next->activateWindow();
            return;
        }
        if (m_window)
            showOnTop(m_window, m_activate);
        deleteLater();
    });
}

void CallWindowShow::releaseBox()
{
    if (m_box) {
        m_box->removeEventFilter(this);
        if (m_boxRaised && m_box->windowHandle())
            m_box->windowHandle()->setFlags(m_boxFlags);
    }
    m_boxRaised = false;
    m_box = nullptr;
}
