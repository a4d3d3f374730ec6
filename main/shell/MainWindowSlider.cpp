/*
 * Passes mouse input to one shared m_state and acts on its answers. The press, move and release
 * handlers hand over pointer positions or the release itself; a true answer from a move or release
 * goes out as Layout_Needed, so the owner lays out again. Releases on the container arrive through
 * the event filter and take the same path. Painting reads the state for the arrow's direction and
 * takes the grip's position from setGripTop.
 */
#include "MainWindowSlider.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr int kArrowX = 4;
constexpr int kArrowWidth = 6;
constexpr int kArrowHeight = 10;
constexpr int kGripWidth = 40;
constexpr int kGripDots = 8;

} // namespace

MainWindowSlider::MainWindowSlider(int screenHeight, QWidget* container) : QWidget(container), m_state(screenHeight)
{
    setObjectName(QStringLiteral("Slider"));
    // The cursor follows the pointer without a button pressed, as the toggle strip needs.
    setMouseTracking(true);
    // The container must not be null here, since it is dereferenced. The filter brings in releases
    // on the container itself, which this widget's own handlers never receive.
    container->installEventFilter(this);
}

void MainWindowSlider::setGripTop(int y)
{
    if (y == m_gripTop)
        return;
    m_gripTop = y;
    update();
}

void MainWindowSlider::showCursor()
{
    if (m_state.Sizing_Cursor())
        setCursor(Qt::SizeVerCursor);
    else
        unsetCursor();
}

void MainWindowSlider::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_state.Mouse_Down(event->position().toPoint().x());
    showCursor();
}

void MainWindowSlider::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    const QWidget* container = parentWidget();
    // The drag is measured against the container's height, while the pointer position stays in the
    // slider's own pixels.
    const bool moved = m_state.Mouse_Move(at.x(), at.y(), container ? container->height() : height());
    showCursor();
    if (moved)
        emit Layout_Needed();
}

void MainWindowSlider::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (m_state.Mouse_Up())
        emit Layout_Needed();
}

bool MainWindowSlider::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parent() && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && m_state.Container_Mouse_Up(mouse->position().toPoint().x()))
            emit Layout_Needed();
    }
    // The release is only observed: the container still handles it afterwards.
    return QWidget::eventFilter(watched, event);
}

void MainWindowSlider::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0xE8, 0xE8, 0xE8));
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x80, 0x80, 0x80));
    // The close arrow points left while the column is open, the open arrow right.
    const double mid = height() / 2.0;
    const double half = kArrowHeight / 2.0;
    const bool open = m_state.Left_Expanded();
    // Open puts the tip at x 4 and the back edge at 10; collapsed swaps them.
    const QPointF tip(open ? kArrowX : kArrowX + kArrowWidth, mid);
    const double back = open ? kArrowX + kArrowWidth : kArrowX;
    const QPointF arrow[3] = {tip, {back, mid - half}, {back, mid + half}};
    p.drawPolygon(arrow, 3);
    // The grip: a row of dots under the calls strip.
    const int left = (width() - kGripWidth) / 2;
    // Integer division gives a pitch of 5 pixels: at width 200 the row starts at 80 and the dots
    // at 81, 86 and so on up to 116.
    for (int i = 0; i < kGripDots; ++i)
        p.drawEllipse(QRectF(left + i * (kGripWidth / kGripDots) + 1, m_gripTop, 3, 3));
}
