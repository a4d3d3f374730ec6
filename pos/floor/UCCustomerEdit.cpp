/*
 * Shows one customer's card as twelve text boxes and two selectors on a strip taller than its
 * frame, and moves that strip by wheel, drag, glide or focus. Load_Customer fills the boxes with
 * m_loading set, so that filling does not count as an edit, and ends in Start_Edit, which enables
 * them. Card gathers the contents again; Save_Changes writes them and reloads the result. A box's
 * index ties together its caption, widget and error mark, and the number boxes 4 to 9 keep their
 * remembered digits at index - 4. The strip's painting and dragging arrive through eventFilter.
 */
#include "UCCustomerEdit.h"

#include "CustomerListLogic.h"
#include "Database.h"
#include "DbError.h"
#include "ModuleGeneral.h"
#include "ModuleTavloRecords.h"
#include "TavloContext.h"
#include "UCListSelector.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QWheelEvent>
#include <algorithm>

namespace {

// In box order. An empty caption draws neither text nor colon, so boxes 5 to 9 stand as further
// numbers under the caption of box 4.
const char* const kLabels[UCCustomerEdit::kBoxes] = {
    "Adı Soyadı / Ünvanı", "Açık Adresi", "Adres Tarifi", "E Posta Adresi", "Telefon Numaraları", "", "", "", "", "",
    "Notlar", "Sadakat Kartı No"};
// Must hold every row Layout_Fields places: 20 + 3 * 78 + 9 * 44 + 108 = 758, which leaves some
// room below the last box. A new row needs this checked again.
constexpr int kStripHeight = 850;

// Decides the widget class as well as the row height, so the constructor and Layout_Fields must
// both ask here.
bool Multi_Line(int i)
{
    return i == 1 || i == 2 || i == 10;
}
// Has to span exactly CustomerCardLogic::kPhoneBoxes boxes starting at 4, since Check_Number and
// Card index the remembered digits from there.
bool Number_Box(int i)
{
    return i >= 4 && i <= 9;
}

} // namespace

// Creates all boxes, marks and selectors before Clear_Card and Layout_Fields run, because both of
// those walk over every one of them.
UCCustomerEdit::UCCustomerEdit(TavloContext& ctx, QWidget* parent)
    : QWidget(parent), m_ctx(ctx), m_today([] { return QDate::currentDate(); })
{
    m_watermark.Load(ctx.Icon_Folder, QStringLiteral("Customer1.png"));
    m_slider = new QWidget(this);
    m_slider->installEventFilter(this);
    for (int i = 0; i < kBoxes; ++i) {
        QWidget* w;
        if (Multi_Line(i)) {
            auto* t = new QPlainTextEdit(m_slider);
            // Text set by the program during a load, or put into a disabled box, is not reported
            // as an edit.
            connect(t, &QPlainTextEdit::textChanged, this, [this, t] {
                if (!m_loading && t->isEnabled())
                    emit FieldsChanged(true);
            });
            w = t;
        } else {
            auto* t = new QLineEdit(m_slider);
            connect(t, &QLineEdit::textChanged, this, [this, t] {
                if (!m_loading && t->isEnabled())
                    emit FieldsChanged(true);
            });
            // editingFinished comes with Return or the loss of focus, so a number is formatted
            // once it is complete and not under the cursor at each key.
            if (Number_Box(i))
                connect(t, &QLineEdit::editingFinished, this, [this, i] { Check_Number(i); });
            w = t;
        }
        // Layout_Fields reads the caption back from this property.
        w->setProperty("tag", QString::fromUtf8(kLabels[i]));
        w->installEventFilter(this);
        m_boxes[size_t(i)] = w;
        auto* mark = new QLabel(m_slider);
        mark->hide();
        TouchPicture error;
        if (error.Load(ctx.Icon_Folder, QStringLiteral("Error.png"))) {
            QImage img(16, 16, QImage::Format_ARGB32_Premultiplied);
            img.fill(Qt::transparent);
            error.Draw(img, QRect(0, 0, 16, 16));
            mark->setPixmap(QPixmap::fromImage(img));
        } else {
            mark->setText(QStringLiteral("!"));
        }
        m_marks[size_t(i)] = mark;
    }
    m_region = new UCListSelector(ctx.Icon_Folder, m_slider);
    m_region->SetIcon(QStringLiteral("Path.Png"));
    m_priceRank = new UCListSelector(ctx.Icon_Folder, m_slider);
    m_priceRank->SetIcon(QStringLiteral("Cost.Png"));
    for (int k = 1; k <= 6; ++k)
        m_priceRank->Add_Option(QString::number(k), QStringLiteral("Kademe %1").arg(k));
    // Chosen before the signals are connected below, so this first choice raises no FieldsChanged.
    m_priceRank->Set_Selected(QStringLiteral("1"));
    for (UCListSelector* l : {m_region, m_priceRank}) {
        connect(l, &UCListSelector::ValueChanged, this, [this] {
            if (!m_loading)
                emit FieldsChanged(true);
        });
        connect(l, &UCListSelector::ListOpened, this, [this, l] {
            // Scrolls the selector to 30 pixels below the frame's top to give its list room: the
            // region selector at y = 216 moves the strip to -186. The minimum with 0 keeps the
            // strip from leaving a gap above itself.
            m_slider->move(m_slider->x(), std::min(0, -(l->y() - 30)));
        });
    }
    Clear_Card(false);
    Layout_Fields();
    m_region->raise();
    m_priceRank->raise();
}

