/*
 * Splits a bill by moving lines between two order lists held in memory. Initialize_Component loads
 * the order on the left and prepares the right list without one. Selecting a line in either list
 * records its values in m_line and enables the two move buttons of that side. A press then runs
 * Move, which adds to one list, reduces the other and decides whether Uygula can be pressed. Both
 * sides share m_line, so it describes the latest selection only.
 */
#include "UCSeperateOrder.h"

#include "TavloContext.h"
#include "UCOrderDetail.h"
#include "UCWButton.h"

#include <QPainter>
#include <algorithm>

namespace {
constexpr int kGap = 80; // the move buttons between the lists
constexpr int kTitleHeight = 60;
constexpr int kBottomButtons = 60;
// Listed by button index, not by file number: buttons 2 and 3 take Navigate3 and Navigate2.
const char* const kMoveIcons[4] = {"Navigate0.png", "Navigate1.png", "Navigate3.png", "Navigate2.png"};
} // namespace

UCSeperateOrder::UCSeperateOrder(TavloContext& ctx, QWidget* parent)
    : QWidget(parent), m_left(new UCOrderDetail(ctx, nullptr, this)),
      m_right(new UCOrderDetail(ctx, nullptr, this)), m_apply(new UCWButton(this)), m_cancel(new UCWButton(this))
{
    for (int i = 0; i < 4; ++i) {
        auto* b = new UCWButton(this);
        b->SetIcon(ctx.Icon_Folder, QString::fromLatin1(kMoveIcons[i]));
        b->Disable();
        m_move[size_t(i)] = b;
    }
    // The outer buttons, 0 and 3, move one piece, the inner ones the whole line. Enable_Moves
    // relies on 0 and 1 taking from the left.
    connect(m_move[0], &TouchButton::Clicked, this, [this] { Move(m_left, m_right, true); });
    connect(m_move[1], &TouchButton::Clicked, this, [this] { Move(m_left, m_right, false); });
    connect(m_move[2], &TouchButton::Clicked, this, [this] { Move(m_right, m_left, false); });
    connect(m_move[3], &TouchButton::Clicked, this, [this] { Move(m_right, m_left, true); });
    m_apply->SetCaption(QStringLiteral("Uygula"));
    m_apply->SetIcon(ctx.Icon_Folder, QStringLiteral("Okey.png"));
    m_apply->SetBackColor(QColor(206, 227, 170));
    m_apply->Disable();
    m_cancel->SetCaption(QStringLiteral("Vazgeç"));
    m_cancel->SetIcon(ctx.Icon_Folder, QStringLiteral("Cancel.png"));
    m_cancel->SetBackColor(QColor(240, 212, 209));
    connect(m_apply, &TouchButton::Clicked, this, &UCSeperateOrder::Closed);
    connect(m_cancel, &TouchButton::Clicked, this, &UCSeperateOrder::Closed);
    connect(m_left, &UCOrderDetail::LineSelected, this,
            [this](int c, int i, float q1, float q2) { Line_Selected(true, c, i, q1, q2); });
    connect(m_right, &UCOrderDetail::LineSelected, this,
            [this](int c, int i, float q1, float q2) { Line_Selected(false, c, i, q1, q2); });
    m_picture.Load(ctx.Icon_Folder, QStringLiteral("OrderEdit.png"));
    resize(2 * OrderDetailLayout::kListWidth + kGap, 700);
}

void UCSeperateOrder::Initialize_Component(qint32 order, int status, bool editable)
{
    m_left->Initialize_Component();
    // Loaded before the right list is touched: when this throws, the right list, the move buttons
    // and Uygula keep the state they had.
    m_left->Load_Order_Detail(order, editable);
    m_left->SetStatus(status, editable);
    m_left->DisplayNodes();
    m_left->HideButtons();
    m_right->Initialize_Component();
    m_right->Discard_Order_Detail();
    m_right->SetStatus(status, editable);
    m_right->DisplayNodes();
    m_right->HideButtons();
    m_right->CalculateTotals();
    // m_line keeps its old values here. Within this class only Line_Selected enables a move
    // button, and it overwrites m_line first.
    Enable_Moves(false, false);
    m_apply->Disable();
}

