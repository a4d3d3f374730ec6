/*
 * Shows the lines of a bill as a touch list with column heads, a total and six action buttons.
 * m_logic holds the lines, the selection and the amounts; the methods here pass a call on to it,
 * then redraw and signal. Draw_Container paints the heads and total, Draw_Frame paints the rows
 * into m_list, and paintEvent lays the second over the first. Drags, glides and the scroll to a
 * new line all work through m_offset, and the last two share m_glide. After a change in the logic,
 * DisplayNodes refreshes both pictures, while CalculateTotals redraws only the container.
 */
#include "UCOrderDetail.h"

#include "ModuleLocalization.h"
#include "PainterSurface.h"
#include "Regional.h"
#include "ScreenRoutines.h"
#include "TavloContext.h"
#include "TavloShell.h"
#include "UCWButton.h"
#include "c32bppDIB.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

namespace Layout = OrderDetailLayout;
using ModuleOrderHandler::Order_Line;

namespace {

const QColor kGridColour(233, 233, 233);
const QColor kBoxBorder(208, 208, 208);
constexpr int kButtonStrip = 54; // the six buttons' height at the bottom
constexpr int kRowCacheTop = 5;  // a row's boxes start 5 pixels above its top, its text ends above the next

QFont Font_Of(int pointSize, bool bold)
{
    QFont f;
    f.setPointSize(pointSize);
    f.setBold(bold);
    return f;
}

void Text_At(QPainter& p, int x, int y, const QString& text)
{
    // The box is merely large enough not to cut the text; aligned to the top, y is the upper edge
    // of the text and not its baseline.
    p.drawText(QRect(x, y, 2000, 40), Qt::AlignLeft | Qt::AlignTop, text);
}

void Text_Right(QPainter& p, int right, int y, const QString& text)
{
    // The box ends at the right edge and reaches 2000 pixels back: for 368 it starts at -1632.
    p.drawText(QRect(right - 2000, y, 2000, 40), Qt::AlignRight | Qt::AlignTop, text);
}

struct Button_Face {
    const char* caption;
    const char* icon;
};
// The position in this table is the index Press_Button receives and the index of the button
// states, so the order carries meaning.
const Button_Face kButtons[6] = {{"+1 Adet", "Plus.png"},      {"-1 Adet", "Minus.png"},
                                 {"Üste Taşı", "ItemUp.png"},   {"Alta Taşı", "ItemDown.png"},
                                 {"Özellikler", "LineEdit.png"}, {"Satır Sil", "LineDelete.png"}};

} // namespace

UCOrderDetail::UCOrderDetail(TavloContext& ctx, TavloShell* shell, QWidget* parent)
    : QWidget(parent), m_ctx(ctx), m_shell(shell), m_logic(ctx), m_glide(this)
{
    // A touch on the list gives it the focus, which focusInEvent reports as GotFocus.
    setFocusPolicy(Qt::ClickFocus);
    for (int i = 0; i < 6; ++i) {
        auto* b = new UCWButton(this);
        b->SetCaption(QString::fromUtf8(kButtons[i].caption));
        b->SetIcon(ctx.Icon_Folder, QString::fromUtf8(kButtons[i].icon));
        connect(b, &TouchButton::Clicked, this, [this, i] { Press_Button(i); });
        m_buttons[size_t(i)] = b;
    }
    m_delivered.Load(ctx.Icon_Folder, QStringLiteral("Okey.png"));
    m_cancelledStamp.Load(ctx.Icon_Folder, QStringLiteral("cancel.png"));
    // Must come after m_delivered is loaded, since both tick pictures are drawn from it.
    Make_Tick_Pictures();
    resize(Layout::kListWidth, 600);
}

UCOrderDetail::~UCOrderDetail() = default;

void UCOrderDetail::Make_Tick_Pictures()
{
    for (int opacity : {100, 10}) {
        QImage tick(28, 28, QImage::Format_RGB32);
        // White has all colour bits set, so when Draw_Frame ANDs the picture into a row, the row
        // stays as it was around the tick.
        tick.fill(Qt::white);
        m_delivered.Draw(tick, QRect(2, 2, 24, 24), false, 0, opacity);
        (opacity == 100 ? m_tickOn : m_tickOff) = tick;
    }
}

