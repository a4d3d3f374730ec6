/*
 * Drives the dining room window: a table selector fills the middle, a top bar holds the actions
 * for the chosen table, and a strip along the bottom shows the clock and the operator. A selector
 * signal stores the lounge and table indices, which selectedRecord() turns into a record in the
 * context's Lounges; DineInLogic then decides which action buttons show, and Action_Button()
 * carries out the one clicked. Orders, customers and table operations open in windows of their
 * own, after which the table states are read again. A timer repeats that reading to pick up
 * changes in the database, and also redraws the strip.
 */
#include "FormDineIn.h"

#include "FormCustomerManager.h"

#include "Database.h"
#include "FormOrderManager.h"
#include "FormTableOperations.h"
#include "FramePlacement.h"
#include "ModuleTavlo.h"
#include "ModuleTavloRecords.h"
#include "ScreenRoutines.h"
#include "TavloContext.h"
#include "TavloShell.h"
#include "UCButton.h"
#include "UCTableSelector.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <utility>

namespace {
const QColor kGrey16(16, 16, 16);
const QColor kGrey144(144, 144, 144);
} // namespace

// The child widgets are made before the resize() near the end, because resizeEvent() uses the
// selector and the buttons without testing them for null. The timer gets its interval here but is
// started by event().
FormDineIn::FormDineIn(TavloShell& shell, QWidget* parent)
    : FloorWindow(shell, QStringLiteral("FormDineIn"), QStringLiteral("Tavlo - Salon"), parent)
{
    TavloContext& ctx = shell.context();
    const QString icons = ctx.Icon_Folder;
    operatorLabel()->hide();

    m_selector = new UCTableSelector(ctx.Lounges, icons, ctx.Profile.Currency_Symbol, this);
    connect(m_selector, &UCTableSelector::TableSelected, this, &FormDineIn::tableSelected);
    connect(m_selector, &UCTableSelector::TableDoubleClicked, this, &FormDineIn::tableDoubleClicked);

    auto button = [&](const QString& icon, const QString& caption) {
        auto* b = new UCButton(this);
        b->SetCaption(caption);
        b->SetIcon(icons, icon);
        return b;
    };
    const char* const captions[6] = {"Müşteri Değiştir", "Müşteriyi Düzenle", "Adisyon Aç", "Adisyonu Düzenle",
                                      "Masa İşlemleri", ""};
    const char* const actionIcons[6] = {"CustomerEdit.png", "CustomerEdit.png", "OrderAdd.png", "OrderEdit.png",
                                        "TableOperation.png", ""};
    // Actions are numbered from 1, so that an index is at once the m_actions slot, the Button_Set
    // position and the code Action_Button() switches on; the text arrays start at 0, hence i - 1.
    // The sixth button has neither caption nor icon and is kept hidden by Show_Table_Buttons().
    for (int i = 1; i <= 6; ++i) {
        UCButton* b = button(QString::fromUtf8(actionIcons[i - 1]), QString::fromUtf8(captions[i - 1]));
        b->hide();
        connect(b, &UCButton::Clicked, this, [this, i] { Action_Button(i); });
        m_actions[size_t(i)] = b;
    }
    m_newCustomer = button(QStringLiteral("CustomerAdd.png"), QString());
    m_newCustomer->SetBackColor(kGrey16);
    m_newCustomer->setProperty("tag", QStringLiteral("NEW"));
    connect(m_newCustomer, &UCButton::Clicked, this,
            [this] { Open_Customer_Window(CustomerWindowLogic::New_Customer, 0, QString()); });
    m_searchToggle = button(QStringLiteral("OrderSearch.png"), QString());
    m_searchToggle->SetBackColor(kGrey16);
    m_searchToggle->setProperty("tag", QStringLiteral("ARA"));
    connect(m_searchToggle, &UCButton::Clicked, this, &FormDineIn::Toggle_Search);

    m_searchStrip = new QWidget(this);
    // The object name ties the style below to this one widget. Without the selector, Qt would pass
    // the background and border on to the edit box inside.
    m_searchStrip->setObjectName(QStringLiteral("pSearch"));
    m_searchStrip->setStyleSheet(QStringLiteral("#pSearch { background: rgb(144,144,144); border: 1px solid rgb(208,208,208); }"));
    m_searchBox = new QLineEdit(m_searchStrip);
    m_searchBox->setFont(QFont(QStringLiteral("Arial"), 12));
    m_searchBox->setFrame(false);
    m_searchBox->setStyleSheet(QStringLiteral("QLineEdit { color: white; background: rgb(144,144,144); border: none; }"));
    // The filter lets eventFilter() run the search when Enter is pressed in the box.
    m_searchBox->installEventFilter(this);
    m_searchGo = new UCButton(m_searchStrip);
    m_searchGo->SetIcon(icons, QStringLiteral("Forward.png"));
    m_searchGo->SetBackColor(kGrey144);
    connect(m_searchGo, &UCButton::Clicked, this, &FormDineIn::Run_Search);
    m_searchStrip->hide();

    m_logo.Load(icons, QStringLiteral("TavloLogo.png"));
    m_busy.Load(icons, QStringLiteral("Busy.png"));
    m_clockIcon.Load(icons, QStringLiteral("ClockOrder.png"));
    m_worker.Load(icons, QStringLiteral("Worker2.png"));

    m_timer.setInterval(250);
    connect(&m_timer, &QTimer::timeout, this, &FormDineIn::Timer_Tick);
    // The default openers, replaceable through the setters. AutoPrint_Dine_In is read when the
    // order window opens, so a later change of the setting takes effect without rebuilding this
    // window.
    m_openOrder = [this](qint32 order, bool defaultLines) {
        FormOrderManager::Open(m_shell, this, OrderWindowLogic::Source::Dine_In, order, -1,
                               m_shell.context().POS.AutoPrint_Dine_In, defaultLines);
    };
    // exec() returns only once the window is closed. Action_Button() relies on this when it
    // reloads the lounges straight after the call.
    m_openTableOperations = [this](const QString& code, const QString& description) {
        FormTableOperations w(m_shell, this);
        w.Set_Source_Table(code, description);
        w.exec();
    };
    m_beep = [] { QApplication::beep(); };
    // A failure here is logged without a message, and the window still opens with the states it
    // already has.
    try {
        ModuleLounges::Refresh_Table_States(ctx.db(), ctx.Lounges);
    } catch (const DbError& e) {
        failed(QStringLiteral("FormDineIn.Load()"), e.message(), false);
    }
    resize(1024, 700);
    m_placement = new FramePlacement(this);
}

