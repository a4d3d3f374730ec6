#include "OrderWindowLogic.h"

#include "BillFate.h"
#include "CheckoutStore.h"
#include "CommitFate.h"
#include "Database.h"
#include "ModuleLocalization.h"
#include "ModuleTavloRecords.h"
#include "OrderLinesLogic.h"
#include "OrderPrinting.h"
#include "TavloAccounting.h"
#include "TavloContext.h"
#include "TavloPreferences.h"
#include "Texts.h"

#include <QSqlQuery>
#include <algorithm>

namespace {

bool Closed(int status)
{
    return status == 8 || status == 9;
}

bool Platform_Order(int type)
{
    return type == 3 || type == 5;
}

// A line changed here was changed or removed elsewhere, or a checkout met lines another
// terminal changed: the save's transaction is rolled back.
struct Line_Refused {};
struct Changed_Meanwhile {};

} // namespace

OrderWindowLogic::OrderWindowLogic(TavloContext& ctx, OrderLinesLogic& lines)
    : m_ctx(ctx), m_lines(lines), m_now([] { return QDateTime::currentDateTime(); })
{
}

void OrderWindowLogic::Set_Form_Parameters(int slot, qint32 order, qint32 call, bool autoPrint, Source source)
{
    m_slot = slot;
    m_order = order;
    m_call = call;
    m_autoPrint = autoPrint;
    m_source = source;
    m_defaultLines = false;
}

void OrderWindowLogic::Clear()
{
    m_order = -1;
    m_loaded = false;
    m_closedElsewhere.clear();
    m_unknownText.clear();
    m_customer = 0;
    m_customerType = 0;
    m_debit = m_credit = Money();
    m_shared = false;
    m_headerText.clear();
    m_customerText.clear();
    m_port.clear();
    m_current = {};
    m_current.Editable = false;
    m_fields = {};
    m_changed = false;
    m_defaultLines = false;
    m_lines.Initialize_Component();
    m_lines.Discard_Order_Detail();
    m_lines.SetStatus(0, false);
    m_lines.CalculateTotals();
}

