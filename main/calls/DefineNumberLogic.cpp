/*
 * Holds the decisions behind the unknown-number window, apart from its widgets. Set_Parameter
 * loads the call's number and the choices to offer; then Add_To_Existing, Bind_New_Customer or
 * Choose_Common ties the call to a customer. Those three record their outcome in Call_Bound and
 * Order_Attached, which Close reads to decide what to refresh and whether to report the number as
 * still unknown. Set_Parameter has to run first, because the other methods work with its Call,
 * Number and Slot.
 */
#include "DefineNumberLogic.h"

#include "CustomerCardLogic.h"
#include "Database.h"

#include <QSqlQuery>

using namespace ModuleCallManuplate;

DefineNumberLogic::DefineNumberLogic(Intake& intake, Host host) : m_intake(intake), m_host(std::move(host)) {}

void DefineNumberLogic::Set_Parameter(long call, int slot, bool commonNumber)
{
    Call = call;
    Slot = slot;
    Common_Number = commonNumber;
    Database& db = m_intake.db();
    const QVariant stored =
        db.scalar(QStringLiteral("SELECT CAL_Telekom_ID FROM CALLS WHERE CAL_Sequence = ?"), {qlonglong(call)});
    // Without a stored number the texts and entries stay as they were, but Call and Slot are
    // already set, so Close can still release the slot.
    if (!stored.isValid())
        return;
    Number = stored.toString();
    Formatted_Number = m_host.Format_Number ? m_host.Format_Number(Number) : Number.trimmed();
    Caption = QStringLiteral("Tanımsız Numara : ") + Formatted_Number;
    Entries.clear();
    if (commonNumber) {
        Heading = QStringLiteral("Mükerrer Telefon Numarası :");
        Explanation = QStringLiteral("Bu telefon numarası birden fazla kayıtta bulundu.Lütfen siparişin oluşturulacağı "
                                     "müşteriyi seçin.");
        // Every customer of the number is offered: the one who called may be any of them.
        QSqlQuery q = db.query(QStringLiteral("SELECT CST_Sequence, CST_Subscriber_Code, CST_Name, CST_Distinc_Address "
                                              "FROM CUSTOMERS INNER JOIN CLIDATA "
                                              "ON CUSTOMERS.CST_Sequence = CLIDATA.CLI_Customer_Sequence "
                                              "WHERE CLI_Phone_Number = ? ORDER BY CST_Sequence"),
                               {Number.trimmed()});
        while (q.next()) {
            const long seq = long(q.value(0).toLongLong());
            // A customer may hold the number in more than one CLIDATA row. The ORDER BY puts such
            // rows next to each other, so comparing with the last entry is enough: 7, 7, 9 gives
            // two entries.
            if (!Entries.empty() && Entries.back().Sequence == seq)
                continue;
            Entries.push_back({q.value(1).toString() + QLatin1Char(' ') + q.value(2).toString(), q.value(3).toString(),
                               Common_Customer, seq});
        }
        return;
    }
    Heading = QStringLiteral("Tanımsız Telefon Numarası :");
    Explanation = QStringLiteral("Bu telefon numarası, veri tabanınızda yer alan müşteri kayıtlarından hiçbirinde "
                                 "tanımlı değil.");
    // These entries stand for actions rather than customers, so their sequence is -1.
    Entries = {
        {QStringLiteral("Bu mevcut bir kişiye ait yeni bir telefon numarasıdır"),
         QStringLiteral("Bu telefon numarasını, mevcut bir kişi (müşteri) kaydına eklemek için buraya tıklayın."),
         Existing_Customer, -1},
        {QStringLiteral("Bu telefon numarası tamamen yeni bir kişiye aittir"),
         QStringLiteral("Yeni bir kişi (müşteri) kaydı eklemek için buraya tıklayın."), New_Customer, -1},
        {QStringLiteral("Bu telefon numarasını kaydetmek istemiyorum"),
         QStringLiteral("İşlem yapmadan formu kapatmak için buraya tıklayın."), Do_Not_Save, -1},
    };
}

