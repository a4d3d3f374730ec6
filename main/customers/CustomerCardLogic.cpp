/*
 * Moves one customer between the database and the boxes of a card, and checks what the operator
 * types on the way. Loading fills Text1 and the displays. Field checks then adjust texts, marks
 * and flags, and Mark_Changed sets the edit state that decides whether opening a new card saves
 * the old one first. Saving runs the customer row, numbers, totals, reassigned orders, schedules
 * and deposits through one transaction, and sends events only after the commit. Current_Sequence
 * links these steps: it names the row to reload or delete, and it keeps the customer from counting
 * as its own duplicate. The formatting and parsing helpers at the end hold no card state.
 */
#include "CustomerCardLogic.h"

#include "Database.h"
#include "ModuleCheckIntegrations.h"
#include "ModuleGeneral.h"
#include "ModuleSequencer.h"
#include "MoneyText.h"
#include "Regional.h"
#include "SqlDialect.h"
#include "Texts.h"

#include <QSqlQuery>
#include <algorithm>
#include <utility>

namespace {

using Texts::kCrLf;

// Captions of the boxes whose invalid text makes a save keep the stored value.
QString captionOf(int box)
{
    // The default branch stands for the discount box. The save asks only for the two carried
    // amounts and the discount, so another box reported as kept needs its own case here or it
    // would be called a discount.
    switch (box) {
    case CustomerCardLogic::Box_Carried_Debit:
        return QStringLiteral("Devir Borç");
    case CustomerCardLogic::Box_Carried_Credit:
        return QStringLiteral("Devir Alacak");
    default:
        return QStringLiteral("Genel İskonto (%)");
    }
}

// An event noted while the save's transaction is still open and handed to Message_Routing after
// the commit, so a save that throws announces nothing.
struct Routed {
    int code;
    long record;
};

} // namespace

// Deposits is declared before m_env in the class and is therefore initialised first. It reads
// env.Profile and env.Locale before env is moved from; declaring it after m_env would make it read
// a moved-from object.
CustomerCardLogic::CustomerCardLogic(Database& db, Environment env)
    : Deposits(db, env.Profile, env.Locale), m_db(db), m_env(std::move(env))
{
    // A caller may pass an Environment whose Today was emptied. Calling an empty std::function
    // throws std::bad_function_call, and the order reassignment calls Today without testing it.
    if (!m_env.Today)
        m_env.Today = [] { return QDate::currentDate(); };
}

// ---- Record ------------------------------------------------------------------------------

void CustomerCardLogic::Init_FormFields()
{
    // State 0 also blocks Mark_Changed, so change events that the widget raises while its boxes
    // are being emptied do not turn the cleared card into a changed one.
    Edit_State = 0;
    for (QString& t : Text1)
        t.clear();
    Marks.fill(Mark::None);
    Use_Invoice = false;
    Balance_Text.clear();
    Trend_Text.clear();
    Balance_Colour = 0xF0F0F0;
    Bad_Field_Flags.fill(0);
    // Without this, the next save would limit its delete of numbers by the hidden rows of the
    // customer shown before.
    m_firstHiddenSub = -1;
    Deposits.Reset();
}

