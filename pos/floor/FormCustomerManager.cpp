/*
 * Runs one customer window through several tasks: picking, adding or editing a customer, opening
 * an order or bill, and assigning a courier, with a mode number choosing the task.
 * Set_Form_Parameters lays the window out for its mode, Choose_Panel, New_Pressed and Back_Pressed
 * switch between choice panels and edit areas, and Confirm_Choice passes the result to m_logic or
 * saves the card. A finished task ends in Finish, which reports to the opener once and deletes the
 * window. Set_Form_Parameters has to run before the window is used, since it supplies both the
 * mode and the slot that is released at the end.
 */
#include "FormCustomerManager.h"

#include "Database.h"
#include "DbError.h"
#include "ModuleTavlo.h"
#include "ModuleTavloRecords.h"
#include "TavloContext.h"
#include "TavloShell.h"
#include "UCCustomerEdit.h"
#include "UCCustomerSelector.h"
#include "UCPorterSelector.h"
#include "UCWButton.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

using Mode = CustomerWindowLogic::Mode;

struct Panel_Text {
    const char* icon;
    const char* title;
    const char* text;
};
// The position in this table matters: Choose_Panel switches on it and Show_Choices splits it at 3,
// so 0-2 serve an unknown number and 3-5 a new order or bill. Reordering the texts alone would
// make a click do something other than what its panel says.
const Panel_Text kPanels[6] = {
    {"SelectCustomer.Png", "Bu mevcut bir kişiye ait yeni bir telefon numarasıdır",
     "Bu telefon numarasını, mevcut bir kişi (müşteri) kaydına eklemek için buraya tıklayın."},
    {"AddCustomer.Png", "Bu telefon numarası tamamen yeni bir kişiye aittir",
     "Yeni bir kişi (müşteri) kaydı eklemek için buraya tıklayın."},
    {"Cancel.Png", "Vazgeç", "İşlem yapmadan formu kapatmak için buraya tıklayın."},
    {"ManualOrder.Png", "Müşteri seçimi yapmadan sipariş oluşturmak istiyorum",
     "Müşteri seçimi yapmadan bir sipariş oluşturmak (Hızlı satış) için buraya tıklayın."},
    {"SelectCustomer.Png", "Kayıtlı bir müşterime sipariş oluşturmak istiyorum",
     "Müşteri seçmek için buraya tıklayın veya müşteri kartını okutun."},
    {"Cancel.Png", "Vazgeç", "İşlem yapmadan çıkmak için buraya tıklayın."},
};
// Shared by Set_Form_Parameters and Back_Pressed, so that going back restores the same text a
// chosen panel had replaced.
const char kUnknownLine[] = "Bu telefon numarası veri tabanınızda yer alan müşteri kayıtlarından hiçbirinde tanımlı değil.";
const char kOrderLine[] = "Lütfen tercih ettiğiniz sipariş oluşturma yöntemini seçin";
const char kBillLine[] = "Lütfen tercih ettiğiniz adisyon oluşturma yöntemini seçin";
constexpr int kWidth = 821;
constexpr int kPanelTop = 80;

QString U(const char* text)
{
    return QString::fromUtf8(text);
}

} // namespace