bool OrderWindowLogic::Load_Order()
{
    m_loaded = false;
    m_closedElsewhere.clear();
    Database& db = m_ctx.db();
    QSqlQuery q = db.query(
        QStringLiteral("SELECT ORH_Customer, ORH_Delivery_Address, ORH_Address_Description, ORH_Porter_Employee, "
                       "ORH_Status, ORH_Type, ORH_Target_Date, ORH_Target_Hour, ORH_Target_Minute, ORH_LoyalityId, "
                       "ORH_ysOrderId, ORH_Delivery_Date, ORH_Delivery_Hour, ORH_Delivery_Minute, ORH_Toll_Collected, "
                       "ORH_PayMethod, ORH_Common_Sequence, ORH_Table_Code, ORH_Order_Hour, ORH_Order_Minute, ORH_Note, "
                       "CST_Subscriber_Code, CST_Name, CST_Record_Type, CST_Discount_Ratio_1, CST_Total_Debit, "
                       "CST_Total_Credit, CAL_Telekom_ID, CAL_Port_Number, CAL_Call_Type "
                       "FROM ((ORDERS_H INNER JOIN CUSTOMERS ON CUSTOMERS.CST_Sequence = ORDERS_H.ORH_Customer) "
                       "LEFT JOIN CALLS ON ORDERS_H.ORH_Sequence = CALLS.CAL_Order_Sequence) "
                       "WHERE ORH_Sequence = ? ORDER BY CAL_Sequence"),
        {qlonglong(m_order)});
    if (!q.next()) {
        // Nothing of the order shown before may stay under this number.
        const qint32 missing = m_order;
        Clear();
        m_order = missing;
        return false;
    }
    const auto text = [&](int i) { return q.value(i).isNull() ? QString() : q.value(i).toString(); };
    m_customer = q.value(0).toInt();
    m_customerType = q.value(23).toInt();
    m_debit = m_customerType == 0 ? Money::fromVariant(q.value(25)) : Money();
    m_credit = m_customerType == 0 ? Money::fromVariant(q.value(26)) : Money();
    m_fields = {};
    m_fields.Delivery_Address = text(1);
    m_fields.Address_Description = text(2);
    m_fields.Note = text(20);
    m_fields.Loyalty_Id = text(9);
    m_fields.Courier = q.value(3).toInt();
    m_fields.Pay_Method = q.value(15).toInt();
    m_fields.Target_Date = db.dialect().readDateTime(q.value(6)).date();
    m_fields.Target_Hour = q.value(7).toInt();
    m_fields.Target_Minute = q.value(8).toInt();
    m_discount = q.value(24).isNull() ? 0.0f : q.value(24).toFloat();
    m_orderHour = q.value(18).toInt();
    m_orderMinute = q.value(19).toInt();
    m_shared = q.value(16).toInt() != 0;

    ModuleOrderHandler::Current_Order c;
    c.Status = quint8(q.value(4).toInt());
    c.Previous_Status = c.Status;
    c.Order_Type = quint8(q.value(5).toInt());
    c.Editable = Editable_Status(c.Status);
    c.Delivery_Date = db.dialect().readDateTime(q.value(11)).date();
    if (c.Status == 8) {
        c.Delivery_Hour = quint8(q.value(12).toInt());
        c.Delivery_Minute = quint8(q.value(13).toInt());
        c.Toll_Collected = SqlDialect::readBool(q.value(14));
        c.Pay_Method = quint8(q.value(15).toInt());
    }
    c.Table_Code = text(17);
    c.Platform_Order_Id = text(10);

    // The header text from the call; the order's type may replace it below.
    m_headerText.clear();
    if (!q.value(29).isNull()) {
        switch (q.value(29).toInt()) {
        case 0:
        case 5: {
            QString number = text(27);
            QString formatted;
            m_headerText = ModuleTavlo::Format_Phone_Number(m_ctx, number, formatted) ? formatted : number;
            break;
        }
        case 1: m_headerText = QStringLiteral("SICAK SATIŞ"); break;
        case 2: m_headerText = QStringLiteral("ON-LINE SATIŞ"); break;
        case 3: m_headerText = QStringLiteral("YS:") + c.Platform_Order_Id; break;
        case 7: m_headerText = QStringLiteral("YEMEK MOTORU"); break;
        case 4: m_headerText = QStringLiteral("ÇİZELGELİ SİPARİŞ"); break;
        default: break;
        }
    }
    m_port = text(28);
    if (m_customer != m_ctx.Fast_Sale_Customer) {
        if (!q.value(22).isNull())
            m_customerText = text(22);
        else if (!q.value(21).isNull())
            m_customerText = text(21) + QLatin1Char(' ');
        else
            m_customerText.clear();
    } else {
        m_customerText = c.Order_Type == 0 ? QStringLiteral("TANIMSIZ TELEFON NUMARASI - LÜTFEN TANIMLAYIN !")
                                           : QStringLiteral("BİLİNMEYEN MÜŞTERİ");
    }
    q.finish();

    const auto& profile = m_ctx.Profile;
    switch (c.Order_Type) {
    case 1: {
        const QVariant name = db.scalar(QStringLiteral("SELECT TBL_Description FROM TABLEDEFS WHERE TBL_Code = ?"),
                                        {Texts::bound(c.Table_Code)});
        if (name.isValid())
            m_headerText = name.toString();
        m_vatIndex = profile.VAT_Index_On_Sale_Inner;
        break;
    }
    case 2:
    case 6:
        m_headerText = QStringLiteral("SICAK SATIŞ");
        m_fields.Service = c.Order_Type;
        m_vatIndex = c.Order_Type == 2 ? profile.VAT_Index_On_Sale_Outer : profile.VAT_Index_On_Sale_Inner;
        break;
    case 3:
        m_headerText = QStringLiteral("YS:") + c.Platform_Order_Id;
        m_vatIndex = profile.VAT_Index_On_Sale_Outer;
        break;
    case 4:
        m_headerText = QStringLiteral("ÇİZELGELİ SİPARİŞ");
        m_vatIndex = profile.VAT_Index_On_Sale_Outer;
        break;
    case 5:
        m_headerText = QStringLiteral("YEMEK MOTORU");
        m_vatIndex = profile.VAT_Index_On_Sale_Outer;
        break;
    case 0:
        m_vatIndex = profile.VAT_Index_On_Sale_Outer;
        break;
    default:
        m_vatIndex = 0;
        break;
    }

    const CheckoutStore::Payments paid = CheckoutStore::Read_Payments(db, m_order);
    for (const Money& amount : paid)
        c.Total_Collected += amount;
    m_current = c;
    m_storedStatus = c.Status;

    m_lines.Initialize_Component();
    m_lines.SetDiscount(m_discount);
    m_lines.SetVatIndex(m_vatIndex, false);
    m_lines.Load_Order_Detail(m_order, c.Editable);
    m_lines.SetStatus(c.Status, c.Editable);
    m_lines.CalculateTotals();
    m_loaded = true;
    m_changed = false;
    m_unknownText.clear();
    return true;
}

