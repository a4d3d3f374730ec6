#include "UCCloseOrder.h"

#include "CheckoutLayout.h"
#include "CheckoutStore.h"
#include "Database.h"
#include "ScreenRoutines.h"
#include "TavloContext.h"
#include "TavloShell.h"
#include "TouchLayout.h"
#include "UCWButton.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr int kBoxLeft = 150;
constexpr int kBoxTop = 140;
constexpr int kBoxWidth = 110;
constexpr int kBoxHeight = 34;
constexpr int kBoxPitch = 40;
constexpr int kInfoLeft = 290;
constexpr int kInfoTop = 130;
constexpr int kInfoWidth = 330;
constexpr int kInfoHeight = 236;

const QColor kBandFill(250, 250, 250);
const QColor kBandBorder(208, 208, 208);

QFont Font_Of(int points, bool bold)
{
    QFont f;
    f.setPointSize(points);
    f.setBold(bold);
    return f;
}

} // namespace

UCCloseOrder::UCCloseOrder(TavloShell& shell, QWidget* parent) : QWidget(parent), m_shell(shell)
{
    const TavloContext& ctx = shell.context();
    resize(640, 450);
    for (int box = 0; box < CheckoutLogic::kBoxes; ++box) {
        auto* name = new QLabel(ctx.POS.Pay_Type_List[size_t(box)].Name, this);
        name->setFont(Font_Of(12, false));
        // A long pay type name ("YS Online Ödeme") goes on two smaller lines instead of being cut.
        if (QFontMetrics(name->font()).horizontalAdvance(name->text()) > kBoxLeft - 28) {
            name->setFont(Font_Of(10, false));
            name->setWordWrap(true);
        }
        m_names[size_t(box)] = name;
        auto* edit = new QLineEdit(this);
        edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        edit->setMaxLength(8);
        edit->setFont(Font_Of(14, true));
        QPalette palette = edit->palette();
        palette.setColor(QPalette::Text, Qt::blue);
        edit->setPalette(palette);
        edit->installEventFilter(this);
        connect(edit, &QLineEdit::textEdited, this, [this, box](const QString& text) { Box_Edited(box, text); });
        m_boxes[size_t(box)] = edit;
    }
    const char* captions[] = {"Hes.Bak.", "Ads.Bak.", "Tahs.Toplm.", "Ads.Baky."};
    for (int i = 0; i < 4; ++i) {
        m_captions[size_t(i)] = new QLabel(QString::fromUtf8(captions[i]), this);
        m_captions[size_t(i)]->setFont(Font_Of(10, false));
        m_totals[size_t(i)] = new QLabel(QStringLiteral("0,00"), this);
        m_totals[size_t(i)]->setFont(Font_Of(16, true));
    }
    m_accept = new UCWButton(this);
    m_accept->resize(100, 60);
    m_accept->SetCaption(QStringLiteral("Hesap Kapat"));
    m_accept->SetIcon(ctx.Icon_Folder, QStringLiteral("Okey.png"));
    m_accept->SetBackColor(QColor(206, 227, 170));
    m_cancel = new UCWButton(this);
    m_cancel->resize(70, 60);
    m_cancel->SetCaption(QStringLiteral("Vazgeç"));
    m_cancel->SetIcon(ctx.Icon_Folder, QStringLiteral("Cancel.png"));
    m_cancel->SetBackColor(QColor(240, 212, 209));
    connect(m_accept, &UCWButton::Clicked, this, &UCCloseOrder::Accept);
    connect(m_cancel, &UCWButton::Clicked, this, &UCCloseOrder::Cancel);
    m_pay.Load(ctx.Icon_Folder, QStringLiteral("Pay.png"));
    m_okey.Load(ctx.Icon_Folder, QStringLiteral("Okey.png"));
    Arrange();
    Refresh();
}