void UCOrderDetail::SetStatus(int status, bool editable)
{
    // Nothing is drawn here: the stamp and the greyed rows of a new status appear with the next
    // Draw_Frame.
    m_logic.SetStatus(status, editable);
}

void UCOrderDetail::SetDiscount(float ratio)
{
    m_logic.SetDiscount(ratio);
}

void UCOrderDetail::SetVatIndex(int index, bool priceAgain)
{
    m_logic.SetVatIndex(index, priceAgain);
    DisplayNodes();
    CalculateTotals();
}

void UCOrderDetail::Clear_Selections()
{
    m_logic.Clear_Selections();
    DisplayNodes();
    emit TotalsChanged();
}

ModuleOrderHandler::Saved_Totals UCOrderDetail::Save_Selections(qint32 order)
{
    // Read before the save, which may change the selection. Select ignores the index if it is no
    // longer a line, or was -1.
    const int selected = m_logic.selected();
    const auto totals = m_logic.Save_Selections(order);
    CalculateTotals();
    DisplayNodes();
    Select(selected);
    return totals;
}

void UCOrderDetail::Enable()
{
    // Switches on all six whatever the selected line allows; the next Select sets them by the line
    // again.
    for (UCWButton* b : m_buttons)
        b->Enable();
    m_disabled = false;
    DisplayNodes();
}

void UCOrderDetail::Disable()
{
    for (UCWButton* b : m_buttons)
        b->Disable();
    // Greys the rows and makes a press clear the selection, but the list can still be scrolled.
    m_disabled = true;
    DisplayNodes();
}

void UCOrderDetail::Set_Background(const QImage& picture, int x, int y)
{
    if (picture.isNull())
        return;
    // Cut with the present size, and the buttons take their pieces by their present places, so the
    // geometry should be final before this call.
    m_background = picture.copy(x, y, width(), height()).convertToFormat(QImage::Format_RGB32);
    for (UCWButton* b : m_buttons)
        b->Set_Background(m_background, b->x(), b->y());
    DisplayNodes();
}

void UCOrderDetail::HideButtons()
{
    for (UCWButton* b : m_buttons)
        b->hide();
    // Draw_Frame reads this flag too and leaves out the tick pictures.
    m_buttonsHidden = true;
    Draw_Frame();
}

void UCOrderDetail::Load_Order_Detail(qint32 order, bool editable)
{
    // The glide's steps use the lines and m_offset, which are both replaced here, so it is stopped
    // first.
    m_glide.Stop(false);
    m_logic.Load_Order_Detail(order, editable);
    m_offset = Layout::kTopOffset;
    // This refreshes the total and signals it, but the rows wait for the next DisplayNodes.
    CalculateTotals();
}

ModuleOrderHandler::Saved_Totals UCOrderDetail::Save_Order_Detail(qint32 order)
{
    return m_logic.Save_Order_Detail(order);
}

void UCOrderDetail::Discard_Order_Detail()
{
    m_logic.Discard_Order_Detail();
}

void UCOrderDetail::AddToOrderList(int category, int item, float quantity, float portion, bool scanned)
{
    const auto request = m_logic.AddToOrderList(category, item, quantity, portion, scanned);
    // A request means the item's properties must be chosen first; no line is shown now, and the
    // answer arrives through Receive_IProperties. Otherwise the selected line is the one to scroll
    // to.
    if (request) {
        emit OpenItemProperties(*request);
    } else if (m_logic.selected() >= 0) {
        Show_New_Line();
    }
    CalculateTotals();
}

void UCOrderDetail::Not_Priced_Message()
{
    // The shell may be null; the refusal then passes without a message.
    if (m_shell)
        m_shell->Show_Message(QStringLiteral("Poor.Png"),
                              QStringLiteral("Bu satırın ürünü kasanın menüsünde yok (paket servis platformundan ya "
                                             "da silinmiş bir üründen gelen satır); kasa bu satırın tutarını "
                                             "hesaplayamadığı için adedini değiştirmez.\n\nAdedi değişecekse "
                                             "satırı silip menüden yeniden ekleyin."),
                              4);
}