bool OrderWindowLogic::Checkout_Enabled(Money grandTotal) const
{
    return m_current.Status < 8 && grandTotal > Money() && m_ctx.Current_Operator.May_Collect;
}

void OrderWindowLogic::Courier_Changed(qint32 courier)
{
    m_fields.Courier = courier;
    m_changed = true;
    if (m_current.Order_Type != 1 && courier > 0 && m_current.Status < 4)
        m_current.Status = 4;
}

int OrderWindowLogic::Service_Changed(int service)
{
    m_fields.Service = service;
    m_changed = true;
    m_vatIndex = service == 6 ? m_ctx.Profile.VAT_Index_On_Sale_Inner : m_ctx.Profile.VAT_Index_On_Sale_Outer;
    return m_vatIndex;
}

void OrderWindowLogic::Hook() const
{
    if (Statement_Hook)
        Statement_Hook();
}

OrderWindowLogic::Result OrderWindowLogic::Save_Order(bool checkAddress, bool skipPrinting)
{
    // A table's bill never saved keeps its table only with something on it: saved empty, the
    // table would stay occupied by a bill the kitchen never got.
    if (m_current.Order_Type == 1 && Never_Saved() && m_lines.Line_Count() == 0)
        return {Outcome::Empty_Bill, {}};
    ModuleOrderHandler::Current_Order next = m_current;
    if (next.Status < 2 && !Platform_Order(next.Order_Type))
        next.Status = 2;
    return Write(next, checkAddress, skipPrinting, nullptr);
}

OrderWindowLogic::Result OrderWindowLogic::Cancel_Order()
{
    ModuleOrderHandler::Current_Order next = m_current;
    next.Status = 9;
    next.Delivery_Hour = next.Delivery_Minute = 0;
    next.Toll_Collected = false;
    next.Total_Collected = Money();
    next.Pay_Method = 0;
    m_changed = true;
    return Write(next, false, false, nullptr);
}

OrderWindowLogic::Result OrderWindowLogic::Close_Paid_Order(const CheckoutLogic::Close_Result& close)
{
    ModuleOrderHandler::Current_Order next = m_current;
    if (close.Closed && close.Closes_Bill) {
        const QDateTime now = m_now();
        next.Status = 8;
        next.Delivery_Date = now.date();
        next.Delivery_Hour = quint8(now.time().hour());
        next.Delivery_Minute = quint8(now.time().minute());
        next.Toll_Collected = true;
        next.Total_Collected = std::min(close.Collected_Total, m_lines.GrandTotal());
        next.Pay_Method = quint8(std::max(0, int(close.First_Pay_Type) - 1));
    }
    return Write(next, false, false, &close);
}

// What one run of a save's transaction read and wrote, kept for after the commit.
struct OrderWindowLogic::Write_Run {
    Result result;
    OrderLinesLogic::Merged_Save saved;
    // The kitchen's part of this save, compared in its transaction.
    std::shared_ptr<const Prepared_Work_Orders> kitchen;
    // Whether this save prints the kitchen's part: what is prepared is recorded as sent, so it
    // is prepared only when it is printed right after.
    bool printsKitchen = false;
    qint32 customer = 0;
    QString tableCode;
    // The transaction's mark, asked about when its commit answer is lost; null on SQLite.
    QVariant mark;
};

