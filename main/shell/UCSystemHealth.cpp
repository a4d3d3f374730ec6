/*
 * Draws the system health widget in its two forms, a small schema of three state icons and an open
 * page with service states and notice cards, and turns mouse and focus events into calls on
 * SystemHealthLogic. The logic object holds the states, the notices and whether the page is open;
 * it reports back through two callbacks, which lay out the cards again or adjust the mask and then
 * repaint. The widget itself keeps only the orientation, the card layout and the scroll position.
 * The mask limits it to the form being shown, so it has to be renewed whenever the page, the
 * orientation or the size changes.
 */
#include "UCSystemHealth.h"

#include "ModuleGeneralUi.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <array>

namespace {

using Logic = SystemHealthLogic;

constexpr int kSchemaWidth = 250;
constexpr int kSchemaHeight = 86;
constexpr int kVerticalWidth = 70;
constexpr int kIconSize = 48;
constexpr int kListLeft = 260;
constexpr int kListTop = 55;
constexpr int kListWidth = 334;
// A card is drawn from x = -1, so its 335 pixels end at 334, the width of the list frame.
constexpr int kCardWidth = 335;

// Shared by relayoutList(), which measures text with it, and paintList(), which draws with it.
// With two different fonts the line breaks would no longer fit the cards.
QFont cardFont()
{
    QFont f;
    f.setPointSize(9);
    return f;
}

// A type outside the three known ones takes over the colour passed in, which paintList() sets to
// that of the card above, or black for the first card.
QColor typeColour(quint8 type, const QColor& previous)
{
    switch (type) {
    case Logic::Error:
        return QColor(0xFF, 0x00, 0x00);
    case Logic::Warning:
        return QColor(0xFF, 0x84, 0x26);
    case Logic::Information:
        return QColor(0x00, 0x7F, 0x0E);
    default:
        return previous;
    }
}

// Red covers Error and also whatever other icon value may arrive, so an unknown state does not
// pass for a good one.
QColor iconColour(Logic::Icon icon)
{
    switch (icon) {
    case Logic::Icon::Ok:
        return QColor(0x00, 0x90, 0x00);
    case Logic::Icon::Disabled:
        return QColor(0xB0, 0xB0, 0xB0);
    default:
        return QColor(0xFF, 0x00, 0x00);
    }
}

// The schema's and the service rows' pictures: a disc in the state's colour with a mark.
void drawIcon(QPainter& p, const QRect& r, const QColor& colour, const QString& mark)
{
    // The saved state brings back font, pen, brush and antialiasing, so that an icon does not
    // alter what the caller draws next.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(colour.darker(130));
    p.setBrush(colour);
    p.drawEllipse(r.adjusted(2, 2, -2, -2));
    QFont f = p.font();
    f.setBold(true);
    // The mark scales with the icon: 24 pixels high in a 48 pixel schema icon, 20 in a 40 pixel
    // service row.
    f.setPixelSize(r.height() / 2);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(r, Qt::AlignCenter, mark);
    p.restore();
}

// Whatever is neither Running nor Not_Started counts as an error.
Logic::Icon stateIcon(int state)
{
    return state == Logic::Running ? Logic::Icon::Ok : state == Logic::Not_Started ? Logic::Icon::Disabled
                                                                                  : Logic::Icon::Error;
}

void panelFrame(QPainter& p, int left, int top, int width, int height, const QColor& fore, const QColor& back)
{
    ModuleGeneral::Draw_Panel_Frame(p, left, top, width, height, fore, back);
}

} // namespace

UCSystemHealth::UCSystemHealth(Logic::Settings settings, Logic::Environment env, QWidget* parent)
    : QWidget(parent), m_logic(std::make_unique<Logic>(std::move(settings), std::move(env)))
{
    // Taking focus on a click is what later lets focusOutEvent() tell the logic that the user has
    // gone elsewhere.
    setFocusPolicy(Qt::ClickFocus);
    // Qt clears nothing beforehand; paintSchema() and paintPage() each fill their own area white
    // first.
    setAttribute(Qt::WA_NoSystemBackground);
    // The cards must be laid out before the repaint, because paintList() pairs them with the
    // notices by index.
    m_logic->Notices_Changed = [this] {
        relayoutList();
        update();
    };
    m_logic->Page_Changed = [this] { pageChanged(); };
    updateMask();
}

