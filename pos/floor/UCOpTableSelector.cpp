/*
 * Lets the user choose a lounge and then one of its tables, and reports the table when the select
 * button is clicked. Click_Lounge stores mode and source, loads the lounges and goes on through
 * loungePressed to LoadTables, the same way a click on a lounge button takes. The tables form
 * cards in columns on a strip whose left edge, m_left, follows the finger and then glides.
 * Painting and picking both work from m_rows and m_left, so their geometry has to change together.
 */
#include "UCOpTableSelector.h"

#include "Database.h"
#include "TableSelectorLayout.h"
#include "UCWButton.h"

#include <QMouseEvent>
#include <QPainter>
#include <cstdlib>

namespace {
// The distance from card to card; cardRect makes the cards 218 x 62, which leaves the gaps.
constexpr int kCardWidth = 220;
constexpr int kCardHeight = 66;
const QColor kOutline(128, 204, 204);
} // namespace

UCOpTableSelector::UCOpTableSelector(Database& db, const QString& iconFolder, QWidget* parent)
    : QWidget(parent), m_db(db)
{
    for (int i = 0; i < 8; ++i) {
        auto* b = new UCWButton(this);
        b->SetIcon(iconFolder, QStringLiteral("Items.png"));
        b->setGeometry(4, 8 + 72 * i, 175, 64);
        b->hide();
        connect(b, &UCWButton::Clicked, this, [this, i] { loungePressed(i); });
        m_buttons[size_t(i)] = b;
    }
    m_select = new UCWButton(this);
    m_select->SetCaption(QStringLiteral("Masa Seç"));
    m_select->SetIcon(iconFolder, QStringLiteral("Check.png"));
    m_select->SetBackColor(QColor(206, 228, 170));
    m_select->Disable();
    connect(m_select, &UCWButton::Clicked, this, [this] {
        if (m_selected >= 0 && m_selected < m_tables.size())
            emit TableClicked(m_tables[m_selected].Code, m_tables[m_selected].Description);
    });
    m_red.Load(iconFolder, QStringLiteral("BoxRed.png"));
    m_green.Load(iconFolder, QStringLiteral("BoxGreen.png"));
}

void UCOpTableSelector::resizeEvent(QResizeEvent*)
{
    m_limiter = QRect(200, 6, std::max(1, width() - 212), std::max(1, height() - 86));
    m_select->setGeometry(m_limiter.right() + 2 - 160, m_limiter.bottom() + 17, 160, 56);
    // At least one row, because cardRect and stripWidth divide by it. A height of 600 gives a
    // limiter of 514 and (514 - 8) / 67 = 7 rows.
    m_rows = std::max(1, (m_limiter.height() - 8) / 67);
    update();
}

void UCOpTableSelector::Click_Lounge(const QString& lounge, const QString& source, int mode)
{
    // Both are set before any loading, since LoadTables passes them to the table query.
    m_mode = mode;
    m_source = source;
    LoadLounges(lounge);
    if (m_active >= 0)
        loungePressed(m_active);
}

void UCOpTableSelector::LoadLounges(const QString& lounge)
{
    m_lounges = TableOperations::Picker_Lounges(m_db);
    // The first lounge stands in when the wanted code is not in the list.
    m_active = m_lounges.isEmpty() ? -1 : 0;
    for (int i = 0; i < m_lounges.size(); ++i)
        if (m_lounges[i].Code == lounge)
            m_active = i;
    m_left = 0;
    // The picker has eight lounge buttons; later lounges are not offered.
    for (int i = 0; i < 8; ++i) {
        UCWButton* b = m_buttons[size_t(i)];
        b->setVisible(i < m_lounges.size());
        if (i < m_lounges.size())
            b->SetCaption(m_lounges[i].Description);
    }
    // A lounge without a button cannot be the active one: index 9 becomes -1.
    if (m_active >= 8)
        m_active = -1;
}

void UCOpTableSelector::loungePressed(int index)
{
    for (int i = 0; i < 8; ++i)
        m_buttons[size_t(i)]->SetBackColor(i == index ? QColor(240, 240, 240) : Qt::white);
    m_active = index;
    LoadTables(index >= 0 && index < m_lounges.size() ? m_lounges[index].Code : QString());
    m_select->Disable();
    // The old index belonged to the previous table list.
    m_selected = -1;
}

void UCOpTableSelector::LoadTables(const QString& lounge)
{
    // Stopped before the tables change, because each tick works with stripWidth and would move the
    // new strip.
    m_glide.Stop();
    m_tables = TableOperations::Picker_Tables(m_db, lounge, m_mode == 2, m_source);
    m_left = 0;
    update();
}