int OrderWindowLogic::Type_To_Store(const ModuleOrderHandler::Current_Order& next) const
{
    return (next.Order_Type == 2 || next.Order_Type == 6) && (m_fields.Service == 2 || m_fields.Service == 6)
        ? m_fields.Service
        : next.Order_Type;
}

bool OrderWindowLogic::Lock_For_Write(const ModuleOrderHandler::Current_Order& next, Write_Run& run)
{
    Database& db = m_ctx.db();
    Hook();
    // The mark rides on the lock's read: no round trip of its own.
    QSqlQuery q = db.query(QStringLiteral("SELECT ORH_Status, ORH_Customer, ORH_Table_Code, ")
                               + db.dialect().transactionMark()
                               + QStringLiteral(" FROM ORDERS_H WHERE ORH_Sequence = ?") + db.dialect().rowLockClause(),
                           {qlonglong(m_order)});
    if (!q.next()) {
        run.result.Status = Outcome::Order_Missing;
        return false;
    }
    const int stored = q.value(0).toInt();
    run.customer = q.value(1).toInt();
    // The bill's table is the floor's to change (moves, merges): a window never writes
    // back the table it loaded.
    run.tableCode = q.value(2).isNull() ? next.Table_Code : q.value(2).toString();
    run.mark = q.value(3);
    q.finish();
    if (Closed(stored) && !Closed(m_storedStatus)) {
        run.result.Status = Outcome::Closed_Elsewhere;
        return false;
    }
    return true;
}

bool OrderWindowLogic::Write_Checkout(const CheckoutLogic::Close_Result& close, Write_Run& run)
{
    Database& db = m_ctx.db();
    // A bill is closed for the lines the checkout was given, not for lines another
    // terminal added meanwhile.
    QSet<qint32> known = m_lines.loadedIdentifiers();
    for (int i = 0; i < m_lines.Line_Count(); ++i)
        known.insert(m_lines.lines()[size_t(i)].Unique_Identifier);
    bool unseen = false;
    db.forEachRow(QStringLiteral("SELECT ORD_Unique_Identifier FROM ORDERS_D WHERE ORD_Sequence = ?"),
                  {qlonglong(m_order)},
                  [&](const QSqlQuery& row) { unseen = unseen || !known.contains(row.value(0).toInt()); });
    if (unseen) {
        run.result.Status = Outcome::Changed_Elsewhere;
        return false;
    }
    Hook();
    const CheckoutStore::Lock_Result lock = CheckoutStore::Lock_Payments(db, m_order, close.Loaded);
    if (lock.State != CheckoutStore::Lock_State::Unchanged) {
        run.result.Status = Outcome::Collected_Elsewhere;
        return false;
    }
    Hook();
    CheckoutStore::Write_Payments(db, m_order, close);
    return true;
}

void OrderWindowLogic::Write_Header(const ModuleOrderHandler::Current_Order& next, const Write_Run& run)
{
    Database& db = m_ctx.db();
    Hook();
    const Fields& f = m_fields;
    const SqlDialect& d = db.dialect();
    db.execute(
        QStringLiteral("UPDATE ORDERS_H SET ORH_Order_Total = ?, ORH_Order_VAT = ?, ORH_Grand_Total = ?, "
                       "ORH_Delivery_Address = ?, ORH_Address_Description = ?, ORH_Porter_Employee = ?, "
                       "ORH_TV_Price_Rank = 0, ORH_Target_Date = ?, ORH_Target_Hour = ?, ORH_Target_Minute = ?, "
                       "ORH_Status = ?, ORH_Delivery_Date = ?, ORH_Delivery_Hour = ?, ORH_Delivery_Minute = ?, "
                       "ORH_Toll_Collected = ?, ORH_Total_Collected = ?, ORH_PayMethod = ?, "
                       "ORH_Status_Changed = ?, ORH_Table_Code = ?, ORH_Note = ?, ORH_LoyalityId = ?, "
                       "ORH_Note_Complaint = '', ORH_Cancel_Reason = '', ORH_MDP_Group = 0, ORH_MDP_Sequence = 0, "
                       "ORH_Type = ?, ORH_Lat = 0, ORH_Lon = 0, ORH_Total_Pieces = 0, ORH_Last_Writer = ? "
                       "WHERE ORH_Sequence = ?"),
        {run.saved.Totals.Net.toVariant(), run.saved.Totals.VAT.toVariant(), run.saved.Totals.Grand.toVariant(),
         Texts::bound(f.Delivery_Address.left(kAddressSize)), Texts::bound(f.Address_Description.left(kAddressSize)),
         qlonglong(f.Courier), d.bindDate(f.Target_Date), f.Target_Hour, f.Target_Minute, int(next.Status),
         d.bindDate(next.Delivery_Date), int(next.Delivery_Hour), int(next.Delivery_Minute),
         SqlDialect::bindBool(next.Toll_Collected), next.Total_Collected.toVariant(), f.Pay_Method,
         SqlDialect::bindBool(next.Status != next.Previous_Status), Texts::bound(run.tableCode),
         Texts::bound(f.Note.left(kNoteSize)), Texts::bound(f.Loyalty_Id.left(kLoyaltySize)), Type_To_Store(next),
         m_ctx.Terminal_ID, qlonglong(m_order)});
}

