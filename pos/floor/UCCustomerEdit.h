#pragma once

#include "CustomerCardLogic.h"
#include "TouchGlide.h"
#include "TouchPicture.h"

#include <QDate>
#include <QImage>
#include <QWidget>
#include <array>
#include <functional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class UCListSelector;
struct TavloContext;

// The point of sale's touch customer card: name, addresses, region, price rank, e-mail, six
// numbers, notes and loyalty card on a tall strip the finger scrolls. Save_Changes throws
// DbError with nothing written (the host shows it). UI thread.
class UCCustomerEdit : public QWidget
{
    Q_OBJECT
public:
    explicit UCCustomerEdit(TavloContext& ctx, QWidget* parent = nullptr);

    void Start_Edit();
    // Writes the card and reads it back; the customer's key. Throws DbError.
    qint32 Save_Changes();
    void SetPreferedNumber(const QString& number);
    void SetAddress(const QString& address);
    void Load_Customer(qint32 customer);
    // A save whose transaction was rolled back: the card keeps its texts and its customer
    // goes back to `customer`.
    void Forget_Save(qint32 customer) { m_customer = customer; }
    // The card as typed (what a save writes).
    CustomerCardLogic::Card Card() const;
    qint32 customer() const { return m_customer; }
    // The clock of a new customer's date (tests set theirs).
    void Set_Clock(std::function<QDate()> today) { m_today = std::move(today); }

    static constexpr int kBoxes = 12;
    QWidget* box(int index) const { return m_boxes[size_t(index)]; }
    UCListSelector* regionSelector() const { return m_region; }
    UCListSelector* priceRankSelector() const { return m_priceRank; }
    // Whether a number box shows the error mark.
    bool numberMarked(int index) const;
    int sliderTop() const;
    bool gliding() const { return m_glide.Running(); }

signals:
    void FieldsChanged(bool changed);

protected:
    void resizeEvent(QResizeEvent*) override;
    // The wheel moves the strip as a drag does, inside its ends.
    void wheelEvent(QWheelEvent*) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void Layout_Fields();
    void Clear_Card(bool enabled);
    void Check_Number(int index);
    QString Text(int index) const;
    void Set_Text(int index, const QString& text);
    void Ensure_Visible(QWidget* w);
    // The strip's glide after a drag, on the touch kit's timer.
    void Glide();

    TavloContext& m_ctx;
    std::function<QDate()> m_today;
    qint32 m_customer = -1;
    QString m_regionCode;
    QString m_defaultRegion;
    bool m_loading = false;
    QWidget* m_slider = nullptr;
    // The strip's picture with the captions; painted by the card, as the window's style sheet
    // would cover a background brush.
    QImage m_back;
    std::array<QWidget*, kBoxes> m_boxes{};
    std::array<QLabel*, kBoxes> m_marks{};
    // What a number box shows after formatting and the digits behind it: the display mask
    // may leave out leading digits, which a save must keep.
    std::array<QString, CustomerCardLogic::kPhoneBoxes> m_shownText, m_shownDigits;
    UCListSelector* m_region = nullptr;
    UCListSelector* m_priceRank = nullptr;
    TouchPicture m_watermark;
    // A screen above the first one gives the pointer negative y values.
    bool m_dragging = false;
    int m_dragY = 0;
    int m_dragTop = 0;
    qint64 m_pressMs = 0;
    TouchGlide m_glide;
};