FormDineIn::~FormDineIn()
{
    m_timer.stop();
}

void FormDineIn::Set_Clock(std::function<QDateTime()> clock)
{
    m_clock = std::move(clock);
}

void FormDineIn::Set_Order_Window_Opener(std::function<void(qint32, bool)> open)
{
    m_openOrder = std::move(open);
}

void FormDineIn::Set_Table_Operations_Opener(std::function<void(const QString&, const QString&)> open)
{
    m_openTableOperations = std::move(open);
}

void FormDineIn::Set_Beep(std::function<void()> beep)
{
    m_beep = std::move(beep);
}

QDateTime FormDineIn::now() const
{
    return m_clock ? m_clock() : QDateTime::currentDateTime();
}

QString FormDineIn::closeQuestion() const
{
    return QStringLiteral("Program sonlandırılacaktır.\n\nOnaylıyor musunuz?");
}

// Starts the timer on activation, or on being shown while it is stopped. The first such event also
// does the one-time placement, which is left until then rather than done in the constructor.
bool FormDineIn::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate || (e->type() == QEvent::Show && !m_timer.isActive())) {
        if (m_firstActivation) {
            m_firstActivation = false;
            const QScreen* screen = QApplication::primaryScreen();
            // Room for the call bar below: 3450 twips are 230 pixels.
            if (m_shell.context().Dine_Out_Mode && screen) {
                const QRect g = screen->geometry();
                // The height is the window's with its title bar, so the bar below stays clear.
                setFixedSize(size());
                // Takes the full screen width and leaves 230 pixels plus the taskbar free below.
                // On a screen 1080 high with a 40 pixel taskbar the height is 1080 - 230 - 40 =
                // 810; on a very low screen it does not go under 100.
                m_placement->Place(QRect(g.left(), g.top(), g.width(),
                                         std::max(100, g.height() - 230 - TavloShell::Taskbar_Height())));
            }
            m_selector->Refresh_UserControl();
        }
        m_timer.start();
    }
    return FloorWindow::event(e);
}