// Builds the widgets of all modes at once, because the mode is known only in Set_Form_Parameters.
// The shell is kept by reference and is still used in the destructor, so it has to outlive the
// window.
FormCustomerManager::FormCustomerManager(TavloShell& shell, Notify notify, QWidget* parent)
    : QWidget(parent), m_shell(shell), m_logic(shell.context()), m_notify(std::move(notify))
{
    TavloContext& ctx = shell.context();
    // Closing deletes the object, so it has to be created with new and not kept on the stack.
    setAttribute(Qt::WA_DeleteOnClose);
    // The 12 extra pixels are a 6 pixel margin on both sides: the content runs from x = 6 to 6 +
    // 821 = 827 in a window 833 wide.
    setFixedSize(kWidth + 12, 450);
    // Without a selector this rule reaches the child widgets too; the choice panels override it
    // with a style sheet of their own.
    setStyleSheet(QStringLiteral("background: white;"));
    // These two live in the shared context and not in the window, so they are set back to -1
    // before this window does any work.
    ctx.Manual_Created_Order = -1;
    ctx.Manual_Created_Call = -1;
    m_searchTimer.setSingleShot(true);
    m_searchTimer.setInterval(500);
    connect(&m_searchTimer, &QTimer::timeout, this, &FormCustomerManager::Search_Timer);

    auto button = [&](const char* caption, const char* icon, QColor back, int left) {
        auto* b = new UCWButton(this);
        b->SetCaption(U(caption));
        b->SetIcon(ctx.Icon_Folder, U(icon));
        // A default-constructed QColor is invalid; "Yeni" passes one to keep the button's own
        // colour.
        if (back.isValid())
            b->SetBackColor(back);
        b->setGeometry(left + 6, 1, 64, 64);
        return b;
    };
    m_back = button("Geri", "Back.png", QColor(240, 240, 240), 2);
    m_back->Disable();
    m_new = button("Yeni", "AddCustomer.png", QColor(), 618);
    m_new->hide();
    m_ok = button("Kaydet", "Okey.png", QColor(206, 227, 170), 688);
    m_ok->Disable();
    m_cancel = button("Vazgeç", "Cancel.png", QColor(240, 212, 209), 757);
    connect(m_back, &UCWButton::Clicked, this, &FormCustomerManager::Back_Pressed);
    connect(m_new, &UCWButton::Clicked, this, &FormCustomerManager::New_Pressed);
    connect(m_ok, &UCWButton::Clicked, this, [this] { Confirm_Choice(); });
    connect(m_cancel, &UCWButton::Clicked, this, &QWidget::close);

    m_header = new QLabel(this);
    m_header->setGeometry(76, 1, 536, 70);
    m_header->setWordWrap(true);
    m_prompt = new QLabel(this);
    m_prompt->setGeometry(6, kPanelTop - 4, kWidth, 0);

    for (int i = 0; i < 6; ++i) {
        auto* p = new QLabel(this);
        // Panels i and i + 3 share one place, since the two groups are not shown together. The
        // tops are 80, 141 and 202, and a height of 58 leaves a gap of 3.
        p->setGeometry(6, kPanelTop + (i % 3) * 61, kWidth, 58);
        p->setWordWrap(true);
        // The texts are escaped because the label shows HTML. The two-argument arg() replaces both
        // places in one pass, so a percent sign in the title cannot take the second text.
        p->setText(QStringLiteral("<b style='font-size:12pt;color:rgb(119,119,119)'>%1</b><br>"
                                  "<span style='font-size:10pt'>%2</span>")
                       .arg(U(kPanels[i].title).toHtmlEscaped(), U(kPanels[i].text).toHtmlEscaped()));
        p->setIndent(52);
        p->setStyleSheet(QStringLiteral("QLabel { border: 1px solid rgb(208,208,208); background: rgb(250,250,250); }"));
        // A QLabel has no click signal, so eventFilter turns its mouse events into Choose_Panel
        // calls.
        p->installEventFilter(this);
        p->hide();
        m_panels[size_t(i)] = p;
    }
    // As a child of panel 4 the box appears and disappears with it, without code of its own.
    m_text3 = new QLineEdit(m_panels[4]);
    m_text3->setGeometry(kWidth - 210, 15, 200, 28);
    m_text3->setAlignment(Qt::AlignRight);
    connect(m_text3, &QLineEdit::returnPressed, this, &FormCustomerManager::Loyalty_Entered);

    for (int i = 0; i < 3; ++i) {
        auto* e = new QWidget(this);
        e->setGeometry(6, kPanelTop, kWidth, 350);
        e->hide();
        m_edits[size_t(i)] = e;
    }
    m_text1 = new QLineEdit(m_edits[0]);
    m_text1->setGeometry(40, 12, 600, 30);
    m_customers = new UCCustomerSelector(ctx, m_edits[0]);
    m_customers->setGeometry(0, 60, kWidth, 290);
    m_card = new UCCustomerEdit(ctx, m_edits[1]);
    m_card->setGeometry(0, 0, kWidth, 350);
    m_text2 = new QLineEdit(m_edits[2]);
    m_text2->setGeometry(40, 12, 600, 30);
    m_couriers = new UCPorterSelector(ctx, m_edits[2]);
    m_couriers->setGeometry(0, 60, kWidth, 290);

    connect(m_text1, &QLineEdit::textChanged, this, [this] { Text_Changed(1); });
    connect(m_text2, &QLineEdit::textChanged, this, [this] { Text_Changed(2); });
    // Typing has already started the search timer by the time Enter arrives. When the text is
    // accepted as a card the timer is stopped, or the delayed search would reload the list with
    // the card's text.
    connect(m_text1, &QLineEdit::returnPressed, this, [this] {
        if (m_customers->LoyalityCardCheck(m_text1->text()))
            m_searchTimer.stop();
    });
    connect(m_text2, &QLineEdit::returnPressed, this, [this] { m_couriers->CardScanned(m_text2->text()); });
    // Each report enables OK, whatever its flag says. Code that fills the card itself therefore
    // disables OK afterwards.
    connect(m_card, &UCCustomerEdit::FieldsChanged, this, [this](bool) { m_ok->Enable(); });
    // Only enables OK; the choice itself is read from the selector when Confirm_Choice runs.
    connect(m_customers, &UCCustomerSelector::CustomerClicked, this, [this](qint32 c) {
        if (c > 0)
            m_ok->Enable();
    });
    connect(m_customers, &UCCustomerSelector::DoubleClick, this, [this] {
        if (m_customers->SelectedCustomer() > 0)
            Confirm_Choice();
    });
    // Unlike the customer, the courier is remembered here, and Confirm_Choice uses m_courier.
    connect(m_couriers, &UCPorterSelector::PorterClicked, this, [this](qint32 e) {
        if (e > 0) {
            m_courier = e;
            m_ok->Enable();
        }
    });
    connect(m_couriers, &UCPorterSelector::DoubleClick, this, [this] { Confirm_Choice(); });
}

