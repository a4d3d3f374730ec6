/*
 * Draws a sideways scrolling grid of item buttons and turns touches on it into selection, barcode
 * and shortcut signals. A press marks an item, moves shift m_offset, and the release either glides
 * or goes straight to Finish_Release, which settles the offset and hands the marked item to
 * m_logic. The event that comes back leaves through Raise. Redraw builds the whole picture from
 * m_offset, while Blink_Tick repaints just one button on top of it.
 */
#include "UCItemSelector.h"

#include "TavloContext.h"

#include <QMouseEvent>
#include <QPainter>

namespace L = ItemSelectorLayout;
using ModuleItemTree::Tree_Item;

UCItemSelector::UCItemSelector(TavloContext& ctx, QWidget* parent)
    : TouchSurface(parent), m_ctx(ctx), m_logic(ctx.Tree), m_glide(this), m_blink(this)
{
    const auto& categories = ctx.Tree.Categories;
    // The grid starts with a category only when there are two or more and the first has items. The
    // returned event is dropped, since nothing can be connected to the signals during
    // construction.
    if (categories.size() >= 2 && !categories.front().Items.empty()) {
        m_logic.Set_Category(0);
        Blink_Changed();
    }
}

void UCItemSelector::Raise(const ItemSelectorLogic::Event& e)
{
    using Event = ItemSelectorLogic::Event;
    switch (e.kind) {
    case Event::ItemSelected:
        emit ItemSelected(e.Category_Index, e.Item_Index);
        break;
    case Event::BarcodeScanned:
        emit BarcodeScanned(e.Category_Index, e.Item_Index, e.Barcode_Kind, e.Quantity);
        break;
    case Event::ShortCutEntered:
        emit ShortCutEntered(e.Category_Index, e.Item_Index);
        break;
    case Event::None:
        break;
    }
}

void UCItemSelector::Set_Category(int categoryIndex, bool display)
{
    // A running glide moves m_offset on each step, so it ends before the list and the offset are
    // replaced.
    m_glide.Stop();
    const ItemSelectorLogic::Event e = m_logic.Set_Category(categoryIndex);
    Raise(e);
    Blink_Changed();
    m_offset = L::kRestOffset;
    if (display)
        Redraw();
}

bool UCItemSelector::Search(const QString& text)
{
    m_glide.Stop();
    ItemSelectorLogic::Search_Settings s;
    s.Weighed_Flag = m_ctx.POS.W_Item_Flag;
    s.Counted_Flag = m_ctx.POS.C_Item_Flag;
    s.Icon_Folder = m_ctx.Icon_Folder;
    s.Profile = &m_ctx.Profile;
    const ItemSelectorLogic::Search_Result r = m_logic.Search(m_ctx.db(), text, s);
    m_searchError = r.error;
    Blink_Changed();
    m_offset = L::kRestOffset;
    Redraw();
    // Raised last, so that a directly connected slot finds the new hits, offset and error text in
    // place.
    Raise(r.event);
    return r.error.isEmpty();
}

void UCItemSelector::Redraw()
{
    QImage& surface = New_Surface();
    if (m_logic.Category_Set() && m_ctx.Tree.Item_Tree_Loaded) {
        QPainter painter(&surface);
        const int selected = m_logic.Selected_Index();
        for (int k = 0; k < m_logic.Item_Count(); ++k) {
            const QPoint at = L::Grid_Item_Position(k, m_shape.rows, m_offset);
            // Done before the skip below, so items outside the view get their position for the
            // present offset too.
            m_logic.Record_Position(k, at.x(), at.y());
            const Tree_Item& item = m_logic.List().Items[size_t(k)];
            // Buttons wholly outside the grid would be clipped away.
            if (!item.Buttons || at.x() >= surface.width() || at.x() + L::kGridColumnPitch <= 0)
                continue;
            // Disabled wins over selected: picture 3 for a disabled grid, 1 for the selected item,
            // otherwise 0.
            painter.drawImage(at, (*item.Buttons)[Is_Disabled() ? 3 : (k == selected ? 1 : 0)]);
        }
    }
    update();
}