void FormDineIn::lockedChanged(bool locked)
{
    if (locked)
        Draw_Status_Strip();
}

// Hides the action buttons, so after a resize they come back only with the next
// Show_Table_Buttons(). The strip is redrawn because its image is exactly as wide as the window.
void FormDineIn::resizeEvent(QResizeEvent* e)
{
    const int w = width(), h = height();
    for (int i = 1; i <= 6; ++i)
        m_actions[size_t(i)]->hide();
    // The cover and its log control follow the close button.
    closeButton()->setGeometry(w - 60, 12, 48, 44);
    FloorWindow::resizeEvent(e);
    // A 1024 x 700 window gives a selector of 1002 x 596 at (14, 64). The lower bound of 1 keeps
    // the size positive when the window is smaller than the margins.
    m_selector->setGeometry(14, 64, std::max(1, w - 22), std::max(1, h - 104));
    m_selector->Refresh_UserControl();
    Arrange_Top_Bar();
    Draw_Status_Strip();
}

void FormDineIn::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    p.fillRect(QRect(QPoint(8, 4), QPoint(140, 50)), Qt::black);
    if (!m_logo.isEmpty()) {
        QImage logo(m_logo.width(), m_logo.height(), QImage::Format_ARGB32_Premultiplied);
        logo.fill(Qt::transparent);
        m_logo.Draw(logo, QRect());
        p.drawImage(12, 8, logo);
    }
    // Only copies the image that Draw_Status_Strip() prepared, so a repaint computes no text and
    // reads no operator. Before the first drawing the image is null and nothing is painted.
    p.drawImage(0, height() - kStripHeight, m_strip);
}

// Lays out the top bar and closes the search strip, so a call to this also ends a search that is
// being typed. The strip and the action buttons occupy the same space.
void FormDineIn::Arrange_Top_Bar()
{
    m_searchStrip->hide();
    m_newCustomer->setGeometry(174, 12, 48, 44);
    m_searchToggle->setGeometry(228, 12, 48, 44);
    // The toggle covers x 228 to 275, so the strip starts at 284. In a window 1024 wide it is 1024
    // - 354 = 670 wide and ends at 954, clear of the close button at 964.
    const int left = m_searchToggle->geometry().right() + 1 + 8;
    m_searchStrip->setGeometry(left, m_searchToggle->y() - 1, std::max(1, width() - (left + 70)),
                               m_searchToggle->height() + 1);
    m_searchBox->setGeometry(8, 13, std::max(1, m_searchStrip->width() - 80), m_searchBox->sizeHint().height());
    m_searchGo->setGeometry(m_searchStrip->width() - 47, 2, 46, 42);
    // Visible buttons close up from the left, each 150 wide with a gap of 8: if only actions 3 and
    // 5 show, they stand at 286 and 444.
    int x = 286;
    for (int i = 1; i <= 5; ++i) {
        UCButton* b = m_actions[size_t(i)];
        // isHidden() tells whether the button itself was hidden. isVisible() would also be false
        // for a shown button while the window is not yet on screen.
        if (b->isHidden())
            continue;
        b->setGeometry(x, 12, 150, 44);
        x += 158;
    }
}

