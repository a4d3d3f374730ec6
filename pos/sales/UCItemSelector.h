#pragma once

#include "ItemSelectorLayout.h"
#include "ItemSelectorLogic.h"
#include "TouchGlide.h"
#include "TouchSurface.h"

struct TavloContext;

// The grid of item buttons of one category, or of a search's hits, column by column. It
// scrolls sideways once the finger has moved 20 pixels, glides on release and raises the
// events of ItemSelectorLogic; the selected item of a category blinks. Draws only pictures
// made beforehand (the tree's, or the hits' drawn by the search). UI thread only; the context
// and its item tree must outlive the grid.
class UCItemSelector : public TouchSurface
{
    Q_OBJECT
public:
    explicit UCItemSelector(TavloContext& ctx, QWidget* parent = nullptr);

    int FindedItemCount() const { return m_logic.FindedItemCount(); }
    // Disabling (TouchSurface) shows every item with its disabled picture and stops the
    // blinking; touches are still taken.
    void Set_Category(int categoryIndex, bool display = true);
    // Searches with the settings of the context; false when the statement failed (the grid
    // then shows an empty list; Search_Error gives the reason).
    bool Search(const QString& text);
    QString Search_Error() const { return m_searchError; }

    const ItemSelectorLogic& Logic() const { return m_logic; }
    int Scroll_Offset() const { return m_offset; }
    ItemSelectorLayout::Shape Grid_Shape() const { return m_shape; }
    bool Is_Gliding() const { return m_glide.Running(); }
    bool Is_Blinking() const { return m_blink.Running(); }

signals:
    void ItemSelected(int categoryIndex, int itemIndex);
    void BarcodeScanned(int categoryIndex, int itemIndex, int barcodeKind, float quantity);
    void ShortCutEntered(int categoryIndex, int itemIndex);
    void DoubleClick();

protected:
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;

    void Redraw() override;

private:
    void Raise(const ItemSelectorLogic::Event& event);
    void Finish_Release();
    void Blink_Changed();
    bool Blink_Tick();

    TavloContext& m_ctx;
    ItemSelectorLogic m_logic;
    TouchGlide m_glide;
    TouchGlide m_blink;
    ItemSelectorLayout::Shape m_shape;
    int m_offset = ItemSelectorLayout::kRestOffset;
    int m_limit = 0; // of the previous release
    bool m_dragging = false;
    int m_downX = 0;
    int m_lastX = 0;
    qint64 m_downMs = 0;
    int m_direction = 0;
    int m_glideSpeed = 0; // of the running glide: the runner calls a copy of its step
    int m_blinkCounter = 0;
    QString m_searchError;
};
