/*
 * Draws and runs a drop-down within one widget: a face row on top and, while open, a scrolling
 * list beneath it. The options, the selection and the open flag live in m_state, and the changes
 * it reports pass through Apply, which fits the height before it signals. Inside the list a press
 * marks an option, movement turns the press into a drag, and the release takes the option or
 * starts a glide. m_top places the list surface in its frame: 0 shows the beginning, negative
 * values show later options.
 */
#include "UCListSelector.h"

#include "ScreenRoutines.h"

#include <QFontMetricsF>
#include <algorithm>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

using namespace ListSelectorLogic;

namespace {
// Serves as the height of the face and of an option, and as the width of the face's icon and arrow
// cells.
constexpr int h = kRowHeight;
}

UCListSelector::UCListSelector(const QString& iconFolder, QWidget* parent) : QWidget(parent), m_iconFolder(iconFolder)
{
    m_arrow.Load(iconFolder, QStringLiteral("Down.Png"));
    setFocusPolicy(Qt::StrongFocus);
    resize(250, h);
}

void UCListSelector::SetIcon(const QString& fileName)
{
    m_icon.Load(m_iconFolder, fileName);
    update();
}

void UCListSelector::SetMaxOpened(int rows)
{
    m_state.Set_Max_Rows(rows);
    Fit_Height();
}

void UCListSelector::Enable()
{
    m_disabled = false;
    setEnabled(true);
    update();
}

void UCListSelector::Disable()
{
    // Kept apart from Qt's enabled state, which a glide switches off for a while and then restores
    // from this flag.
    m_disabled = true;
    setEnabled(false);
    update();
}

void UCListSelector::Collapse()
{
    // Closes without a signal; the selection is left alone.
    m_state.Set_Open(false);
    Fit_Height();
}

void UCListSelector::Add_Option(const QString& key, const QString& caption)
{
    m_state.Add_Option(key, caption);
    Fit_Height();
}

void UCListSelector::Set_Selected(const QString& key)
{
    Apply(m_state.Set_Selected(key));
}

void UCListSelector::Apply(Change change)
{
    // The size is settled first, so a slot of ValueChanged already sees the control at its new
    // height.
    Fit_Height();
    if (change == Change::Value_Changed)
        emit ValueChanged();
}

void UCListSelector::Fit_Height()
{
    const int wanted = Control_Height(m_state.Open(), m_state.Max_Rows(), m_state.Count());
    if (height() != wanted)
        resize(width(), wanted);
    // Open, it lies over the host's controls below it.
    if (m_state.Open() && parentWidget())
        raise();
    update();
}

QRect UCListSelector::listFrame() const
{
    // An empty rectangle contains no point, so mousePressEvent needs no separate test for a closed
    // list.
    if (!m_state.Open())
        return QRect();
    // Leaves 3 pixels below the face and 2 at the sides and bottom: a control 250 wide and h + 100
    // high has a frame of 246 by 95.
    return QRect(2, h + 3, width() - 4, height() - (h + 3) - 2);
}

void UCListSelector::paintEvent(QPaintEvent*)
{
    QImage canvas(size(), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::white);
    const int w = width();
    ScreenRoutines::Draw_Panel_Frame(canvas, -1, -1, w + 1, h + 1, QColor(208, 208, 208), QColor(240, 240, 240));
    QPainter p(&canvas);
    p.setPen(QColor(208, 208, 208));
    p.drawLine(h, 0, h, h - 1);
    p.drawLine(w - h, 0, w - h, h - 1);
    // An image takes one active painter at a time, and the picture calls below paint on the canvas
    // themselves.
    p.end();
    m_icon.Draw(canvas, QRect(4, 4, h - 8, h - 8), m_disabled);
    const int shift = m_facePressed ? 1 : 0;
    m_arrow.Draw(canvas, QRect(w - h + 4 + shift, 4 + shift, h - 10, h - 10));
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(12);
    const QFontMetricsF metrics(font);
    p.begin(&canvas);
    p.setFont(font);
    p.setPen(QColor(64, 64, 64));
    const int selected = m_state.Selected();
    if (selected >= 0 && selected < m_state.Count()) {
        p.fillRect(QRect(QPoint(h + 2, 2), QPoint(w - h - 2, h - 3)), QColor(240, 240, 240));
        // drawText at a point expects the baseline: half the spare height finds the top of the
        // text, and the ascent leads down from there.
        p.drawText(QPointF(h + 4, (h - metrics.height()) / 2 + metrics.ascent()),
                   m_state.Options()[size_t(selected)].Caption);
    }
    p.end();
    if (m_state.Open()) {
        ScreenRoutines::Draw_Panel_Frame(canvas, -1, h, w + 1, height() - h, QColor(144, 144, 144), QColor(160, 160, 160));
        const QRect frame = listFrame();
        QImage surface(frame.width(), Surface_Height(m_state.Count()), QImage::Format_ARGB32_Premultiplied);
        surface.fill(QColor(160, 160, 160));
        for (int i = 0; i < m_state.Count(); ++i) {
            const int y = Option_Top(i);
            const bool on = i == selected;
            ScreenRoutines::Draw_Panel_Frame(surface, 4, y, surface.width() - 8, h, on ? QColor(144, 144, 144) : QColor(208, 208, 208),
                                             on ? QColor(170, 170, 170) : QColor(240, 240, 240));
            m_icon.Draw(surface, QRect(10, y + 2, h - 8, h - 8), m_disabled);
            QPainter s(&surface);
            s.setFont(font);
            s.setPen(QColor(64, 64, 64));
            s.drawText(QPointF(h + 12, y + (h - metrics.height()) / 2 + metrics.ascent()), m_state.Options()[size_t(i)].Caption);
        }
        p.begin(&canvas);
        // The surface holds all options and is shifted by m_top, so without the clip scrolled rows
        // would cover the face.
        p.setClipRect(frame);
        p.drawImage(frame.left(), frame.top() + m_top, surface);
        p.end();
    }
    QPainter(this).drawImage(0, 0, canvas);
}