void UCOpTableSelector::ClearSelections()
{
    m_selected = -1;
    m_select->Disable();
    update();
}

QString UCOpTableSelector::SelectedTable() const
{
    return m_selected >= 0 && m_selected < m_tables.size() ? m_tables[m_selected].Code : QStringLiteral("-1");
}

// Cards fill a column from top to bottom before the next begins: with 7 rows, index 9 is column 1,
// row 2, so x = 220 and y = 132.
QRect UCOpTableSelector::cardRect(int index) const
{
    const int x = (index / m_rows) * kCardWidth, y = (index % m_rows) * kCardHeight;
    return QRect(m_limiter.left() + 4 + m_left + x, m_limiter.top() + 4 + y, 218, 62);
}

void UCOpTableSelector::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.setPen(kOutline);
    // Drawn before the clip is set, as the outline lies partly outside the limiter.
    p.drawRect(m_limiter.adjusted(-6, -2, 0, 0));
    p.setClipRect(m_limiter);
    QFont font = p.font();
    font.setPointSize(11);
    font.setBold(true);
    p.setFont(font);
    for (int i = 0; i < m_tables.size(); ++i) {
        const QRect r = cardRect(i);
        if (!r.intersects(m_limiter))
            continue;
        p.setPen(QColor(160, 160, 160));
        p.setBrush(i == m_selected ? QColor(208, 208, 208) : QColor(169, 169, 169));
        p.drawRect(r.adjusted(0, 0, -1, -1));
        p.setPen(QColor(51, 51, 51));
        const QString text = p.fontMetrics().elidedText(m_tables[i].Description.trimmed(), Qt::ElideRight, 160);
        p.drawText(r.left() + 48, r.top() + 6 + p.fontMetrics().ascent(), text);
        // The picture is drawn into an image of its own first and then painted through the clipped
        // painter, so it is cut off at the limiter like the card.
        QImage box(32, 32, QImage::Format_ARGB32_Premultiplied);
        box.fill(Qt::transparent);
        (m_tables[i].Active_Order != 0 ? m_red : m_green).Draw(box, box.rect());
        p.drawImage(r.left() + 6, r.top() + 6, box);
    }
}

void UCOpTableSelector::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton || !m_limiter.contains(e->position().toPoint()))
        return;
    // The button stays off while the finger is down; the release enables it again if a table is
    // selected.
    m_select->Disable();
    m_glide.Stop();
    m_dragging = true;
    m_pressX = int(e->position().x());
    m_leftAtPress = m_left;
    m_pressTime = TouchClock::Now_Ms();
    m_speed = 0;
    // The reverse of cardRect: taking off m_left turns the point into a position on the strip, so
    // x = 250 there is column 1.
    const QPoint in = e->position().toPoint() - m_limiter.topLeft() - QPoint(4 + m_left, 4);
    if (in.x() < 0 || in.y() < 0)
        return;
    const int row = in.y() / kCardHeight;
    const int card = (in.x() / kCardWidth) * m_rows + row;
    // A press beside the cards keeps the earlier selection, and the strip can still be dragged
    // from there.
    if (row < m_rows && card < m_tables.size())
        m_selected = card;
    update();
}

void UCOpTableSelector::mouseMoveEvent(QMouseEvent* e)
{
    if (!m_dragging)
        return;
    m_left = m_leftAtPress + int(e->position().x()) - m_pressX;
    update();
}

void UCOpTableSelector::mouseReleaseEvent(QMouseEvent*)
{
    if (!m_dragging)
        return;
    m_dragging = false;
    namespace L = TableSelectorLayout;
    m_speed = L::Picker_Glide_Start(m_left - m_leftAtPress, TouchClock::Now_Ms() - m_pressTime);
    m_glideStart = TouchClock::Now_Ms();
    m_glide.Start([this] {
        // The glide ends when it has slowed to a pixel a step, or after one second at the latest.
        if (std::abs(m_speed) <= 1 || TouchClock::Now_Ms() - m_glideStart > 1000)
            return false;
        m_speed = L::Picker_Glide_Step(m_speed);
        m_left = L::Picker_Strip_Left(m_left, m_speed, stripWidth(), m_limiter.width());
        update();
        return true;
    });
    if (m_selected >= 0)
        m_select->Enable();
    update();
}

// 15 tables in 7 rows give 2 * 220 + 220 = 660, three columns; an empty list still counts as one
// column wide.
int UCOpTableSelector::stripWidth() const
{
    return int(m_tables.size() / m_rows) * kCardWidth + kCardWidth;
}
