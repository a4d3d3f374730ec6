/*
 * Draws the active lounge's tables either over its sketch or as rows of tiles, and turns touches
 * into table signals. The drawing methods fill kept images and paintEvent only copies them, so a
 * change in the model shows after a redraw, not by itself. A press starts a drag, moves shift the
 * view, and the release hands over to a glide whose end brings the position back within its
 * limits. In sketch mode the selection is reported at the press, in tile mode at the end of the
 * glide.
 */
#include "UCTableSelector.h"

#include "CheckoutLogic.h"
#include "ScreenRoutines.h"
#include "TableSelectorLayout.h"
#include "UCLoungeButton.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

namespace L = TableSelectorLayout;
using ModuleLounges::Table_Record;

namespace SelectorDrawing {

QColor grey(int n)
{
    return QColor(n, n, n);
}

QFont selectorFont(int points, bool bold = false)
{
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(points);
    f.setBold(bold);
    return f;
}

// Text whose top edge (not baseline) is at y, in the painter's font measured by `metrics`.
void drawTextAt(QPainter& p, const QFontMetricsF& metrics, double x, double y, const QString& text)
{
    p.drawText(QPointF(x, y + metrics.ascent()), text);
}

QString amount(const Table_Record& t)
{
    return CheckoutLogic::Format_Amount(t.Amount_Due(), true);
}

} // namespace SelectorDrawing

using namespace SelectorDrawing;

// Members are initialised in the order they are declared, so the fonts must stay declared ahead of
// the metrics built from them.
UCTableSelector::Fonts::Fonts()
    : regular10(selectorFont(10)), bold10(selectorFont(10, true)), regular12(selectorFont(12)), regular10Metrics(regular10),
      bold10Metrics(bold10), regular12Metrics(regular12)
{
}

// Keeps a reference to the lounges, not a copy: the caller's floor model must outlive the widget.
UCTableSelector::UCTableSelector(const ModuleLounges::Lounges& lounges, const QString& iconFolder,
                                 const QString& currencySymbol, QWidget* parent)
    : QWidget(parent), m_lounges(lounges), m_currency(currencySymbol)
{
    setObjectName(QStringLiteral("UCTableSelector"));
    for (int i = 0; i < ModuleLounges::kLoungeSlots; ++i) {
        auto* b = new UCLoungeButton(this);
        b->setGeometry(0, 2 + L::kLoungeButtonStep * i, L::kLoungeButtonWidth, L::kLoungeButtonHeight);
        connect(b, &UCLoungeButton::Clicked, this, [this, i] { loungePressed(i); });
        m_buttons[size_t(i)] = b;
    }
    // The lighter grey marks the active lounge, and slot 0 is where m_active starts.
    m_buttons[0]->SetBackGolor(grey(136));
    for (UCLoungeButton* b : m_buttons)
        b->SetIcon(iconFolder, QStringLiteral("Items.png"));
    m_tableRed.Load(iconFolder, QStringLiteral("TableRed.png"));
    m_tableGray.Load(iconFolder, QStringLiteral("TableGray.png"));
    m_customer.Load(iconFolder, QStringLiteral("Customer.png"));
    m_worker.Load(iconFolder, QStringLiteral("Worker.png"));
    m_forward.Load(iconFolder, QStringLiteral("Forward.png"));
    // Comes after the loads, because the customer and worker pictures are drawn into the tile
    // backgrounds.
    prepareTiles();
}

// Draws the empty tile backgrounds once. The order of the looks is bound to the index drawTile
// works out, so a look can't be moved here alone.
void UCTableSelector::prepareTiles()
{
    struct Look {
        int bodyFrame, bodyFill, titleFrame;
        QColor titleFill;
        int footFrame, footFill;
        bool icons;
    };
    const Look looks[4] = {{119, 42, 72, grey(60), 72, 60, false},
                           {187, 74, 152, grey(123), 152, 123, false},
                           {119, 42, 144, QColor(234, 143, 32), 72, 60, true},
                           {187, 74, 224, QColor(255, 187, 43), 152, 123, true}};
    for (int i = 0; i < 4; ++i) {
        const Look& k = looks[i];
        QImage tile(L::kTileWidth, L::kTileHeight, QImage::Format_ARGB32_Premultiplied);
        tile.fill(grey(38));
        ScreenRoutines::Draw_Panel_Frame(tile, 0, 0, 239, 84, grey(k.bodyFrame), grey(k.bodyFill));
        ScreenRoutines::Draw_Panel_Frame(tile, 2, 2, 235, 28, grey(k.titleFrame), k.titleFill);
        ScreenRoutines::Draw_Panel_Frame(tile, 2, 62, 235, 20, grey(k.footFrame), grey(k.footFill));
        if (k.icons) {
            m_customer.Draw(tile, QRect(6, 38, 16, 16), true);
            m_worker.Draw(tile, QRect(6, 66, 12, 12), true);
        }
        m_tiles[size_t(i)] = tile;
    }
}