// Covers a window destroyed without being closed. The members are still alive in the destructor's
// body, so the opener can be told and the slot freed.
FormCustomerManager::~FormCustomerManager()
{
    Notify_Opener();
}

// Keeps the plain texts for headerTitle() and headerText() and shows an escaped HTML form. Callers
// may pass m_title or m_line1 themselves, which makes the assignment a harmless self-assignment.
void FormCustomerManager::Set_Header(const QString& title, const QString& line1, const QString& line2)
{
    m_title = title;
    m_line1 = line1;
    m_line2 = line2;
    QString html = QStringLiteral("<b style='font-size:18pt;color:rgb(0,128,128)'>%1</b><hr>"
                                  "<span style='font-size:11pt;color:grey'>%2</span>")
                       .arg(title.toHtmlEscaped(), line1.toHtmlEscaped());
    if (!line2.isEmpty())
        html += QStringLiteral("<br><span style='font-size:11pt;color:grey'>%1</span>").arg(line2.toHtmlEscaped());
    m_header->setText(html);
}

// Gives m_logic the task first, then picks title, header and visible area by mode. Modes that
// start with a choice call Show_Choices, and the others go straight to an edit area.
void FormCustomerManager::Set_Form_Parameters(int mode, qint32 node, int callIndex, const QString& tableCode, int slot,
                                              const QString& callerNumber, const QString& deliveryAddress,
                                              qint32 callOrder)
{
    m_slot = slot;
    TavloContext& ctx = m_shell.context();
    try {
        m_logic.Set_Form_Parameters(mode, node, callIndex, tableCode, callerNumber, deliveryAddress, callOrder);
    } catch (const DbError& e) {
        Failed(QStringLiteral("FormCustomerManager.Set_Form_Parameters()"), e.message());
    }
    QString formatted;
    QString number = m_logic.callerNumber();
    // The formatted number is for display only; searches and the card use the raw one from
    // m_logic. An empty result falls back to the raw number, so the header still shows it.
    ModuleTavlo::Format_Phone_Number(ctx, number, formatted);
    if (formatted.isEmpty())
        formatted = m_logic.callerNumber();
    switch (mode) {
    case Mode::Unknown_Number:
        setWindowTitle(QStringLiteral("Bilinmeyen Telefon Numarası"));
        Set_Header(QStringLiteral("Tanımsız Telefon Numarası : ") + formatted, U(kUnknownLine));
        Show_Choices(false);
        break;
    case Mode::New_Customer:
        setWindowTitle(QStringLiteral("Yeni Müşteri Kaydı"));
        Set_Header(QStringLiteral("Yeni Müşteri Kaydı"), QString());
        m_back->hide();
        Show_Edit(1);
        break;
    case Mode::Update_Customer:
        setWindowTitle(QStringLiteral("Müşteri Bilgileri Güncelleme"));
        Set_Header(QStringLiteral("Müşteri Bilgileri Güncelleme"), QString());
        m_back->hide();
        Show_Edit(1);
        m_card->Load_Customer(node);
        // Has to follow Load_Customer: a FieldsChanged raised while loading would enable OK before
        // the user has edited anything.
        m_ok->Disable();
        break;
    case Mode::Common_Number: {
        setWindowTitle(QStringLiteral("Ortak telefon numarası / müşteri seçimi"));
        m_back->hide();
        m_new->setProperty("tag", QStringLiteral("CommonNumber"));
        m_new->show();
        m_text1->hide();
        // With the search box hidden the list moves up into its place, 350 - 8 - 16 = 326 high
        // instead of 290.
        m_customers->setGeometry(0, 8, kWidth, 350 - 8 - 16);
        Show_Edit(0);
        m_customers->LoadCustomers(QLatin1String(CustomerListLogic::kByPhone) + m_logic.callerNumber());
        // One entry means the number has a single owner so far, so the header offers to make it
        // shared by adding a customer. Other lengths ask which of the owners is meant.
        if (m_customers->ListLength() == 1)
            Set_Header(QStringLiteral("Yeni Ortak Numara Oluştur : ") + formatted,
                       QStringLiteral("Bu telefon numarasını ortak numara haline getirmek için yeni müşteri kaydedebilirsiniz."),
                       QStringLiteral("Ortak telefon numarası, pek çok müşterinin aynı mumaradan arama yaptığı durumları yönetir."));
        else
            Set_Header(QStringLiteral("Ortak Numara Seçimi : ") + formatted,
                       QStringLiteral("Bu telefon numarası birden fazla müşteri tarafından paylaşılıyor (ortak kullanılıyor)."),
                       QStringLiteral("Lütfen Seçilen çağrı veya siparişin hangi müşteriye ait olduğunu belirtin."));
        break;
    }
    case Mode::Fast_Sale:
        setWindowTitle(QStringLiteral("Hızlı Satış (Sıcak Satış)"));
        Set_Header(QStringLiteral("Hızlı Satış (Sıcak Satış)"), U(kOrderLine));
        Show_Choices(true);
        break;
    case Mode::Table_Bill:
        setWindowTitle(QStringLiteral("Adisyon Aç"));
        Set_Header(QStringLiteral("Adisyon Aç"), U(kBillLine));
        Show_Choices(true);
        break;
    case Mode::Assign_Table_Customer:
        setWindowTitle(QStringLiteral("Adisyona Müşterisini Ata / Değiştir"));
        Set_Header(QStringLiteral("Adisyon Müşterisi atama / değiştirme"),
                   QStringLiteral("Lütfen Adisyona (Siparişe) atanacak müşteriyi seçin."));
        // The tag travels to m_logic in New_Pressed. Here it is empty, and Confirm_Choice tells a
        // new card from a listed customer by m_cardFromNew instead.
        m_new->setProperty("tag", QString());
        m_new->show();
        m_back->hide();
        Open_Customer_Search();
        break;
    case Mode::Assign_Courier_Mode:
        setWindowTitle(QStringLiteral("Kurye (Teslimatçı) Ata"));
        Set_Header(QStringLiteral("Kurye (Teslimatçı) Seçimi"),
                   QStringLiteral("Lütfen listeden bir kurye (teslimatçı) seçin veya kartı okutun."));
        Show_Edit(2);
        m_couriers->LoadPorters(QString());
        break;
    default:
        break;
    }
}