void OrderWindowLogic::Write_In_Transaction(const ModuleOrderHandler::Current_Order& next,
                                            const CheckoutLogic::Close_Result* close, Write_Run& run)
{
    run.result = {};
    if (!Lock_For_Write(next, run))
        return;
    if (close && !Write_Checkout(*close, run))
        return;
    Hook();
    run.saved = m_lines.Write_Merged(m_order, close != nullptr);
    // Payments written above go back with the rest.
    if (!run.saved.Refusal.isEmpty())
        throw Line_Refused{};
    // A bill is closed for the lines the checkout was given, not for lines another
    // terminal changed or removed meanwhile.
    if (close && run.saved.Others_Met)
        throw Changed_Meanwhile{};
    if (close && !(close->Closed && close->Closes_Bill)) {
        run.result.Status = Outcome::Partial;
        return;
    }
    Write_Header(next, run);
    OrderPrinting* printing = m_ctx.Order_Printing;
    if (run.printsKitchen && printing) {
        Hook();
        run.kitchen = printing->Prepare_Work_Orders(m_order, next.Status == 9);
    }
    TavloAccounting::Environment env = TavloAccounting::Environment_Of(m_ctx);
    env.Statement_Hook = Statement_Hook;
    TavloAccounting::Post_Order(m_ctx.db(), env, m_order);
    run.result.Status = Outcome::Saved;
}

OrderWindowLogic::Result OrderWindowLogic::Show_Closed_Elsewhere(Result result)
{
    // The window shows the bill as stored, read-only (closed: no payment is offered), and
    // says where it went; nothing of this save is kept.
    const QString loadedTable = m_current.Table_Code;
    try {
        result.Error = BillFate::Read(m_ctx.db(), m_order, loadedTable).Sentence;
        Load_Order();
    } catch (const DbError& e) {
        return {Outcome::Failed, e.message()};
    }
    m_closedElsewhere =
        result.Error.isEmpty() ? QStringLiteral("Adisyon bu arada başka bir terminalde kapatıldı.") : result.Error;
    return result;
}

OrderWindowLogic::Result OrderWindowLogic::Show_Stored_After_Unknown(QString unknownText)
{
    // What the save owes after its commit goes out only once the server tells that it committed;
    // what is stored is what the window shows from now on.
    Result result{Outcome::Unknown, unknownText, false};
    // What the server told while the bill could not be read yet is said with the bill.
    result.Commit = m_toldBefore;
    result.Kitchen_Sent = m_toldKitchenBefore;
    Settle_Commits(result);
    try {
        Load_Order();
        // The server can be back for the read and not yet for the question before it (the
        // connection opened again in between): asked once more, and what a commit it now tells
        // of stored is read again.
        if (Commit_Unsettled()) {
            const std::size_t owed = m_unsettled.size();
            Settle_Commits(result);
            if (m_unsettled.size() != owed)
                Load_Order();
        }
        result.Stored_Shown = true;
        m_toldBefore = Commit_Known::Not_Known;
        m_toldKitchenBefore = false;
    } catch (const DbError&) {
        m_unknownText = std::move(unknownText);
        m_toldBefore = result.Commit;
        m_toldKitchenBefore = result.Kitchen_Sent;
    }
    return result;
}