bool CustomerCardLogic::Load_Customer(long sequence)
{
    Region_Changed = false;
    Deposits.Reset();
    // The values are read by position below, so the indices 0 to 23 follow the order of this list.
    // Add a new column at the end, or renumber each index after it.
    QSqlQuery q = m_db.query(QStringLiteral(
        "SELECT CST_Subscriber_Code, CST_Region_Code, CST_Name, CST_EMail_Address, CST_Distinc_Address, "
        "CST_Path_Defination, CST_Tax_Office, CST_Tax_Number, CST_Default_Item, CST_Lat, CST_Lon, CST_Invoice_Address, "
        "CST_Use_Invoice, CST_Total_Debit, CST_Total_Credit, CST_Notes, CST_Carried_Debit, CST_Carried_Credit, "
        "CST_Avg_Ordering_Trend, CST_Bad_Fields, CST_Discount_Ratio_1, CST_LoyalityId, CST_GL_Account, CST_Card_Type "
        "FROM CUSTOMERS WHERE CST_Sequence = ?"),
        {qlonglong(sequence)});
    // Colours belong to the checks of the customer shown before.
    Marks.fill(Mark::None);
    const bool found = q.next();
    if (!found) {
        // The marker text means that no preference is set; the region selector then keeps the
        // value it had.
        if (SetPreferedRegion != QLatin1StringView(kNoPreferredRegion))
            Region_Code = SetPreferedRegion;
        Text1[Box_Phone_First] = SetPreferedTelephone;
    } else {
        // Trailing blanks are cut from the short text columns. The notes are read without this, so
        // their line ends and spacing survive a load and save.
        auto text = [&](int column) { return Texts::rightTrimmed(q.value(column).toString()); };
        Text1[Box_Code] = text(0);
        Region_Code = text(1);
        Text1[Box_Name] = text(2);
        Text1[Box_EMail] = text(3);
        Text1[Box_Address] = text(4);
        Text1[Box_Path] = text(5);
        Text1[Box_Tax_Office] = text(6);
        Text1[Box_Tax_Number] = text(7);
        // Padded to at least four digits, the form the item selector holds: 7 becomes "0007". The
        // save turns it back into a number. The discount and card type are padded to two digits in
        // the same way.
        Default_Item = QStringLiteral("%1").arg(q.value(8).toLongLong(), 4, 10, QLatin1Char('0'));
        Lat = q.value(9).toDouble();
        Lon = q.value(10).toDouble();
        Text1[Box_Invoice_Address] = text(11);
        Use_Invoice = SqlDialect::readBool(q.value(12));
        // Debit minus credit, so a customer who owes has a positive balance. Debit 100 and credit
        // 150 give -50, which is shown as 50 with "(A)" in the colour for negative balances.
        const Money balance = Money::fromVariant(q.value(13)) - Money::fromVariant(q.value(14));
        Text1[Box_Notes] = q.value(15).toString();
        Text1[Box_Carried_Debit] = Format_Amount(Money::fromVariant(q.value(16)), m_env.Locale);
        Text1[Box_Carried_Credit] = Format_Amount(Money::fromVariant(q.value(17)), m_env.Locale);
        Trend_Text = Format_Trend(q.value(18).toDouble());
        const QString bad = q.value(19).toString();
        Text1[Box_Discount] = QStringLiteral("%1").arg(q.value(20).toInt(), 2, 10, QLatin1Char('0'));
        Text1[Box_Loyality] = text(21);
        Text1[Box_GL_Account] = text(22);
        Card_Type = QStringLiteral("%1").arg(q.value(23).toInt(), 2, 10, QLatin1Char('0'));
        Balance_Text = Format_Balance(balance, m_env.Locale);
        Balance_Colour = Balance_Colour_Of(balance);
        loadNumbers(sequence);
        // A stored text shorter than 32 characters leaves the remaining flags at 0. A "1" always
        // comes back as flag 1, because the text does not tell an invalid entry from a shared one;
        // flag 2 returns only when Check_Field runs again.
        for (int k = 1; k <= 32; ++k)
            Bad_Field_Flags[k - 1] = (k <= bad.size() && bad[k - 1] == QLatin1Char('1')) ? 1 : 0;
    }
    // Set last, so that change events raised while the fields were being filled do not count as
    // the operator's edits. The sequence is taken over even when no row was found, and a save then
    // inserts the row under that number.
    Edit_State = 1;
    Current_Sequence = sequence;
    return found;
}

QString CustomerCardLogic::Format_Trend(double days)
{
    return Regional::Quantity_Text(days, 2) + QStringLiteral(" gün");
}

std::optional<CustomerCardLogic::Save_Outcome> CustomerCardLogic::Add_New_Customer(const QString& number)
{
    std::optional<Save_Outcome> saved;
    // The save has to come before Init_FormFields, which empties the boxes it reads. A card that
    // was itself new has sequence 0 here and so gets a fresh key.
    if (Edit_State == 2)
        saved = Save_Customer(Current_Sequence);
    Init_FormFields();
    Text1[Box_Code] = Proposed_Code(ModuleSequencer::Get_Sequence(m_db, QStringLiteral("CST_Subscriber_Code")));
    if (SetPreferedRegion != QLatin1StringView(kNoPreferredRegion))
        Region_Code = SetPreferedRegion;
    Current_Sequence = 0;
    // The proposed code and number alone leave the card clean, so opening another new card
    // straight away stores nothing for this one.
    Edit_State = 1;
    if (number != QLatin1StringView(kNoNumber))
        setPhoneSlot(0, number);
    Default_Item = QStringLiteral("0000");
    // Comes after Init_FormFields, whose Reset would empty the grid again. -1 loads the items for
    // a card that has no customer yet.
    Deposits.Load_Carried_Deposits(-1);
    return saved;
}

