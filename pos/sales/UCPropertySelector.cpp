/*
 * Lets the operator choose an item's options and set its quantity and, with the right to do so,
 * its price and discount. Set_Item loads the item, then Arrange places the boxes and the option
 * list, which DisplayPropertyNodes draws into a kept image for paintEvent to copy. Touches on the
 * list either scroll and glide it through m_offset or toggle the option that was pressed.
 * SetOperation hands the outcome over by emitting Receive_IProperties, and does nothing until
 * Set_Item has found an item.
 */
#include "UCPropertySelector.h"

#include "PainterSurface.h"
#include "ScreenRoutines.h"
#include "TavloContext.h"
#include "c32bppDIB.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

namespace {

using namespace PropertySelectorLogic;

const QColor kFrame(208, 208, 208);
const QColor kBox(250, 250, 250);

QFont Arial(int points, bool bold = false)
{
    QFont f(QStringLiteral("Arial"));
    // The size is passed as a whole number, so 15 stands for 15.75 points; other sizes are taken
    // as given.
    f.setPointSizeF(points == 15 ? 15.75 : points);
    f.setBold(bold);
    return f;
}

// The parent owns the box. Its position is set later by Arrange, while the size given here stays
// and the frames in paintEvent are measured from it.
QLineEdit* Box(QWidget* parent)
{
    auto* box = new QLineEdit(parent);
    box->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    box->setFont(Arial(15, true));
    box->setFrame(false);
    box->setStyleSheet(QStringLiteral("QLineEdit { background: rgb(250,250,250); color: rgb(64,64,64); }"));
    box->resize(170, 32);
    return box;
}

void Text(QPainter& p, const QFont& font, QColor colour, int x, int y, const QString& text)
{
    p.setFont(font);
    p.setPen(colour);
    // Qt draws text from its baseline; adding the ascent lets callers give y as the top of the
    // text.
    p.drawText(QPointF(x, y + QFontMetricsF(font).ascent()), text);
}

} // namespace

UCPropertySelector::UCPropertySelector(TavloContext& ctx, QWidget* parent)
    : QWidget(parent), m_ctx(ctx), m_quantity(Box(this)), m_price(Box(this)), m_discount(Box(this))
{
    m_okey.Load(ctx.Icon_Folder, QStringLiteral("Okey.png"));
    m_cancel.Load(ctx.Icon_Folder, QStringLiteral("Cancel.png"));
    for (QLineEdit* box : {m_quantity, m_price, m_discount})
        box->installEventFilter(this);
    m_quantity->hide();
    // Moves count only while dragging; some touch drivers report them without a button.
    setMouseTracking(true);
    Draw_Buttons();
    Arrange();
}

void UCPropertySelector::Draw_Buttons()
{
    // Drawn once: every option button is one of these two pictures.
    auto draw = [this](QColor fill, const TouchPicture& icon, bool grey) {
        QImage img(250, 52, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::black);
        ScreenRoutines::Draw_Panel_Frame(img, 0, 0, 250, 52, kFrame, fill);
        icon.Draw(img, QRect(8, 8, 40, 40), grey, 0, 30);
        return img;
    };
    m_chosenButton = draw(QColor(0, 127, 14), m_okey, false);
    m_plainButton = draw(QColor(160, 160, 160), m_cancel, true);
}

// Asked anew on each call, so the answer follows whoever is the current operator. Arrange uses it
// for the boxes and the list's room, paintEvent for the frames behind the boxes.
bool UCPropertySelector::pricePanelShown() const
{
    return m_ctx.Current_Operator.May_Set_Price;
}

// Looks the item up by its two indexes each time instead of keeping a pointer. Gives null when
// nothing is shown or an index is outside the tree, so callers must check. The pointer leads into
// the tree's own vector and must not be kept across a change of the tree.
const ModuleItemTree::Tree_Item* UCPropertySelector::Item() const
{
    const auto& categories = m_ctx.Tree.Categories;
    const int c = m_line.Category_Index, i = m_line.Item_Index;
    if (!m_shown || c < 0 || c >= int(categories.size()) || i < 0 || i >= int(categories[size_t(c)].Items.size()))
        return nullptr;
    return &categories[size_t(c)].Items[size_t(i)];
}

