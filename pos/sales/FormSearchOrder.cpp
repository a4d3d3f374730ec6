/*
 * Searches orders while the operator types and shows the hits in a hand-drawn touch list. Text and
 * focus changes in the boxes lead to Run_Search, which has m_logic replace its rows; Draw_List
 * then reads those rows back when the list repaints. The panels are plain widgets whose paint and
 * mouse events are handled in eventFilter instead of in subclasses. Presses, moves and releases on
 * the list go to m_logic for selection and scrolling, and a release may hand over to m_glide,
 * during which touches are ignored. m_loading keeps searches off from Reload until the next
 * showEvent.
 */
#include "FormSearchOrder.h"

#include "DbError.h"
#include "ModuleTavloRecords.h"
#include "MoneyText.h"
#include "Regional.h"
#include "ScreenRoutines.h"
#include "SearchOrderLayout.h"
#include "TavloContext.h"
#include "TavloShell.h"
#include "UCWButton.h"

#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <cstdlib>

namespace {

const QColor kSearchFrame(128, 205, 204);
const QColor kSearchGrey(208, 208, 208);
const QColor kSearchRowText(32, 32, 32);

QFont Search_Font(int pointSize, bool bold = false)
{
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(pointSize);
    f.setBold(bold);
    return f;
}

// Text with its top-left corner at (x, y), as the screens place their texts.
void Search_Text_At(QPainter& p, int x, int y, const QString& text)
{
    // drawText takes the baseline, so the font's ascent is added to the top edge.
    p.drawText(QPointF(x, y + p.fontMetrics().ascent()), text);
}

void Search_Show(QWidget* w, const QImage& image)
{
    QPainter(w).drawImage(0, 0, image);
}

} // namespace

FormSearchOrder::FormSearchOrder(TavloShell& shell, QWidget* parent)
    : QWidget(parent, Qt::Window), m_shell(shell), m_logic(shell.context())
{
    setObjectName(QStringLiteral("FormSearchOrder"));
    setWindowTitle(QStringLiteral("Arama"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    const QString icons = shell.context().Icon_Folder;
    m_searchIcon.Load(icons, QStringLiteral("Search.Png"));
    m_orderIcon.Load(icons, QStringLiteral("Order.Png"));
    m_customerIcon.Load(icons, QStringLiteral("Customer.Png"));

    m_header = new QWidget(this);
    m_cases = new QWidget(this);
    m_orders = new QWidget(this);
    m_slider = new QWidget(m_orders);
    // These four have no paint code of their own: eventFilter draws them, so a panel without the
    // filter would stay bare.
    for (QWidget* w : {m_header, m_cases, m_orders, m_slider})
        w->installEventFilter(this);
    // With tracking on, moves also arrive while no button is held; List_Move drops those because
    // no press has started a drag.
    m_slider->setMouseTracking(true);

    m_close = new UCWButton(m_header);
    m_close->resize(64, 64);
    m_close->SetCaption(QStringLiteral("Kapat"));
    m_close->SetIcon(icons, QStringLiteral("abondan.png"));
    connect(m_close, &UCWButton::Clicked, this, &QWidget::close);

    m_open = new UCWButton(this);
    m_open->resize(64, 64);
    m_open->SetCaption(QStringLiteral("Sip.Aç"));
    m_open->SetIcon(icons, QStringLiteral("Forward.png"));
    m_open->Disable();
    connect(m_open, &UCWButton::Clicked, this, &FormSearchOrder::Open_Selected_Order);

    for (int i = 0; i < FormSearchOrderLogic::kFieldCount; ++i) {
        auto* box = new QLineEdit(m_cases);
        box->setFrame(false);
        box->setFont(Search_Font(12));
        box->setGeometry(SearchOrderLayout::Field_Box(i));
        box->installEventFilter(this);
        // Code that sets a box's text blocks its signals, so edits by the operator are what gets
        // here. The box index doubles as the Field value that Run_Search casts it to.
        connect(box, &QLineEdit::textChanged, this, [this, i](const QString& text) {
            if (m_loading)
                return;
            Run_Search(i, text);
        });
        m_boxes[size_t(i)] = box;
    }

    if (const QScreen* s = screen())
        setGeometry(SearchOrderLayout::Window_Rect(s->availableGeometry()));
    // A hidden widget gets its resize event only when it is shown, so the children are placed
    // explicitly here.
    Arrange();
    Reload();
}

// The glide stops first, since its steps would go on moving the offset of a list that is being
// emptied. The active field is dropped without Leave_Field, which would store the old box text.
// The boxes go blank although Load has put today's date into both date fields; that date appears
// when Enter_Field fetches the stored text. Only showEvent clears m_loading again.
void FormSearchOrder::Reload()
{
    m_glide.Stop();
    m_loading = true;
    m_active = -1;
    m_logic.Load(QDate::currentDate());
    for (QLineEdit* box : m_boxes) {
        const QSignalBlocker quiet(box);
        box->clear();
    }
    Update_Open_Button();
    m_cases->update();
    m_slider->update();
}

void FormSearchOrder::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_loading)
        return;
    // The first showing focuses the number box without searching; typing searches from then on.
    m_boxes[0]->setFocus(Qt::OtherFocusReason);
    // Called directly because a window that is not active yet may deliver no FocusIn to the box,
    // or one with the activation reason, which eventFilter skips. If a focus event did come first,
    // this call returns at once. m_loading is cleared afterwards, so this entry runs no search.
    Enter_Field(0);
    m_loading = false;
}