UCSystemHealth::~UCSystemHealth()
{
    // Both callbacks capture this widget. They are cleared while it is still whole, since m_logic
    // is destroyed only after this body has run.
    m_logic->Notices_Changed = nullptr;
    m_logic->Page_Changed = nullptr;
}

void UCSystemHealth::Display_Health_Status(const Logic::Link_State& link, bool webOrderingConnected,
                                           const Message_Router::Router_Report& mail, const QString& webSlowness)
{
    m_logic->Display_Health_Status(link, webOrderingConnected, mail, webSlowness);
    // Repaints even when no notice changed, as the icons and service texts may differ.
    update();
}

void UCSystemHealth::setHorizental()
{
    m_horizontal = true;
    updateMask();
}

void UCSystemHealth::setVertical()
{
    m_horizontal = false;
    updateMask();
}

QRect UCSystemHealth::schemaRect() const
{
    // The horizontal schema has a fixed size, while the vertical one runs down the full height of
    // the widget and so changes when it is resized.
    return m_horizontal ? QRect(0, 0, kSchemaWidth, kSchemaHeight) : QRect(0, 0, kVerticalWidth, height());
}

QRect UCSystemHealth::listFrameRect(int pageHeight)
{
    // The 80 pixels are the 55 above the list and 25 left free below it: a page 480 high gets a
    // list of 400. A page lower than 80 gives an empty frame, not a negative height.
    return QRect(kListLeft, kListTop, kListWidth, std::max(0, pageHeight - 80));
}

// Opening starts the list at its top. A drag in progress is dropped either way, so it cannot carry
// over into the other form.
void UCSystemHealth::pageChanged()
{
    if (m_logic->Info_Page_Open())
        m_listOffset = 0;
    m_dragging = false;
    updateMask();
    update();
}

void UCSystemHealth::relayoutList()
{
    const QFontMetrics fm(cardFont());
    m_cards = m_logic->Layout_Cards([&fm](const QString& s) { return fm.horizontalAdvance(s); }, m_listHeight);
}

void UCSystemHealth::updateMask()
{
    // Transparent to the mouse and the eye outside the schema and the open page.
    const QRegion before = mask();
    setMask(m_logic->Info_Page_Open() ? QRegion(rect()) : QRegion(schemaRect()));
    // Qt repaints the parent where a mask shrinks but takes the parent's opaque children there
    // for intact, though the page was drawn over them: its picture stayed on the screen after it
    // closed. Each widget under the uncovered part repaints itself.
    QWidget* parent = parentWidget();
    // An empty earlier mask means none was set yet, so nothing was uncovered. Otherwise the
    // difference is what the widget has just given up, moved into the parent's coordinates to
    // compare it with the siblings.
    const QRegion uncovered = before.isEmpty() ? QRegion() : (before - mask()).translated(pos());
    if (!parent || uncovered.isEmpty() || !isVisible())
        return;
    for (QWidget* below : parent->findChildren<QWidget*>()) {
        // The search is recursive, so it also finds this widget, its own children and widgets in
        // separate windows; these are passed over, as are hidden ones.
        if (below == this || isAncestorOf(below) || below->window() != window() || !below->isVisible())
            continue;
        const QRect area(below->mapTo(parent, QPoint(0, 0)), below->size());
        const QRegion part = uncovered.intersected(area);
        // Each widget repaints in its own coordinates. For one at (300, 100) in the parent, an
        // uncovered part starting at (320, 150) becomes (20, 50).
        if (!part.isEmpty())
            below->update(part.translated(-area.topLeft()));
    }
}

void UCSystemHealth::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayoutList();
    // The open page's mask is the whole widget and the vertical schema's uses its height, so both
    // go stale on a resize.
    updateMask();
}

// ---- Drawing --------------------------------------------------------------------------------

void UCSystemHealth::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (m_logic->Info_Page_Open())
        paintPage(p);
    else
        paintSchema(p);
}