// The comparison picks one half: false shows panels 0-2, where i >= 3 is false as well, and true
// shows 3-5.
void FormCustomerManager::Show_Choices(bool customers)
{
    for (int i = 0; i < 6; ++i)
        m_panels[size_t(i)]->setVisible(customers == (i >= 3));
}

// Shows one edit area and hides the other two; the choice panels are left as they are.
void FormCustomerManager::Show_Edit(int index)
{
    for (int i = 0; i < 3; ++i)
        m_edits[size_t(i)]->setVisible(i == index);
}

// An empty search text starts the list off, and the focus lets the user type or scan at once.
void FormCustomerManager::Open_Customer_Search()
{
    Show_Edit(0);
    m_customers->LoadCustomers(QString());
    m_text1->setFocus();
}

// Carries out a click on a choice panel. Panels 0, 1 and 4 lead to an edit area that OK completes,
// while 2, 3 and 5 finish the window and return before the buttons are touched.
void FormCustomerManager::Choose_Panel(int index)
{
    // Confirm_Choice reads this to tell panel 0 from panel 1, and while it is not negative a press
    // no longer highlights a panel.
    m_chosenPanel = index;
    m_back->Enable();
    for (QWidget* p : m_panels)
        p->hide();
    switch (index) {
    case 0:
        m_line1 = QStringLiteral("Lutfen, numaranın ekleneceği kişiyi seçin.");
        Set_Header(m_title, m_line1);
        Open_Customer_Search();
        break;
    case 1:
        Set_Header(m_title, QStringLiteral("Lutfen, kişi bilgilerini girin."));
        Show_Edit(1);
        m_card->Start_Edit();
        m_card->SetPreferedNumber(m_logic.callerNumber());
        m_card->SetAddress(m_logic.deliveryAddress());
        break;
    case 2:
    case 5:
        Finish();
        return;
    // A sale without a customer is created at once, with choice 0 and customer 0. Confirm_Choice
    // passes choice 1 for a listed customer and 2 for a newly saved one.
    case 3:
        hide();
        try {
            m_logic.Create_Order_For_Choice(0, 0);
        } catch (const DbError& e) {
            Failed(QStringLiteral("FormCustomerManager.Create_Order_For_Choice()"), e.message());
        }
        Finish();
        return;
    case 4:
        Set_Header(m_title, QStringLiteral("Lütfen listeden sipariş kaydetmek istediğiniz müşteriyi seçin"));
        m_new->setProperty("tag", QStringLiteral("AddNewCustomer"));
        m_new->show();
        Open_Customer_Search();
        break;
    default:
        return;
    }
    // Placed after the switch because filling the card in case 1 may raise FieldsChanged, which
    // enables OK.
    m_ok->Disable();
    m_ok->show();
    m_cancel->Enable();
    m_cancel->show();
}