void UCTableSelector::resizeEvent(QResizeEvent*)
{
    m_tab = QRect(L::kTabLeft, 0, std::max(0, width() - L::kTabLeft), height());
    // The border lies inside the tab, 4 from top and bottom, 2 from the left and 6 from the right:
    // a tab 600 high gives a border 592 high. In a widget too small for it the size stops at 0.
    m_border = QRect(m_tab.left() + 2, 4, std::max(0, m_tab.width() - 8), std::max(0, m_tab.height() - 8));
    // Set before the lounge is redrawn, since the position of each tile depends on the number of
    // rows.
    m_rows = L::Tile_Rows(m_border.height());
    drawTab();
    showActiveLounge();
}

void UCTableSelector::drawTab()
{
    // At least one pixel each way, because an image of no size can't be painted on.
    m_tabImage = QImage(m_tab.size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    m_tabImage.fill(Qt::black);
    ScreenRoutines::Draw_Panel_Frame(m_tabImage, -1, 1, m_tab.width() - 3, m_tab.height() - 3, grey(154), grey(70));
    update();
}

// The composed tiles are kept here: drawTile compares each with the model and redraws those whose
// look has changed.
void UCTableSelector::Refresh_UserControl()
{
    for (int i = 0; i < ModuleLounges::kLoungeSlots; ++i) {
        UCLoungeButton* b = m_buttons[size_t(i)];
        // The first button stays even without a code, so the column is never empty.
        b->setVisible(i == 0 || !m_lounges[size_t(i)].Code.isEmpty());
        b->SetCaption(m_lounges[size_t(i)].Description);
    }
    drawTab();
    showActiveLounge();
    handCounts();
}

// The one place that sets m_showSketch. Painting and the mouse handlers go by that flag, so a
// lounge that gains or loses its sketch changes behaviour only once this has run.
void UCTableSelector::showActiveLounge()
{
    m_showSketch = lounge().Shows_Sketch();
    if (m_showSketch)
        drawSketch();
    else
        DisplaySlideNodes(-1);
    update();
}

// Counts anew from the model. The buttons' figures are therefore as old as the last refresh or the
// last tile glide.
void UCTableSelector::handCounts()
{
    for (int i = 0; i < ModuleLounges::kLoungeSlots; ++i) {
        const L::Lounge_Counts c = L::Count_Tables(m_lounges[size_t(i)]);
        m_buttons[size_t(i)]->set_Totals(c.Total, c.Free, c.Occupied);
    }
}

// Emits no signal, so the host has to know of the change itself. The sketch needs no redraw, as it
// doesn't mark the selected table.
void UCTableSelector::ClearSelections()
{
    m_selected = -1;
    DisplaySlideNodes(-1);
}

void UCTableSelector::loungePressed(int index)
{
    // The glide's steps work on the active lounge and its position, so it ends before these
    // change.
    m_glide.Stop();
    for (UCLoungeButton* b : m_buttons)
        b->SetBackGolor(grey(38));
    m_buttons[size_t(index)]->SetBackGolor(grey(136));
    m_active = index;
    // The keys are table indexes, which mean other tables in the new lounge; pictures past its
    // last table would otherwise stay in memory.
    m_composed.clear();
    drawTab();
    m_selected = -1;
    emit TableSelected(m_active, -1);
    // Both positions start afresh, as it is decided only afterwards which of the two views the
    // lounge uses.
    m_offset = L::kLeftmostOffset;
    m_sketchPos = QPoint();
    showActiveLounge();
}

void UCTableSelector::DisplaySlideNodes(int index)
{
    const QSize size = m_border.size().expandedTo(QSize(1, 1));
    if (m_tileView.size() != size) // kept between frames: a glide redraws it many times a second
        m_tileView = QImage(size, QImage::Format_ARGB32_Premultiplied);
    m_tileView.fill(grey(38));
    const ModuleLounges::Lounge_Record& l = lounge();
    // A slot without a code has no tables to draw, whatever its last index says. The index is
    // inclusive, so -1 also draws nothing.
    if (!l.Code.isEmpty()) {
        QPainter p(&m_tileView);
        for (int i = 0; i <= l.Last_Table_Index; ++i)
            if (index == -1 || index == i)
                drawTile(p, i);
    }
    update();
}

void UCTableSelector::drawTile(QPainter& view, int i)
{
    const QPoint at = L::Tile_Position(i, m_rows, m_offset);
    // Tiles outside the view are dropped before any text is put together, which keeps a glide
    // through a long lounge cheap.
    if (!L::Tile_Visible(at.x(), m_tileView.width()))
        return;
    const Table_Record& t = lounge().Tables[size_t(i)];
    const bool selected = i == m_selected;
    const bool customer = t.Occupied() && t.Customer_Sequence > 0;
    // A tile is composed once per look and blitted on every frame after (glides, refreshes).
    const QString look = QStringList{QString::number(int(t.Occupied()) * 2 + int(selected)), t.Description,
                                     customer ? L::Customer_Text(t, 26) : QString(), customer ? amount(t) : QString(),
                                     customer ? t.Waiter_Name : QString()}
                             .join(QChar(0x1F));
    Composed_Tile& kept = m_composed[i];
    // The look joins everything that can differ on the tile, so a new amount or waiter leads to a
    // new picture. The separator keeps neighbouring texts apart: "AB", "C" and "A", "BC" don't
    // compare equal. A null picture means the entry was created just now.
    if (kept.look != look || kept.picture.isNull()) {
        kept.look = look;
        // Occupied adds 2 and selected adds 1, so an occupied, selected table takes background 3.
        // The texts go onto a copy and the background stays blank for other tables.
        kept.picture = m_tiles[size_t((t.Occupied() ? 2 : 0) + (selected ? 1 : 0))].copy();
        QPainter p(&kept.picture);
        const QColor text = selected ? Qt::white : grey(224);
        if (customer) {
            p.setFont(m_fonts.regular10);
            p.setPen(text);
            drawTextAt(p, m_fonts.regular10Metrics, 28, 38, L::Customer_Text(t, 26));
            p.setFont(m_fonts.bold10);
            p.setPen(QColor(234, 143, 32));
            const QString due = amount(t);
            // Right-aligned to x = 234: an amount 50 wide starts at 184.
            drawTextAt(p, m_fonts.bold10Metrics, 234 - m_fonts.bold10Metrics.horizontalAdvance(due), 64, due);
            p.setFont(m_fonts.regular10);
            p.setPen(text);
            drawTextAt(p, m_fonts.regular10Metrics, 28, 64, t.Waiter_Name);
        }
        p.setFont(m_fonts.regular12);
        p.setPen(Qt::white);
        const QString name = t.Description.left(21);
        // Centred in the 220 pixels from x = 10: a name 100 wide starts at 10 + 60 = 70.
        drawTextAt(p, m_fonts.regular12Metrics, 10 + (220 - m_fonts.regular12Metrics.horizontalAdvance(name)) / 2, 7, name);
    }
    view.drawImage(at, kept.picture);
}

void UCTableSelector::drawSketch()
{
    const ModuleLounges::Lounge_Record& l = lounge();
    // Starts from the lounge's own picture every time; tinting the last frame again would darken
    // the tables with each refresh.
    m_sketchFrame = l.Sketch_Picture.convertToFormat(QImage::Format_RGB32);
    QPainter p(&m_sketchFrame);
    for (int i = 0; i <= l.Last_Table_Index; ++i) {
        const Table_Record& t = l.Tables[size_t(i)];
        const bool busy = t.Occupied();
        const QSize size = L::Tint_Size(t);
        const int w = size.width();
        QImage tint(size, QImage::Format_RGB32);
        tint.fill(QColor(0, 0, 255));
        // Leaves a blue rim two pixels wide around the red or green. The temporary painter ends
        // with this statement, so the tint is complete before it is used.
        QPainter(&tint).fillRect(tint.rect().adjusted(2, 2, -2, -2), busy ? QColor(255, 0, 0) : QColor(0, 255, 0));
        // ANDed, so the table's area of the sketch keeps only the tint's channels.
        p.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
        // A sketch pixel of (200, 180, 90) turns into (200, 0, 0) under red and (0, 180, 0) under
        // green, so the drawing still shows through.
        p.drawImage(QPoint(t.Left, t.Top), tint);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        // The calls below paint on the image themselves, and an image takes only one active
        // painter at a time.
        p.end();
        (busy ? m_tableRed : m_tableGray).Draw(m_sketchFrame, QRect(t.Left + 4, t.Top + 4, 30, 30));
        ScreenRoutines::Draw_Panel_Frame(m_sketchFrame, t.Left + 34, t.Top + 6, w - 40, 26, QColor(255, 0, 0), grey(70));
        if (busy) {
            ScreenRoutines::Draw_Panel_Frame(m_sketchFrame, t.Left + 4, t.Top + 36, w - 10, 98, grey(154), grey(70));
            m_customer.Draw(m_sketchFrame, QRect(t.Left + 10, t.Top + 40, 18, 18));
            m_worker.Draw(m_sketchFrame, QRect(t.Left + 10, t.Top + 60, 18, 18));
            m_forward.Draw(m_sketchFrame, QRect(t.Left + 10, t.Top + 80, 18, 18));
            ScreenRoutines::Draw_Panel_Frame(m_sketchFrame, t.Left + 36, t.Top + 100, 93, 24, grey(208), grey(160));
        }
        // A painter that begins again has lost its pen and font, hence the settings that follow.
        p.begin(&m_sketchFrame);
        p.setPen(Qt::white);
        p.setFont(m_fonts.bold10);
        drawTextAt(p, m_fonts.bold10Metrics, t.Left + 40, t.Top + 11, t.Description);
        if (busy) {
            drawTextAt(p, m_fonts.bold10Metrics, t.Left + 36, t.Top + 40, L::Customer_Text(t, 30));
            p.setFont(m_fonts.regular10);
            drawTextAt(p, m_fonts.regular10Metrics, t.Left + 36, t.Top + 60, t.Waiter_Name);
            drawTextAt(p, m_fonts.regular10Metrics, t.Left + 36, t.Top + 78, L::Status_Text(t.Order_Status));
            p.setFont(m_fonts.bold10);
            p.setPen(QColor(0, 255, 0));
            const QString due = amount(t) + QLatin1Char(' ') + m_currency;
            // Right-aligned in 80 pixels: an amount 60 wide starts 20 further right, at t.Left +
            // 56.
            drawTextAt(p, m_fonts.bold10Metrics, t.Left + 36 + (80 - m_fonts.bold10Metrics.horizontalAdvance(due)),
                       t.Top + 103, due);
        }
    }
    p.end();
    update();
}

void UCTableSelector::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    p.drawImage(m_tab.topLeft(), m_tabImage);
    p.fillRect(m_border, grey(70));
    // The sketch can be larger than the border or dragged past it; the clip keeps it off the tab
    // and the buttons.
    p.setClipRect(m_border);
    if (m_showSketch) {
        p.fillRect(m_border, grey(38));
        p.drawImage(m_border.topLeft() + m_sketchPos, m_sketchFrame);
    } else {
        p.drawImage(m_border.topLeft(), m_tileView);
    }
}