CustomerCardLogic::Save_Outcome CustomerCardLogic::Save_Customer(long sequence)
{
    Save_Outcome out;
    // A value below 1 asks for a new key. From here on the code uses s, because Current_Sequence
    // still holds the old value until the commit.
    const long s = sequence >= 1 ? sequence : ModuleSequencer::Get_Sequence(m_db, QStringLiteral("CST_Sequence"));
    out.Sequence = s;
    const QVariant key = qlonglong(s);
    std::vector<Routed> routed;

    // One transaction: a save cut short leaves neither a half row nor lost numbers; the
    // journal row is kept for the stations that still read it.
    TransactionScope tx(m_db);
    ModuleCheckIntegrations::Begin_Operation(m_db, ModuleCheckIntegrations::Account_Change, s);

    // The row itself decides between UPDATE and INSERT, not whether the key is new: a sequence of
    // 1 or more whose row is missing is inserted under that same number.
    const bool exists = m_db.exists(QStringLiteral("SELECT CST_Sequence FROM CUSTOMERS WHERE CST_Sequence = ?"), {key});
    // A blank region falls back to ".001". The same value goes to the customer row and to the
    // search for the region's courier, so the two cannot differ.
    const QString region = Region_Code.trimmed().isEmpty() ? QStringLiteral(".001") : Region_Code.left(255);

    // The columns the card owns, used for both UPDATE and INSERT. The totals, the ordering trend
    // and the last action date are missing on purpose: an update must not overwrite values that
    // the card only shows or never reads. Texts are cut to a fixed length before they are bound.
    std::vector<std::pair<QString, QVariant>> cols = {
        {QStringLiteral("CST_Subscriber_Code"), Texts::rightTrimmed(Text1[Box_Code].left(50))},
        {QStringLiteral("CST_Region_Code"), region},
        {QStringLiteral("CST_Name"), Text1[Box_Name].left(255)},
        {QStringLiteral("CST_EMail_Address"), Text1[Box_EMail].left(100)},
        {QStringLiteral("CST_Distinc_Address"), Text1[Box_Address].left(255)},
        {QStringLiteral("CST_Path_Defination"), Text1[Box_Path].left(255)},
        {QStringLiteral("CST_Tax_Office"), Text1[Box_Tax_Office].left(25)},
        {QStringLiteral("CST_Tax_Number"), Text1[Box_Tax_Number].left(25)},
        // The column holds 255 characters on both engines.
        {QStringLiteral("CST_Invoice_Address"), Text1[Box_Invoice_Address].left(255)},
        {QStringLiteral("CST_Notes"), Text1[Box_Notes]},
        {QStringLiteral("CST_LoyalityId"), Text1[Box_Loyality].left(20)},
        {QStringLiteral("CST_GL_Account"), Texts::rightTrimmed(Text1[Box_GL_Account]).left(24)},
        {QStringLiteral("CST_Use_Invoice"), SqlDialect::bindBool(Use_Invoice)},
        {QStringLiteral("CST_Default_Item"), Default_Item.toLongLong()},
        {QStringLiteral("CST_Card_Type"), Card_Type.toInt()},
        {QStringLiteral("CST_Lat"), Lat},
        {QStringLiteral("CST_Lon"), Lon},
        {QStringLiteral("CST_Bad_Fields"), Bad_Fields_Text()},
        {QStringLiteral("CST_Live_Status"), 0},
    };
    // A carried amount joins the list only when its text can be read. Otherwise the column is left
    // out, so an UPDATE keeps the stored amount and an INSERT keeps the default 0. A non-empty
    // text that was left out is reported to the caller, an empty one is not.
    for (int box : {int(Box_Carried_Debit), int(Box_Carried_Credit)}) {
        const QString t = Text1[box].trimmed();
        if (const std::optional<Money> amount = Parse_Amount(t, m_env.Locale))
            cols.emplace_back(box == Box_Carried_Debit ? QStringLiteral("CST_Carried_Debit") : QStringLiteral("CST_Carried_Credit"),
                              amount->toVariant());
        else if (!t.isEmpty())
            out.Kept_Fields << captionOf(box);
    }
    // Unlike the carried amounts, an empty discount box is a valid 0 and overwrites the stored
    // ratio. Only text that is not a number from 0 to 100 keeps the old one.
    if (const std::optional<int> discount = Parse_Discount(Text1[Box_Discount], m_env.Locale))
        cols.emplace_back(QStringLiteral("CST_Discount_Ratio_1"), *discount);
    else
        out.Kept_Fields << captionOf(Box_Discount);

    QStringList names;
    QVariantList values;
    if (exists) {
        for (const auto& [name, value] : cols) {
            names << name + QStringLiteral(" = ?");
            values << value;
        }
        // The key belongs to the WHERE placeholder, which follows those of the SET list, so it has
        // to be the last value.
        values << key;
        m_db.execute(QStringLiteral("UPDATE CUSTOMERS SET ") + names.join(QStringLiteral(", "))
                         + QStringLiteral(" WHERE CST_Sequence = ?"),
                     values);
    } else {
        // The defaults of a new customer, then the card's own values over them.
        std::vector<std::pair<QString, QVariant>> row = {
            {QStringLiteral("CST_Sequence"), key},
            {QStringLiteral("CST_Total_Debit"), 0.0},
            {QStringLiteral("CST_Total_Credit"), 0.0},
            {QStringLiteral("CST_Record_Type"), 0},
            {QStringLiteral("CST_Last_Action_Date"), m_db.dialect().bindDate(QDate(1900, 1, 1))},
            {QStringLiteral("CST_TV_Price_Rank"), 1},
            {QStringLiteral("CST_Common_Sequence"), 0},
            {QStringLiteral("CST_Table_Code"), QString(QLatin1String(""))},
            {QStringLiteral("CST_Carried_Debit"), 0.0},
            {QStringLiteral("CST_Carried_Credit"), 0.0},
            {QStringLiteral("CST_Avg_Ordering_Trend"), 0.0},
            {QStringLiteral("CST_Discount_Ratio_1"), 0},
        };
        // Matching by name keeps a column from appearing twice, which an INSERT does not accept. A
        // carried debit of 25 replaces the default 0.0 in place, while a column without a default,
        // such as the name, is appended.
        for (auto& col : cols) {
            auto same = std::find_if(row.begin(), row.end(), [&](const auto& r) { return r.first == col.first; });
            if (same != row.end())
                same->second = col.second;
            else
                row.push_back(col);
        }
        QStringList marks;
        for (const auto& [name, value] : row) {
            names << name;
            marks << QStringLiteral("?");
            values << value;
        }
        m_db.execute(QStringLiteral("INSERT INTO CUSTOMERS (") + names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (")
                         + marks.join(QStringLiteral(", ")) + QLatin1Char(')'),
                     values);
        out.Inserted = true;
    }

    // The numbers, totals, orders, schedules and deposits all use s, which for a new card exists
    // only since the key was drawn above. An error in one of them leaves before the commit.
    writeNumbers(s);
    if (m_env.Update_Customer_Totals)
        m_env.Update_Customer_Totals(m_db, s);
    else
        routed.push_back({21, s});
    if (Region_Changed)
        for (long order : reassignTodayOrders(s, region))
            routed.push_back({4, order});
    if (Save_Schedules)
        Save_Schedules(s);
    Deposits.Save_Carried_Deposits(s);
    ModuleCheckIntegrations::End_Operation(m_db, ModuleCheckIntegrations::Account_Change, s);
    // The card's own state changes only after this line. If something above throws, Edit_State
    // stays changed and Region_Changed stays set, so a second attempt still hands over today's
    // orders.
    tx.commit();

    // Once handed over, today's orders stay with their courier and status: later saves of the
    // same card do not take them back to "new".
    Region_Changed = false;
    Current_Sequence = s;
    Edit_State = 1;
    // The transaction is closed by now, so a receiver that reads the database finds the saved
    // rows. Code 21 for the customer, if it was noted, goes out before code 4 for each reassigned
    // order.
    if (m_env.Message_Routing)
        for (const Routed& r : routed)
            m_env.Message_Routing(r.code, r.record, 0, 0);
    if (m_env.Refresh_Customer_Count)
        m_env.Refresh_Customer_Count();
    return out;
}

void CustomerCardLogic::Mark_Changed(bool regionSelected)
{
    // The region flag is set even on a cleared card, where the edit state stays 0. Loading a
    // customer clears it again.
    if (regionSelected)
        Region_Changed = true;
    if (Edit_State != 0)
        Edit_State = 2;
}

void CustomerCardLogic::Undo()
{
    Edit_State = 0;
    // A new card has sequence 0 and nothing stored to return to, so it ends cleared rather than
    // clean, with its proposed code gone as well.
    if (Current_Sequence > 0)
        Load_Customer(Current_Sequence);
    else
        Init_FormFields();
}

QString CustomerCardLogic::Delete_Refusal()
{
    // Either kind of record is enough to refuse, and the text names those found. With orders and
    // cash together the first line reads "Müşteriye ait Sipariş Kayıtları , Kasa Kayıtları
    // bulundu."
    const QVariant key = qlonglong(Current_Sequence);
    const bool orders = m_db.exists(QStringLiteral("SELECT ORH_Sequence FROM ORDERS_H WHERE ORH_Customer = ? LIMIT 1"), {key});
    const bool cash = m_db.exists(QStringLiteral("SELECT VCH_Sequence FROM VOUCHERS WHERE VCH_Relevant_Type = 'CUSTOMER' "
                                                 "AND VCH_Relevant_ID = ? LIMIT 1"),
                                  {key});
    if (!orders && !cash)
        return {};
    QString text = QStringLiteral("Müşteriye ait ");
    if (orders)
        text += QStringLiteral("Sipariş Kayıtları ");
    if (orders && cash)
        text += QStringLiteral(", ");
    if (cash)
        text += QStringLiteral("Kasa Kayıtları ");
    return text + QStringLiteral("bulundu.") + kCrLf + QStringLiteral("Kayıt Silinemez!");
}

QString CustomerCardLogic::Delete_Question() const
{
    // Reads the code and name from the boxes, so it has to be asked before Delete_Customer, which
    // clears them first.
    return QStringLiteral("Müşteri Kaydı : ") + kCrLf + QLatin1Char('"') + Text1[Box_Code] + QLatin1Char(' ') + Text1[Box_Name]
        + QLatin1Char('"') + kCrLf + QStringLiteral("Silinecektir. Onaylıyor musunuz?");
}

// Does not test for orders or vouchers itself: the caller asks Delete_Refusal first and goes on
// only when that is empty.
long CustomerCardLogic::Delete_Customer()
{
    const long sequence = Current_Sequence;
    // Clearing leaves Current_Sequence alone. It happens before the transaction, so the card is
    // empty even if the delete then throws.
    Init_FormFields();
    const QVariantList key{qlonglong(sequence)};
    TransactionScope tx(m_db);
    m_db.execute(QStringLiteral("DELETE FROM CUSTOMERS WHERE CST_Sequence = ?"), key);
    m_db.execute(QStringLiteral("DELETE FROM CLIDATA WHERE CLI_Customer_Sequence = ?"), key);
    // Periodic orders would keep firing for a customer that no longer exists, and deposits
    // would stay on loan to nobody; calls stay as history.
    m_db.execute(QStringLiteral("DELETE FROM SCHEDULES WHERE SCH_Customer = ?"), key);
    m_db.execute(QStringLiteral("DELETE FROM IDEPOSITS WHERE IDP_Customer_Sequence = ?"), key);
    tx.commit();
    if (m_env.Refresh_Customer_Count)
        m_env.Refresh_Customer_Count();
    return sequence;
}

// ---- Telephone numbers ----------------------------------------------------------------------

QString CustomerCardLogic::Stored_Number(const QString& text)
{
    // Both the rows written to CLIDATA and the search for shared numbers go through here. If one
    // side cut or filtered differently, equal numbers would no longer match.
    return ModuleGeneral::Phone_Digits(text).left(25);
}

// Fills a slot without the search for other customers, and leaves the slot's flag as it is. Only
// Check_Field finds out that a number is shared.
void CustomerCardLogic::setPhoneSlot(int slot, const QString& number)
{
    QString digits = ModuleGeneral::Phone_Digits(number);
    QString formatted;
    const bool valid =
        ModuleGeneral::Format_Phone_Number(digits, formatted, m_env.Phone_Display_Mask, m_env.Phone_Valid_Masks);
    Text1[Box_Phone_First + slot] = formatted;
    Marks[Box_Phone_First + slot] = valid ? Mark::Good : Mark::Bad;
}

bool CustomerCardLogic::Add_Phone_Number(const QString& number, QString* message)
{
    // A slot holding only blanks counts as free. The raw number is placed first because
    // Check_Field works on the box: it formats the text, sets the mark and looks for the number at
    // other customers.
    for (int slot = 0; slot < kPhoneSlots; ++slot) {
        if (!Text1[Box_Phone_First + slot].trimmed().isEmpty())
            continue;
        Text1[Box_Phone_First + slot] = number;
        Check_Field(Box_Phone_First + slot);
        Mark_Changed();
        return true;
    }
    if (message)
        *message = QStringLiteral("Bir hesap kartına en fazla 8 telefon numarası girilebilir.") + kCrLf
            + QStringLiteral("Numara eklenmedi : ") + number;
    return false;
}

void CustomerCardLogic::loadNumbers(long sequence)
{
    for (int slot = 0; slot < kPhoneSlots; ++slot)
        Text1[Box_Phone_First + slot].clear();
    // Reset on each load, because a customer with eight numbers or fewer never reaches the branch
    // that sets it.
    m_firstHiddenSub = -1;
    QSqlQuery q = m_db.query(QStringLiteral("SELECT CLI_Sub_Sequence, CLI_Phone_Number FROM CLIDATA "
                                            "WHERE CLI_Customer_Sequence = ? ORDER BY CLI_Sub_Sequence"),
                             {qlonglong(sequence)});
    int k = 0;
    while (q.next()) {
        // The ninth row marks the start of the hidden ones. With sub-sequences 0 to 9 stored,
        // slots 0 to 7 are filled and m_firstHiddenSub becomes 8, so a save deletes 0 to 7 and
        // leaves 8 and 9.
        if (k >= kPhoneSlots) {
            m_firstHiddenSub = q.value(0).toInt();
            break;
        }
        QString number = Texts::rightTrimmed(q.value(1).toString());
        QString formatted;
        const bool valid =
            ModuleGeneral::Format_Phone_Number(number, formatted, m_env.Phone_Display_Mask, m_env.Phone_Valid_Masks);
        // A number that fits no valid mask is shown as stored, so that saving an untouched card
        // does not lose it.
        Text1[Box_Phone_First + k] = valid ? formatted : number;
        ++k;
    }
}

// Replaces the shown numbers as a whole, by delete and insert. It must run inside the caller's
// transaction, or an error between the two would lose them.
void CustomerCardLogic::writeNumbers(long sequence)
{
    const QVariant key = qlonglong(sequence);
    // Rows beyond the eight slots were never shown; the card leaves them as they are.
    if (m_firstHiddenSub >= 0)
        m_db.execute(QStringLiteral("DELETE FROM CLIDATA WHERE CLI_Customer_Sequence = ? AND CLI_Sub_Sequence < ?"),
                     {key, m_firstHiddenSub});
    else
        m_db.execute(QStringLiteral("DELETE FROM CLIDATA WHERE CLI_Customer_Sequence = ?"), {key});
    for (int slot = 0; slot < kPhoneSlots; ++slot) {
        const QString number = Stored_Number(Text1[Box_Phone_First + slot]);
        // An empty slot leaves a gap in the sub-sequences. Slots 0 and 2 alone are stored as 0 and
        // 2, and the next load moves the second number up to slot 1, since loading counts rows and
        // not sub-sequences.
        if (number.isEmpty())
            continue;
        m_db.execute(QStringLiteral("INSERT INTO CLIDATA (CLI_Customer_Sequence, CLI_Sub_Sequence, CLI_Phone_Number) "
                                    "VALUES (?, ?, ?)"),
                     {key, slot, number});
    }
}

// ---- Checks -------------------------------------------------------------------------------------

std::optional<QString> CustomerCardLogic::Check_Field(int box)
{
    if (box == Box_Code) {
        QString message;
        // Current_Sequence is passed along so that the customer's own stored code does not count
        // as taken.
        if (ModuleGeneral::Validate_User_Code(m_db, Text1[Box_Code], message, QStringLiteral("CUSTOMERS"),
                                              QStringLiteral("CST_Subscriber_Code"), QStringLiteral("CST_Sequence"),
                                              Current_Sequence)) {
            Marks[Box_Code] = Mark::Good;
            return std::nullopt;
        }
        Marks[Box_Code] = Mark::Bad;
        return message + QStringLiteral("Programın bu hesap için otomatik olarak bir hesap kodu atamasını ister misiniz?");
    }
    if (box >= Box_Phone_First && box <= Box_Phone_Last) {
        // The flag shares its index with the box, and clearing it first means that an emptied or
        // corrected number loses its old warning.
        Bad_Field_Flags[box] = 0;
        if (Text1[box].trimmed().isEmpty()) {
            Marks[box] = Mark::None;
            return std::nullopt;
        }
        QString digits = ModuleGeneral::Phone_Digits(Text1[box]);
        QString formatted;
        if (ModuleGeneral::Format_Phone_Number(digits, formatted, m_env.Phone_Display_Mask, m_env.Phone_Valid_Masks)) {
            Text1[box] = formatted;
            Marks[box] = Mark::Good;
            // A shared number is still a valid one: the mark stays Good while flag 2 raises the
            // duplicate warning. The customer's own rows are excluded, or each stored number would
            // report itself.
            if (m_db.exists(QStringLiteral("SELECT CLI_Sub_Sequence FROM CLIDATA WHERE CLI_Phone_Number = ? "
                                           "AND CLI_Customer_Sequence <> ? LIMIT 1"),
                            {Stored_Number(digits), qlonglong(Current_Sequence)}))
                Bad_Field_Flags[box] = 2;
        } else {
            Marks[box] = Mark::Bad;
            Bad_Field_Flags[box] = 1;
        }
        return std::nullopt;
    }
    if (box == Box_Carried_Debit || box == Box_Carried_Credit) {
        const std::optional<Money> amount = Parse_Amount(Text1[box], m_env.Locale);
        // Rewrites the box in the locale's format. Text that cannot be read becomes a formatted
        // zero.
        Text1[box] = Format_Amount(amount.value_or(Money()), m_env.Locale);
        return std::nullopt;
    }
    if (box == Box_Discount) {
        // A discount the save cannot store shows red, so that the kept value is no surprise.
        Marks[box] = Parse_Discount(Text1[box], m_env.Locale) ? Mark::None : Mark::Bad;
        return std::nullopt;
    }
    if (box == Box_Name) {
        // A shared name is only a warning: it sets the flag but no mark, and it does not stop a
        // save.
        Bad_Field_Flags[Box_Name] = nameShared(Text1[Box_Name]) ? 2 : 0;
        return std::nullopt;
    }
    return std::nullopt;
}

void CustomerCardLogic::Assign_Automatic_Code()
{
    // Sets the code and its mark only. The edit state does not change, so the caller has to mark
    // the card changed.
    Text1[Box_Code] = Proposed_Code(ModuleSequencer::Get_Sequence(m_db, QStringLiteral("CST_Subscriber_Code")));
    Marks[Box_Code] = Mark::Good;
}

bool CustomerCardLogic::nameShared(const QString& name)
{
    if (name.trimmed().isEmpty())
        return false;
    // Both names are folded here in code rather than in SQL, which is why each customer's name is
    // read until one matches.
    const QString folded = Fold_Name(name);
    QSqlQuery q = m_db.query(QStringLiteral("SELECT CST_Sequence, CST_Name FROM CUSTOMERS"));
    while (q.next()) {
        if (q.value(0).toLongLong() == Current_Sequence)
            continue;
        const QString other = Fold_Name(Texts::rightTrimmed(q.value(1).toString()));
        // An empty name is part of every text; it says nothing about a duplicate.
        if (other.trimmed().isEmpty())
            continue;
        // Containment is tested both ways, so it does not matter which name is the longer: "Ali"
        // and "Ali Veli" count as shared whichever of them is on the card.
        if (other.contains(folded, Qt::CaseInsensitive) || folded.contains(other, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

bool CustomerCardLogic::Shows_Duplicate_Warning() const
{
    // Relies on the name box and the eight phone boxes being adjacent, 1 to 9. Flag 1, an invalid
    // number, does not raise this warning.
    for (int box = Box_Name; box <= Box_Phone_Last; ++box)
        if (Bad_Field_Flags[box] == 2)
            return true;
    return false;
}

QString CustomerCardLogic::Bad_Fields_Text() const
{
    QString out;
    // Flags 1 and 2 both become "1". The text covers the first 32 of the 33 cells, in the order
    // Load_Customer reads them back.
    for (int k = 1; k <= 32; ++k)
        out += Bad_Field_Flags[k - 1] != 0 ? QLatin1Char('1') : QLatin1Char('0');
    return out;
}

std::optional<CustomerCardLogic::Completion> CustomerCardLogic::Complete_Address(int box, const QString& typed)
{
    if (!m_env.Address_Completion || (box != Box_Address && box != Box_Path))
        return std::nullopt;
    if (typed.size() < 3)
        return std::nullopt;
    QString text;
    // Drops control characters such as backspace or tab, which would otherwise end up in the
    // search pattern and the completed text.
    for (QChar ch : typed)
        if (ch.unicode() >= 32)
            text += ch;
    // The column name is joined into the statement because a name cannot be bound. It is one of
    // two fixed literals; the typed text goes in as a bound value.
    const QString column = box == Box_Address ? QStringLiteral("CST_Distinc_Address") : QStringLiteral("CST_Path_Defination");
    const QVariant found = m_db.scalar(QStringLiteral("SELECT ") + column + QStringLiteral(" FROM CUSTOMERS WHERE ")
                                           + SqlDialect::likeClause(column) + QStringLiteral(" LIMIT 1"),
                                       {SqlDialect::likePattern(text, false, true)});
    if (!found.isValid() || found.isNull())
        return std::nullopt;
    Completion c;
    // Keeps the characters as typed and appends what follows them in the stored text, which relies
    // on the match beginning with the typed text. Typing "Ata" with "Atatürk Cad." found gives
    // "Atatürk Cad." with the selection from position 3, so the next key replaces the proposal.
    c.Text = text + Texts::rightTrimmed(found.toString()).mid(text.size(), 255);
    c.Selection_Start = int(text.size());
    return c;
}

// ---- Formats ------------------------------------------------------------------------------------

QString CustomerCardLogic::Proposed_Code(long key)
{
    // Four digits is a minimum width, not a limit: 57 gives "M.0057" and 12345 gives "M.12345".
    return QStringLiteral("M.") + QStringLiteral("%1").arg(key, 4, 10, QLatin1Char('0'));
}

QString CustomerCardLogic::Format_Amount(Money amount, const QLocale& locale)
{
    return MoneyText::Text(amount, MoneyText::Locale_Format(locale));
}

QString CustomerCardLogic::Format_Balance(Money balance, const QLocale& locale)
{
    // The sign is replaced by the suffix: a negative balance is negated before formatting, so no
    // minus appears.
    if (balance < Money())
        return Format_Amount(-balance, locale) + QStringLiteral("(A)");
    return Format_Amount(balance, locale);
}

quint32 CustomerCardLogic::Balance_Colour_Of(Money balance)
{
    if (balance < Money())
        return 0xE0FFE0;
    if (balance == Money())
        return 0xF0F0F0;
    return 0xFFE0E0;
}

std::optional<Money> CustomerCardLogic::Parse_Amount(const QString& text, const QLocale& locale)
{
    return MoneyText::Parse(text, MoneyText::Locale_Reading(locale));
}

std::optional<int> CustomerCardLogic::Parse_Discount(const QString& text, const QLocale& locale)
{
    if (text.trimmed().isEmpty())
        return 0;
    const std::optional<Money> value = Parse_Amount(text, locale);
    // The range is tested before rounding, so 100.4 is refused rather than stored as 100. Inside
    // the range the value is rounded to a whole percent: 12.4 gives 12 and 12.5 gives 13.
    if (!value || *value < Money() || *value > Money::fromInt(100))
        return std::nullopt;
    return qRound(value->toDouble());
}

QString CustomerCardLogic::Fold_Name(const QString& name)
{
    // Maps the Turkish letters to plain capitals before toUpper. The dotted and dotless i both end
    // as "I", so "Işık" and "Isik" both fold to "ISIK" and compare as equal.
    static const std::pair<const char16_t*, const char16_t*> kFolds[] = {
        {u"ğ", u"G"}, {u"ü", u"U"}, {u"ş", u"S"}, {u"ı", u"I"}, {u"ö", u"O"}, {u"ç", u"C"},
        {u"Ğ", u"G"}, {u"Ü", u"U"}, {u"Ş", u"S"}, {u"İ", u"I"}, {u"Ö", u"O"}, {u"Ç", u"C"},
    };
    QString out = name;
    for (const auto& [from, to] : kFolds)
        out.replace(QString::fromUtf16(from), QString::fromUtf16(to));
    return out.toUpper();
}

QString CustomerCardLogic::Location_Text(double lat, double lon)
{
    if (lat <= 0 || lon <= 0)
        return {};
    // QString::number ignores the locale, so the decimal mark is a point and the comma can
    // separate the two values. 41.5 and 29 give "41.5 , 29".
    return QString::number(lat, 'g', 15) + QStringLiteral(" , ") + QString::number(lon, 'g', 15);
}

// Hands the customer's orders of today with a status below 8 to the region's courier and sets them
// back to status 0. Returns the orders changed, for which the save then sends events. It must run
// inside the save's transaction.
std::vector<long> CustomerCardLogic::reassignTodayOrders(long sequence, const QString& region)
{
    std::vector<long> orders;
    QSqlQuery q = m_db.query(QStringLiteral("SELECT ORH_Sequence FROM ORDERS_H WHERE ORH_Customer = ? AND ORH_Action_Date = ? "
                                            "AND ORH_Status < 8 ORDER BY ORH_Sequence DESC"),
                             {qlonglong(sequence), m_db.dialect().bindDate(m_env.Today())});
    while (q.next())
        orders.push_back(long(q.value(0).toLongLong()));
    if (orders.empty())
        return {};
    const QVariant courier =
        m_db.scalar(QStringLiteral("SELECT RGN_Owner_Employee FROM REGIONS WHERE RGN_Code = ?"), {region.trimmed()});
    // Without a result for the region nothing is changed and no events follow. A region found with
    // a null courier is different: its orders are still reset, with 0 as the courier.
    if (!courier.isValid())
        return {};
    for (long order : orders)
        m_db.execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Porter_Employee = ?, ORH_Status = 0 WHERE ORH_Sequence = ?"),
                     {courier.isNull() ? QVariant(0) : courier, qlonglong(order)});
    return orders;
}