void OrderWindowLogic::Hold_Unsettled(const ModuleOrderHandler::Current_Order& next, const Write_Run& run,
                                      bool checkAddress, bool skipPrinting, bool wasChanged)
{
    // Only a run that reached its commit owes anything; without a mark nothing can be asked.
    if (run.result.Status != Outcome::Saved || run.mark.isNull())
        return;
    Unsettled_Commit u;
    u.Mark = run.mark;
    u.Order = m_order;
    u.Cancelled = next.Status == 9;
    u.Prints_Kitchen = run.printsKitchen;
    // The same conditions as Adopt_Written's, of the save as it was sent.
    const int type = Type_To_Store(next);
    const bool addressMissing = checkAddress && type == 0 && m_fields.Delivery_Address.trimmed().isEmpty();
    u.Fiche = !Platform_Order(type) && !skipPrinting && wasChanged && !addressMissing && next.Status < 3 && m_autoPrint;
    u.Message = !addressMissing && m_source == Source::Dine_Out;
    u.Customer = run.customer;
    u.Status = next.Status;
    u.Previous_Status = next.Previous_Status;
    m_unsettled.push_back(std::move(u));
}

void OrderWindowLogic::Settle_Commits(Result& result)
{
    OrderPrinting* printing = m_ctx.Order_Printing;
    while (!m_unsettled.empty()) {
        const CommitFate::Fate fate = CommitFate::Of(m_ctx.db(), m_unsettled.front().Mark);
        if (fate == CommitFate::Fate::Open) {
            result.Commit = Commit_Known::Not_Known;
            result.Kitchen_Owed = std::any_of(m_unsettled.begin(), m_unsettled.end(),
                                              [](const Unsettled_Commit& u) { return u.Prints_Kitchen; });
            return;
        }
        // Taken off first: whatever its steps meet, they are not taken twice.
        const Unsettled_Commit u = std::move(m_unsettled.front());
        m_unsettled.erase(m_unsettled.begin());
        result.Kitchen_Sent = false;
        if (fate == CommitFate::Fate::Aborted) {
            // Its kitchen comparison went back with it: the sheet lists lines nobody stored.
            result.Commit = Commit_Known::Not_Stored;
            continue;
        }
        result.Commit = Commit_Known::Stored;
        if (u.Order == m_order)
            m_defaultLines = false;
        if (printing && u.Fiche) {
            try {
                printing->Print_Order_Fiche(u.Order);
            } catch (const DbError&) {
                // The save stands; the fiche can be printed from the window.
            }
        }
        // Its sheets were written owed with it: they go out from there, once across programs.
        if (printing && u.Prints_Kitchen) {
            printing->Print_Work_Orders(u.Order, u.Cancelled, true, nullptr);
            result.Kitchen_Sent = true;
        }
        if (u.Message && m_ctx.Send_Order_Message)
            m_ctx.Send_Order_Message(u.Order, u.Customer, u.Status, u.Previous_Status);
    }
}

