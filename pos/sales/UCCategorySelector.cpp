#include "UCCategorySelector.h"

#include "ModuleItemTree.h"

#include <QMouseEvent>
#include <QPainter>

namespace L = ItemSelectorLayout;

UCCategorySelector::UCCategorySelector(const ModuleItemTree::Item_Tree& tree, QWidget* parent)
    : TouchSurface(parent), m_tree(tree), m_glide(this)
{
    setFixedHeight(L::kStripHeight);
}

void UCCategorySelector::Initialize_Component()
{
    m_glide.Stop();
    m_dragging = false;
    m_offset = L::kRestOffset;
    m_selected = 0;
    Enable();
    if (m_tree.Categories.size() >= 2)
        emit CategorySelected(0);
}

void UCCategorySelector::Redraw()
{
    QImage& surface = New_Surface(L::kStripHeight);
    if (m_tree.Item_Tree_Loaded) {
        QPainter painter(&surface);
        for (int i = 0; i < int(m_tree.Categories.size()); ++i) {
            const int x = L::Strip_Button_X(i, m_offset);
            if (!L::Strip_Button_Shows(x, surface.width()))
                continue;
            const auto& pictures = m_tree.Categories[size_t(i)].Buttons;
            painter.drawImage(x, L::kStripButtonTop, pictures[Is_Disabled() ? 2 : (i == m_selected ? 1 : 0)]);
        }
    }
    if (m_tree.Categories.empty()) {
        // An empty strip would leave a new user guessing why nothing can be sold.
        QPainter painter(&surface);
        QFont font = painter.font();
        font.setPixelSize(15);
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(QColor(200, 40, 30));
        painter.drawText(surface.rect().adjusted(12, 4, -12, -4), Qt::AlignCenter | Qt::TextWordWrap,
                         ModuleItemTree::Empty_Menu_Text());
    }
    update();
}

void UCCategorySelector::mousePressEvent(QMouseEvent* event)
{
    // The strip ignores input while it glides.
    if (event->button() != Qt::LeftButton || m_glide.Running())
        return;
    const int x = event->position().toPoint().x();
    m_dragging = true;
    m_lastX = x;
    m_selected = L::Strip_Index_At(m_offset, x);
}

void UCCategorySelector::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging)
        return;
    const int x = event->position().toPoint().x();
    const L::Drag d = L::Strip_Move(m_offset, m_lastX, x);
    m_offset = d.offset;
    m_direction = d.direction;
    m_lastX = x;
    Redraw();
}

void UCCategorySelector::mouseReleaseEvent(QMouseEvent*)
{
    if (!m_dragging)
        return;
    m_dragging = false;
    m_glideSpeed = L::Strip_Glide_Speed(m_direction);
    if (!L::Strip_Glides(m_glideSpeed)) {
        Finish_Release();
        return;
    }
    m_glide.Start(
        [this] {
            const L::Glide g = L::Strip_Glide(m_glideSpeed, m_offset);
            m_glideSpeed = g.speed;
            m_offset = g.offset;
            Redraw();
            return g.more;
        },
        [this] { Finish_Release(); });
}

void UCCategorySelector::Finish_Release()
{
    m_direction = 0;
    m_offset = L::Strip_Settle(m_offset, L::Strip_Scroll_Limit(int(m_tree.Categories.size())), width());
    Redraw();
    // A drag that began on a button selects that button when it ends.
    if (m_selected >= 0 && m_selected < int(m_tree.Categories.size()))
        emit CategorySelected(m_selected);
}