void UCListSelector::mousePressEvent(QMouseEvent* e)
{
    if (m_disabled || m_glide.Running() || e->button() != Qt::LeftButton)
        return;
    const QRect frame = listFrame();
    if (frame.contains(e->pos())) {
        m_dragging = true;
        m_downY = e->pos().y();
        m_downMs = TouchClock::Now_Ms();
        m_topAtDown = m_top;
        // Taking off the frame top and m_top gives the place on the surface: a touch at 70, frame
        // top 50 and m_top -30 gives 50.
        m_touched = Option_At(e->pos().y() - frame.top() - m_top, m_state.Count());
        return;
    }
    if (e->pos().y() < h) {
        m_facePressed = true;
        update();
    }
}

void UCListSelector::mouseMoveEvent(QMouseEvent* e)
{
    if (!m_dragging)
        return;
    // Measured from the press and not from the last move, so lost moves do no harm. No limit
    // applies here; the list can be pulled past its ends.
    m_top = m_topAtDown + (e->pos().y() - m_downY);
    // One pixel of vertical movement ends the tap for good, even if the finger comes back.
    if (e->pos().y() != m_downY)
        m_touched = -1;
    update();
}

void UCListSelector::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    if (m_dragging) {
        m_dragging = false;
        if (m_touched >= 0) {
            Apply(m_state.Take(m_touched));
            return;
        }
        const qint64 elapsed = TouchClock::Now_Ms() - m_downMs;
        // Shared, so that successive steps slow down the same value even if the runner copies the
        // lambda.
        auto speed = std::make_shared<int>(Glide_Speed(m_top - m_topAtDown, elapsed));
        const qint64 start = TouchClock::Now_Ms();
        // The control takes no touches while the list glides; a second at most.
        setEnabled(false);
        m_glide.Start(
            [this, speed, start] {
                const bool more = Glide_Step(*speed, m_top, Surface_Height(m_state.Count()), listFrame().height());
                update();
                return more && TouchClock::Now_Ms() - start < kGlideLimitMs;
            },
            [this] {
                // A glide cut short by the time limit may stop past an end.
                m_top = std::clamp(m_top, std::min(0, listFrame().height() - Surface_Height(m_state.Count())), 0);
                // Disable may have been called during the glide, so the flag decides and not a
                // plain true.
                setEnabled(!m_disabled);
                update();
            });
        return;
    }
    if (!m_facePressed)
        return;
    m_facePressed = false;
    if (m_disabled)
        return;
    const Change change = m_state.Face_Released();
    // The list starts from its first option each time the face is used.
    m_top = 0;
    Apply(change);
    // Sent for each accepted release on the face without looking at the open state; a receiver
    // that needs it can ask isOpen.
    emit ListOpened();
}

void UCListSelector::mouseDoubleClickEvent(QMouseEvent* e)
{
    // Qt replaces the second press of a quick pair with this event, so without the call a fast
    // second tap would be lost.
    mousePressEvent(e);
}

void UCListSelector::keyPressEvent(QKeyEvent* e)
{
    if (m_disabled)
        return;
    if (e->key() == Qt::Key_Up)
        Apply(m_state.Arrow(-1));
    else if (e->key() == Qt::Key_Down)
        Apply(m_state.Arrow(+1));
    else
        QWidget::keyPressEvent(e);
}