// Gives the selected table's record, or null when nothing valid is selected. The pointer leads
// into the context's shared Lounges, so look it up again after anything that may reload them or
// move the selection.
ModuleLounges::Table_Record* FormDineIn::selectedRecord()
{
    if (m_lounge < 0 || m_lounge >= ModuleLounges::kLoungeSlots || m_table < 0
        || m_table >= ModuleLounges::kTableSlots)
        return nullptr;
    ModuleLounges::Lounge_Record& l = m_shell.context().Lounges[size_t(m_lounge)];
    // The table array has a fixed number of slots; those from Table_Count() on hold no table of
    // this lounge.
    if (m_table >= l.Table_Count())
        return nullptr;
    return &l.Tables[size_t(m_table)];
}

void FormDineIn::tableSelected(int lounge, int table)
{
    m_lounge = lounge;
    m_table = table;
    Show_Table_Buttons();
}

// The buttons are chosen from the database and the current record. If that query fails the set
// stays as initialised, with no action offered; if only the state refresh after it fails, the
// buttons already chosen are still shown.
void FormDineIn::Show_Table_Buttons()
{
    TavloContext& ctx = m_shell.context();
    DineInLogic::Button_Set on{};
    try {
        on = DineInLogic::Table_Buttons(ctx.db(), selectedRecord());
        ModuleLounges::Refresh_Table_States(ctx.db(), ctx.Lounges);
    } catch (const DbError& e) {
        failed(QStringLiteral("FormDineIn.Show_Table_Buttons()"), e.message(), false);
    }
    // The i <= 5 test comes first, so the set is not indexed at 6.
    for (int i = 1; i <= 6; ++i)
        m_actions[size_t(i)]->setVisible(i <= 5 && on[size_t(i)]);
    Arrange_Top_Bar();
}

void FormDineIn::tableDoubleClicked(int lounge, int table)
{
    m_lounge = lounge;
    m_table = table;
    const ModuleLounges::Table_Record* t = selectedRecord();
    if (!t)
        return;
    // An order number below 1 means the table has no bill yet, so a double click opens one;
    // otherwise it edits the existing bill.
    Action_Button(t->Active_Order < 1 ? DineInLogic::Open_Bill : DineInLogic::Edit_Bill);
}