void FormSearchOrder::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Arrange();
}

void FormSearchOrder::Arrange()
{
    m_header->setGeometry(SearchOrderLayout::Header(width()));
    // The button is 64 wide, so it ends flush with the header's right edge; the header must have
    // its new width by now.
    m_close->move(m_header->width() - 64, 0);
    m_cases->setGeometry(SearchOrderLayout::Field_Panel(height()));
    const QRect list = SearchOrderLayout::List_Panel(width(), height());
    m_orders->setGeometry(list);
    m_slider->setGeometry(SearchOrderLayout::List_Surface(list));
    m_open->move(SearchOrderLayout::Open_Button(width(), height()));
}

// Makes the field active, puts its stored text back selected, so that typing replaces it, and
// searches with it. Entering the field that is already active does nothing, which keeps the text
// being edited and avoids a repeated search.
void FormSearchOrder::Enter_Field(int field)
{
    if (m_active == field)
        return;
    // FocusOut normally has left the former field already; one whose FocusOut was skipped for its
    // reason is left here, so its text is still stored.
    if (m_active >= 0)
        Leave_Field(m_active);
    m_active = field;
    m_cases->update();
    QLineEdit* box = m_boxes[size_t(field)];
    {
        // Without the blocker, setText would search through textChanged and the call below would
        // search a second time.
        const QSignalBlocker quiet(box);
        box->setText(m_logic.Stored_Text(field));
    }
    QPalette pal = box->palette();
    pal.setColor(QPalette::Text, Qt::black);
    box->setPalette(pal);
    box->selectAll();
    if (!m_loading)
        Run_Search(field, box->text());
}

// Keeps the text for the next entry and greys it. The highlight is cleared only if this field
// still holds it, so leaving one field cannot deactivate another.
void FormSearchOrder::Leave_Field(int field)
{
    QLineEdit* box = m_boxes[size_t(field)];
    m_logic.Store_Text(field, box->text());
    QPalette pal = box->palette();
    pal.setColor(QPalette::Text, kSearchGrey);
    box->setPalette(pal);
    if (m_active == field) {
        m_active = -1;
        m_cases->update();
    }
}

// The glide stops because the rows it scrolls may be replaced. When the database fails, the logic
// has not touched its rows yet, so the former list and selection stay behind the message. The same
// holds for a date that is not complete, for which no query runs.
void FormSearchOrder::Run_Search(int field, const QString& text)
{
    m_glide.Stop();
    try {
        m_logic.Search(FormSearchOrderLogic::Field(field), text);
    } catch (const DbError& e) {
        m_shell.Show_Message(QStringLiteral("Poor.Png"), QStringLiteral("Siparişler aranamadı: ") + e.message(), 4);
    }
    Update_Open_Button();
    // Redrawn whether or not a search ran.
    m_slider->update();
}

// To be called after whatever may change the selection, as Reload, Run_Search and List_Press do;
// -1 stands for no selected order.
void FormSearchOrder::Update_Open_Button()
{
    if (m_logic.Selected_Order() != -1)
        m_open->Enable();
    else
        m_open->Disable();
}

void FormSearchOrder::Open_Selected_Order()
{
    const qint32 order = m_logic.Selected_Order();
    if (order == -1)
        return;
    // An opener takes precedence over the maker and replaces the shell's window handling
    // altogether.
    if (m_openOrderWindow) {
        m_openOrderWindow(this, order);
        return;
    }
    // Without an order window to make, the slot stays free and nothing opens.
    const auto make = m_makeOrderWindow ? m_makeOrderWindow : std::function<QWidget*()>([] { return nullptr; });
    m_shell.Open_Order_Window(this, order, -1, make);
}