void UCSystemHealth::paintSchema(QPainter& p)
{
    const QRect r = schemaRect();
    p.fillRect(r, Qt::white);
    p.setPen(QColor(0xD0, 0xD0, 0xD0));
    p.drawRect(r.adjusted(0, 0, -1, -1));
    const Logic::Schema& s = m_logic->schema();
    const std::array<QPoint, 3> pos = m_horizontal ? std::array<QPoint, 3>{QPoint(18, 16), QPoint(100, 16), QPoint(178, 16)}
                                                   : std::array<QPoint, 3>{QPoint(8, 20), QPoint(8, 90), QPoint(8, 160)};
    const QSize size(kIconSize, kIconSize);
    drawIcon(p, QRect(pos[0], size), iconColour(s.detection), QStringLiteral("☎"));
    drawIcon(p, QRect(pos[1], size), iconColour(s.services), QStringLiteral("⚙"));
    drawIcon(p, QRect(pos[2], size), iconColour(s.notices), QStringLiteral("!"));
    if (s.notices == Logic::Icon::Error) {
        // The count sits 34 right and 36 down from the corner of the third icon in both layouts:
        // 178 + 34 = 212 and 16 + 36 = 52, or 8 + 34 = 42 and 160 + 36 = 196. Moving the icon
        // means moving this point too.
        const QPoint countAt = m_horizontal ? QPoint(212, 52) : QPoint(42, 196);
        QFont f = p.font();
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        // drawText() takes the baseline, so the ascent is added to place the text by its top edge.
        p.drawText(countAt + QPoint(0, QFontMetrics(f).ascent()), QString::number(m_logic->Notices().size()));
    }
}

void UCSystemHealth::paintPage(QPainter& p)
{
    p.fillRect(rect(), Qt::white);
    p.setPen(QColor(0xC0, 0xC0, 0xC0));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    p.drawLine(250, 0, 250, height());

    const QColor titleBack(0x08, 0x08, 0x08);
    const QColor titleBorder(0x9A, 0x9A, 0x9A);
    panelFrame(p, 8, 8, 236, 40, titleBorder, titleBack);
    panelFrame(p, 258, 8, 336, 40, titleBorder, titleBack);
    QFont title(QStringLiteral("Verdana"));
    title.setPointSize(18);
    p.setFont(title);
    p.setPen(Qt::white);
    const int titleBase = 12 + QFontMetrics(title).ascent();
    p.drawText(16, titleBase, QStringLiteral("Bağlantı Bilgileri"));
    p.drawText(266, titleBase, QStringLiteral("Bildirimler ve Uyarılar"));

    QFont name;
    name.setPointSize(12);
    QFont stateFont;
    stateFont.setPointSize(10);
    const auto& states = m_logic->Service_States();
    for (int row = 0; row < Logic::kServices; ++row) {
        // Rows are 68 pixels apart, the first at 74 and the second at 142; the 46 pixels filled
        // leave a gap of 22.
        const int y = 74 + row * 68;
        const int state = states[row];
        p.fillRect(8, y, 240, 46, Qt::white);
        drawIcon(p, QRect(10, y + 3, 40, 40), iconColour(stateIcon(state)),
                 state == Logic::Running ? QStringLiteral("✓") : QStringLiteral("✗"));
        p.setFont(name);
        p.setPen(state == Logic::Not_Running ? QColor(Qt::red)
                 : state == Logic::Running   ? QColor(0x00, 0x90, 0x00)
                                             : QColor(0x70, 0x70, 0x70));
        p.drawText(76, y + QFontMetrics(name).ascent(), Logic::Service_Name(row));
        p.setFont(stateFont);
        p.setPen(state == Logic::Not_Running || state == Logic::Running ? QColor(0x70, 0x70, 0x70)
                                                                        : QColor(0xA0, 0xA0, 0xA0));
        // A failure text may be long: cut to the box, which ends at x = 248.
        p.drawText(76, y + 22 + QFontMetrics(stateFont).ascent(),
                   QFontMetrics(stateFont).elidedText(m_logic->Service_Text(row), Qt::ElideRight, 170));
    }

    paintList(p, listFrameRect(height()));
}