// Runs one action for the selected table, and does nothing without a selection. The wait cursor
// covers the database work; each case takes it off before opening another window, which would
// otherwise show it too.
void FormDineIn::Action_Button(int index)
{
    TavloContext& ctx = m_shell.context();
    const ModuleLounges::Table_Record* t = selectedRecord();
    if (!t)
        return;
    // Copied because the record may be refreshed or reloaded while another window is open, and the
    // code is still needed then.
    const QString code = t->Code;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        switch (index) {
        case DineInLogic::Change_Customer:
            QApplication::restoreOverrideCursor();
            if (t->Active_Order > 0)
                Open_Customer_Window(CustomerWindowLogic::Assign_Table_Customer, t->Active_Order, QString());
            return;
        case DineInLogic::Edit_Customer:
            QApplication::restoreOverrideCursor();
            if (t->Customer_Sequence > 0)
                Open_Customer_Window(CustomerWindowLogic::Update_Customer, t->Customer_Sequence, QString());
            return;
        case DineInLogic::Open_Bill: {
            // With customer selection switched on, no bill is made here. The customer window gets
            // the table code, and the closing callback in Open_Customer_Window() goes on with the
            // order it reports.
            if (ctx.POS.Addition_Customer_Selection && t->Active_Order < 1) {
                QApplication::restoreOverrideCursor();
                Open_Customer_Window(CustomerWindowLogic::Table_Bill, -1, code);
                return;
            }
            const DineInLogic::Opened_Bill bill = DineInLogic::Open_Table_Bill(ctx, code, now());
            QApplication::restoreOverrideCursor();
            // No order number means there is nothing to open. A bill just created goes through
            // Add_New_Order_Complated(), which picks up m_defaultLines; one that already existed
            // is opened like any stored bill.
            if (bill.Order > 0) {
                m_defaultLines = bill.Default_Lines_Added;
                if (bill.Created)
                    Add_New_Order_Complated(code, bill.Order);
                else
                    Open_Table_Order(bill.Order);
            }
            return;
        }
        case DineInLogic::Edit_Bill:
            QApplication::restoreOverrideCursor();
            Open_Table_Order(t->Active_Order);
            Arrange_Top_Bar();
            return;
        case DineInLogic::Table_Operations: {
            QApplication::restoreOverrideCursor();
            if (m_openTableOperations)
                m_openTableOperations(code, t->Description);
            // Table operations can change more than the states, so the lounges are loaded anew.
            // This rewrites the records t points into, so t must not be read from here on.
            ModuleLounges::Load_Lounges(ctx.db(), ctx.Lounges, [&ctx](const QString& text) {
                ModuleTavlo::Write_Log(ctx, QStringLiteral("Load_Lounges()"), 0, text);
            });
            refreshFloor();
            for (int i = 1; i <= 5; ++i)
                m_actions[size_t(i)]->hide();
            Arrange_Top_Bar();
            return;
        }
        default:
            break;
        }
    } catch (const DbError& e) {
        failed(QStringLiteral("FormDineIn.Action_Button()"), e.message(), true);
    }
    // Reached after a DbError or an unknown index; the wait cursor is still on if the failure came
    // before the case removed it.
    if (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

void FormDineIn::openOrderWindow(qint32 order, bool defaultLines)
{
    if (m_openOrder)
        m_openOrder(order, defaultLines);
}

// Checks the stored order before showing it. Open brings up the order window, Freed only redraws
// the floor because the table no longer has the bill, and any other result opens nothing.
void FormDineIn::Open_Table_Order(qint32 order)
{
    TavloContext& ctx = m_shell.context();
    try {
        const DineInLogic::Stored_Bill s = DineInLogic::Open_Table_Order(ctx.db(), ctx.Lounges, m_lounge, m_table, order);
        if (s == DineInLogic::Stored_Bill::Open)
            openOrderWindow(order, false);
        else if (s == DineInLogic::Stored_Bill::Freed)
            m_selector->Refresh_UserControl();
    } catch (const DbError& e) {
        failed(QStringLiteral("FormDineIn.Open_Table_Order()"), e.message(), true);
    }
    Arrange_Top_Bar();
}

// The meaning of node depends on the mode: the order for Assign_Table_Customer, the customer for
// Update_Customer, 0 for a new customer and -1 for a table bill.
void FormDineIn::Open_Customer_Window(int mode, qint32 node, const QString& tableCode)
{
    FormCustomerManager* form = nullptr;
    // The customer window may close after this one is gone; the guarded pointer is then null and
    // the callback returns without touching it.
    QPointer<FormDineIn> self(this);
    // The factory writes to the local variable form by reference, so the shell has to run it
    // before this call returns.
    const int slot = m_shell.Open_Customer_Window({mode, qint64(node)}, [&] {
        form = new FormCustomerManager(m_shell, [self](const FormCustomerManager::Closing& c) {
            if (!self)
                return;
            if (c.Target == CustomerWindowLogic::Opener::Dine_In_Order) {
                self->m_defaultLines = c.Default_Lines;
                self->Add_New_Order_Complated(c.Table_Code, c.Order);
            } else {
                try {
                    self->refreshFloor();
                } catch (const DbError& e) {
                    self->failed(QStringLiteral("FormDineIn.Open_Customer_Window()"), e.message(), false);
                }
                self->Show_Table_Buttons();
            }
        });
        return form;
    });
    // form is set only if the shell ran the factory; otherwise there is no new window to set up.
    // The parameters wait until here because the slot is known only once the shell has returned.
    if (form)
        form->Set_Form_Parameters(mode, node, mode == CustomerWindowLogic::Table_Bill ? 0 : -1, tableCode, slot);
}

// Finishes a newly made bill: opens its window, marks the table and redraws the floor. A negative
// order is ignored, while 0 opens no window but still updates the floor.
void FormDineIn::Add_New_Order_Complated(const QString& tableCode, qint32 order)
{
    if (order < 0)
        return;
    TavloContext& ctx = m_shell.context();
    // The bill is on its table already (stored with it in one transaction).
    if (order > 0)
        openOrderWindow(order, std::exchange(m_defaultLines, false));
    // The record is looked up again and its code compared, because the selection may have moved to
    // another table by now, and that one must not receive this order.
    if (ModuleLounges::Table_Record* t = selectedRecord(); t && t->Code == tableCode)
        t->Active_Order = order;
    try {
        ModuleLounges::Refresh_Table_States(ctx.db(), ctx.Lounges);
    } catch (const DbError& e) {
        failed(QStringLiteral("FormDineIn.Add_New_Order_Complated()"), e.message(), false);
    }
    m_selector->Refresh_UserControl();
    Arrange_Top_Bar();
}

// The floor and the buttons are redrawn even after a failed update, so the window follows whatever
// state is now in memory.
void FormDineIn::Order_Form_Closed(qint32 call, qint32 order)
{
    Q_UNUSED(call);
    TavloContext& ctx = m_shell.context();
    try {
        DineInLogic::Order_Form_Closed(ctx.db(), ctx.Lounges, order);
    } catch (const DbError& e) {
        failed(QStringLiteral("FormDineIn.Order_Form_Closed()"), e.message(), true);
    }
    m_selector->Refresh_UserControl();
    Show_Table_Buttons();
}

// Lets a DbError pass to the caller, which has to catch it; the selector is then not redrawn.
void FormDineIn::refreshFloor()
{
    TavloContext& ctx = m_shell.context();
    ModuleLounges::Refresh_Table_States(ctx.db(), ctx.Lounges);
    m_selector->Refresh_UserControl();
}

// Opening or closing the search drops the table selection. With m_table at -1, selectedRecord()
// gives null and no action can reach the former table.
void FormDineIn::Toggle_Search()
{
    for (int i = 1; i <= 6; ++i)
        m_actions[size_t(i)]->hide();
    m_selector->ClearSelections();
    m_table = -1;
    m_searchBox->clear();
    // Arrange_Top_Bar() must not be called after this, since it would hide the strip again.
    m_searchStrip->setVisible(m_searchStrip->isHidden());
    if (m_searchStrip->isVisible())
        m_searchBox->setFocus();
}

// Opens the order found for the typed loyalty id, or clears the box. The closing Arrange_Top_Bar()
// hides the strip in both cases, so another attempt starts with the toggle button.
void FormDineIn::Run_Search()
{
    DineInLogic::Loyalty_Result found;
    try {
        found = DineInLogic::Find_Order_By_Loyalty_Id(m_shell.context().db(), m_searchBox->text());
    } catch (const DbError& e) {
        failed(QStringLiteral("FormDineIn.Find_Order_By_Loyalty_Id()"), e.message(), true);
    }
    if (found.Beep && m_beep)
        m_beep();
    if (found.Order > 0)
        openOrderWindow(found.Order, false);
    else
        m_searchBox->clear();
    Arrange_Top_Bar();
}

bool FormDineIn::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == m_searchBox && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Run_Search();
            // Returning true consumes the key, so neither the edit box nor the window handles it
            // as well.
            return true;
        }
    }
    return FloorWindow::eventFilter(watched, e);
}