void UCPropertySelector::Arrange()
{
    const bool price = pricePanelShown();
    // The order matters: the row count and the price panel's place both derive from the list
    // rectangle.
    m_list = List_Rect(width(), height(), price);
    m_rows = Rows_For(m_list.height());
    const QRect panel = Price_Panel_Rect(m_list);
    m_price->move(panel.left() + 116, panel.top() + 18);
    // The discount box is 68 pixels below the price box, the same step as between the two panel
    // frames that paintEvent draws at 0 and 68.
    m_discount->move(panel.left() + 116, panel.top() + 86);
    m_price->setVisible(price);
    m_discount->setVisible(price);
    // With a width of 800 the box runs from 606 to 776, inside the quantity panel that paintEvent
    // draws from 490 to 800.
    m_quantity->move(width() - 194, 26);
    DisplayPropertyNodes();
}

void UCPropertySelector::resizeEvent(QResizeEvent*)
{
    Arrange();
}

void UCPropertySelector::TextFocus()
{
    if (m_quantity->isVisible())
        m_quantity->setFocus();
}

void UCPropertySelector::Set_Item(int categoryIndex, int itemIndex, Money unitPrice, Money totalDiscount,
                                  int discountRatio, const std::vector<bool>& chosen, float portion, float quantity)
{
    // A glide still running would go on moving m_offset under the new item's options.
    m_glide.Stop();
    // Item() gives null while m_shown is false, so it is set for the lookup and then corrected to
    // whether the item was found. With no item the options are empty and the quantity box is
    // hidden.
    m_shown = true;
    m_line.Category_Index = qint16(categoryIndex);
    m_line.Item_Index = qint16(itemIndex);
    m_line.Selection = chosen;
    m_line.Portion = portion;
    m_line.Quantity = quantity;
    m_unitPrice = unitPrice;
    m_offset = 0;
    m_drag = {};
    const ModuleItemTree::Tree_Item* item = Item();
    m_shown = item != nullptr;
    m_options = item ? Build_Options(*item, unitPrice, chosen) : std::vector<Option_Entry>{};
    const int unit = item ? item->Unit : 0;
    const auto& units = m_ctx.Profile.Units;
    m_line.Unit_Has_Buttons = unit < int(units.size()) && units[size_t(unit)].Has_Buttons;
    m_quantity->setText(Quantity_Text(m_ctx.Profile, unit, quantity, portion));
    m_price->setText(Price_Text(unitPrice));
    m_discount->setText(Discount_Text(totalDiscount, discountRatio));
    m_quantity->setVisible(m_shown);
    // Another operator may have logged on since the last item: the price panel follows.
    Arrange();
    m_quantity->setFocus();
    m_quantity->selectAll();
}

// Returns true once an answer has been emitted, and false when no item is shown or Accept gives no
// result for the texts. In that last case nothing is emitted, the texts stay, and the focus goes
// to the quantity box whichever text was the cause.
bool UCPropertySelector::SetOperation(bool accept)
{
    if (!m_shown)
        return false;
    if (!accept) {
        emit Receive_IProperties(Cancel(m_line));
        return true;
    }
    const std::optional<OptionsPanelResult> result = Accept(m_line, m_quantity->text(), m_price->text(), m_discount->text());
    if (!result) {
        m_quantity->setFocus();
        m_quantity->selectAll();
        return false;
    }
    // Stored before the signal, so that m_line already holds the accepted quantity if a slot calls
    // back into this control.
    m_line.Quantity = result->Quantity;
    emit Receive_IProperties(*result);
    return true;
}