void UCTableSelector::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton || !m_border.contains(e->position().toPoint()))
        return;
    // Done ahead of the hit test, which needs a position that no longer moves.
    if (m_glide.Running())
        m_glide.Stop(true); // a new touch ends the glide where it is
    const QPoint at = e->position().toPoint() - m_border.topLeft();
    if (m_showSketch) {
        m_dragging = true;
        m_press = at;
        // Taking away the sketch's position gives a point on the sketch itself: a touch at (150,
        // 80) with the sketch at (-100, 0) tests (250, 80).
        m_selected = L::Hit_Sketch(lounge(), at - m_sketchPos);
        emit TableSelected(m_active, m_selected);
        return;
    }
    const L::Tile_Press hit = L::Hit_Tile(at.x(), at.y(), m_rows, m_offset, lounge().Code.isEmpty() ? -1 : lounge().Last_Table_Index);
    if (!hit.Accepted)
        return;
    m_dragging = true;
    m_press = at;
    // m_originX stays for the whole drag and gives its direction, while m_lastX follows the finger
    // and gives each step.
    m_originX = at.x();
    m_lastX = at.x();
    m_pressTime = TouchClock::Now_Ms();
    // Only noted here: the highlight appears with the next redraw and the signal comes from
    // endTileGlide.
    m_selected = hit.Table;
}

