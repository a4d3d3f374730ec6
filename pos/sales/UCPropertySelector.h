#pragma once

#include "OptionsPanelResult.h"
#include "PropertySelectorLogic.h"
#include "TouchGlide.h"
#include "TouchPicture.h"

#include <QImage>
#include <QWidget>

class QLineEdit;
struct TavloContext;

// The options and quantity panel of one order line: option buttons that scroll sideways, the
// quantity box and, for an operator who may set prices, the price and discount boxes. The order
// window ends it with SetOperation; the result goes out through Receive_IProperties. The
// context (item tree, profile, operator, icon folder) must outlive the panel. UI thread.
class UCPropertySelector : public QWidget
{
    Q_OBJECT
public:
    explicit UCPropertySelector(TavloContext& ctx, QWidget* parent = nullptr);

    void TextFocus();
    // Accept ("Uygula") or cancel ("Vazgeç"). An accepted quantity that cannot be read keeps the
    // panel as it is with the quantity selected, and nothing goes out (false).
    bool SetOperation(bool accept);
    // Shows the item at (category, item) of the item tree with the given line values. An address
    // outside the tree shows nothing and accepts nothing.
    void Set_Item(int categoryIndex, int itemIndex, Money unitPrice, Money totalDiscount, int discountRatio,
                  const std::vector<bool>& chosen, float portion, float quantity);
    void DisplayPropertyNodes();

    bool pricePanelShown() const;
    // What a tap on the item's tile charges, as the tile says it ("110,00 TL / Porsiyon"); empty
    // while no item is shown.
    QString priceCaption() const;
    const std::vector<PropertySelectorLogic::Option_Entry>& options() const { return m_options; }
    QRect listRect() const { return m_list; }
    int scrollOffset() const { return m_offset; }
    bool gliding() const { return m_glide.Running(); }
    QLineEdit* quantityBox() const { return m_quantity; }
    QLineEdit* priceBox() const { return m_price; }
    QLineEdit* discountBox() const { return m_discount; }

signals:
    void ExportPropertiesSet(const std::vector<bool>& chosen);
    void Receive_IProperties(const OptionsPanelResult& result);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Arrange();
    void Draw_Buttons();
    const ModuleItemTree::Tree_Item* Item() const;

    TavloContext& m_ctx;
    QLineEdit* m_quantity;
    QLineEdit* m_price;
    QLineEdit* m_discount;
    TouchPicture m_okey;
    TouchPicture m_cancel;
    QImage m_chosenButton;
    QImage m_plainButton;
    QImage m_listImage;

    bool m_shown = false;
    PropertySelectorLogic::Shown_Line m_line;
    Money m_unitPrice;
    std::vector<PropertySelectorLogic::Option_Entry> m_options;
    QRect m_list;
    int m_rows = 1;
    int m_offset = 0;
    PropertySelectorLogic::Drag_State m_drag;
    TouchGlide m_glide;
};