void UCPropertySelector::DisplayPropertyNodes()
{
    // A list without room gets a null image, which paintEvent tests for before it draws the list.
    if (m_list.width() <= 0 || m_list.height() <= 0) {
        m_listImage = QImage();
        update();
        return;
    }
    m_listImage = QImage(m_list.size(), QImage::Format_ARGB32_Premultiplied);
    m_listImage.fill(QColor(250, 250, 250));
    QPainter p(&m_listImage);
    const QFont name = Arial(14), effect = Arial(11);
    const ScreenRoutines::Measure nameWidth = ScreenRoutines::Measure_With(QFontMetricsF(name));
    const ScreenRoutines::Measure effectWidth = ScreenRoutines::Measure_With(QFontMetricsF(effect));
    for (int i = 0; i < int(m_options.size()); ++i) {
        // Positions are relative to the list's corner and already include the scroll offset, so
        // each change of m_offset needs this method to run again before it shows.
        const QPoint at = Option_Position(i, m_rows, m_offset);
        if (!Option_Visible(at.y(), m_list.height()))
            continue;
        const Option_Entry& o = m_options[size_t(i)];
        p.drawImage(at.x() + 2, at.y() + 4, o.Chosen ? m_chosenButton : m_plainButton);
        // A local copy goes to Fit_Text, so the option keeps its full description.
        QString description = o.Description;
        Text(p, name, o.Chosen ? QColor(Qt::white) : QColor(64, 64, 64), at.x() + 48, at.y() + 12,
             ScreenRoutines::Fit_Text(description, nameWidth, 200));
        QString line = Effect_Text(o, m_ctx.Profile.Currency_Symbol);
        Text(p, effect, o.Chosen ? QColor(Qt::white) : QColor(64, 64, 64), at.x() + 70, at.y() + 34,
             ScreenRoutines::Fit_Text(line, effectWidth, 230));
    }
    update();
}

QString UCPropertySelector::priceCaption() const
{
    const ModuleItemTree::Tree_Item* item = Item();
    return item ? ModuleItemTree::Tile_Price_Text(*item, &m_ctx.Profile) : QString();
}

void UCPropertySelector::paintEvent(QPaintEvent*)
{
    QImage canvas(size(), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::white);
    const int w = width();
    QPainter p(&canvas);
    const QString none = QStringLiteral("Bu ürün için seçilebilir herhangi bir özellik mevcut değil");
    const QFont message = Arial(14, true);
    // Drawn on each paint, whether or not there are options; when there are, the list frame and
    // image come later and go over it.
    Text(p, message, kFrame, int((w - QFontMetricsF(message).horizontalAdvance(none)) / 2), height() / 2 - 20, none);
    const ModuleItemTree::Tree_Item* item = Item();
    if (item) {
        ScreenRoutines::Draw_Panel_Frame(canvas, 0, 7, w - 314, 65, kFrame, kBox);
        ScreenRoutines::Draw_Panel_Frame(canvas, w - 310, 7, 310, 65, kFrame, kBox);
        if (item->Picture) {
            PainterSurface surface(p);
            item->Picture->Render(&surface, 4, 9, 60, 60);
        }
        // The title may take w - 400 pixels, so a narrower control has no room for it. At 800 it
        // runs from 75 to at most 475, short of the quantity panel at 490.
        if (w > 400) {
            QString title = item->User_Code + QLatin1Char(' ') + item->Description;
            const QFont big = Arial(18);
            Text(p, big, QColor(144, 144, 144), 75, 16,
                 ScreenRoutines::Fit_Text(title, ScreenRoutines::Measure_With(QFontMetricsF(big)), w - 400));
        }
        Text(p, Arial(12), QColor(144, 144, 144), 75, 46, priceCaption());
        const QRect q = m_quantity->geometry();
        ScreenRoutines::Draw_Panel_Frame(canvas, q.left() - 3, q.top() - 8, q.width() + 20, q.height() + 9, kFrame, kBox);
        Text(p, Arial(18), QColor(96, 96, 96), w - 300, 26, QStringLiteral("Miktar"));
    }
    if (pricePanelShown()) {
        const QRect panel = Price_Panel_Rect(m_list);
        QImage band(panel.size(), QImage::Format_ARGB32_Premultiplied);
        band.fill(Qt::white);
        ScreenRoutines::Draw_Panel_Frame(band, 0, 0, 310, 62, kFrame, kBox);
        ScreenRoutines::Draw_Panel_Frame(band, 0, 68, 310, 62, kFrame, kBox);
        for (QLineEdit* box : {m_price, m_discount}) {
            // The boxes are placed in the widget, while the band starts at the panel's corner. The
            // price box, 18 down and 32 high, gets a frame from 10 to 51, within the first panel
            // frame's 62 pixels.
            const QRect r = box->geometry().translated(-panel.topLeft());
            ScreenRoutines::Draw_Panel_Frame(band, r.left() - 3, r.top() - 8, r.width() + 20, r.height() + 9, kFrame, kBox);
        }
        QPainter b(&band);
        Text(b, Arial(18), QColor(96, 96, 96), 8, 18, QStringLiteral("Fiyat"));
        Text(b, Arial(18), QColor(96, 96, 96), 8, 86, QStringLiteral("İskonto"));
        b.end();
        p.drawImage(panel.topLeft(), band);
    }
    if (!m_options.empty() && !m_listImage.isNull()) {
        p.end();
        ScreenRoutines::Draw_Panel_Frame(canvas, 0, 82, m_list.width() + 8, m_list.height() + 5, kFrame, kBox);
        p.begin(&canvas);
        p.drawImage(m_list.topLeft(), m_listImage);
    }
    p.end();
    QPainter(this).drawImage(0, 0, canvas);
}

