#pragma once

#include <QImage>
#include <QWidget>
#include <array>

#include "TouchPicture.h"

struct TavloContext;
class UCOrderDetail;
class UCWButton;

// The split bill panel: the open bill's lines on the left, the part taken away on the right,
// and buttons that move one piece or a whole line either way. It stores nothing: the split
// lives in the two lists until the host acts on Closed. UI thread.
class UCSeperateOrder : public QWidget
{
    Q_OBJECT
public:
    explicit UCSeperateOrder(TavloContext& ctx, QWidget* parent = nullptr);

    // Fills the panel for an order of that status. Throws DbError (the left list unchanged).
    void Initialize_Component(qint32 order, int status, bool editable);

    UCOrderDetail* left() const { return m_left; }
    UCOrderDetail* right() const { return m_right; }
    // 0 one piece to the right, 1 the line to the right, 2 the line back, 3 one piece back.
    UCWButton* moveButton(int index) const { return m_move[size_t(index)]; }
    UCWButton* applyButton() const { return m_apply; }
    UCWButton* cancelButton() const { return m_cancel; }

signals:
    // "Uygula" or "Vazgeç" was pressed; the host tells them apart by the lists if it must.
    void Closed();

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    struct Remembered {
        int Category = 0;
        int Item = 0;
        float Qty_1 = 0;
        float Qty_2 = 0;
    };
    void Line_Selected(bool fromLeft, int category, int item, float qty1, float qty2);
    void Move(UCOrderDetail* from, UCOrderDetail* to, bool onePiece);
    void Enable_Moves(bool fromLeft, bool fromRight);

    UCOrderDetail* m_left;
    UCOrderDetail* m_right;
    std::array<UCWButton*, 4> m_move{};
    UCWButton* m_apply;
    UCWButton* m_cancel;
    TouchPicture m_picture;
    Remembered m_line;
};