void UCSeperateOrder::Enable_Moves(bool fromLeft, bool fromRight)
{
    for (int i = 0; i < 4; ++i)
        (i < 2 ? fromLeft : fromRight) ? m_move[size_t(i)]->Enable() : m_move[size_t(i)]->Disable();
}

void UCSeperateOrder::Line_Selected(bool fromLeft, int category, int item, float qty1, float qty2)
{
    // Replaces what a selection in the other list left, so the buttons of that side go off below
    // even if a line is still selected there.
    m_line = Remembered{category, item, qty1, qty2};
    UCOrderDetail* list = fromLeft ? m_left : m_right;
    const int selected = list->logic().selected();
    // A paid line stays where it is: neither list can take it off.
    const bool movable = selected >= 0 && !OrderLinesLogic::Locked(list->logic().lines()[size_t(selected)]);
    Enable_Moves(fromLeft && movable, !fromLeft && movable);
}

void UCSeperateOrder::Move(UCOrderDetail* from, UCOrderDetail* to, bool onePiece)
{
    if (from->logic().selected() < 0)
        return;
    // One piece of a line whose count is an amount below one (a weight) is the whole line: it
    // moves with its weight, never as a whole unit.
    to->AddToOrderList(m_line.Category, m_line.Item, onePiece ? std::min(1.0f, m_line.Qty_2) : m_line.Qty_2,
                       m_line.Qty_1);
    // A count of 3 moved piece by piece takes 1 off twice; at 1 the test fails and the line itself
    // is deleted. A weight of 0.35 fails it at once, so the line goes with its first piece.
    if (onePiece && m_line.Qty_2 > 1)
        from->Change_Quantity(-1);
    else
        from->Delete_Line();
    from->CalculateTotals();
    // The remembered count follows the line, so that pieces moved one after another never
    // outnumber it; a line moved away leaves nothing to move from that side.
    const int selected = from->logic().selected();
    if (selected >= 0)
        m_line.Qty_2 = from->logic().lines()[size_t(selected)].Qty_2;
    else
        Enable_Moves(false, false);
    // On the way back `from` is the right list, so its totals were recalculated above before
    // GrandTotal is asked here.
    if (to == m_right)
        m_apply->Enable();
    else
        m_right->GrandTotal() > Money() ? m_apply->Enable() : m_apply->Disable();
}

void UCSeperateOrder::resizeEvent(QResizeEvent*)
{
    const int h = height();
    const int listHeight = h - kTitleHeight - kBottomButtons;
    m_left->setGeometry(0, kTitleHeight, OrderDetailLayout::kListWidth, listHeight);
    m_right->setGeometry(OrderDetailLayout::kListWidth + kGap, kTitleHeight, OrderDetailLayout::kListWidth, listHeight);
    // Each button is 64 high in steps of 80, which leaves 16 between them; the tops lie at 120,
    // 200, 280 and 360 whatever the panel's height.
    for (int i = 0; i < 4; ++i)
        m_move[size_t(i)]->setGeometry(OrderDetailLayout::kListWidth + 8, kTitleHeight + 60 + i * 80, kGap - 16, 64);
    m_apply->setGeometry(width() - 230, h - kBottomButtons + 4, 110, kBottomButtons - 8);
    m_cancel->setGeometry(width() - 115, h - kBottomButtons + 4, 110, kBottomButtons - 8);
}

void UCSeperateOrder::paintEvent(QPaintEvent*)
{
    QImage face(size(), QImage::Format_RGB32);
    face.fill(Qt::white);
    m_picture.Draw(face, QRect(4, 4, 48, 48));
    QPainter p(&face);
    QFont title;
    title.setPointSize(14);
    title.setBold(true);
    p.setFont(title);
    p.drawText(QRect(60, 4, width() - 64, 26), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Adisyon Bölme"));
    QFont hint;
    hint.setPointSize(9);
    p.setFont(hint);
    p.drawText(QRect(60, 30, width() - 64, 24), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Masaya ait açık adisyonda bulunan ürünleri seçerek seçilen masaya/adisyona ekleyin."));
    // The painter has to let go of the image before a second one draws it on the widget.
    p.end();
    QPainter(this).drawImage(0, 0, face);
}
