#pragma once

#include "CheckoutLogic.h"
#include "TouchPicture.h"

#include <QWidget>
#include <array>

class QLabel;
class QLineEdit;
class TavloShell;
class UCWButton;

// The checkout panel of an order window: the amount due, eight pay-type boxes, the change or
// the balance options, "Hesap Kapat" and "Vazgeç". It writes nothing: on "Hesap Kapat" it
// checks, under the order's lock, that no other terminal collected the order since it was
// given, and then raises Complated(true); the host writes Close_Result in its own transaction
// (CheckoutStore::Lock_Payments, then CheckoutStore::Write_Payments), a partial payment too.
// When another terminal collected meanwhile it says so and starts again from the stored
// payments. UI thread; messages go through the shell's touch message box.
class UCCloseOrder : public QWidget
{
    Q_OBJECT
public:
    static constexpr char kCashBelowChangeText[] =
        "Nakit dışındaki ödeme türlerinde toplamdan daha fazla tahsilat girilemez.";
    static constexpr char kCollectedElsewhereText[] =
        "Bu adisyona bu arada başka bir terminalden tahsilat yapıldı; hiçbir şey kaydedilmedi.\n\n"
        "Ödemeler yeniden okundu, lütfen tutarları kontrol edip tekrar deneyin.";
    static constexpr char kOrderMissingText[] = "Sipariş kaydı bulunamadı; tahsilat kaydedilmedi.";

    explicit UCCloseOrder(TavloShell& shell, QWidget* parent = nullptr);

    // A fresh checkout of the order from its stored payments. False, after a touch message,
    // when they cannot be read (the panel is then not to be shown).
    bool Set_Order(qint32 order, Money grandTotal, quint8 customerType, int preferredPayType, Money customerBalance);
    void Update_Grand_Total(Money grandTotal, Money selectedTotal);
    const CheckoutLogic::Close_Result& Close_Result() const { return m_logic.Result(); }

    // For the host's tests and layout.
    const CheckoutLogic& logic() const { return m_logic; }
    QLineEdit* amountBox(int box) const { return m_boxes[size_t(box)]; }
    QLabel* totalLabel(int index) const { return m_totals[size_t(index)]; }
    UCWButton* acceptButton() const { return m_accept; }
    UCWButton* cancelButton() const { return m_cancel; }
    // The information area, in panel pixels; option touches are in its own pixels.
    QRect infoArea() const;

signals:
    void Complated(bool accepted);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent*) override;

private:
    void Accept();
    void Cancel();
    void Box_Edited(int box, const QString& text);
    // Boxes, labels, button and information area follow the logic.
    void Refresh();
    void Arrange();
    void Focus_Preferred_Box();
    void Message(const QString& icon, const QString& text);
    void Draw_Info(QPainter& p, QRect area);

    TavloShell& m_shell;
    CheckoutLogic m_logic;
    std::array<QLineEdit*, CheckoutLogic::kBoxes> m_boxes{};
    std::array<QLabel*, CheckoutLogic::kBoxes> m_names{};
    std::array<QLabel*, 4> m_captions{};
    std::array<QLabel*, 4> m_totals{};
    UCWButton* m_accept = nullptr;
    UCWButton* m_cancel = nullptr;
    TouchPicture m_pay;
    TouchPicture m_okey;
    bool m_refreshing = false;
};