// While dimmed, the window makes no timed database reads and its clock stands still.
void FormDineIn::dimmedChanged(bool dimmed)
{
    if (dimmed)
        m_timer.stop();
    else
        m_timer.start();
}

// The window is more transparent while the base class handles the request. If the program is not
// ending it goes back to 250; if it is, the timer stops so that no tick reads the database during
// shutdown.
void FormDineIn::Close_Operation(int index)
{
    TavloShell::Set_Window_Alpha(this, 200);
    FloorWindow::Close_Operation(index);
    if (ending()) {
        m_timer.stop();
        return;
    }
    TavloShell::Set_Window_Alpha(this, 250);
}

void FormDineIn::Operator_Logged_On(qint32 employee)
{
    FloorWindow::Operator_Logged_On(employee);
    Draw_Status_Strip();
}

void FormDineIn::Timer_Tick()
{
    if (m_angle >= 360)
        m_angle = 0;
    // At 5 degrees per 250 ms tick, the busy icon needs 72 ticks, or 18 seconds, for a full turn.
    m_angle += 5;
    if (++m_tick > 200)
        m_tick = 0;
    // The clock and icon move on each tick, but the database is read only on counts divisible by
    // ten, about every 2.5 seconds.
    if (m_tick % 10 == 0) {
        try {
            refreshFloor();
        } catch (const DbError& e) {
            failed(QStringLiteral("FormDineIn.Timer1()"), e.message(), false);
        }
        if (m_shell.context().Current_Operator.EMP_Sequence != -1) {
            const QPoint at = QCursor::pos();
            TavloShell::Set_Window_Alpha(this, at.x() > x() || at.y() > y() ? 250 : 200);
        }
    }
    Draw_Status_Strip();
}