void UCItemSelector::Blink_Changed()
{
    if (m_logic.Blink_Index() == -1) {
        m_blink.Stop();
        return;
    }
    // A running blink is kept, because each tick asks for the blink index again and so follows a
    // new selection by itself.
    if (!m_blink.Running())
        m_blink.Start([this] { return Blink_Tick(); }, {}, L::kBlinkIntervalMs);
}

bool UCItemSelector::Blink_Tick()
{
    const int k = m_logic.Blink_Index();
    // Returning true skips this tick but keeps the timer, so blinking resumes once the grid is
    // enabled again.
    if (m_logic.Is_Search_List() || Is_Disabled() || k < 0 || k >= m_logic.Item_Count())
        return true;
    m_blinkCounter = L::Blink_Next(m_blinkCounter);
    const Tree_Item& item = m_logic.List().Items[size_t(k)];
    if (item.Buttons) {
        QPainter painter(&surface());
        painter.drawImage(QPoint(item.Grid_X, item.Grid_Y), (*item.Buttons)[L::Blink_Picture(m_blinkCounter)]);
        update();
    }
    return true;
}

void UCItemSelector::resizeEvent(QResizeEvent* event)
{
    // Set before the base class handles the resize, so a redraw from there would already use the
    // new shape.
    m_shape = L::Grid_Fit(width(), height());
    TouchSurface::resizeEvent(event);
}

void UCItemSelector::mousePressEvent(QMouseEvent* event)
{
    // The grid ignores input while it glides.
    if (event->button() != Qt::LeftButton || m_glide.Running())
        return;
    const QPoint p = event->position().toPoint();
    if (!L::Grid_Press_Taken(p.y(), m_shape.rows))
        return;
    m_dragging = true;
    m_downX = m_lastX = p.x();
    m_downMs = TouchClock::Now_Ms();
    // The item is chosen with the offset at press time and acted on in Finish_Release, after any
    // scrolling.
    m_logic.Set_Selected_Index(L::Grid_Index_At(p.x(), p.y(), m_shape.rows, m_offset));
}

void UCItemSelector::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging)
        return;
    const int x = event->position().toPoint().x();
    const L::Drag d = L::Grid_Move(m_offset, m_downX, m_lastX, x);
    m_offset = d.offset;
    m_direction = d.direction;
    m_lastX = x;
    Redraw();
}

void UCItemSelector::mouseReleaseEvent(QMouseEvent*)
{
    if (!m_dragging)
        return;
    m_dragging = false;
    m_glideSpeed = L::Grid_Glide_Speed(m_direction, TouchClock::Now_Ms() - m_downMs);
    if (!L::Grid_Glides(m_glideSpeed)) {
        Finish_Release();
        return;
    }
    m_glide.Start(
        [this] {
            const L::Glide g = L::Grid_Glide(m_glideSpeed, m_offset, m_limit, width());
            m_glideSpeed = g.speed;
            m_offset = g.offset;
            Redraw();
            return g.more;
        },
        [this] { Finish_Release(); });
}

void UCItemSelector::Finish_Release()
{
    m_direction = 0;
    Redraw();
    // Worked out only after the glide, so a glide runs with the limit of the release before it,
    // and with 0 the first time.
    m_limit = L::Grid_Scroll_Limit(m_logic.Item_Count(), m_shape.rows);
    m_offset = L::Grid_Settle(m_offset, m_logic.Item_Count(), m_shape, m_limit, width());
    Redraw();
    const ItemSelectorLogic::Event e = m_logic.Touched(m_logic.Selected_Index());
    if (e.kind != ItemSelectorLogic::Event::None) {
        Blink_Changed();
        Raise(e);
    }
}

void UCItemSelector::mouseDoubleClickEvent(QMouseEvent*)
{
    // Qt sends this in place of the second press, so m_dragging stays false and the release that
    // follows does nothing.
    emit DoubleClick();
}
