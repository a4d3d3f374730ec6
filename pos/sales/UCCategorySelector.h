#pragma once

#include "ItemSelectorLayout.h"
#include "TouchGlide.h"
#include "TouchSurface.h"

namespace ModuleItemTree {
struct Item_Tree;
}

// The one-row strip of category buttons above the item grid. It follows the finger while
// pressed and glides on release; a release raises CategorySelected for the button the press
// began on. Draws only the pictures the item tree made at start-up. UI thread only; the tree
// must outlive the strip.
class UCCategorySelector : public TouchSurface
{
    Q_OBJECT
public:
    explicit UCCategorySelector(const ModuleItemTree::Item_Tree& tree, QWidget* parent = nullptr);

    // Back to rest with the first category selected; raises CategorySelected (0) when the tree
    // holds at least two categories.
    void Initialize_Component();

    int Scroll_Offset() const { return m_offset; }
    int Selected_Index() const { return m_selected; }
    bool Is_Gliding() const { return m_glide.Running(); }

signals:
    void CategorySelected(int categoryIndex);

protected:
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

    void Redraw() override;

private:
    void Finish_Release();

    const ModuleItemTree::Item_Tree& m_tree;
    TouchGlide m_glide;
    int m_offset = ItemSelectorLayout::kRestOffset;
    bool m_dragging = false;
    int m_lastX = 0;
    int m_direction = 0;
    int m_glideSpeed = 0; // of the running glide: the runner calls a copy of its step
    int m_selected = 0;
};