OrderWindowLogic::Result OrderWindowLogic::Adopt_Written(const ModuleOrderHandler::Current_Order& next, Write_Run& run,
                                                         bool checkAddress, bool skipPrinting, bool wasChanged)
{
    Result result = run.result;
    m_lines.Adopt_Saved(std::move(run.saved));
    m_current = next;
    m_current.Table_Code = run.tableCode;
    m_storedStatus = next.Status;
    m_current.Order_Type = quint8(Type_To_Store(next));
    m_current.Editable = Editable_Status(m_current.Status);
    m_lines.SetStatus(m_current.Status, m_current.Editable);
    // The row stays written; the operator completes the address and saves again.
    if (checkAddress && m_current.Order_Type == 0 && m_fields.Delivery_Address.trimmed().isEmpty())
        result.Status = Outcome::Address_Missing;

    OrderPrinting* printing = m_ctx.Order_Printing;
    if (!Platform_Order(m_current.Order_Type) && !skipPrinting && printing && wasChanged
        && result.Status == Outcome::Saved && m_current.Status < 3 && m_autoPrint) {
        try {
            printing->Print_Order_Fiche(m_order);
        } catch (const DbError&) {
            // The save stands and its kitchen sheet is owed: that is what the operator hears;
            // the fiche can be printed from the window.
        }
    }
    if (run.printsKitchen && printing)
        printing->Print_Work_Orders(m_order, m_current.Status == 9, true, run.kitchen.get());
    result.No_Kitchen_Printer = Tell_No_Kitchen_Printer(skipPrinting);
    if (result.Status == Outcome::Saved) {
        m_changed = false;
        m_defaultLines = false;
        if (m_source == Source::Dine_Out && m_ctx.Send_Order_Message)
            m_ctx.Send_Order_Message(m_order, run.customer, m_current.Status, m_current.Previous_Status);
    }
    return result;
}

void OrderWindowLogic::Take_Kitchen_Printer_Choice()
{
    // A kitchen printer chosen in TavloConsole while this till runs without one is taken at the
    // next save, not at the next start.
    OrderPrinting* printing = m_ctx.Order_Printing;
    try {
        if (!printing || printing->Kitchen_Printer_Chosen())
            return;
        TavloPreferences::POS_Settings stored = m_ctx.POS;
        TavloPreferences::Reload_Work_Order_Printer(m_ctx.db(), stored);
        // Only a style chosen there is taken; none leaves what the till holds.
        if (stored.Work_Order_Printing_Style > 0) {
            m_ctx.POS.Work_Order_Printing_Style = stored.Work_Order_Printing_Style;
            m_ctx.POS.Work_Order_Printer = stored.Work_Order_Printer;
        }
    } catch (const DbError&) {
        // The settings read before stand; the save itself says what the server does.
    }
}

bool OrderWindowLogic::Tell_No_Kitchen_Printer(bool skipPrinting)
{
    // A new database sends orders on to the kitchen's stage and prints nothing: the operator
    // hears it once, not at every save.
    OrderPrinting* printing = m_ctx.Order_Printing;
    if (!printing || m_ctx.Kitchen_Printer_Notice_Given || skipPrinting || m_current.Status < 2 || m_current.Status > 7
        || m_lines.Line_Count() == 0)
        return false;
    try {
        if (printing->Kitchen_Printer_Chosen())
            return false;
    } catch (const DbError&) {
        return false; // the save stands; the question comes again with the next save
    }
    m_ctx.Kitchen_Printer_Notice_Given = true;
    return true;
}

OrderWindowLogic::Result OrderWindowLogic::Write(const ModuleOrderHandler::Current_Order& next, bool checkAddress,
                                                 bool skipPrinting, const CheckoutLogic::Close_Result* close)
{
    // A bill closed elsewhere is shown read-only: nothing of this window is written any more.
    if (!m_closedElsewhere.isEmpty())
        return {Outcome::Closed_Elsewhere, m_closedElsewhere};
    // The window still shows what it had before a save whose outcome is unknown: written now,
    // it could store its lines a second time.
    if (!m_unknownText.isEmpty())
        return Show_Stored_After_Unknown(m_unknownText);
    // An earlier save's sheet goes out before this one's, once the server tells it was stored.
    Result earlier;
    Settle_Commits(earlier);
    const bool linesChanged = m_lines.Changed;
    Write_Run run;
    if (!skipPrinting)
        Take_Kitchen_Printer_Choice();
    // A platform order goes to the kitchen when it is confirmed; after that, a change made here
    // reaches the kitchen as any other order's does.
    run.printsKitchen = !skipPrinting && m_ctx.POS.Work_Order_Printing_Style > 0
        && (!Platform_Order(Type_To_Store(next)) || next.Status >= 2);
    try {
        m_ctx.db().runTransaction([&] { Write_In_Transaction(next, close, run); });
    } catch (const DbError& e) {
        if (Sql::writeUnknown(e)) {
            Hold_Unsettled(next, run, checkAddress, skipPrinting, m_changed || linesChanged || m_defaultLines);
            return Show_Stored_After_Unknown(e.message());
        }
        return {Outcome::Failed, e.message()};
    } catch (const Changed_Meanwhile&) {
        return {Outcome::Changed_Elsewhere, {}};
    } catch (const Line_Refused&) {
        // The window shows the bill as stored now, with nothing of this save.
        const QString refusal = run.saved.Refusal;
        Load_Order();
        return {Outcome::Line_Conflict, refusal};
    }
    if (run.result.Status == Outcome::Partial) {
        m_lines.Adopt_Saved(std::move(run.saved));
        m_changed = true;
        return run.result;
    }
    if (run.result.Status == Outcome::Closed_Elsewhere)
        return Show_Closed_Elsewhere(run.result);
    if (!run.result.Written())
        return run.result;
    return Adopt_Written(next, run, checkAddress, skipPrinting, m_changed || linesChanged || m_defaultLines);
}