void UCTableSelector::mouseMoveEvent(QMouseEvent* e)
{
    if (!m_dragging)
        return;
    const QPoint at = e->position().toPoint() - m_border.topLeft();
    if (m_showSketch) {
        const QPoint d = at - m_press;
        // m_press moves along with the finger, so the direction is that of the last step, not of
        // the whole drag.
        m_dirX = d.x() > 0 ? 1 : d.x() < 0 ? -1 : 0;
        m_dirY = d.y() > 0 ? 1 : d.y() < 0 ? -1 : 0;
        m_sketchPos += d;
        m_press = at;
        update();
        return;
    }
    m_offset = L::Dragged_Offset(m_offset, at.x() - m_lastX);
    m_dirX = L::Drag_Direction(m_originX, at.x());
    m_lastX = at.x();
    DisplaySlideNodes(-1);
}

void UCTableSelector::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton || !m_dragging)
        return;
    m_dragging = false;
    if (m_showSketch) {
        // A last step to the left and down gives (-90, 90).
        m_sketchGlide = QPoint(m_dirX * 90, m_dirY * 90);
        m_press = QPoint();
        m_dirX = m_dirY = 0;
        m_glide.Start(
            [this] {
                if (!L::Sketch_Glide_Runs(m_sketchGlide))
                    return false;
                // The speed is stepped before it is applied, so the first move already uses the
                // second value.
                m_sketchGlide = L::Sketch_Glide_Step(m_sketchGlide);
                m_sketchPos += m_sketchGlide;
                update();
                return true;
            },
            [this] { endSketchGlide(); });
        return;
    }
    m_tileSpeed = L::Tile_Glide_Start(m_dirX, TouchClock::Now_Ms() - m_pressTime);
    m_glide.Start(
        [this] {
            if (!L::Tile_Glide_Runs(m_tileSpeed))
                return false;
            m_tileSpeed = L::Tile_Glide_Step(m_tileSpeed);
            // A speed of 0 moves nothing, so the redraw is spared; the check at the top of the
            // next step decides whether the glide is over.
            if (m_tileSpeed != 0) {
                m_offset -= m_tileSpeed;
                DisplaySlideNodes(-1);
            }
            return true;
        },
        [this] { endTileGlide(); });
}

void UCTableSelector::endSketchGlide()
{
    // Drags and glides may carry the sketch out of its limits, which are applied only here.
    m_sketchPos = L::Clamp_Sketch(m_sketchPos, m_border.size(), m_sketchFrame.size());
    update();
}

// A plain tap ends here too, since its release also starts a glide. The offset is clamped before
// the tiles are drawn, so the view comes to rest where it will stay.
void UCTableSelector::endTileGlide()
{
    m_dirX = 0;
    const int last = lounge().Code.isEmpty() ? -1 : lounge().Last_Table_Index;
    m_offset = L::Clamp_Tile_Offset(m_offset, last, m_rows, m_border.width());
    DisplaySlideNodes(-1);
    emit TableSelected(m_active, m_selected);
    handCounts();
}

void UCTableSelector::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (m_showSketch || e->button() != Qt::LeftButton || !m_border.contains(e->position().toPoint()))
        return;
    // Qt sends one more release after a double click; with the drag off it starts no second glide.
    // The selection is still that of the first press.
    m_dragging = false;
    if (m_selected >= 0)
        emit TableDoubleClicked(m_active, m_selected);
}