// Handles three kinds of events in turn: focus changes of the boxes, painting of the panels, and
// the mouse on the list. A popup such as the box's context menu takes the focus without ending the
// field, so that FocusOut is skipped too.
bool FormSearchOrder::eventFilter(QObject* watched, QEvent* event)
{
    for (int i = 0; i < FormSearchOrderLogic::kFieldCount; ++i) {
        if (watched != m_boxes[size_t(i)])
            continue;
        // Coming back to the window gives the box its focus again without a new search.
        if (event->type() == QEvent::FocusIn
            && static_cast<QFocusEvent*>(event)->reason() != Qt::ActiveWindowFocusReason)
            Enter_Field(i);
        else if (event->type() == QEvent::FocusOut
                 && static_cast<QFocusEvent*>(event)->reason() != Qt::ActiveWindowFocusReason
                 && static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
            Leave_Field(i);
        // The base filter returns false, so the box still handles the event itself, for instance
        // to show its cursor.
        return QWidget::eventFilter(watched, event);
    }
    if (event->type() == QEvent::Paint) {
        if (watched == m_header)
            Draw_Header();
        else if (watched == m_cases)
            Draw_Fields();
        else if (watched == m_orders)
            Draw_Outline(m_orders);
        else if (watched == m_slider)
            Draw_List();
        // Returning true keeps the event from the panel's own handler; child widgets get their
        // paint events separately.
        return true;
    }
    if (watched == m_slider) {
        // For events other than mouse events the cast gives null and the switch falls to the
        // default branch.
        auto* mouse = dynamic_cast<QMouseEvent*>(event);
        switch (mouse ? event->type() : QEvent::None) {
        case QEvent::MouseButtonPress:
            if (mouse->button() == Qt::LeftButton)
                List_Press(int(mouse->position().y()));
            return true;
        case QEvent::MouseMove:
            List_Move(int(mouse->position().y()));
            return true;
        case QEvent::MouseButtonRelease:
            if (mouse->button() == Qt::LeftButton)
                List_Release();
            return true;
        case QEvent::MouseButtonDblClick:
            // Qt sends the second press of a double click as this event and not as a press, so the
            // selection is the one made by the first press. The release that follows finds no drag
            // and is ignored.
            if (mouse->button() == Qt::LeftButton && !m_glide.Running() && m_logic.Selected_Order() != -1)
                Open_Selected_Order();
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FormSearchOrder::List_Press(int y)
{
    // The list takes no touch while it glides.
    if (m_glide.Running())
        return;
    m_logic.Press(y, TouchClock::Now_Ms());
    Update_Open_Button();
    m_slider->update();
}

void FormSearchOrder::List_Move(int y)
{
    // Hovering, and moves that follow a press ignored during a glide, end here.
    if (m_glide.Running() || !m_logic.Dragging())
        return;
    m_logic.Move(y);
    m_slider->update();
}

void FormSearchOrder::List_Release()
{
    if (m_glide.Running() || !m_logic.Dragging())
        return;
    int speed = m_logic.Release(TouchClock::Now_Ms());
    // The limit of 2 is the one at which Glide_Step stops, so a slower glide would not move the
    // list anyway.
    if (std::abs(speed) <= 2) {
        // A tap: nothing to glide.
        m_logic.Glide_Done();
        m_slider->update();
        return;
    }
    // The lambda is mutable because Glide_Step lowers its captured copy of speed from one step to
    // the next; returning false reports that the glide is over. A speed of 5 gives steps of 4, 3
    // and 2 pixels, then the end.
    m_glide.Start(
        [this, speed]() mutable {
            const bool more = m_logic.Glide_Step(speed);
            m_slider->update();
            return more;
        },
        [this] {
            m_logic.Glide_Done();
            m_slider->update();
        });
}

void FormSearchOrder::Draw_Outline(QWidget* panel)
{
    // The panels are composed off screen, as the border and icon routines draw into an image, and
    // then copied to the widget in one go.
    QImage canvas(panel->size(), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::white);
    ScreenRoutines::Draw_Panel_Border(canvas, 0, 0, panel->width(), panel->height(), kSearchFrame, Qt::white);
    Search_Show(panel, canvas);
}

void FormSearchOrder::Draw_Header()
{
    QImage canvas(m_header->size(), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::white);
    ScreenRoutines::Draw_Panel_Border(canvas, 0, 0, 64, 64, kSearchFrame, Qt::white);
    // Leaves 72 pixels on either side: 64 for the icon frame or the close button and a gap of 8.
    // In a header 1000 wide the title frame runs from 72 to 928 and the button starts at 936.
    ScreenRoutines::Draw_Panel_Border(canvas, 72, 0, m_header->width() - 144, 64, kSearchFrame, Qt::white);
    m_searchIcon.Draw(canvas, QRect(16, 16, 32, 32));
    QPainter p(&canvas);
    p.setFont(Search_Font(26, true));
    p.setPen(QColor(192, 192, 192));
    Search_Text_At(p, 80, 12, QStringLiteral("Sipariş Arama / Sorgulama "));
    p.end();
    Search_Show(m_header, canvas);
}

void FormSearchOrder::Draw_Fields()
{
    QImage canvas(m_cases->size(), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::white);
    ScreenRoutines::Draw_Panel_Border(canvas, 0, 0, canvas.width(), canvas.height(), kSearchFrame, Qt::white);
    for (int j = 0; j < FormSearchOrderLogic::kFieldCount; ++j) {
        const int base = SearchOrderLayout::Field_Base(j);
        const bool active = j == m_active;
        const QColor colour = active ? QColor(96, 96, 96) : QColor(176, 176, 176);
        {
            QPainter p(&canvas);
            // This painter's scope closes before the icon and the border are drawn, since those
            // open the same canvas on their own.
            p.fillRect(QRect(QPoint(22, 46 + base), QPoint(60, 82 + base)), Qt::white);
        }
        if (active)
            m_searchIcon.Draw(canvas, QRect(24, 48 + base, 32, 32));
        else
            m_searchIcon.Draw(canvas, QRect(24, 48 + base, 32, 32), true, 0, 50);
        // The line edits have no frame of their own; this border, darker for the active field, and
        // the line right of the icon stand in for it.
        ScreenRoutines::Draw_Panel_Border(canvas, 16, 40 + base, canvas.width() - 32, 48, colour, Qt::white);
        QPainter p(&canvas);
        p.setPen(colour);
        p.drawLine(65, 41 + base, 65, 88 + base);
        p.setFont(Search_Font(10));
        Search_Text_At(p, 14, 16 + base, FormSearchOrderLogic::Caption(j));
    }
    Search_Show(m_cases, canvas);
}

void FormSearchOrder::Draw_List()
{
    QImage canvas(m_slider->size(), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::white);
    const auto& rows = m_logic.rows();
    // Also the state before the first search, so the notice shows as soon as the window opens.
    if (rows.empty()) {
        QPainter p(&canvas);
        p.setFont(Search_Font(14));
        p.setPen(kSearchGrey);
        const QString text = QStringLiteral("Hiç bir kayıt bulunamadı");
        const int x = (canvas.width() - p.fontMetrics().horizontalAdvance(text)) / 2;
        // The middle of the canvas is the top edge of the text, which therefore sits just below
        // centre.
        Search_Text_At(p, x, canvas.height() / 2, text);
        p.end();
        Search_Show(m_slider, canvas);
        return;
    }
    const TavloContext& ctx = m_shell.context();
    for (int i = 0; i < int(rows.size()); ++i) {
        const int y = SearchOrderLayout::Row_Top(i, m_logic.Offset());
        // Rows scrolled out of sight are skipped before their text is formatted; the loop still
        // passes over the whole list.
        if (!SearchOrderLayout::Row_Shown(y, canvas.height()))
            continue;
        const auto& r = rows[size_t(i)];
        // The darker frame follows the touched row, which m_logic keeps apart from the selected
        // order number.
        const bool touched = i == m_logic.Touched_Row();
        ScreenRoutines::Draw_Panel_Frame(canvas, 4, y, canvas.width() - 14, SearchOrderLayout::kRowHeight,
                                         touched ? QColor(144, 144, 144) : QColor(176, 176, 176),
                                         touched ? QColor(208, 208, 208) : QColor(240, 240, 240));
        m_orderIcon.Draw(canvas, QRect(8, y + 4, 32, 32));
        m_customerIcon.Draw(canvas, QRect(290, y + 4, 32, 32));
        QPainter p(&canvas);
        p.setPen(kSearchRowText);
        p.setFont(Search_Font(18));
        Search_Text_At(p, 38, y + 8, QString::number(r.Order_Sequence));
        p.setFont(Search_Font(11));
        Search_Text_At(p, 132, y + 4, QStringLiteral("Sipariş"));
        Search_Text_At(p, 182, y + 4, QStringLiteral(": ") + Regional::Short_Date(r.Action_Date));
        Search_Text_At(p, 132, y + 24, QStringLiteral("Teslim"));
        Search_Text_At(p, 182, y + 24, QStringLiteral(": ") + Regional::Short_Date(r.Target_Date));
        Search_Text_At(p, 132, y + 44, QStringLiteral("Tutar"));
        Search_Text_At(p, 182, y + 44, QStringLiteral(": ") + MoneyText::Text(r.Order_Total, MoneyText::Grouped_Half_Up()));
        Search_Text_At(p, 330, y + 4, r.Subscriber_Code + QLatin1Char(' ') + r.Name);
        Search_Text_At(p, 330, y + 24, r.Delivery_Address);
        QString number = r.Phone_Number;
        QString formatted;
        ModuleTavlo::Format_Phone_Number(ctx, number, formatted);
        // If formatting yields nothing, the number is shown as stored.
        Search_Text_At(p, 330, y + 44, formatted.isEmpty() ? number : formatted);
    }
    Search_Show(m_slider, canvas);
}