bool UCOrderDetail::AddByShortCut(int category, int item, const QString& searchText)
{
    const auto result = m_logic.AddByShortCut(category, item, searchText);
    // The message and the Added flag are tested separately, so one result can bring both.
    if (!result.Message.isEmpty() && m_shell)
        m_shell->Show_Message(QStringLiteral("Poor.Png"), result.Message, 4);
    if (result.Added)
        Show_New_Line();
    CalculateTotals();
    return result.Added;
}

void UCOrderDetail::Receive_IProperties(const OptionsPanelResult& r)
{
    Receive_IProperties(r.Cancelled, r.Option_Flags, r.Category_Index, r.Item_Index, r.Quantity, r.Portion,
                        r.Unit_Price, r.Discount_Amount, r.Discount_Ratio);
}

void UCOrderDetail::Receive_IProperties(bool cancelled, const std::vector<bool>& flags, int category, int item,
                                        float quantity, float portion, Money unitPrice, Money discountAmount,
                                        int discountRatio)
{
    // No selection means that the answer is for a new line, otherwise for the selected one. It has
    // to be read first, because the logic call may select the line it adds.
    const bool adding = m_logic.selected() < 0;
    m_logic.Receive_IProperties(cancelled, flags, category, item, quantity, portion, unitPrice, discountAmount,
                                discountRatio);
    // The logic is told about a cancelled panel as well; only the redraw and the totals are
    // skipped.
    if (cancelled)
        return;
    if (adding && m_logic.selected() >= 0)
        Show_New_Line();
    else
        DisplayNodes();
    CalculateTotals();
}

void UCOrderDetail::Initialize_Component()
{
    m_glide.Stop(false);
    m_logic.Initialize_Component();
    // A finger still down must not go on scrolling the emptied list, so its later moves are
    // ignored. Nothing is redrawn here.
    m_dragging = false;
    m_offset = Layout::kTopOffset;
}

void UCOrderDetail::CalculateTotals()
{
    // Comes first, because both the container and the slots of TotalsChanged read the new amounts.
    m_logic.CalculateTotals();
    Draw_Container();
    emit TotalsChanged();
}

void UCOrderDetail::Change_Quantity(int step)
{
    if (!m_logic.Change_Quantity(step))
        Not_Priced_Message();
    // This is the logic's own calculation, so TotalsChanged is not emitted; DisplayNodes still
    // redraws the total beneath the list.
    m_logic.CalculateTotals();
    DisplayNodes();
}

void UCOrderDetail::Delete_Line()
{
    m_logic.Delete_Line();
    m_logic.CalculateTotals();
    DisplayNodes();
}

void UCOrderDetail::Press_Button(int index)
{
    // The properties button only asks for the panel. The bill is marked as changed at once,
    // whether or not a request came back.
    if (index == 4) {
        if (const auto request = m_logic.Open_Options_For_Line())
            emit OpenItemProperties(*request);
        m_logic.Changed = true;
        CalculateTotals();
        return;
    }
    if (!m_logic.Button_Action(index))
        Not_Priced_Message();
    DisplayNodes();
    Draw_Container();
    emit TotalsChanged();
}

void UCOrderDetail::Select(int index)
{
    // Callers may pass -1 or a remembered index that has gone; neither signals nor touches the
    // buttons.
    if (index < 0 || index >= m_logic.Line_Count())
        return;
    const Order_Line& line = m_logic.lines()[size_t(index)];
    emit LineSelected(line.Item.Category_Index, line.Item.Item_Index, line.Qty_1, line.Qty_2);
    Apply_Button_States(m_logic.Select_Line(index));
}

void UCOrderDetail::Apply_Button_States(const std::array<bool, 6>& states)
{
    // The states are in the order of kButtons.
    for (size_t i = 0; i < 6; ++i)
        states[i] ? m_buttons[i]->Enable() : m_buttons[i]->Disable();
}

// ---- Touches --------------------------------------------------------------------------------