// The result has three forms: nullopt when no customer was given, the refusal text when the number
// does not fit on the card, and an empty text when the number was stored and the call assigned. A
// caller must therefore tell an empty text from nullopt.
std::optional<QString> DefineNumberLogic::Add_To_Existing(long customer, CustomerCardLogic& card)
{
    if (customer <= 0)
        return std::nullopt;
    Database& db = m_intake.db();
    // The card shows and saves eight numbers; a ninth stored beside them would never be seen,
    // so the card's own rule decides whether the number fits.
    card.Load_Customer(customer);
    QString refusal;
    // This only asks the card whether the number fits; the row itself is inserted below. A refusal
    // returns before anything has been written here.
    const bool fits = card.Add_Phone_Number(Number.trimmed(), &refusal);
    card.Init_FormFields();
    if (!fits)
        return refusal;
    {
        // The new number and the reset live status are committed together, so neither is stored
        // without the other.
        TransactionScope tx(db);
        const QVariant top = db.scalar(QStringLiteral("SELECT MAX(CLI_Sub_Sequence) FROM CLIDATA "
                                                      "WHERE CLI_Customer_Sequence = ?"),
                                       {qlonglong(customer)});
        // Numbering continues after the highest sub-sequence: a maximum of 2 gives 3. A customer
        // without numbers has a null maximum and starts at 0.
        const int sub = top.isValid() && !top.isNull() ? top.toInt() + 1 : 0;
        db.execute(QStringLiteral("INSERT INTO CLIDATA (CLI_Customer_Sequence, CLI_Sub_Sequence, CLI_Phone_Number, "
                                  "CLI_Flag_IVR) VALUES (?, ?, ?, 0)"),
                   {qlonglong(customer), sub, Number});
        // The web service learns the customer's numbers from the live status.
        db.execute(QStringLiteral("UPDATE CUSTOMERS SET CST_Live_Status = 0 WHERE CST_Sequence = ?"),
                   {qlonglong(customer)});
        tx.commit();
    }
    // Sent after the commit, so that a receiver reading the customer finds the new number.
    if (const auto& routing = m_intake.environment().Message_Routing)
        routing(Route_Customer_Changed, customer, 0, 0);
    // An order still open today turns this into a repeat call on that order: 812 is passed with
    // Repeat_Call, while none found gives Ordinary_Call and -1.
    const long open = m_intake.Find_Open_Order_Today(customer);
    const long linked = m_intake.AssignCallToCustomer(Call, customer, false, open > 0 ? Repeat_Call : Ordinary_Call,
                                                      open > 0 ? open : -1, false);
    Order_Attached = linked > 0;
    Call_Bound = true;
    m_intake.Bind_Number_To_Customer(Number, customer);
    return QString();
}

// Unlike the other two ways of assigning a call, this one does not look for an order open today
// and passes -1 for both the call kind and the order.
void DefineNumberLogic::Bind_New_Customer(long customer)
{
    if (customer <= 0)
        return;
    const long linked = m_intake.AssignCallToCustomer(Call, customer, false, -1, -1, false);
    Order_Attached = linked > 0;
    m_intake.Bind_Number_To_Customer(Number, customer);
    Call_Bound = true;
}

// The number is not bound to the chosen customer here, because several customers share it; the
// choice holds for this call only.
void DefineNumberLogic::Choose_Common(long customer)
{
    Call_Bound = true;
    const long open = m_intake.Find_Open_Order_Today(customer);
    const bool withOrder = open > 0;
    // The last argument follows withOrder here, whereas the other two methods pass false.
    const long linked = m_intake.AssignCallToCustomer(Call, customer, false, withOrder ? Repeat_Call : Ordinary_Call,
                                                      withOrder ? open : -1, withOrder);
    Order_Attached = linked > 0;
}

void DefineNumberLogic::Close()
{
    // A second call does nothing, so the lists are not rebuilt, the number not reported and the
    // slot not released twice.
    if (Closed)
        return;
    Closed = true;
    // While the order list is being edited, both refreshes are skipped. A host without this
    // callback counts as not editing.
    const bool editMode = m_host.Order_List_In_Edit_Mode && m_host.Order_List_In_Edit_Mode();
    if (!editMode) {
        if (m_host.Build_CallList)
            m_host.Build_CallList();
        if (Order_Attached && m_host.Prepare_Order_List)
            m_host.Prepare_Order_List();
    }
    // Reached with no customer assigned, for instance after the do-not-save choice, so the call is
    // announced as still unknown.
    if (!Call_Bound) {
        if (const auto& routing = m_intake.environment().Message_Routing)
            routing(Route_Unknown_Number, Call, 0, 0);
    }
    // The slot is released on every first close, whatever was chosen, and only after the refreshes
    // and the message.
    m_intake.Popups.ReleasePopupSlot(Slot);
}