// Returns to the choice panels of the current mode. Only modes that began with such panels have a
// case here.
void FormCustomerManager::Back_Pressed()
{
    for (QWidget* e : m_edits)
        e->hide();
    m_ok->Disable();
    m_back->Disable();
    m_chosenPanel = -1;
    switch (m_logic.mode()) {
    case Mode::Unknown_Number:
        Show_Choices(false);
        Set_Header(m_title, U(kUnknownLine));
        break;
    case Mode::Fast_Sale:
        Show_Choices(true);
        m_new->hide();
        Set_Header(m_title, U(kOrderLine));
        break;
    case Mode::Table_Bill:
        Show_Choices(true);
        Set_Header(m_title, U(kBillLine));
        break;
    default:
        break;
    }
}

// Opens an empty card from a list or panel. Back is hidden, so from here the user can only save or
// cancel.
void FormCustomerManager::New_Pressed()
{
    // This may change the mode, so it has to come before the mode test below. Confirm_Choice later
    // calls Restore_Mode to return from such a mode.
    m_logic.New_Pressed(m_new->property("tag").toString());
    m_cardFromNew = true;
    setWindowTitle(QStringLiteral("Yeni Müşteri Kaydı"));
    Set_Header(QStringLiteral("Yeni Müşteri Kaydı"), QString());
    m_back->hide();
    m_new->hide();
    for (QWidget* p : m_panels)
        p->hide();
    Show_Edit(1);
    m_ok->show();
    m_cancel->show();
    if (m_logic.mode() == Mode::New_For_Common)
        m_card->SetPreferedNumber(m_logic.callerNumber());
    m_card->Start_Edit();
}