bool UCCloseOrder::Set_Order(qint32 order, Money grandTotal, quint8 customerType, int preferredPayType,
                             Money customerBalance)
{
    CheckoutStore::Payments stored{};
    try {
        stored = CheckoutStore::Read_Payments(m_shell.context().db(), order);
    } catch (const DbError& e) {
        m_logic.Cancel();
        Message(QStringLiteral("Cancel.png"), e.message());
        return false;
    }
    m_logic.Set_Order(order, grandTotal, customerType, preferredPayType, customerBalance, stored);
    Refresh();
    Focus_Preferred_Box();
    return true;
}

void UCCloseOrder::Update_Grand_Total(Money grandTotal, Money selectedTotal)
{
    m_logic.Update_Grand_Total(grandTotal, selectedTotal);
    Refresh();
    Focus_Preferred_Box();
}

void UCCloseOrder::Box_Edited(int box, const QString& text)
{
    if (m_refreshing)
        return;
    m_logic.Set_Box_Text(box, text);
    Refresh();
}

bool UCCloseOrder::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        for (int box = 0; box < CheckoutLogic::kBoxes; ++box) {
            if (watched != m_boxes[size_t(box)])
                continue;
            if (event->type() == QEvent::FocusIn) {
                m_logic.Box_Focus_In(box);
                Refresh();
                m_boxes[size_t(box)]->selectAll();
            } else {
                m_logic.Box_Focus_Out(box);
                Refresh();
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void UCCloseOrder::Refresh()
{
    m_refreshing = true;
    for (int box = 0; box < CheckoutLogic::kBoxes; ++box) {
        QLineEdit* edit = m_boxes[size_t(box)];
        const QString text = m_logic.Box_Text(box);
        if (edit->text() == text)
            continue;
        // Eight characters bound what is typed, not an amount the panel writes there itself.
        edit->setMaxLength(std::max(8, int(text.size())));
        edit->setText(text);
    }
    m_refreshing = false;
    m_totals[0]->setText(CheckoutLogic::Format_Amount(m_logic.Customer_Balance(), true));
    m_totals[1]->setText(CheckoutLogic::Format_Amount(m_logic.Remaining(), true));
    m_totals[2]->setText(CheckoutLogic::Format_Amount(m_logic.Entered(), true));
    m_totals[3]->setText(CheckoutLogic::Format_Amount(m_logic.Rest(), true));
    if (m_logic.Accept_Enabled())
        m_accept->Enable();
    else
        m_accept->Disable();
    Arrange();
    update();
}

void UCCloseOrder::Arrange()
{
    int row = 0;
    for (int box = 0; box < CheckoutLogic::kBoxes; ++box) {
        // A pay type without a name is not offered.
        const bool shown = !m_names[size_t(box)]->text().trimmed().isEmpty();
        m_names[size_t(box)]->setVisible(shown);
        m_boxes[size_t(box)]->setVisible(shown);
        if (!shown)
            continue;
        const int y = kBoxTop + row * kBoxPitch;
        m_names[size_t(box)]->setGeometry(20, y, kBoxLeft - 28, kBoxHeight);
        m_boxes[size_t(box)]->setGeometry(kBoxLeft, y, kBoxWidth, kBoxHeight);
        ++row;
    }
    for (int i = 0; i < 4; ++i) {
        for (QLabel* label : {m_captions[size_t(i)], m_totals[size_t(i)]})
            label->adjustSize();
        m_captions[size_t(i)]->move(CheckoutLayout::Total_Label_Left(width(), i, m_captions[size_t(i)]->width()), 74);
        m_totals[size_t(i)]->move(CheckoutLayout::Total_Label_Left(width(), i, m_totals[size_t(i)]->width()), 92);
    }
    m_accept->move(width() - 190, height() - 70);
    m_cancel->move(width() - 80, height() - 70);
}

void UCCloseOrder::resizeEvent(QResizeEvent*)
{
    Arrange();
}

void UCCloseOrder::showEvent(QShowEvent*)
{
    Focus_Preferred_Box();
}

void UCCloseOrder::Focus_Preferred_Box()
{
    QLineEdit* box = m_boxes[size_t(m_logic.Preferred_Pay_Type())];
    if (isVisible() && !box->isHidden())
        box->setFocus();
}

QRect UCCloseOrder::infoArea() const
{
    return {kInfoLeft, kInfoTop, std::min(kInfoWidth, width() - kInfoLeft - 10), kInfoHeight};
}

void UCCloseOrder::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    QImage title(56, 56, QImage::Format_ARGB32_Premultiplied);
    title.fill(Qt::transparent);
    m_pay.Draw(title, QRect(0, 0, 56, 56));
    p.drawImage(14, 8, title);
    p.setFont(Font_Of(24, true));
    p.setPen(Qt::black);
    p.drawText(QRect(80, 8, width() - 90, 56), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Hesap Kapat"));

    const QRect area = infoArea();
    QImage canvas(area.size(), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::white);
    ScreenRoutines::Draw_Panel_Frame(canvas, 0, 0, canvas.width(), 35, kBandBorder, kBandFill);
    ScreenRoutines::Draw_Panel_Frame(canvas, 0, canvas.height() - 40, canvas.width(), 40, kBandBorder, kBandFill);
    {
        QPainter ip(&canvas);
        Draw_Info(ip, QRect(QPoint(0, 0), area.size()));
    }
    p.drawImage(area.topLeft(), canvas);
}

void UCCloseOrder::Draw_Info(QPainter& p, QRect area)
{
    const TavloContext& ctx = m_shell.context();
    auto heading = [&](const QString& text) {
        p.setFont(Font_Of(12, true));
        p.setPen(Qt::black);
        p.drawText(QRect(0, 0, area.width(), 35), Qt::AlignCenter, text);
    };
    switch (m_logic.Info_View()) {
    case CheckoutLogic::View::Selection:
        heading(QStringLiteral("SEÇEREK TAHSİLAT"));
        if (m_logic.Selection_Mismatch()) {
            p.setFont(Font_Of(11, false));
            p.setPen(Qt::red);
            p.drawText(10, 50 + p.fontMetrics().ascent(), QStringLiteral("Adisyondan ürün seçilerek yapılan tahsilatta,"));
            p.drawText(10, 70 + p.fontMetrics().ascent(),
                       QStringLiteral("ürün toplamları dışında bir tahsilat miktarı uygulanamaz."));
        }
        break;
    case CheckoutLogic::View::Change: {
        heading(QStringLiteral("PARA ÜSTÜ"));
        p.setFont(Font_Of(16, false));
        p.setPen(Qt::black);
        int notes = 0, coins = 0;
        for (const CheckoutLogic::Change_Line& line : m_logic.Change_Lines()) {
            const bool coin = line.Value < Money::fromInt(1);
            const CheckoutLayout::Change_Position at = CheckoutLayout::Change_Line_At(coin, coin ? coins++ : notes++);
            const int base = at.y + p.fontMetrics().ascent();
            const Money shown = coin ? Money::fromUnits(line.Value.units() * 100) : line.Value;
            p.drawText(at.valueX, base, QString::number(shown.units() / Money::kScale));
            p.drawText(at.symbolX, base,
                       coin ? ctx.Profile.Currency_Symbol_2 : QLatin1Char(' ') + ctx.Profile.Currency_Symbol);
            p.drawText(at.countX, base, QStringLiteral("x   ") + QString::number(line.Count));
        }
        break;
    }
    case CheckoutLogic::View::Balance_Options: {
        heading(QStringLiteral("BAKİYE SEÇENEKLERİ"));
        struct Row {
            CheckoutLogic::Option option;
            const char* first;
            const char* second;
        };
        const Row rows[] = {{CheckoutLogic::Option::Partial_Payment, "Parçalı tahsilat ", "(Adisyona devam edilir)"},
                            {CheckoutLogic::Option::Discount, "Bakiyeyi iskonto olarak kaydet", "(Adisyon kapatılır)"},
                            {CheckoutLogic::Option::Customer_Debt, "Bakiyeyi müşteriye borç kaydet", "(Adisyon kapatılır)"}};
        for (const Row& row : rows) {
            if (!m_logic.Option_Shown(row.option))
                continue;
            const QRect box = CheckoutLayout::Option_Box(row.option);
            const bool chosen = m_logic.Chosen() == row.option;
            QImage boxImage(box.size(), QImage::Format_ARGB32_Premultiplied);
            boxImage.fill(Qt::white);
            ScreenRoutines::Draw_Panel_Frame(boxImage, 0, 0, box.width(), box.height(),
                                             chosen ? QColor(190, 211, 154) : QColor(208, 208, 208),
                                             chosen ? QColor(206, 227, 170) : QColor(245, 245, 245));
            m_okey.Draw(boxImage, QRect(3, 3, 42, 42), !chosen);
            p.drawImage(box.topLeft(), boxImage);
            p.setPen(m_logic.Option_Selectable(row.option) ? Qt::black : Qt::gray);
            p.setFont(Font_Of(12, false));
            p.drawText(70, box.top() + 4 + p.fontMetrics().ascent(), QString::fromUtf8(row.first));
            p.setFont(Font_Of(10, false));
            p.drawText(70, box.top() + 26 + p.fontMetrics().ascent(), QString::fromUtf8(row.second));
        }
        break;
    }
    }
}

void UCCloseOrder::mouseReleaseEvent(QMouseEvent* event)
{
    const QRect area = infoArea();
    const QPoint at = event->position().toPoint();
    if (event->button() != Qt::LeftButton || !area.contains(at))
        return;
    if (m_logic.Choose_Option(CheckoutLayout::Option_At(at - area.topLeft())))
        Refresh();
}

void UCCloseOrder::Message(const QString& icon, const QString& text)
{
    m_shell.Show_Message(icon, text, TouchLayout::Button_Tamam);
}

void UCCloseOrder::Accept()
{
    switch (m_logic.Accept()) {
    case CheckoutLogic::Accept_Status::Not_Allowed:
        return;
    case CheckoutLogic::Accept_Status::Cash_Below_Change:
        Message(QStringLiteral("Cancel.Png"), QString::fromUtf8(kCashBelowChangeText));
        return;
    case CheckoutLogic::Accept_Status::Accepted:
        break;
    }
    const CheckoutLogic::Close_Result result = m_logic.Result();
    CheckoutStore::Lock_Result check;
    try {
        check = CheckoutStore::Lock_Payments(m_shell.context().db(), m_logic.Order(), result.Loaded);
    } catch (const DbError& e) {
        m_logic.Cancel();
        Message(QStringLiteral("Cancel.png"), e.message());
        return;
    }
    switch (check.State) {
    case CheckoutStore::Lock_State::Unchanged:
        emit Complated(true);
        return;
    case CheckoutStore::Lock_State::Collected_Elsewhere: {
        // Start again from what is stored now, keeping the order's totals.
        const Money grand = m_logic.Grand_Total(), selected = m_logic.Selected_Total();
        m_logic.Set_Order(m_logic.Order(), grand, m_logic.Customer_Type(), m_logic.Preferred_Pay_Type(),
                          m_logic.Customer_Balance(), check.Stored);
        m_logic.Update_Grand_Total(grand, selected);
        Refresh();
        Message(QStringLiteral("Cancel.png"), QString::fromUtf8(kCollectedElsewhereText));
        Focus_Preferred_Box();
        return;
    }
    case CheckoutStore::Lock_State::Order_Missing:
        m_logic.Cancel();
        Message(QStringLiteral("Cancel.png"), QString::fromUtf8(kOrderMissingText));
        emit Complated(false);
        return;
    }
}

void UCCloseOrder::Cancel()
{
    m_logic.Cancel();
    emit Complated(false);
}
