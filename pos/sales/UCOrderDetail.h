#pragma once

#include "OrderDetailLayout.h"
#include "OrderLinesLogic.h"
#include "OptionsPanelResult.h"
#include "TouchGlide.h"
#include "TouchPicture.h"

#include <QImage>
#include <QStringList>
#include <QWidget>
#include <array>
#include <vector>

class TavloShell;
class UCWButton;

// The touch list of an order's lines: rows of 60 pixels that the finger scrolls and glides,
// six buttons beneath (count, move, options, delete), ticks for a partial payment and the
// grand total. The lines live in an OrderLinesLogic; this control draws them into kept
// images and forwards touches. Glides, the scroll to a new line and its flash run on a
// TouchGlide, so other events are handled between their steps. UI thread.
class UCOrderDetail : public QWidget
{
    Q_OBJECT
public:
    // `shell` shows the short-cut message; without one the message is only returned.
    explicit UCOrderDetail(TavloContext& ctx, TavloShell* shell = nullptr, QWidget* parent = nullptr);
    ~UCOrderDetail() override;

    OrderLinesLogic& logic() { return m_logic; }
    const OrderLinesLogic& logic() const { return m_logic; }

    qint16 PiecesCount() const { return m_logic.PiecesCount(); }
    Money SelectedTotal() const { return m_logic.SelectedTotal(); }
    Money GrandTotal() const { return m_logic.GrandTotal(); }
    bool Changed() const { return m_logic.Changed; }
    void SetChanged(bool changed) { m_logic.Changed = changed; }

    void SetStatus(int status, bool editable);
    void SetDiscount(float ratio);
    void SetVatIndex(int index, bool priceAgain);
    void Clear_Selections();
    // Throws DbError; the lines are then unchanged.
    ModuleOrderHandler::Saved_Totals Save_Selections(qint32 order);
    void Enable();
    void Disable();
    void Set_Background(const QImage& picture, int x, int y);
    void HideButtons();
    // Throws DbError; the list is then unchanged.
    void Load_Order_Detail(qint32 order, bool editable);
    ModuleOrderHandler::Saved_Totals Save_Order_Detail(qint32 order);
    void Discard_Order_Detail();
    void AddToOrderList(int category, int item, float quantity, float portion, bool scanned = false);
    bool AddByShortCut(int category, int item, const QString& searchText);
    void Receive_IProperties(bool cancelled, const std::vector<bool>& flags, int category, int item, float quantity,
                             float portion, Money unitPrice, Money discountAmount, int discountRatio);
    // The options panel's answer as it hands it over.
    void Receive_IProperties(const OptionsPanelResult& result);
    void Initialize_Component();
    void CalculateTotals();
    void DisplayNodes();
    // The total last drawn beneath the list.
    const QString& bottomTotal() const { return m_bottomTotal; }
    void Change_Quantity(int step);
    void Delete_Line();

    int scrollOffset() const { return m_offset; }
    bool isGliding() const { return m_glide.Running(); }
    bool buttonsHidden() const { return m_buttonsHidden; }
    UCWButton* button(int index) const { return m_buttons[size_t(index)]; }
    QRect listArea() const { return OrderDetailLayout::List_Area(height()); }
    const QImage& listImage() const { return m_list; }
    // Draws the list area from the kept rows (a glide frame); DisplayNodes draws changed rows.
    void Draw_Frame();

signals:
    void LineSelected(int category, int item, float qty1, float qty2);
    void GotFocus();
    void TotalsChanged();
    // The host opens the options panel and answers through Receive_IProperties.
    void OpenItemProperties(const OrderLinesLogic::Options_Request& request);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void focusInEvent(QFocusEvent*) override;

private:
    // A count change refused on a line the till cannot price: the touch message box says so.
    void Not_Priced_Message();
    // What a row's look depends on; a row is drawn again only when it changes.
    struct Row_Key {
        const void* picture = nullptr;
        QString name, promotion;
        QStringList textOptions;
        std::vector<bool> options;
        float qty1 = 0, qty2 = 0;
        Money gross, unitPrice, discount;
        int discountRatio = 0, detailStatus = 0, unit = 0;
        bool grey = false;
        bool operator==(const Row_Key&) const = default;
    };
    // A row drawn once: on transparency (over a background, a stamp or the selected row's
    // boxes) and on white, copied without blending in the common case.
    struct Row_Cache {
        Row_Key key;
        QImage clear;
        QImage white;
        QImage selected; // on white, under the selection's boxes at selectedLevel
        int selectedLevel = -1;
    };

    void Press_Button(int index);
    void Select(int index);
    void Apply_Button_States(const std::array<bool, 6>& states);
    void Finish_Touch();
    void Show_New_Line();
    void Draw_Container();
    QString m_bottomTotal;
    void Draw_Row(QPainter& painter, int index, int top, bool selected);
    void Draw_Row_Content(QPainter& painter, const ModuleOrderHandler::Order_Line& line, int y, bool grey);
    // The selected row's four boxes in the flash's grey, `top` pixels down the image.
    void Draw_Selected_Boxes(QImage& image, int top) const;
    static bool Key_Matches(const Row_Key& key, const ModuleOrderHandler::Order_Line& line, bool grey);
    Row_Key Key_Of(const ModuleOrderHandler::Order_Line& line, bool grey) const;
    void Make_Tick_Pictures();

    TavloContext& m_ctx;
    TavloShell* m_shell;
    OrderLinesLogic m_logic;
    TouchGlide m_glide;
    std::array<UCWButton*, 6> m_buttons{};
    QImage m_container;
    QImage m_list;
    QImage m_background;
    std::vector<Row_Cache> m_rows;
    TouchPicture m_delivered;
    TouchPicture m_cancelledStamp;
    QImage m_tickOn, m_tickOff;
    int m_offset = OrderDetailLayout::kTopOffset;
    int m_flashLevel = 240;
    bool m_disabled = false;
    bool m_buttonsHidden = false;
    bool m_touchGlide = false;
    bool m_dragging = false;
    OrderDetailLayout::Drag_State m_drag;
    qint64 m_pressMs = 0;
};