// Runs the writes of the mode and closes the window only if they succeed. After a failure the
// window stays open with its input, so OK can be pressed again.
bool FormCustomerManager::Confirm_Choice()
{
    TavloContext& ctx = m_shell.context();
    const qint32 selected = m_customers->SelectedCustomer();
    // Taken before the writes, together with the card's customer, so that the handler can tell
    // whether Restore_Mode had already run when something threw.
    const int mode = m_logic.mode();
    const qint32 cardCustomer = m_card->customer();
    try {
        // One transaction for all of the OK; under the records' lock as numbers may be added.
        TransactionScope tx(ctx.db(), QLatin1String(ModuleTavlo::kRecordsLock));
        switch (m_logic.mode()) {
        case Mode::Unknown_Number:
            if (m_chosenPanel == 0)
                m_logic.Define_Number(selected, false);
            else if (m_chosenPanel == 1)
                m_logic.Define_Number(m_card->Save_Changes(), true);
            break;
        case Mode::New_Customer:
        case Mode::Update_Customer:
            m_card->Save_Changes();
            break;
        case Mode::Common_Number:
            m_logic.Assign_To_Call_Order(selected);
            break;
        case Mode::Fast_Sale:
        case Mode::Table_Bill:
            m_logic.Create_Order_For_Choice(1, selected);
            break;
        case Mode::Assign_Table_Customer:
            // After "Yeni" the new card is saved and becomes the bill's customer.
            m_logic.Assign_To_Table_Bill(m_cardFromNew ? m_card->Save_Changes() : selected);
            break;
        // The card is saved first because the order needs its id, and the mode is restored before
        // the order is created, so that m_logic works in the mode the window had before "Yeni".
        case Mode::New_For_Order: {
            const qint32 saved = m_card->Save_Changes();
            m_logic.Restore_Mode();
            m_logic.Create_Order_For_Choice(2, saved);
            break;
        }
        case Mode::New_For_Common: {
            const qint32 saved = m_card->Save_Changes();
            m_logic.Restore_Mode();
            m_logic.Assign_To_Call_Order(saved);
            break;
        }
        case Mode::Assign_Courier_Mode:
            break;
        default:
            break;
        }
        tx.commit();
    } catch (const DbError& e) {
        // Rolled back: the working mode and the card's customer as they were, for another try.
        if (m_logic.mode() != mode)
            m_logic.New_Pressed(m_new->property("tag").toString());
        // Save_Changes may have given the card the id of a record that was just rolled back, so
        // the card gets the id it held before.
        m_card->Forget_Save(cardCustomer);
        Failed(QStringLiteral("FormCustomerManager.Confirm_Choice()"), e.message());
        return false;
    }
    // The courier writes on its own: its SMS goes out after its commit.
    if (m_logic.mode() == Mode::Assign_Courier_Mode) {
        try {
            m_logic.Assign_Courier(m_courier);
        } catch (const DbError& e) {
            Failed(QStringLiteral("FormCustomerManager.Assign_Courier()"), e.message());
            return false;
        }
    }
    Finish();
    return true;
}

// Restarts one shared timer on each change, so a search runs only after a pause. Keys at 0, 200
// and 400 ms give a single search at 900 ms.
void FormCustomerManager::Text_Changed(int which)
{
    // Text set before the first activation starts no search.
    if (!m_activated)
        return;
    m_searchTimer.stop();
    m_searchFor = which;
    m_searchTimer.start();
}

void FormCustomerManager::Search_Timer()
{
    m_searchTimer.stop();
    if (m_searchFor == 1)
        m_customers->LoadCustomers(m_text1->text());
    else if (m_searchFor == 2)
        m_couriers->LoadPorters(m_text2->text());
}

// Lets a card scanned on panel 4 create the order directly, without opening the customer list. A
// database error keeps the text, while an unknown card clears the box for the next scan.
void FormCustomerManager::Loyalty_Entered()
{
    qint32 found = -1;
    try {
        found = m_logic.Find_Customer_By_Card(m_text3->text());
        if (found > 0)
            m_logic.Create_Order_For_Choice(1, found);
    } catch (const DbError& e) {
        Failed(QStringLiteral("FormCustomerManager.Loyalty_Entered()"), e.message());
        return;
    }
    if (found <= 0) {
        m_text3->clear();
        return;
    }
    Finish();
}