void UCOrderDetail::mousePressEvent(QMouseEvent* event)
{
    const QRect area = listArea();
    const QPoint at = event->position().toPoint();
    if (event->button() != Qt::LeftButton || !area.contains(at))
        return;
    if (m_glide.Running()) {
        // m_glide serves two purposes and this flag tells them apart: a touch cannot interrupt a
        // fling, but it can interrupt the scroll and flash of a new line.
        if (m_touchGlide)
            return; // the list area is off while it glides
        m_glide.Stop(false); // a touch ends the new line's flash
        // The flash may have stopped at any level, so the resting grey of the selected boxes is
        // put back by hand.
        m_flashLevel = 240;
    }
    const int y = at.y() - area.top();
    m_dragging = true;
    m_drag = Layout::Drag_State{m_offset, y, y, 0};
    m_pressMs = TouchClock::Now_Ms();
    // Tested after the drag has been set up, which is what lets a disabled list still scroll.
    if (m_disabled) {
        m_logic.Clear_Selection();
        return;
    }
    m_logic.Press(at.x() - area.left(), y, m_offset);
}

void UCOrderDetail::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging)
        return;
    if (Layout::Drag_To(m_drag, int(event->position().y()) - listArea().top())) {
        m_offset = m_drag.offset;
        Draw_Frame();
    }
}

void UCOrderDetail::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_dragging || event->button() != Qt::LeftButton)
        return;
    m_dragging = false;
    // Held through a shared pointer so that successive steps work on one offset and speed, even if
    // the lambda is copied.
    auto glide = std::make_shared<Layout::Glide_State>(
        Layout::Glide_State{m_offset, Layout::Glide_Speed(m_drag.direction, TouchClock::Now_Ms() - m_pressMs)});
    // A speed from -2 to 2 counts as standing still and finishes the touch at once; 3 already
    // glides.
    if (std::abs(glide->speed) <= 2) {
        Finish_Touch();
        return;
    }
    m_touchGlide = true;
    m_glide.Start(
        [this, glide] {
            const bool more = Layout::Glide_Step(*glide, m_logic.Line_Count());
            m_offset = glide->offset;
            Draw_Frame();
            return more;
        },
        [this] { Finish_Touch(); }, Layout::kStepMs);
}

void UCOrderDetail::Finish_Touch()
{
    m_touchGlide = false;
    m_drag.direction = 0;
    // Selecting the line again sends LineSelected and refreshes the button states after each
    // finished touch, even on the same line.
    if (m_logic.selected() >= 0)
        Select(m_logic.selected());
    m_logic.Apply_Tick();
    DisplayNodes();
    CalculateTotals();
}

void UCOrderDetail::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    emit GotFocus();
}

// Runs in two stages on the one m_glide: the list scrolls until the selected line is in place,
// then the finish step of that run starts the flash of its boxes.
void UCOrderDetail::Show_New_Line()
{
    DisplayNodes();
    const int index = m_logic.selected();
    const int listHeight = listArea().height();
    auto steps = std::make_shared<int>(0);
    auto flash = [this] {
        const std::vector<int> levels = Layout::Flash_Levels();
        auto next = std::make_shared<size_t>(0);
        m_glide.Start(
            [this, levels, next] {
                // Reads a level before testing for the end, so the list must not be empty. With
                // three levels the first two steps return true, the third false, and the finish
                // step then restores 240.
                m_flashLevel = levels[(*next)++];
                Draw_Frame();
                return *next < levels.size();
            },
            [this] {
                m_flashLevel = 240;
                Draw_Frame();
            },
            Layout::kStepMs);
    };
    // Not a fling, so a press may cut it short.
    m_touchGlide = false;
    m_glide.Start(
        [this, index, listHeight, steps] {
            // Moves m_offset itself. The step that ends the scroll draws nothing, because the
            // finish step sets the exact offset and draws.
            if (!Layout::Scroll_Step(m_offset, index, listHeight, (*steps)++))
                return false;
            Draw_Frame();
            return true;
        },
        [this, index, flash] {
            m_offset = Layout::Scroll_Final(m_offset, index);
            Draw_Frame();
            flash();
        },
        Layout::kStepMs);
}