QString UCCustomerEdit::Text(int index) const
{
    if (auto* t = qobject_cast<QPlainTextEdit*>(m_boxes[size_t(index)]))
        return t->toPlainText();
    // The constructor creates only these two widget classes, so whatever is not a QPlainTextEdit
    // is a QLineEdit.
    return static_cast<QLineEdit*>(m_boxes[size_t(index)])->text();
}

void UCCustomerEdit::Set_Text(int index, const QString& text)
{
    if (auto* t = qobject_cast<QPlainTextEdit*>(m_boxes[size_t(index)]))
        t->setPlainText(text);
    else
        static_cast<QLineEdit*>(m_boxes[size_t(index)])->setText(text);
}

int UCCustomerEdit::sliderTop() const
{
    return m_slider->y();
}

bool UCCustomerEdit::numberMarked(int index) const
{
    // isHidden asks for the mark's own state; isVisible would also be false while the card itself
    // is not on screen.
    return !m_marks[size_t(index)]->isHidden();
}

void UCCustomerEdit::resizeEvent(QResizeEvent*)
{
    Layout_Fields();
}

// Places the widgets and paints their captions into m_back in the same pass, so both share one
// running `top`. The picture is only shown later, when eventFilter handles the strip's paint
// event.
void UCCustomerEdit::Layout_Fields()
{
    const int width = std::max(0, this->width() - 3);
    m_slider->setGeometry(1, m_slider->y(), width, kStripHeight);
    // A width of 0 would give a null image that cannot be painted on, hence at least 1 x 1.
    QImage back(m_slider->size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    back.fill(Qt::white);
    m_watermark.Draw(back, QRect(-100, -100, 700, 700), false, 0, 20);
    QPainter p(&back);
    p.setPen(QColor(96, 96, 96));
    int top = 20;
    for (int i = 0; i < kBoxes; ++i) {
        QWidget* w = m_boxes[size_t(i)];
        // Number boxes and the loyalty box are shorter: at a width of 800 they get 300 pixels and
        // the others 500. Their marks follow 8 pixels after the right edge.
        const int boxWidth = std::max(40, width - (Number_Box(i) || i == 11 ? 500 : 300));
        const int height = Multi_Line(i) ? 60 : 26;
        w->setGeometry(240, top, boxWidth, height);
        m_marks[size_t(i)]->setGeometry(240 + boxWidth + 8, top + 5, 16, 16);
        const QString tag = w->property("tag").toString();
        if (!tag.isEmpty()) {
            p.drawText(50, top + 16, tag);
            p.drawText(220, top + 16, QStringLiteral(":"));
        }
        top += height + 18;
        // The two selectors have no box index and are fitted in after box 2. There `top` is 220,
        // so they land at 216 and 270, and box 3 follows at 328.
        if (i == 2) {
            m_region->setGeometry(234, top - 4, std::max(40, width - 290), 44);
            p.drawText(50, top + 16, QStringLiteral("Bölge"));
            p.drawText(220, top + 16, QStringLiteral(":"));
            m_priceRank->setGeometry(234, top + 50, std::max(40, width - 500), 44);
            p.drawText(50, top + 70, QStringLiteral("Fiyat Kademesi"));
            p.drawText(220, top + 70, QStringLiteral(":"));
            top += 108;
        }
    }
    p.end();
    m_back = back;
    m_slider->update();
}

void UCCustomerEdit::wheelEvent(QWheelEvent* e)
{
    // A running glide keeps its own position and would undo this move at its next tick.
    m_glide.Stop();
    // The lowest position shows the strip's end at the frame's bottom: a frame of 600 gives -250.
    // A frame taller than the strip gives 0, which pins it.
    const int lowest = std::min(0, height() - kStripHeight);
    const int step = e->angleDelta().y() / 2; // 60 pixels a notch
    m_slider->move(m_slider->x(), std::clamp(m_slider->y() + step, lowest, 0));
    e->accept();
}

// Empties and enables or disables the boxes, but leaves the selectors and m_customer alone. It
// ends with m_loading false whatever it was before, so it must not be called in the middle of a
// load.
void UCCustomerEdit::Clear_Card(bool enabled)
{
    m_loading = true;
    for (int i = 0; i < kBoxes; ++i) {
        Set_Text(i, QString());
        m_boxes[size_t(i)]->setEnabled(enabled);
        m_marks[size_t(i)]->hide();
        if (auto* t = qobject_cast<QLineEdit*>(m_boxes[size_t(i)]))
            t->setStyleSheet(QString());
    }
    // Forgotten with the texts, so that no digits of the previous customer can be matched to a new
    // entry.
    m_shownText = {};
    m_shownDigits = {};
    m_loading = false;
}

// Regions are read only while the selector has none, so a failed or empty read is tried again at
// the next start.
void UCCustomerEdit::Start_Edit()
{
    if (m_region->state().Options().empty()) {
        try {
            for (const CustomerCardLogic::Region& r : CustomerCardLogic::Load_Regions(m_ctx.db()))
                m_region->Add_Option(r.Code, r.Description);
        } catch (const DbError& e) {
            ModuleGeneral::Write_Log(m_ctx, QStringLiteral("UCCustomerEdit.Load_Regions()"), 0, e.message());
        }
        if (!m_region->state().Options().empty())
            m_defaultRegion = m_region->state().Options().front().Key;
        m_region->Set_Selected(m_defaultRegion);
    }
    for (QWidget* w : m_boxes)
        w->setEnabled(true);
    if (m_customer > 0) {
        // Repeats the choice made in Load_Customer: on the first card the options were only added
        // above, and the default was selected over it.
        m_region->Set_Selected(m_regionCode);
    } else {
        m_priceRank->Set_Selected(QStringLiteral("1"));
        m_region->Set_Selected(CustomerCardLogic::Default_Region(m_ctx.Prefered_Region_Code, m_defaultRegion));
    }
    // The card's own selections count as changes: OK is enabled once editing started.
    emit FieldsChanged(true);
    m_boxes[0]->setFocus();
}

CustomerCardLogic::Card UCCustomerEdit::Card() const
{
    CustomerCardLogic::Card c;
    c.Name = Text(0);
    c.Address = Text(1);
    c.Path = Text(2);
    c.Region = m_region->Value();
    // A value that is no number reads as 0 and becomes rank 1.
    c.Price_Rank = std::clamp(m_priceRank->Value().toInt(), 1, 6);
    c.EMail = Text(3);
    for (int i = 0; i < CustomerCardLogic::kPhoneBoxes; ++i) {
        const QString shown = Text(4 + i);
        // A number still shown as Check_Number formatted it is saved with the digits behind it;
        // anything typed since is saved as it stands.
        c.Phones[size_t(i)] = !shown.isEmpty() && shown == m_shownText[size_t(i)] ? m_shownDigits[size_t(i)] : shown;
    }
    c.Notes = Text(10);
    c.Loyalty_Id = Text(11);
    return c;
}

// When Save throws, nothing below it runs, so the typed texts and m_customer stay for another try.
qint32 UCCustomerEdit::Save_Changes()
{
    const qint32 saved = CustomerCardLogic::Save(m_ctx.db(), m_customer, Card(), m_today());
    Clear_Card(false);
    Load_Customer(saved);
    // Comes last because Load_Customer ends in Start_Edit, which has just emitted true; the host
    // must finish with an unchanged card.
    emit FieldsChanged(false);
    return saved;
}

void UCCustomerEdit::Load_Customer(qint32 customer)
{
    m_customer = customer;
    std::optional<CustomerCardLogic::Card> card;
    try {
        card = CustomerCardLogic::Load(m_ctx.db(), customer);
    } catch (const DbError& e) {
        ModuleGeneral::Write_Log(m_ctx, QStringLiteral("UCCustomerEdit.Load_Customer()"), 0, e.message());
    }
    if (card) {
        m_loading = true;
        Set_Text(0, card->Name);
        Set_Text(1, card->Address);
        Set_Text(2, card->Path);
        Set_Text(3, card->EMail);
        Set_Text(10, card->Notes);
        Set_Text(11, card->Loyalty_Id);
        m_priceRank->Set_Selected(QString::number(card->Price_Rank));
        m_region->Set_Selected(card->Region);
        // Kept for Start_Edit, which selects the region again once the options are there.
        m_regionCode = card->Region;
        for (int i = 0; i < CustomerCardLogic::kPhoneBoxes; ++i) {
            Set_Text(4 + i, card->Phones[size_t(i)]);
            Check_Number(4 + i);
        }
        m_loading = false;
    }
    emit FieldsChanged(false);
    Start_Edit();
}

void UCCustomerEdit::SetPreferedNumber(const QString& number)
{
    Set_Text(4, number);
    // Setting text does not raise editingFinished, so the check has to be called here.
    Check_Number(4);
}

void UCCustomerEdit::SetAddress(const QString& address)
{
    Set_Text(1, address);
}

// Formats a number box in place, or marks it in red when the number does not fit. An empty box is
// no error.
void UCCustomerEdit::Check_Number(int index)
{
    auto* box = static_cast<QLineEdit*>(m_boxes[size_t(index)]);
    const size_t k = size_t(index - 4);
    // Reading the digits out of a formatted text again could lose those the mask leaves out, so an
    // untouched text uses the remembered ones.
    QString digits = !box->text().isEmpty() && box->text() == m_shownText[k] ? m_shownDigits[k]
                                                                             : ModuleGeneral::Phone_Digits(box->text());
    QLabel* mark = m_marks[size_t(index)];
    if (digits.isEmpty()) {
        mark->hide();
        box->setStyleSheet(QString());
        return;
    }
    QString formatted;
    if (ModuleTavlo::Format_Phone_Number(m_ctx, digits, formatted)) {
        // Restores the former value instead of false, since Load_Customer calls this with
        // m_loading already set and has more boxes to fill.
        const bool was = m_loading;
        m_loading = true;
        box->setText(formatted);
        m_loading = was;
        m_shownText[k] = formatted;
        m_shownDigits[k] = digits;
        box->setStyleSheet(QStringLiteral("color: black;"));
        mark->hide();
    } else {
        box->setStyleSheet(QStringLiteral("color: red;"));
        mark->show();
    }
}

void UCCustomerEdit::Ensure_Visible(QWidget* w)
{
    // The whole box and a margin below it come into the frame, however far down it lies.
    const int lowest = std::min(0, height() - kStripHeight);
    const int y = m_slider->y() + w->y();
    int top = m_slider->y();
    // In a frame of 600 with the strip at 0, box 11 ends at 714 + 26 = 740; the strip moves to
    // -160 and the box ends at 580.
    if (y + w->height() > height() - 20)
        top -= y + w->height() - (height() - 20);
    else if (y < 10)
        top += 10 - y;
    m_slider->move(m_slider->x(), std::clamp(top, lowest, 0));
}

void UCCustomerEdit::Glide()
{
    const qint64 now = TouchClock::Now_Ms();
    int top = m_slider->y();
    int velocity = CustomerListLogic::Flick_Speed(top - m_dragTop, now - m_pressMs);
    const int lowest = std::min(0, height() - kStripHeight);
    const bool inside = top <= 0 && top >= lowest;
    // A finger that came to rest leaves the strip where it is, unless it was dragged past an end.
    if (std::abs(velocity) <= 1) {
        if (inside)
            return;
        velocity = top > 0 ? -2 : 2; // brings a strip dragged past an end back
    }
    // A slow gesture only settles the strip inside the frame.
    const bool slow = now - m_pressMs > 500;
    // The card stays enabled while it glides: a press or a box taking the focus stops it, and
    // the box being typed in keeps its focus.
    m_glide.Start([this, velocity, top, slow]() mutable {
        // velocity and top live on in the lambda from tick to tick, hence mutable. A slow gesture
        // returns false after its first step.
        const bool more = CustomerListLogic::Glide_Step(velocity, top, kStripHeight, height(), 1.4);
        m_slider->move(m_slider->x(), top);
        return more && !slow;
    });
}

bool UCCustomerEdit::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == m_slider && e->type() == QEvent::Paint) {
        QPainter(m_slider).drawImage(0, 0, m_back);
        // The event ends here, so the strip's own painting does not run over the picture.
        return true;
    }
    const bool mouse = e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseMove
                       || e->type() == QEvent::MouseButtonRelease;
    if (watched == m_slider && mouse) {
        auto* me = static_cast<QMouseEvent*>(e);
        if (e->type() == QEvent::MouseButtonPress && me->button() == Qt::LeftButton) {
            m_glide.Stop();
            m_dragging = true;
            // Global positions are used because the strip moves under the finger, and positions
            // relative to it would shift along.
            m_dragY = int(me->globalPosition().y());
            m_dragTop = m_slider->y();
            m_pressMs = TouchClock::Now_Ms();
        } else if (e->type() == QEvent::MouseMove && m_dragging) {
            // Not limited to the ends while dragging; Glide brings the strip back after the
            // release.
            m_slider->move(m_slider->x(), m_dragTop + int(me->globalPosition().y()) - m_dragY);
        } else if (e->type() == QEvent::MouseButtonRelease && m_dragging) {
            m_dragging = false;
            Glide();
        }
    } else if (e->type() == QEvent::FocusIn) {
        // The strip must stand still before Ensure_Visible moves it, or the next tick would carry
        // the box away again.
        m_glide.Stop();
        if (auto* t = qobject_cast<QLineEdit*>(watched))
            t->selectAll();
        else if (auto* t = qobject_cast<QPlainTextEdit*>(watched))
            t->selectAll();
        Ensure_Visible(static_cast<QWidget*>(watched));
    }
    return QWidget::eventFilter(watched, e);
}