void UCPropertySelector::mousePressEvent(QMouseEvent* e)
{
    // The list takes no touches while it glides.
    if (e->button() != Qt::LeftButton || m_glide.Running() || m_options.empty() || !m_list.contains(e->pos()))
        return;
    const QPoint at = e->pos() - m_list.topLeft();
    m_drag.Dragging = true;
    m_drag.Down = at;
    m_drag.Last_X = at.x();
    m_drag.Down_Ms = TouchClock::Now_Ms();
    m_drag.Direction = 0;
    // The option is looked up at the press, with the offset of that moment; a drag moves the list,
    // and the same point could then lie on another option.
    m_drag.Touched = Option_At(at, m_offset, m_rows, int(m_options.size()));
}

void UCPropertySelector::mouseMoveEvent(QMouseEvent* e)
{
    if (!m_drag.Dragging)
        return;
    // Only the horizontal position counts, since the list scrolls sideways. It is taken relative
    // to the list, as the press stored it.
    Drag_Move(m_drag, e->pos().x() - m_list.left(), m_offset);
    DisplayPropertyNodes();
}

void UCPropertySelector::mouseReleaseEvent(QMouseEvent* e)
{
    if (!m_drag.Dragging || e->button() != Qt::LeftButton)
        return;
    m_drag.Dragging = false;
    if (Is_Swipe(m_drag)) {
        // The speed is shared with the step function, which runs on after this handler has
        // returned and needs the value kept from one step to the next.
        auto speed = std::make_shared<int>(Glide_Speed(m_drag.Direction, TouchClock::Now_Ms() - m_drag.Down_Ms));
        m_glide.Start(
            [this, speed] {
                const bool more = Glide_Step(*speed, m_offset);
                DisplayPropertyNodes();
                return more;
            },
            [this] { m_drag.Direction = 0; });
        // A swipe whose speed is 1 or less in either direction is not left to glide.
        if (std::abs(*speed) <= 1)
            m_glide.Stop(true);
    } else if (Toggle_Option(m_options, m_drag.Touched, m_line.Selection)) {
        // Emitted only when Toggle_Option reports a change, so a touch that toggles nothing is not
        // announced.
        emit ExportPropertiesSet(m_line.Selection);
    }
    DisplayPropertyNodes();
}

// The constructor installs this on all three boxes. The event is passed on to the base class, so
// the box still handles it itself. The timer has the box as its context, so the call is dropped if
// the box is destroyed first.
bool UCPropertySelector::eventFilter(QObject* watched, QEvent* event)
{
    // Each box selects its whole text when it gets the focus; after the focus event's own
    // handling, which would place the caret.
    if (event->type() == QEvent::FocusIn)
        if (auto* box = qobject_cast<QLineEdit*>(watched))
            QTimer::singleShot(0, box, [box] { box->selectAll(); });
    return QWidget::eventFilter(watched, event);
}