void UCSystemHealth::paintList(QPainter& p, const QRect& frame)
{
    p.save();
    // The clip is set before the translation, so it stays fixed on the frame while the cards
    // scroll beneath it.
    p.setClipRect(frame);
    p.translate(frame.left(), frame.top() + m_listOffset);
    const QFont font = cardFont();
    p.setFont(font);
    const int ascent = QFontMetrics(font).ascent();
    QColor colour(Qt::black);
    const auto& notices = m_logic->Notices();
    // Bounded by both lists, so that a layout and a notice list of different lengths cannot index
    // past either end.
    for (size_t i = 0; i < m_cards.size() && i < notices.size(); ++i) {
        const Logic::Card& c = m_cards[i];
        const Logic::Notice& n = notices[i];
        colour = typeColour(n.type, colour);
        panelFrame(p, -1, c.top, kCardWidth, c.bodyHeight + 20, colour, Qt::white);
        panelFrame(p, 1, c.top, 331, 24, colour, colour);
        p.setPen(Qt::white);
        p.drawText(8, c.top + 5 + ascent, n.caption);
        // The close box is kept in list coordinates, the system this painter is translated to and
        // mouseReleaseEvent() converts the pointer into.
        const QRect box(n.closeLeft, n.closeTop, Logic::kCloseBoxSize, Logic::kCloseBoxSize);
        p.drawRect(box.adjusted(2, 2, -3, -3));
        p.drawLine(box.topLeft() + QPoint(6, 6), box.bottomRight() - QPoint(6, 6));
        p.drawLine(box.topRight() + QPoint(-6, 6), box.bottomLeft() + QPoint(6, -6));
        p.setPen(colour);
        // Text begins 12 pixels below the card's 24 pixel title bar.
        int y = c.top + 36;
        for (const QString& line : c.lines) {
            p.drawText(8, y + ascent, line);
            y += Logic::kLineHeight;
        }
    }
    p.restore();
}

// ---- Mouse and focus ------------------------------------------------------------------------

void UCSystemHealth::mousePressEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    // A press inside the list only records where the list was grabbed. The release handler reads
    // m_dragging to tell a press in the list from one elsewhere on the page.
    if (m_logic->Info_Page_Open() && listFrameRect(height()).contains(pos)) {
        m_dragging = true;
        m_grabY = pos.y();
        m_grabOffset = m_listOffset;
    }
    event->accept();
}

void UCSystemHealth::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging)
        return;
    // Computed from the grab point rather than added up per event, so no error builds up. Grabbed
    // at y = 200 with offset -30 and moved to 170, the list gets offset -60.
    m_listOffset = m_grabOffset + (event->position().toPoint().y() - m_grabY);
    update();
}

// On the closed widget a release within the schema opens the page. On the open page, one whose
// press was outside the list closes it, and one that began in the list ends the drag and checks
// for a close box.
void UCSystemHealth::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (!m_logic->Info_Page_Open()) {
        if (schemaRect().contains(pos))
            m_logic->Open_Info_Page();
        return;
    }
    if (!m_dragging) {
        m_logic->Close_Info_Page();
        return;
    }
    m_dragging = false;
    // A list pulled down below its top snaps back, before the hit test, so that the test uses the
    // offset the next paint will use.
    if (m_listOffset > 0)
        m_listOffset = 0;
    const QRect frame = listFrameRect(height());
    // Undoes the translation of paintList(). With offset -40, a release at (270, 100) becomes (10,
    // 85) in the list; a negative result means no close box was hit.
    const int index = m_logic->Close_Box_At(pos.x() - frame.left(), pos.y() - frame.top() - m_listOffset);
    if (index >= 0)
        m_logic->Clear_System_Message_by_Index(index);
    update();
}

// The release that follows finds the page closed, but the list starts at x = 260, right of the
// schema in both layouts, so it does not open the page again.
void UCSystemHealth::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (m_logic->Info_Page_Open() && listFrameRect(height()).contains(event->position().toPoint()))
        m_logic->Close_Info_Page();
}

void UCSystemHealth::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    // What a loss of focus means for the open page is decided by the logic; a page change comes
    // back through Page_Changed.
    m_logic->Focus_Lost();
}