// Draws the strip into m_strip and asks for a repaint of that area alone; paintEvent() copies it
// to the window. Heights are counted up from the strip's lower edge, so the content keeps its
// distance from the window's bottom.
void FormDineIn::Draw_Status_Strip()
{
    const int w = width();
    if (w <= 0)
        return;
    m_strip = QImage(w, kStripHeight, QImage::Format_ARGB32_Premultiplied);
    m_strip.fill(Qt::transparent);
    QPainter p(&m_strip);
    // The part left of x 172 stays transparent and shows the window's own background.
    p.fillRect(QRect(QPoint(172, 0), QPoint(w - 10, kStripHeight - 1)), Qt::black);
    const int base = kStripHeight; // strip y = container y - (h - 62)
    if (!m_busy.isEmpty()) {
        QImage busy(24, 24, QImage::Format_ARGB32_Premultiplied);
        busy.fill(Qt::transparent);
        m_busy.Draw(busy, busy.rect());
        p.save();
        // The origin moves to the icon's centre before rotating, and the 24 pixel image is drawn
        // from -12, so it turns about its middle instead of a corner.
        p.translate(174 + 12, base - 33 + 12);
        p.rotate(m_angle);
        p.drawImage(-12, -12, busy);
        p.restore();
    }
    QFont font = p.font();
    font.setPointSize(10);
    p.setFont(font);
    const QDateTime at = now();
    const QString when = DineInLogic::Clock_Text(at);
    // Right-aligns the clock 18 pixels from the edge: with w = 1024 and a text 150 wide, it starts
    // at 856 and its icon at 836.
    const int tx = w - (p.fontMetrics().horizontalAdvance(when) + 18);
    p.setPen(m_textColour);
    // drawText() takes the baseline, so the font's ascent is added to put the top of the text at
    // base - 30.
    p.drawText(tx, base - 30 + p.fontMetrics().ascent(), when);
    QImage small(14, 14, QImage::Format_ARGB32_Premultiplied);
    small.fill(Qt::transparent);
    m_clockIcon.Draw(small, small.rect());
    p.drawImage(tx - 20, base - 29, small);
    const TavloPreferences::Operator_Record& op = m_shell.context().Current_Operator;
    const bool nobody = op.EMP_Sequence == -1;
    m_textColour = nobody ? QColor(160, 160, 160) : QColor(240, 240, 240);
    small.fill(Qt::transparent);
    m_worker.Draw(small, small.rect(), false, nobody ? -0.5f : 0);
    p.drawImage(208, base - 29, small);
    m_statusText = nobody ? QStringLiteral("Login bekleniyor") : QStringLiteral("Aktif Kullanıcı : ") + op.Name;
    p.setPen(m_textColour);
    p.drawText(230, base - 30 + p.fontMetrics().ascent(), m_statusText);
    p.end();
    update(0, height() - kStripHeight, w, kStripHeight);
}

// Logs the failure, and shows it to the user only when tell is set. The timer passes false;
// otherwise a database that cannot be reached would bring up a message every few seconds.
void FormDineIn::failed(const QString& where, const QString& reason, bool tell)
{
    ModuleTavlo::Write_Log(m_shell.context(), where, 0, reason);
    if (tell)
        m_shell.Show_Message(QStringLiteral("Poor.Png"), QStringLiteral("İşlem yapılamadı: ") + reason, 4);
}