// Runs on each activation of the window, not just the first, so its steps have to bear repeating.
// If an unknown number turns out to have an owner the window finishes by itself; if that lookup
// fails, the choices stay available.
void FormCustomerManager::Activated()
{
    if (m_logic.mode() == Mode::Unknown_Number) {
        bool linked = false;
        try {
            linked = m_logic.Link_Known_Owner();
        } catch (const DbError& e) {
            Failed(QStringLiteral("FormCustomerManager.Activated()"), e.message());
        }
        if (linked) {
            Finish();
            return;
        }
    }
    if (m_logic.mode() == Mode::Assign_Courier_Mode && m_edits[2]->isVisible())
        m_text2->setFocus();
    if ((m_logic.mode() == Mode::Fast_Sale || m_logic.mode() == Mode::Table_Bill) && m_panels[4]->isVisible())
        m_text3->setFocus();
    if (m_edits[1]->isVisible())
        m_card->Start_Edit();
    m_activated = true;
}

bool FormCustomerManager::event(QEvent* e)
{
    // Deferred to the event loop because Activated may finish the window, which should not happen
    // while its activation event is being handled. With this as context the call is dropped if the
    // window is deleted first.
    if (e->type() == QEvent::WindowActivate)
        QTimer::singleShot(0, this, &FormCustomerManager::Activated);
    return QWidget::event(e);
}

// Makes the labels act like buttons: a press highlights, a release restores the colours and
// chooses. The event is passed on afterwards, not swallowed.
bool FormCustomerManager::eventFilter(QObject* watched, QEvent* e)
{
    for (int i = 0; i < 6; ++i) {
        if (watched != m_panels[size_t(i)])
            continue;
        auto* p = static_cast<QLabel*>(m_panels[size_t(i)]);
        if (e->type() == QEvent::MouseButtonPress && m_chosenPanel < 0)
            p->setStyleSheet(QStringLiteral("QLabel { border: 1px solid rgb(255,128,0); background: rgb(240,240,240); }"));
        else if (e->type() == QEvent::MouseButtonRelease) {
            p->setStyleSheet(QStringLiteral("QLabel { border: 1px solid rgb(208,208,208); background: rgb(250,250,250); }"));
            // A release outside the panel cancels the click. The choice is deferred because it
            // hides this label and may finish the window while the label's own event is still
            // being delivered.
            if (p->rect().contains(static_cast<QMouseEvent*>(e)->position().toPoint()))
                QTimer::singleShot(0, this, [this, i] { Choose_Panel(i); });
        }
    }
    return QWidget::eventFilter(watched, e);
}

void FormCustomerManager::closeEvent(QCloseEvent* e)
{
    Notify_Opener();
    QWidget::closeEvent(e);
}

// Ends the window after a finished or abandoned task. Deletion waits for the event loop, so
// callers such as Confirm_Choice can still return normally.
void FormCustomerManager::Finish()
{
    // A hidden window gets no close event: the opener is told here.
    Notify_Opener();
    hide();
    close();
    deleteLater();
}

// Reached from Finish, closeEvent and the destructor, often more than once for one window;
// m_notified lets only the first call through.
void FormCustomerManager::Notify_Opener()
{
    if (m_notified)
        return;
    // Set before the callback, so an opener that closes the window from inside it does not get a
    // second report or a second release of the slot.
    m_notified = true;
    Closing c;
    c.Target = m_logic.Notify_Target();
    c.Call_Index = m_logic.callIndex();
    c.Table_Code = m_logic.tableCode();
    c.Order = m_logic.createdOrder();
    c.Call = m_logic.createdCall();
    c.Default_Lines = m_logic.defaultLinesAdded();
    if (m_notify)
        m_notify(c);
    m_shell.Release_Customer_Window(m_slot);
}

// Logs and shows a failure but leaves the window as it is; the caller decides whether to stay open
// or finish.
void FormCustomerManager::Failed(const QString& where, const QString& message)
{
    ModuleTavlo::Write_Log(m_shell.context(), where, 0, message);
    m_shell.Show_Message(QStringLiteral("Poor.Png"), QStringLiteral("İşlem kaydedilemedi.\r\n") + message, 4);
}