void OrderWindowLogic::Fiche_Preview()
{
    if (m_ctx.Order_Printing)
        m_ctx.Order_Printing->Preview_Order_Fiche(m_order);
    if (m_current.Status < 2)
        m_current.Status = 2;
}

void OrderWindowLogic::Print_Labels()
{
    if (m_ctx.Order_Printing)
        m_ctx.Order_Printing->Print_Item_Labels(m_order);
}

bool OrderWindowLogic::Close_Needs_Question() const
{
    return m_lines.Changed || m_changed;
}

bool OrderWindowLogic::Never_Saved() const
{
    const int type = m_current.Order_Type;
    return m_loaded && m_current.Status == 0 && (type == 1 || type == 2 || type == 6);
}

void OrderWindowLogic::Close_Window(bool byCloseButton, bool discarded)
{
    Result settled;
    Settle_Commits(settled);
    if (m_order < 0)
        return;
    if (m_current.Order_Type == 3 && !byCloseButton && m_current.Status > 1
        && m_current.Status != m_current.Previous_Status && m_ctx.Update_Platform_Status)
        m_ctx.Update_Platform_Status(m_current.Platform_Order_Id, m_current.Status);
    const int type = m_current.Order_Type;
    if (discarded) {
        m_lines.Discard_Order_Detail();
        // A hot sale left without saving goes as one closed unchanged does: kept, it stood on the
        // call bar and among the waiting orders with lines nobody took. A table bill stays.
        if (!(m_loaded && m_storedStatus == 0 && (type == 2 || type == 6)))
            return;
    } else if (!Never_Saved()) {
        return;
    }
    Database& db = m_ctx.db();
    bool deleted = false;
    db.runTransaction([&] {
        deleted = false;
        Hook();
        // Another terminal may have saved the bill since: then it is no longer never-saved.
        const QVariant stored = db.scalar(QStringLiteral("SELECT ORH_Status FROM ORDERS_H WHERE ORH_Sequence = ?")
                                              + db.dialect().rowLockClause(),
                                          {qlonglong(m_order)});
        if (!stored.isValid() || stored.toInt() != 0)
            return;
        if (type != 1 && m_call > 0) {
            Hook();
            db.execute(QStringLiteral("DELETE FROM CALLS WHERE CAL_Sequence = ?"), {qlonglong(m_call)});
        }
        Hook();
        db.execute(QStringLiteral("DELETE FROM ORDERS_D WHERE ORD_Sequence = ?"), {qlonglong(m_order)});
        db.execute(QStringLiteral("DELETE FROM OPROPERTIES WHERE OPR_Order_Sequence = ?"), {qlonglong(m_order)});
        Hook();
        db.execute(QStringLiteral("DELETE FROM ORDERS_H WHERE ORH_Sequence = ?"), {qlonglong(m_order)});
        Hook();
        db.execute(QStringLiteral("UPDATE TABLEDEFS SET TBL_Active_Order = 0 WHERE TBL_Active_Order = ?"),
                   {qlonglong(m_order)});
        deleted = true;
    });
    if (deleted) {
        m_call = -1;
        m_order = -1;
    }
}
