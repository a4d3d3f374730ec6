/*
 * Edits one bill in a window that is used again for later bills. Open obtains a slot from the
 * shell, Set_Form_Parameters loads the order and fills the controls, and closeEvent ends in
 * Release, which returns the slot and emits Order_Form_Closed. Saving, paying and cancelling are
 * done by m_logic, which works on the line logic owned by m_detail; Operation starts them and
 * Report shows their outcome. Two pieces of state run through the handlers: m_filling mutes them
 * while code fills the fields, and m_category with m_item name the item that the quantity buttons
 * add, both -1 when there is none.
 */
#include "FormOrderManager.h"

#include "Database.h"
#include "DbError.h"
#include "FramePlacement.h"
#include "ItemSelectorLayout.h"
#include "ScreenRoutines.h"
#include "ModuleLocalization.h"
#include "Regional.h"
#include "TavloContext.h"
#include "TavloShell.h"
#include "UCCategorySelector.h"
#include "UCCloseOrder.h"
#include "UCDateScanner.h"
#include "UCItemSelector.h"
#include "UCListSelector.h"
#include "UCOrderDetail.h"
#include "UCPropertySelector.h"
#include "UCWButton.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <cmath>

namespace {

// The "Evet" bit of a message box. Questions pass kEvet | 2, that is 3, for "Evet" and "Hayır",
// and go on only when the answer equals this bit.
constexpr int kEvet = 1;

// The position is the number that Operation switches on and also the index into kPictures and
// m_operations, so the three must keep one order.
const char* const kCaptions[8] = {"Kapat",          "Kaydet",     "Bilgiler",  "Ürünler",
                                  "Hesap Kapat",    "Sipariş İptali", "Fiş Yazdır", "Etiket Dök"};
const char* const kPictures[8] = {"Abondan.png", "Check.png",  "Infos.png", "Items.png",
                                  "Okey.png",    "Cancel.png", "Print.png", "Print.png"};

// The header strip's pictures; the order's kind picks one of 2 to 6.
const char* const kHeaderPictures[7] = {"OrderEdit.png", "CustomerEdit.png", "Mail.png",  "Call.png",
                                        "pTable.png",    "Fast2.png",        "OrderYS.png"};

// The picture of the order's kind: -1 for none.
int Kind_Picture(bool sharedNumber, int orderType)
{
    // A shared number outranks the order's type: a type 1 order with such a number gets picture 2,
    // not 4.
    if (sharedNumber)
        return 2;
    switch (orderType) {
    case 0: return 3;
    case 1: return 4;
    case 2:
    case 6: return 5;
    case 3: return 6;
    // Type 4 borrows picture 0, which also stands at the left end of the strip.
    case 4: return 0;
    // Draw_Header tests for -1 before it uses the value as an index.
    default: return -1;
    }
}

QFont Strip_Font(const QFont& base)
{
    QFont f = base;
    f.setPointSize(12);
    return f;
}

// Text with its top-left corner at (x, y), as the screens place their texts.
void Strip_Text_At(QPainter& p, int x, int y, const QString& text)
{
    // drawText expects the baseline, so the ascent is added: y 10 with an ascent of 15 puts the
    // baseline at 25.
    p.drawText(QPointF(x, y + p.fontMetrics().ascent()), text);
}

QLabel* Caption(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

} // namespace

// m_logic is built on the line logic of m_detail, so m_detail has to exist first. The constructor
// builds controls and connections without an order; the window serves one only after
// Set_Form_Parameters.
FormOrderManager::FormOrderManager(TavloShell& shell, QWidget* parent)
    : QWidget(parent, Qt::Window), m_shell(shell), m_ctx(shell.context()),
      m_detail(new UCOrderDetail(m_ctx, &shell, this)), m_logic(m_ctx, m_detail->logic())
{
    setObjectName(QStringLiteral("FormOrderManager"));
    hide();
    m_header = new QLabel(this);
    m_totals = new QLabel(this);
    // Loaded once, since Draw_Header paints them again after each resize and each new bill.
    for (size_t i = 0; i < m_headerPictures.size(); ++i)
        m_headerPictures[i].Load(m_ctx.Icon_Folder, QString::fromLatin1(kHeaderPictures[i]));
    Build_Item_Panel();
    Build_Info_Panel();

    for (int i = 0; i < 8; ++i) {
        auto* b = new UCWButton(this);
        b->SetCaption(QString::fromUtf8(kCaptions[i]));
        b->SetIcon(m_ctx.Icon_Folder, QString::fromLatin1(kPictures[i]));
        if (i == 0)
            b->SetBackColor(QColor(240, 212, 209));
        else if (i == 1)
            b->SetBackColor(QColor(206, 227, 170));
        else if (i != 2 && i != 3)
            b->SetBackColor(QColor(240, 240, 240));
        connect(b, &UCWButton::Clicked, this, [this, i] { Operation(i); });
        m_operations[size_t(i)] = b;
    }
    // No label printer means an empty name after trimming, or exactly "NONE"; the comparison is
    // case-sensitive. The hidden button also loses its place in Arrange_Controls.
    const QString label = m_ctx.Profile.Label_Printer_Name.trimmed();
    m_operations[7]->setVisible(!label.isEmpty() && label != QLatin1String("NONE"));

    // The options panel over the item panel.
    m_optionsPanel = new QWidget(this);
    // A plain child widget paints no background, so the item panel would show through this one.
    m_optionsPanel->setAutoFillBackground(true);
    auto* optionsTitle = Caption(QStringLiteral("Miktar ve Özellikler"), m_optionsPanel);
    optionsTitle->move(70, 14);
    m_options = new UCPropertySelector(m_ctx, m_optionsPanel);
    const char* const optionCaptions[2] = {"Uygula", "Vazgeç"};
    const char* const optionPictures[2] = {"Okey.png", "Cancel.png"};
    for (int i = 0; i < 2; ++i) {
        auto* b = new UCWButton(m_optionsPanel);
        b->SetCaption(QString::fromUtf8(optionCaptions[i]));
        b->SetIcon(m_ctx.Icon_Folder, QString::fromLatin1(optionPictures[i]));
        b->SetBackColor(i == 0 ? QColor(206, 227, 170) : QColor(240, 212, 209));
        b->resize(100, 60);
        connect(b, &UCWButton::Clicked, this, [this, i] {
            // True applies the choice and false gives it up. The result reaches m_detail through
            // the connection below, which is why optionsCancelled can be asked right after this
            // call.
            m_options->SetOperation(i == 0);
            // A quantity that cannot be read keeps the panel open.
            if (i == 1 || !m_detail->logic().optionsCancelled())
                CloseItemProperties();
            if (m_search->isVisible())
                m_search->setFocus();
        });
        m_optionButtons[size_t(i)] = b;
    }
    m_optionsPanel->hide();
    // The chosen options go straight to the bill's lines without passing through this class. The
    // overload has to be named, because the slot exists in more than one form.
    connect(m_options, &UCPropertySelector::Receive_IProperties, m_detail,
            qOverload<const OptionsPanelResult&>(&UCOrderDetail::Receive_IProperties));
    connect(m_detail, &UCOrderDetail::OpenItemProperties, this,
            [this](const OrderLinesLogic::Options_Request& r) {
                OpenItemProperties();
                m_options->Set_Item(r.Category_Index, r.Item_Index, r.Unit_Price, r.Discount_Amount,
                                    r.Discount_Ratio, r.Option_Flags, r.Qty_1, r.Qty_2);
            });
    connect(m_detail, &UCOrderDetail::TotalsChanged, this, &FormOrderManager::Totals_Changed);
    // Focus returns to the search box, so that what is typed next lands there and not in the list.
    connect(m_detail, &UCOrderDetail::GotFocus, this, [this] {
        if (m_search->isVisible())
            m_search->setFocus();
    });

    // The checkout panel.
    m_checkoutPanel = new QWidget(this);
    m_checkoutPanel->setAutoFillBackground(true);
    m_checkout = new UCCloseOrder(shell, m_checkoutPanel);
    connect(m_checkout, &UCCloseOrder::Complated, this, &FormOrderManager::Checkout_Complated);
    m_checkoutPanel->hide();

    m_searchTimer.setInterval(100);
    connect(&m_searchTimer, &QTimer::timeout, this, [this] {
        // Each tick takes 100 ms off the wait. Typing sets the count anew, so the search runs only
        // after a pause.
        if (--m_countdown <= 0) {
            m_searchTimer.stop();
            Run_Item_Search();
        }
    });

    // The window's size by the screen, less the task bar, its frame included.
    m_placement = new FramePlacement(this);
    if (const QScreen* screen = this->screen())
        m_placement->Place(OrderWindowLayout::Window_Frame(screen->geometry(), screen->availableGeometry()), true);
    else
        resize(1360, 780);
}

FormOrderManager::~FormOrderManager() = default;

// Returns the slot that holds the order, or -1. The first lambda builds a window and the second
// fills the one the shell has picked, so a window used before goes through the same
// Set_Form_Parameters as a new one.
int FormOrderManager::Open(TavloShell& shell, QObject* opener, OrderWindowLogic::Source source, qint32 order,
                           qint32 call, bool autoPrint, bool defaultLinesAdded)
{
    const int slot = shell.Open_Order_Window(
        opener, order, call, [&shell]() -> QWidget* { return new FormOrderManager(shell); },
        [=](QWidget* window, int at) {
            if (auto* form = qobject_cast<FormOrderManager*>(window))
                form->Set_Form_Parameters(at, order, call, autoPrint, opener, source);
        });
    // A load that fails releases its slot while the second lambda is still running. Comparing the
    // slot's order catches this, so callers do not take a released window for an open one.
    if (slot < 0 || shell.context().Order_Slots[size_t(slot)].Order_Sequence != order)
        return -1;
    // Set after the load, on the form that now holds the slot.
    if (auto* form = qobject_cast<FormOrderManager*>(shell.context().Order_Slots[size_t(slot)].window))
        if (defaultLinesAdded)
            form->logic().Set_Default_Lines_Added(true);
    return slot;
}

void FormOrderManager::Build_Item_Panel()
{
    m_itemPanel = new QWidget(this);
    m_categories = new UCCategorySelector(m_ctx.Tree, m_itemPanel);
    m_items = new UCItemSelector(m_ctx, m_itemPanel);
    m_search = new QLineEdit(m_itemPanel);
    // Stays off until Set_Form_Parameters has loaded a bill.
    m_search->setEnabled(false);
    // The filter catches Escape in the box; see eventFilter.
    m_search->installEventFilter(this);
    for (int i = 0; i < 6; ++i) {
        auto* b = new UCWButton(m_itemPanel);
        b->SetIcon(m_ctx.Icon_Folder, QStringLiteral("Forward.png"));
        b->SetBackColor(QColor(240, 240, 240));
        b->resize(64, 64);
        b->hide();
        connect(b, &UCWButton::Clicked, this, [this, i] { Quick_Add(i); });
        m_quick[size_t(i)] = b;
    }
    connect(m_categories, &UCCategorySelector::CategorySelected, this, [this](int index) {
        // The quantity buttons of the last item may still be showing. With -1 here, Quick_Add
        // ignores them instead of adding an item from another category.
        m_category = m_item = -1;
        m_items->Set_Category(index);
    });
    connect(m_items, &UCItemSelector::ItemSelected, this, &FormOrderManager::Item_Selected);
    connect(m_items, &UCItemSelector::BarcodeScanned, this, [this](int c, int i, int kind, float quantity) {
        // Cleared first, so a code that matches no item leaves nothing selected.
        m_category = m_item = -1;
        if (c < 0 || i < 0)
            return;
        Item_Selected(c, i);
        // Kind 1 carries thousandths: a quantity of 1250 is added as 1.25. Other kinds are added
        // as they are.
        m_detail->AddToOrderList(c, i, 1, kind == 1 ? quantity / 1000 : quantity, true);
        // Without the blocker, clearing the box would emit textChanged and start the search timer
        // again.
        const QSignalBlocker quiet(m_search);
        m_search->clear();
    });
    connect(m_items, &UCItemSelector::ShortCutEntered, this, [this](int c, int i) {
        // The text is cleared only when the short cut was accepted; a refused one stays in the box
        // to be corrected.
        if (m_detail->AddByShortCut(c, i, m_search->text())) {
            const QSignalBlocker quiet(m_search);
            m_search->clear();
        }
    });
    connect(m_items, &UCItemSelector::DoubleClick, this, [this] {
        // Testing m_category alone is enough, as m_item is set and cleared together with it.
        if (m_category < 0 || !m_quick[0]->isVisible())
            return;
        const auto& item = m_ctx.Tree.Categories[size_t(m_category)].Items[size_t(m_item)];
        const auto& units = m_ctx.Profile.Units;
        const bool range = item.Unit >= 0 && item.Unit < int(units.size())
                           && units[size_t(item.Unit)].RANGE.contains(QLatin1Char('-'));
        // A unit whose range contains a hyphen uses button 0, others use button 1. Quick_Add does
        // nothing if that button is hidden.
        Quick_Add(range ? 0 : 1);
    });
    connect(m_search, &QLineEdit::textChanged, this, [this] {
        if (!m_search->isVisible())
            return;
        // The profile's value is in seconds and the count in ticks of 100 ms: 0.5 gives 5 ticks. A
        // value of 0 still waits for one tick.
        m_countdown = int(m_ctx.Profile.Search_Timeout * 10);
        m_searchTimer.start();
    });
    connect(m_search, &QLineEdit::returnPressed, this, [this] {
        // Enter searches at once; the stopped timer keeps the same text from being searched a
        // second time.
        m_searchTimer.stop();
        Run_Item_Search();
    });
}

// Builds the fields in two columns. The boxes array follows the order of the captions, so a new
// field needs its entry at the same position in both.
void FormOrderManager::Build_Info_Panel()
{
    m_infoPanel = new QWidget(this);
    m_infoPanel->hide();
    // textEdited fires for typing alone, but the date and list controls may also signal when code
    // sets them. The m_filling test keeps a freshly loaded bill from counting as changed.
    const auto changed = [this] {
        if (!m_filling)
            m_logic.Set_Changed(true);
    };
    const char* const captions[] = {"Teslimat Adresi", "Adres Tarifi", "Sipariş Notu", "Hedef Teslim Zamanı",
                                    "Sadakat Kartı", "Hesap Bakiyesi"};
    int y = 8;
    std::array<QWidget*, 6> boxes{};
    for (int i = 0; i < 2; ++i) {
        m_address[size_t(i)] = new QLineEdit(m_infoPanel);
        m_address[size_t(i)]->setMaxLength(OrderWindowLogic::kAddressSize);
        connect(m_address[size_t(i)], &QLineEdit::textEdited, this, changed);
        boxes[size_t(i)] = m_address[size_t(i)];
    }
    m_note = new QLineEdit(m_infoPanel);
    connect(m_note, &QLineEdit::textEdited, this, changed);
    boxes[2] = m_note;
    m_target = new UCDateScanner(m_ctx.Icon_Folder, m_infoPanel);
    connect(m_target, &UCDateScanner::DateChanged, this, changed);
    boxes[3] = m_target;
    m_loyalty = new QLineEdit(m_infoPanel);
    m_loyalty->setMaxLength(OrderWindowLogic::kLoyaltySize);
    connect(m_loyalty, &QLineEdit::textEdited, this, changed);
    boxes[4] = m_loyalty;
    m_balance = new QLabel(m_infoPanel);
    boxes[5] = m_balance;
    for (int i = 0; i < 6; ++i) {
        Caption(QString::fromUtf8(captions[i]), m_infoPanel)->setGeometry(10, y, 300, 22);
        y += 24;
        const int h = i == 3 ? 90 : (i < 2 ? 50 : 30);
        boxes[size_t(i)]->setGeometry(10, y, 420, h);
        y += h + 8;
    }

    int x = 460;
    y = 8;
    Caption(QStringLiteral("Sipariş Durumu"), m_infoPanel)->setGeometry(x, y, 260, 22);
    m_status = new QLabel(m_infoPanel);
    m_status->setGeometry(x + 40, y + 26, 220, 30);
    y += 70;
    Caption(QStringLiteral("Garson / Teslimatçı"), m_infoPanel)->setGeometry(x, y, 260, 22);
    m_courier = new UCListSelector(m_ctx.Icon_Folder, m_infoPanel);
    m_courier->SetIcon(QStringLiteral("Worker.png"));
    m_courier->setGeometry(x, y + 26, 260, 40);
    // Courier keys are numbers padded to four digits, and "0000" is nobody. Show_Fields must build
    // its key in the same form, or the selection finds no match.
    m_courier->Add_Option(QStringLiteral("0000"), QStringLiteral("Seçilmedi"));
    try {
        // Read once, when the window is built. A window that is used again keeps this list, so
        // staff added later appear in windows built afterwards.
        m_ctx.db().forEachRow(QStringLiteral("SELECT EMP_Sequence, EMP_Name FROM EMPLOYEES WHERE EMP_Sequence > 0 AND "
                                             "EMP_Is_Porter = ? ORDER BY EMP_Sequence"),
                              {SqlDialect::bindBool(true)}, [&](const QSqlQuery& q) {
                                  // Employee 7 becomes "0007"; toInt turns it back into 7 when the
                                  // value changes. Longer numbers are not cut.
                                  m_courier->Add_Option(QStringLiteral("%1").arg(q.value(0).toInt(), 4, 10, QLatin1Char('0')),
                                                        q.value(1).toString());
                              });
    } catch (const DbError&) {
        // Without the list the courier stays "Seçilmedi".
    }
    m_courier->Set_Selected(QStringLiteral("0000"));
    connect(m_courier, &UCListSelector::ValueChanged, this, [this] {
        if (m_filling)
            return;
        m_logic.Courier_Changed(m_courier->Value().toInt());
        // The choice of a courier can alter the order's status, so the status is shown anew.
        Display_Order_Status();
    });
    y += 80;
    Caption(QStringLiteral("Tercih Edilen Ödeme Şekli"), m_infoPanel)->setGeometry(x, y, 260, 22);
    m_payMethod = new UCListSelector(m_ctx.Icon_Folder, m_infoPanel);
    m_payMethod->SetIcon(QStringLiteral("Cost.png"));
    m_payMethod->setGeometry(x, y + 26, 260, 40);
    // The key is the pay type's number and not its place in the list: if type 1 has no name, type
    // 2 still carries "2".
    for (int t = 0; t <= 7; ++t)
        if (!m_ctx.POS.Pay_Type_List[size_t(t)].Name.trimmed().isEmpty())
            m_payMethod->Add_Option(QString::number(t), m_ctx.POS.Pay_Type_List[size_t(t)].Name);
    m_payMethod->Set_Selected(QStringLiteral("0"));
    connect(m_payMethod, &UCListSelector::ValueChanged, this, [this] {
        if (m_filling)
            return;
        m_logic.fields().Pay_Method = m_payMethod->Value().toInt();
        m_logic.Set_Changed(true);
    });
    y += 80;
    // The caption and the selector share this box, so Show_Fields can show or hide both at once.
    m_serviceBox = new QWidget(m_infoPanel);
    m_serviceBox->setGeometry(x, y, 260, 80);
    Caption(QStringLiteral("Sıcak Satış Servis Şekli"), m_serviceBox)->setGeometry(0, 0, 260, 22);
    m_service = new UCListSelector(m_ctx.Icon_Folder, m_serviceBox);
    m_service->SetIcon(QStringLiteral("Cost.png"));
    m_service->setGeometry(0, 26, 260, 40);
    m_service->Add_Option(QStringLiteral("2"), QStringLiteral("DIŞARI (PAKET SERVİS)"));
    m_service->Add_Option(QStringLiteral("6"), QStringLiteral("İÇERİ (MASA SERVİS)"));
    connect(m_service, &UCListSelector::ValueChanged, this, [this] {
        if (m_filling)
            return;
        // The way of serving decides the VAT index, which then has to reach the bill's lines, or
        // totals and service would disagree.
        const int vat = m_logic.Service_Changed(m_service->Value().toInt());
        m_detail->SetVatIndex(vat, m_logic.loaded());
    });
    m_serviceBox->hide();
}

// Puts the window on a new bill. It may come straight from another one, so the panels and slides
// of that bill are reset before anything is loaded. If loading fails, the slot is released again
// and the method returns after its message.
void FormOrderManager::Set_Form_Parameters(int slot, qint32 order, qint32 call, bool autoPrint, QObject* opener,
                                           OrderWindowLogic::Source source)
{
    // A slide still running from the last bill would go on moving its panel over the new one.
    m_checkoutSlide.Stop();
    m_optionsSlide.Stop();
    m_checkoutPanel->hide();
    m_checkoutOpen = false;
    m_optionsPanel->hide();
    m_infoPanel->hide();
    m_itemPanel->show();
    m_opener = opener;
    // The shell enables the floor again when the slot is released.
    if (source == OrderWindowLogic::Source::Dine_In)
        if (auto* floor = qobject_cast<QWidget*>(opener))
            floor->setEnabled(false);
    // Stored before the load because Release takes the slot from m_logic, and a failed load needs
    // Release.
    m_logic.Set_Form_Parameters(slot, order, call, autoPrint, source);
    setWindowTitle(QStringLiteral("Sipariş Detayı (Sip.No:%1)").arg(order));
    bool loaded = false;
    QString error;
    // Two failures end alike but are worded differently: false means that there is no such order,
    // an exception that it could not be read. Clear drops what a broken load may have left behind.
    try {
        loaded = m_logic.Load_Order();
    } catch (const DbError& e) {
        error = e.message();
        m_logic.Clear();
    }
    if (!loaded) {
        Message(QStringLiteral("Poor.Png"), error.isEmpty()
                                                ? QStringLiteral("Sipariş kaydı bulunamadı (Sip.No:%1).").arg(order)
                                                : QStringLiteral("Sipariş okunamadı: ") + error);
        Release();
        return;
    }
    Show_Fields();
    // The window is used again for the next bill: the total under the list is drawn anew too.
    m_detail->CalculateTotals();
    m_detail->DisplayNodes();
    Draw_Header();
    // The selectors start over, so the new bill begins with the first category whatever was chosen
    // for the last one.
    m_categories->Initialize_Component();
    m_items->Set_Category(0);
    Set_Editable(m_logic.current().Editable);
    Display_Order_Status();
    // Comes after the load and Set_Editable, since it enables paying and cancelling by the loaded
    // status and the grand total.
    Totals_Changed();
    m_search->setEnabled(true);
    if (m_search->isVisible())
        m_search->setFocus();
    // A list left open by the previous bill would otherwise stay open over this one.
    m_courier->Collapse();
    m_payMethod->Collapse();
    m_service->Collapse();
}

// Copies m_logic's fields into the controls. m_filling is held for the whole run, so the change
// handlers neither mark the bill as changed nor write back half-filled values.
void FormOrderManager::Show_Fields()
{
    m_filling = true;
    const OrderWindowLogic::Fields& f = m_logic.fields();
    m_address[0]->setText(f.Delivery_Address);
    m_address[1]->setText(f.Address_Description);
    m_note->setText(f.Note);
    m_loyalty->setText(f.Loyalty_Id);
    if (f.Target_Date.isValid())
        m_target->SetActiveDate(f.Target_Date);
    // Padded to two digits each: hour 9 and minute 5 become "09:05".
    m_target->SetActiveTime(QStringLiteral("%1:%2").arg(f.Target_Hour, 2, 10, QLatin1Char('0'))
                                .arg(f.Target_Minute, 2, 10, QLatin1Char('0')));
    m_courier->Set_Selected(QStringLiteral("%1").arg(f.Courier, 4, 10, QLatin1Char('0')));
    m_payMethod->Set_Selected(QString::number(f.Pay_Method));
    m_serviceBox->setVisible(f.Service == 2 || f.Service == 6);
    // The selector knows the keys 2 and 6 alone, so other services hide the box and leave it
    // untouched.
    if (f.Service == 2 || f.Service == 6)
        m_service->Set_Selected(QString::number(f.Service));
    const Money balance = m_logic.customerBalance();
    // A negative balance is shown without its sign in brackets: minus 12 appears as 12 in
    // brackets.
    m_balance->setText((balance < Money() ? QStringLiteral("(%1)").arg(Regional::Money_Text(-balance))
                                          : Regional::Money_Text(balance))
                       + QLatin1Char(' ') + m_ctx.Profile.Currency_Symbol);
    m_filling = false;
}

// Switches the controls that change the bill. Closing, changing panels and printing stay possible
// on a read-only bill, and the checkout and cancel buttons are left to Totals_Changed, which goes
// by the status.
void FormOrderManager::Set_Editable(bool editable)
{
    for (QWidget* w : std::initializer_list<QWidget*>{m_address[0], m_address[1], m_note, m_loyalty, m_categories, m_items})
        w->setEnabled(editable);
    m_target->SetEnabledAll(editable);
    for (UCListSelector* l : {m_courier, m_payMethod})
        editable ? l->Enable() : l->Disable();
    if (editable) {
        m_operations[1]->Enable();
        m_detail->Enable();
    } else {
        m_operations[1]->Disable();
        m_service->Disable();
        m_detail->Disable();
    }
    for (UCWButton* b : m_quick)
        editable ? b->Enable() : b->Disable();
}

// Paints the strip into an image and hands it to the label, so it must be called again whenever
// the order or the label's size changes.
void FormOrderManager::Draw_Header()
{
    const QSize size = m_header->size();
    if (size.isEmpty())
        return;
    QImage canvas(size, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(palette().color(QPalette::Window));
    // A call from a number that belongs to no customer shows in pink.
    const bool unknownCaller = m_logic.current().Order_Type == 0 && m_logic.customer() == m_ctx.Fast_Sale_Customer;
    const auto frames = OrderWindowLayout::Header_Frames(m_itemPanel->width());
    for (size_t i = 0; i < frames.size(); ++i) {
        const QRect& f = frames[i];
        const QColor border = unknownCaller ? QColor(255, 0, 0) : i == 0 ? QColor(144, 144, 144) : QColor(9, 9, 9);
        ScreenRoutines::Draw_Panel_Frame(canvas, f.left(), f.top(), f.width(), f.height(), border,
                                         unknownCaller ? QColor(255, 135, 159) : QColor(144, 144, 144));
    }
    m_headerPictures[0].Draw(canvas, QRect(6, 6, 26, 26));
    const int kind = Kind_Picture(m_logic.sharedNumber(), m_logic.current().Order_Type);
    if (kind >= 0)
        m_headerPictures[size_t(kind)].Draw(canvas, QRect(128, 6, 26, 26));
    m_headerPictures[1].Draw(canvas, QRect(310, 6, 26, 26));
    {
        // The block ends the painter before the image is turned into a pixmap.
        QPainter p(&canvas);
        p.setFont(Strip_Font(font()));
        p.setPen(Qt::white);
        Strip_Text_At(p, 32, 10, QString::number(m_logic.order()));
        Strip_Text_At(p, 158, 10, m_logic.headerText());
        QString customer = m_logic.customerText();
        // The customer's text gets what the strip has left. In a window 1360 wide the header is
        // 922, so 922 - 755 = 167 pixels remain, and longer text is shortened to fit.
        Strip_Text_At(p, 340, 10,
                      ScreenRoutines::Fit_Text(customer, ScreenRoutines::Measure_With(QFontMetricsF(p.font())),
                                               size.width() - 755));
    }
    m_header->setPixmap(QPixmap::fromImage(canvas));
}

void FormOrderManager::Draw_Totals(int pieces, Money grand, Money selected)
{
    const QSize size = m_totals->size();
    if (size.isEmpty())
        return;
    QImage canvas(size, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(palette().color(QPalette::Window));
    for (const QRect& f : OrderWindowLayout::Totals_Frames(size.width()))
        ScreenRoutines::Draw_Panel_Frame(canvas, f.left(), f.top(), f.width(), f.height(), QColor(9, 9, 9),
                                         QColor(144, 144, 144));
    QPainter p(&canvas);
    p.setFont(Strip_Font(font()));
    p.setPen(Qt::white);
    Strip_Text_At(p, 10, 10, QStringLiteral("%1 PARÇA").arg(pieces));
    const QString symbol = QLatin1Char(' ') + m_ctx.Profile.Currency_Symbol;
    QString total = Regional::Money_Text(grand) + symbol;
    // The selected part is added only when something is selected: a bill of 120 with 40 selected
    // reads 120 / 40, each with the currency symbol.
    if (selected > Money())
        total += QStringLiteral(" / ") + Regional::Money_Text(selected) + symbol;
    const int right = OrderWindowLayout::kTotalsTextRight;
    // Aligned to the right: the measured width is taken off the right edge, so a text 150 wide
    // starts 150 before it.
    Strip_Text_At(p, right - int(std::lround(QFontMetricsF(p.font()).horizontalAdvance(total))), 10, total);
    // Ended by hand because the painter would otherwise still be active on the image when it is
    // converted.
    p.end();
    m_totals->setPixmap(QPixmap::fromImage(canvas));
}

void FormOrderManager::Display_Order_Status()
{
    const int s = m_logic.current().Status;
    const auto& styles = m_ctx.Profile.App_Styles;
    // The text comes from the second style's list. A profile without that style, or a status
    // outside the list, shows the bare number.
    const QString text = styles.size() > 1 && s >= 0 && s < int(styles[1].OSTDESCS.size()) ? styles[1].OSTDESCS[size_t(s)]
                                                                                          : QString::number(s);
    m_status->setText(text);
    m_status->setStyleSheet(s == 8   ? QStringLiteral("color: rgb(0,128,0);")
                            : s == 9 ? QStringLiteral("color: red;")
                                     : QStringLiteral("color: black;"));
}

// Runs after loading and on each TotalsChanged of the list. It redraws the totals, sets the
// checkout and cancel buttons and passes the sums on to an open checkout.
void FormOrderManager::Totals_Changed()
{
    const Money grand = m_detail->GrandTotal();
    const Money selected = m_detail->SelectedTotal();
    Draw_Totals(m_detail->PiecesCount(), grand, selected);
    // From status 8 on, the bill can be neither paid nor cancelled here. Below that, cancelling is
    // open and paying depends on what m_logic says about the total.
    if (m_logic.current().Status >= 8) {
        m_operations[4]->Disable();
        m_operations[5]->Disable();
    } else {
        m_operations[5]->Enable();
        m_logic.Checkout_Enabled(grand) ? m_operations[4]->Enable() : m_operations[4]->Disable();
    }
    if (m_checkoutOpen)
        m_checkout->Update_Grand_Total(grand, selected);
}

// Clears the choice before setting it, so negative indexes leave no item and no quantity buttons.
// 255 is the value that makes Show_Quantity_Buttons hide them all.
void FormOrderManager::Item_Selected(int category, int item)
{
    m_category = m_item = -1;
    Show_Quantity_Buttons(255);
    if (category >= 0 && item >= 0) {
        m_category = category;
        m_item = item;
        Show_Quantity_Buttons(m_ctx.Tree.Categories[size_t(category)].Items[size_t(item)].Unit);
    }
    if (m_search->isVisible())
        m_search->setFocus();
}

void FormOrderManager::Show_Quantity_Buttons(int unit)
{
    for (UCWButton* b : m_quick) {
        b->hide();
        b->SetCaption(QString());
        // The old value is removed too, so a hidden button keeps nothing from the last item.
        b->setProperty("value", QVariant());
    }
    if (unit == 255)
        return;
    const auto& units = m_ctx.Profile.Units;
    // A unit number outside the profile's list gives no record and falls through to the single
    // "Ekle" button.
    const ModuleLocalization::Unit_Record* record = unit >= 0 && unit < int(units.size()) ? &units[size_t(unit)] : nullptr;
    bool shown = false;
    for (int i = 0; record && record->Has_Buttons && i < 6 && i < int(record->Buttons.size()); ++i) {
        const ModuleLocalization::Unit_Button& button = record->Buttons[size_t(i)];
        // Entries of -1 or less are left out, but the others keep their own index: if entry 1 is
        // unused, entry 2 still sits on the third button.
        if (button.VALUE > -1) {
            m_quick[size_t(i)]->SetCaption(button.CAPTION);
            m_quick[size_t(i)]->setProperty("value", button.VALUE);
            m_quick[size_t(i)]->show();
            shown = true;
        }
    }
    // A unit without buttons adds one with "Ekle".
    if (!shown) {
        m_quick[0]->SetCaption(QStringLiteral("Ekle"));
        // -1 cannot clash with a unit's own value, since those are shown only above -1. Quick_Add
        // reads it as "add one".
        m_quick[0]->setProperty("value", -1.0);
        m_quick[0]->show();
    }
}

// Adds the chosen item in the quantity of one button. A double click comes here as well, so the
// checks for an item, a visible button and an editable bill stand here and not at the button.
void FormOrderManager::Quick_Add(int index)
{
    UCWButton* b = m_quick[size_t(index)];
    if (m_category < 0 || m_item < 0 || !b->isVisible() || !m_logic.current().Editable)
        return;
    const float x = b->property("value").toFloat();
    const auto& item = m_ctx.Tree.Categories[size_t(m_category)].Items[size_t(m_item)];
    const auto& units = m_ctx.Profile.Units;
    const bool range = item.Unit >= 0 && item.Unit < int(units.size()) && units[size_t(item.Unit)].Is_Range;
    // The value goes to one of two quantities. -1 adds 1 and 1; a range unit with 2 adds 2 and 1;
    // another unit with 0.5 adds 1 and 0.5. Comparing the float with -1 works because -1 is stored
    // exactly.
    if (x == -1)
        m_detail->AddToOrderList(m_category, m_item, 1, 1);
    else if (range)
        m_detail->AddToOrderList(m_category, m_item, x, 1);
    else
        m_detail->AddToOrderList(m_category, m_item, 1, x);
    if (m_search->isVisible())
        m_search->setFocus();
}

void FormOrderManager::Run_Item_Search()
{
    QString kept;
    // Control characters, such as a tab sent along by a scanner, are dropped; spaces stay. If
    // nothing is left, no search runs.
    for (const QChar c : m_search->text())
        if (c.unicode() >= 32)
            kept += c;
    if (!kept.isEmpty())
        m_items->Search(kept);
}

void FormOrderManager::OpenItemProperties()
{
    // Hidden until the slide has ended, so they cannot be pressed while the panel is moving.
    for (UCWButton* b : m_optionButtons)
        b->hide();
    // The selector gets its final size at once, so that the caller fills it while the panel slides.
    const QRect last = OrderWindowLayout::Final_Rect(m_detail->geometry(), OrderWindowLayout::Panel::Options);
    // In a panel 400 by 600 the selector becomes 398 by 452 and ends at 522, just above the
    // buttons at 526.
    m_options->setGeometry(1, 70, last.width() - 2, last.height() - 68 - 80);
    m_optionButtons[0]->move(last.width() - 178 - 30, last.height() - 74);
    m_optionButtons[1]->move(last.width() - 70 - 40, last.height() - 74);
    // Another line must not be picked while the options of this one are open. CloseItemProperties
    // gives the list back.
    m_detail->Disable();
    Slide_In(m_optionsPanel, OrderWindowLayout::Panel::Options, m_optionsSlide, [this] {
        for (UCWButton* b : m_optionButtons)
            b->show();
    });
}

// Moves a panel to its place beside the list. The position follows the time since the start and
// not the number of steps, so a slow machine skips steps instead of sliding longer. Done runs
// after the last step and may be empty.
void FormOrderManager::Slide_In(QWidget* panel, OrderWindowLayout::Panel kind, TouchGlide& slide,
                                std::function<void()> done)
{
    // Placed at step 0 before it is shown, so it does not appear at its last position first.
    panel->setGeometry(OrderWindowLayout::Slide_Rect(m_detail->geometry(), kind, 0));
    panel->show();
    panel->raise();
    const qint64 start = TouchClock::Now_Ms();
    slide.Start(
        [this, panel, kind, start] {
            const qint64 elapsed = TouchClock::Now_Ms() - start;
            panel->setGeometry(
                OrderWindowLayout::Slide_Rect(m_detail->geometry(), kind, OrderWindowLayout::Slide_Step(elapsed)));
            panel->update();
            // True asks for another step; false ends the slide.
            return !OrderWindowLayout::Slide_Done(elapsed);
        },
        [this, panel, kind, done = std::move(done)] {
            // The last step need not land exactly at the end, so the final rectangle is set
            // outright.
            panel->setGeometry(OrderWindowLayout::Final_Rect(m_detail->geometry(), kind));
            if (done)
                done();
        },
        OrderWindowLayout::kSlideStepMs);
}

// Also called on each resize with no panel open, so it must not count on one. A read-only bill
// keeps its list disabled.
void FormOrderManager::CloseItemProperties()
{
    m_optionsSlide.Stop();
    m_optionsPanel->hide();
    if (m_logic.current().Editable)
        m_detail->Enable();
}

// Does what "Uygula" does, for a save with the panel still open. On false the quantity could not
// be taken, and the panel stays for correction.
bool FormOrderManager::Take_Item_Properties()
{
    if (!m_options->SetOperation(true) || m_detail->logic().optionsCancelled())
        return false;
    CloseItemProperties();
    return true;
}

void FormOrderManager::Operation(int index)
{
    // Cleared on each press, so a close after saving, or one from the window's frame, does not
    // pass for "Kapat".
    m_closingByButton = false;
    switch (index) {
    case 0:
        // Reaches m_logic through closeEvent, which hands it to Close_Window.
        m_closingByButton = true;
        close();
        break;
    case 1: {
        // The item being chosen is part of the bill being saved, never dropped.
        if (m_optionsPanel->isVisible() && !Take_Item_Properties()) {
            Message(QStringLiteral("Cancel.png"), QStringLiteral("Seçilen ürünün miktarı okunamadı; hiçbir şey "
                                                                 "kaydedilmedi.\n\nLütfen miktarı düzeltip "
                                                                 "\"Uygula\" ya da \"Vazgeç\" seçin."));
            break;
        }
        const OrderWindowLogic::Result r = m_logic.Save_Order(true, false);
        Report(r);
        // Other outcomes leave the window open, so that nothing typed is lost and the message can
        // be acted on.
        if (r.Status == OrderWindowLogic::Outcome::Saved)
            close();
        break;
    }
    case 2:
        // The two panels share one rectangle, so one is hidden whenever the other is shown.
        m_itemPanel->hide();
        m_infoPanel->show();
        break;
    case 3:
        m_infoPanel->hide();
        m_itemPanel->show();
        if (m_search->isVisible())
            m_search->setFocus();
        break;
    case 4:
        Open_Checkout();
        break;
    case 5:
        Cancel();
        break;
    case 6:
    case 7:
        Fiche(index == 7);
        break;
    default:
        break;
    }
}

// Brings the screen in line with the result, then tells the user, and returns whether something
// was written. Callers that close only on a full save look at Status instead of the returned
// value.
bool FormOrderManager::Report(const OrderWindowLogic::Result& result)
{
    using O = OrderWindowLogic::Outcome;
    // A refused save shows the stored bill before its message, so the message is read beside it.
    if (result.Status == O::Line_Conflict || result.Status == O::Closed_Elsewhere
        || (result.Status == O::Unknown && result.Stored_Shown)) {
        Show_Fields();
        Draw_Header();
    }
    // Done for each outcome, since a refused or partial write may also have changed the status or
    // the lines.
    Display_Order_Status();
    m_detail->CalculateTotals();
    m_detail->DisplayNodes();
    switch (result.Status) {
    case O::Saved:
    // Neither outcome has a message here.
    case O::Partial:
        break;
    case O::Address_Missing:
        Message(QStringLiteral("Cancel.png"),
                QStringLiteral("Siparişe ait adres bilgisi girilmedi\n\nLütfen adresi gözden geçirin !"));
        break;
    case O::Order_Missing:
        Message(QStringLiteral("Poor.Png"), QStringLiteral("Sipariş kaydı bulunamadı; hiçbir şey kaydedilmedi."));
        break;
    case O::Empty_Bill:
        Message(QStringLiteral("Cancel.png"), QStringLiteral("Adisyonda ürün yok; hiçbir şey kaydedilmedi.\n\n"
                                                             "Ürün ekleyin ya da pencereyi kapatın."));
        break;
    case O::Closed_Elsewhere:
        // The stored bill is shown read-only beside the message; "Hesap Kapat" is no longer offered.
        Message(QStringLiteral("Poor.Png"), (result.Error.isEmpty() ? QStringLiteral("Bu sipariş bu arada başka bir "
                                                                                     "terminalde kapatıldı.")
                                                                   : result.Error)
                                                + QStringLiteral(" Hiçbir şey kaydedilmedi; pencere adisyonun kayıtlı "
                                                                 "hâlini gösteriyor."));
        break;
    case O::Collected_Elsewhere:
        Message(QStringLiteral("Poor.Png"), QString::fromUtf8(UCCloseOrder::kCollectedElsewhereText));
        break;
    case O::Changed_Elsewhere:
        Message(QStringLiteral("Poor.Png"),
                QStringLiteral("Bu adisyon bu arada başka bir terminalde değiştirildi; hiçbir şey kaydedilmedi.\n\n"
                               "Lütfen siparişi yeniden açıp tahsilatı tekrar yapın."));
        break;
    case O::Line_Conflict:
        Message(QStringLiteral("Poor.Png"), result.Error);
        break;
    case O::Failed:
        Message(QStringLiteral("Poor.Png"), QStringLiteral("Sipariş kaydedilemedi; hiçbir şey kaydedilmedi.\n\n")
                                                + result.Error);
        break;
    case O::Unknown:
        // The save may have been stored: no headline says otherwise, and what is shown is the
        // stored bill, so a redo adds only what is missing.
        Message(QStringLiteral("Poor.Png"), Unknown_Text(result));
        break;
    }
    // Comes in addition to the message above: even a completed save can find no kitchen printer.
    if (result.No_Kitchen_Printer)
        Message(QStringLiteral("Attention.png"), QString::fromUtf8(kNoKitchenPrinterText));
    return result.Written();
}

// Joins up to three paragraphs: the error, whether the stored bill is now on the screen, and what
// is known about the commit.
QString FormOrderManager::Unknown_Text(const OrderWindowLogic::Result& result)
{
    using Known = OrderWindowLogic::Commit_Known;
    QString text = result.Error + QStringLiteral("\n\n")
        + QString::fromUtf8(result.Stored_Shown ? kUnknownShownText : kUnknownUnreadText);
    // What is known of the commit comes before the kitchen: stored with the kitchen served gives
    // the kitchen text, stored alone the plain one. A kitchen order still owed is mentioned only
    // when the commit is neither known stored nor known missing.
    const char* known = result.Commit == Known::Stored
                            ? (result.Kitchen_Sent ? kCommitStoredKitchenText : kCommitStoredText)
                        : result.Commit == Known::Not_Stored ? kCommitNotStoredText
                        : result.Kitchen_Owed               ? kKitchenOwedText
                                                            : nullptr;
    // With nothing known for certain, the third paragraph is left out.
    if (known)
        text += QStringLiteral("\n\n") + QString::fromUtf8(known);
    return text;
}

// The lines are deselected first, so the checkout starts from the whole bill. The panel is shown
// only when Set_Order accepts the order.
void FormOrderManager::Open_Checkout()
{
    const int preferred = m_payMethod->Value().toInt();
    m_detail->Clear_Selections();
    const QRect last = OrderWindowLayout::Final_Rect(m_detail->geometry(), OrderWindowLayout::Panel::Checkout);
    // Given its final size before the slide, which moves the surrounding panel and leaves the
    // checkout's own layout alone.
    m_checkout->setGeometry(0, 0, last.width(), last.height());
    if (!m_checkout->Set_Order(m_logic.order(), m_detail->GrandTotal(), quint8(m_logic.customerType()), preferred,
                               m_logic.customerBalance()))
        return;
    m_checkout->Update_Grand_Total(m_detail->GrandTotal(), m_detail->SelectedTotal());
    // From here on Totals_Changed passes new sums to the checkout, and Arrange_Controls keeps the
    // panel in place.
    m_checkoutOpen = true;
    Slide_In(m_checkoutPanel, OrderWindowLayout::Panel::Checkout, m_checkoutSlide, {});
}

void FormOrderManager::Checkout_Complated(bool accepted)
{
    m_checkoutSlide.Stop();
    m_checkoutPanel->hide();
    m_checkoutOpen = false;
    if (!accepted) {
        m_detail->Clear_Selections();
        m_logic.Set_Changed(false);
        return;
    }
    // The checkout panel is already hidden, but its result can still be read. If the bill does not
    // come back as saved, the window stays open with the message from Report.
    const OrderWindowLogic::Result r = m_logic.Close_Paid_Order(m_checkout->Close_Result());
    Report(r);
    if (r.Status == OrderWindowLogic::Outcome::Saved)
        close();
}

void FormOrderManager::Cancel()
{
    if (m_shell.Show_Message(QStringLiteral("Cancel.png"), QStringLiteral("Siparişin iptal edilmesini istiyor musunuz?"),
                             kEvet | 2)
        != kEvet)
        return;
    // Goes by the returned value, that is by whether something was written, and not by Saved as
    // the save button does.
    if (Report(m_logic.Cancel_Order()))
        close();
}

// Paper is made from the stored bill, so unsaved changes in the fields or the lines must be saved
// first. If the user declines or the save writes nothing, nothing is printed.
void FormOrderManager::Fiche(bool labels)
{
    if (m_logic.changed() || m_detail->Changed()) {
        if (m_shell.Show_Message(QStringLiteral("Atention.png"),
                                 QStringLiteral("Bu işlem değişiklikleri kaydedecektir.\n\nOnaylıyor musunuz?"),
                                 kEvet | 2)
            != kEvet)
            return;
        if (!Report(m_logic.Save_Order(false, true)))
            return;
    }
    m_shell.Wait_For_Dialog();
    if (labels) {
        m_logic.Print_Labels();
    } else {
        m_logic.Fiche_Preview();
        // The preview can move the order's status on, so the label is refreshed.
        Display_Order_Status();
    }
}

void FormOrderManager::Message(const QString& icon, const QString& text)
{
    // 4 is the "Tamam" button alone, so there is no answer to look at.
    m_shell.Show_Message(icon, text, 4);
}

// The single way out for button, save and window frame. It asks about unsaved changes, lets
// m_logic finish the order and then releases the slot.
void FormOrderManager::closeEvent(QCloseEvent* event)
{
    // A window without a slot holds no bill, and during Release the closing is already settled;
    // both go without a question.
    if (m_releasing || m_logic.slot() < 0) {
        event->accept();
        return;
    }
    bool discarded = false;
    if (m_logic.loaded() && m_logic.Close_Needs_Question()) {
        if (m_shell.Show_Message(QStringLiteral("Needle.png"),
                                 QStringLiteral("Sipariş kaydında yapmış olduğunuz değişiklikler henüz kaydedilmedi.\n\n"
                                                "Gerçekten çıkmak istiyor musunuz?"),
                                 kEvet | 2)
            != kEvet) {
            // Ignoring the event keeps the window, its slot and what was typed.
            event->ignore();
            return;
        }
        discarded = true;
    }
    try {
        // Told whether the user gave up changes, since that can decide what becomes of a new
        // order. A failure is shown but does not hold the window open.
        m_logic.Close_Window(m_closingByButton, discarded);
    } catch (const DbError& e) {
        Message(QStringLiteral("Poor.Png"), QStringLiteral("Yeni sipariş silinemedi: ") + e.message());
    }
    m_closingByButton = false;
    event->accept();
    Release();
}

// Gives the slot back and leaves the window idle. A second call returns at once, because the slot
// is -1 by then.
void FormOrderManager::Release()
{
    const int slot = m_logic.slot();
    if (slot < 0)
        return;
    // Lets a close event caused by the shell's release pass straight through closeEvent.
    m_releasing = true;
    // Copied first, as the lines below overwrite the slot and the opener that the signal's data
    // belongs to.
    const qint32 order = m_logic.order();
    const qint32 call = m_logic.call();
    QObject* opener = m_opener;
    m_shell.Release_Order_Window(slot);
    m_logic.Set_Form_Parameters(-1, order, call, false, m_logic.source());
    m_opener = nullptr;
    m_searchTimer.stop();
    m_releasing = false;
    // Emitted last, when the window is free again, so a listener may open another order from its
    // handler.
    emit Order_Form_Closed(call, order, opener, m_logic.source());
}

// Escape clears the search box and goes no further; other keys reach the box as usual.
bool FormOrderManager::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_search && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        m_search->clear();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void FormOrderManager::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Laid out again because isVisible is false for children of a hidden window: an earlier layout
    // would have given the label button no place.
    Arrange_Controls();
}

// The options panel was sized for the list as it was, so it is closed. An open checkout is placed
// anew by Arrange_Controls.
void FormOrderManager::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // An open checkout stays open with what was typed in it.
    CloseItemProperties();
    Arrange_Controls();
}

// Computes the whole layout from the window's size. At 1360 by 780 the item panel is 920 by 626 at
// (18, 68), and the list starts at 959 with a width of 382. The lower limits keep sizes positive
// in a very small window.
void FormOrderManager::Arrange_Controls()
{
    const int w = width(), h = height();
    m_header->setGeometry(18, 18, std::max(100, w - 34 - 404), 38);
    const QRect panel(18, 68, std::max(200, w - 440), std::max(200, h - 154));
    m_itemPanel->setGeometry(panel);
    m_infoPanel->setGeometry(panel);
    // The strip keeps its own height: the items below it covered the tiles' "(8 Ürün)" line.
    const int itemsTop = ItemSelectorLayout::kStripHeight + 6;
    m_categories->setGeometry(0, 0, panel.width() - 80, ItemSelectorLayout::kStripHeight);
    m_items->setGeometry(0, itemsTop, panel.width() - 80, panel.height() - itemsTop - 50);
    m_search->setGeometry(34, panel.height() - 44, std::min(300, panel.width() - 120), 36);
    for (int i = 0; i < 6; ++i)
        m_quick[size_t(i)]->move(panel.width() - 70, itemsTop + i * 70);
    // QRect::right is the last pixel inside, here 937, so adding 22 gives 959.
    const int listLeft = panel.right() + 22;
    m_totals->setGeometry(listLeft, 18, 382, 38);
    m_detail->setGeometry(listLeft, 68, 382, std::max(200, h - 78 - 68 + 10));
    // Buttons are placed from right to left: from 938 the first lands at 860 and the second at
    // 782, so "Kapat" is the rightmost.
    int x = panel.right() + 1;
    for (int i = 0; i < 8; ++i) {
        UCWButton* b = m_operations[size_t(i)];
        const int bw = i == 4 || i == 5 ? 90 : 70;
        const int bh = i == 2 || i == 3 ? 72 : 60;
        // Skipped before x moves, so a missing label button leaves no gap.
        if (!b->isVisible() && i == 7)
            continue;
        x -= bw + 8;
        // Taller buttons grow upwards: with the panel's bottom at 693, a 60 pixel button starts at
        // 701 and a 72 pixel one at 689, and both end at 761.
        b->setGeometry(x, panel.bottom() + 8 - (bh - 60), bw, bh);
    }
    // Both strips are pictures made for one size, so they are painted again once the labels have
    // theirs.
    Draw_Header();
    Draw_Totals(m_detail->PiecesCount(), m_detail->GrandTotal(), m_detail->SelectedTotal());
    if (m_checkoutOpen) {
        // An open checkout goes straight to its place beside the list as it is now.
        m_checkoutSlide.Stop();
        m_checkoutPanel->setGeometry(
            OrderWindowLayout::Final_Rect(m_detail->geometry(), OrderWindowLayout::Panel::Checkout));
        m_checkout->setGeometry(0, 0, m_checkoutPanel->width(), m_checkoutPanel->height());
    }
}