// ---- Drawing --------------------------------------------------------------------------------

void UCOrderDetail::resizeEvent(QResizeEvent*)
{
    const int w = std::max(width(), 1), h = std::max(height(), 1);
    // Whole pixels only: a width of 380 gives 63 for each button and leaves 2 unused at the right.
    const int bw = w / 6;
    for (int i = 0; i < 6; ++i)
        m_buttons[size_t(i)]->setGeometry(i * bw, h - kButtonStrip, bw, kButtonStrip);
    m_container = QImage(w, h, QImage::Format_RGB32);
    const QRect area = listArea();
    m_list = QImage(std::max(area.width(), 1), std::max(area.height(), 1), QImage::Format_RGB32);
    // The new images have undefined pixels until they are drawn, so both are filled at once.
    DisplayNodes();
    Draw_Container();
}

void UCOrderDetail::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawImage(0, 0, m_container);
    p.drawImage(listArea().topLeft(), m_list);
}

void UCOrderDetail::Draw_Container()
{
    // The image exists only after the first resizeEvent; until then a call draws nothing, and
    // Draw_Frame does the same for the list.
    if (m_container.isNull())
        return;
    m_container.fill(Qt::white);
    if (!m_background.isNull())
        QPainter(&m_container).drawImage(0, 0, m_background);
    ScreenRoutines::Draw_Panel_Frame(m_container, 0, 0, 380, 40, kGridColour, Qt::white);
    QPainter p(&m_container);
    p.setPen(kGridColour);
    p.drawLine(2, 30, m_container.width() - 4, 30);
    for (int x : Layout::kColumns)
        p.drawLine(x, -10, x, 50);
    p.setPen(Qt::black);
    p.setFont(Font_Of(9, true));
    Text_At(p, 90, 9, QStringLiteral("Ürün"));
    Text_At(p, 229, 9, QStringLiteral("Por."));
    Text_At(p, 272, 9, QStringLiteral("Mikt."));
    Text_At(p, 330, 9, QStringLiteral("Tutar"));
    // Beneath the list area, above the buttons.
    p.setFont(Font_Of(12, false));
    m_bottomTotal = Regional::Money_Text(m_logic.GrandTotal());
    Text_Right(p, m_container.width() - 8, listArea().bottom() + 1, m_bottomTotal);
    p.end();
    update();
}

void UCOrderDetail::DisplayNodes()
{
    // The window loads bills through the lines' logic: the total beneath the list follows the
    // bill shown now. Rows are drawn again where their line changed; the others are kept.
    Draw_Container();
    Draw_Frame();
}

// The key has to hold what Draw_Row_Content shows of a line. A value drawn but missing here would
// leave an outdated row on screen. Text options count only when the line has them, and the picture
// is known by its address, so a change inside it goes unnoticed.
UCOrderDetail::Row_Key UCOrderDetail::Key_Of(const Order_Line& line, bool grey) const
{
    return Row_Key{line.Item.Picture.get(), line.Item.Description, line.Promo_Name,
                   line.Has_Text_Options ? line.Text_Options : QStringList(), line.Option_Flags, line.Qty_1,
                   line.Qty_2, line.Gross_Amount, line.Unit_Price, line.Discount_Amount, line.Discount_Ratio,
                   line.Detail_Status, line.Item.Unit, grey};
}

void UCOrderDetail::Draw_Selected_Boxes(QImage& image, int top) const
{
    const QColor back(m_flashLevel, m_flashLevel, m_flashLevel);
    // Pairs of left edge and width, with 4 pixels between boxes: 2 + 216 = 218 before 222, 258
    // before 262, 308 before 312; the last ends at 376.
    for (auto [x, w] : {std::pair{2, 216}, {222, 36}, {262, 46}, {312, 64}})
        ScreenRoutines::Draw_Panel_Frame(image, x, top, w, 55, kBoxBorder, back);
}

// Must compare the same fields that Key_Of stores. Numbers and pointers come first, so most
// changes are found before a text is compared.
bool UCOrderDetail::Key_Matches(const Row_Key& key, const Order_Line& line, bool grey)
{
    return key.picture == line.Item.Picture.get() && key.qty1 == line.Qty_1 && key.qty2 == line.Qty_2 &&
           key.gross == line.Gross_Amount && key.unitPrice == line.Unit_Price &&
           key.discount == line.Discount_Amount && key.discountRatio == line.Discount_Ratio &&
           key.detailStatus == line.Detail_Status && key.unit == line.Item.Unit && key.grey == grey &&
           key.options == line.Option_Flags && key.name == line.Item.Description &&
           key.promotion == line.Promo_Name &&
           key.textOptions == (line.Has_Text_Options ? line.Text_Options : QStringList());
}

void UCOrderDetail::Draw_Frame()
{
    if (m_list.isNull())
        return;
    const int listHeight = m_list.height();
    const auto& lines = m_logic.lines();
    const int count = m_logic.Line_Count();
    const int selected = m_logic.selected();
    const TouchPicture* stamp =
        m_logic.status() == 8 ? &m_delivered : m_logic.status() == 9 ? &m_cancelledStamp : nullptr;
    // Decides how the rows are drawn. With a background or stamp beneath, the whole list is
    // repainted and rows have transparent ground; otherwise opaque white rows are simply copied. A
    // stamp whose picture is empty does not count.
    const bool underneath = !m_background.isNull() || (stamp && !stamp->isEmpty());
    if (underneath)
        m_list.fill(Qt::white);
    QPainter p(&m_list);
    if (underneath) {
        // The background was cut for the whole widget, so it is shifted to fit the list's place in
        // it.
        if (!m_background.isNull())
            p.drawImage(-2, -3, m_background);
    } else {
        // Rows drawn on white cover their own strips; only the rest is cleared.
        const int first = std::max(Layout::Row_Top(0, m_offset) - kRowCacheTop, 0);
        // In a list 400 high with rows from 20 to 300, the strips 0 to 19 and 300 to 399 are
        // cleared.
        const int last = std::min(Layout::Row_Top(count, m_offset) - kRowCacheTop, listHeight);
        p.fillRect(QRect(0, 0, m_list.width(), first), Qt::white);
        p.fillRect(QRect(0, std::max(last, 0), m_list.width(), listHeight - std::max(last, 0)), Qt::white);
        // No row is in view, as with an empty bill, so everything is cleared.
        if (first >= last)
            p.fillRect(m_list.rect(), Qt::white);
    }
    if (stamp) {
        p.end();
        stamp->Draw(m_list, QRect(-10, listHeight - 190, 250, 250), false, 0, 30);
        p.begin(&m_list);
    }
    // Over a background the selected row's boxes go straight onto the list; on white the row
    // keeps them composed with its content (below), so a glide frame only copies it.
    if (underneath && selected >= 0 && selected < count && Layout::Row_Drawn(selected, m_offset, listHeight)) {
        p.end();
        Draw_Selected_Boxes(m_list, Layout::Row_Top(selected, m_offset) - kRowCacheTop);
        p.begin(&m_list);
    }
    // The cache goes by position. After a deletion the following lines move up, and the key test
    // below finds which pictures no longer fit.
    m_rows.resize(size_t(count));
    for (int i = 0; i < count; ++i) {
        // Rows out of view are not refreshed either; their keys are checked when they scroll in.
        if (!Layout::Row_Drawn(i, m_offset, listHeight))
            continue;
        const Order_Line& line = lines[size_t(i)];
        const int y = Layout::Row_Top(i, m_offset);
        // A bill status or line status of 5 or more greys the row, and so does a disabled list.
        const bool grey = m_logic.status() > 4 || m_disabled || line.Detail_Status > 4;
        Row_Cache& row = m_rows[size_t(i)];
        // Compared in place: a glide frame builds no key of a row that did not change.
        if (!Key_Matches(row.key, line, grey)) {
            // The three pictures show the same content, so they go out of date together.
            row.clear = row.white = row.selected = QImage();
            row.key = Key_Of(line, grey);
        }
        const bool plain = !underneath && i != selected;
        const bool composed = !underneath && i == selected;
        // A finished selected row is reused as long as the flash level is the same. When the level
        // changes, only the boxes are drawn anew and the transparent content is laid over them
        // again.
        if (!composed || row.selected.isNull() || row.selectedLevel != m_flashLevel) {
            QImage& image = plain ? row.white : row.clear;
            if (image.isNull()) {
                image = QImage(Layout::kListWidth, Layout::kRowHeight,
                               plain ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
                image.fill(plain ? QColor(Qt::white) : QColor(Qt::transparent));
                QPainter rp(&image);
                Draw_Row_Content(rp, line, kRowCacheTop, grey);
            }
            if (composed) {
                row.selected = QImage(Layout::kListWidth, Layout::kRowHeight, QImage::Format_RGB32);
                row.selected.fill(Qt::white);
                Draw_Selected_Boxes(row.selected, 0);
                QPainter(&row.selected).drawImage(0, 0, image);
                row.selectedLevel = m_flashLevel;
            }
        }
        // The picture begins 5 pixels above the row and its content 5 pixels inside it: with y at
        // 100 it is placed at 95 and the text lands on 100.
        p.drawImage(0, y - kRowCacheTop, composed ? row.selected : plain ? row.white : row.clear);
        // Ticks are kept out of the cached pictures, so ticking a line does not make its row be
        // drawn again.
        if (!m_buttonsHidden) {
            // ANDed into what is beneath, as the tick pictures always were.
            p.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
            p.drawImage(350, y + 14, line.Selected ? m_tickOn : m_tickOff);
            p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        }
    }
    // Drawn after the rows, whose opaque pictures would otherwise cover the column lines.
    for (int x : Layout::kColumns)
        p.fillRect(QRect(x, 0, 1, listHeight), kGridColour);
    p.end();
    ScreenRoutines::Draw_Panel_Border(m_list, 0, 0, m_list.width(), listHeight, kBoxBorder, Qt::white);
    update(listArea());
}

void UCOrderDetail::Draw_Row_Content(QPainter& p, const Order_Line& line, int y, bool grey)
{
    const bool locked = line.Detail_Status > 4;
    if (line.Item.Picture && line.Item.Picture->Width() > 0) {
        PainterSurface surface(p);
        line.Item.Picture->Render(&surface, 4, y - 1, 48, 48, 0, 0, 0, 0, 100, true, true, nullptr, grey ? 0 : -1,
                                  grey ? 10.0f : 0.0f);
    }
    p.setPen(locked ? QColor(128, 128, 128) : QColor(Qt::black));
    const QFont bold = Font_Of(9, true);
    p.setFont(bold);
    const ScreenRoutines::Measure boldWidth = ScreenRoutines::Measure_With(QFontMetricsF(bold));
    QString name = line.Item.Description;
    // Starting at 58, a name of at most 155 pixels ends by 213, inside the first box, which ends
    // at 218.
    Text_At(p, 58, y, ScreenRoutines::Fit_Text(name, boldWidth, 155));
    const OrderQuantities::Shown_Columns quantities = m_logic.Quantity_Texts(line);
    Text_At(p, 227, y, quantities.Portion);
    Text_Right(p, 304, y, quantities.Quantity);
    const QString gross = Regional::Money_Text(line.Gross_Amount);
    Text_Right(p, 368, y, gross);
    if (locked) {
        const int w = int(boldWidth(gross));
        p.setPen(QColor(255, 0, 0));
        p.drawLine(370, y + 6, 365 - w, y + 6);
        p.drawLine(370, y + 8, 365 - w, y + 8);
        // Back to grey, so that the unit price and remarks below do not come out red.
        p.setPen(QColor(128, 128, 128));
    }
    const QFont regular = Font_Of(9, false);
    p.setFont(regular);
    Text_At(p, 58, y + 16, Regional::Money_Text(line.Unit_Price) + QLatin1Char(' ') + m_ctx.Profile.Currency_Symbol);
    QString remarks = OrderLinesLogic::Line_Remarks(line);
    Text_At(p, 58, y + 32, ScreenRoutines::Fit_Text(remarks, ScreenRoutines::Measure_With(QFontMetricsF(regular)), 155));
}
