/*
 * Turns one cash movement into two balancing journal lines under a single voucher number, and
 * loads, replaces or deletes them again. A save parses the typed amount, lets Lines_Of pick the
 * accounts and sides for the operation, then deletes and reinserts the voucher's rows inside
 * In_Transaction. Operations with a customer, and deletions that find one, also recompute that
 * customer's totals once the rows have changed. Events raised by the books meanwhile wait in m_tx
 * until the commit.
 */
#include "CaseEditLogic.h"

#include "Database.h"
#include "ModuleCheckIntegrations.h"
#include "ModuleSequencer.h"
#include "MoneyText.h"
#include "SqlDialect.h"

#include <QSqlQuery>
#include <QStringList>

namespace CI = ModuleCheckIntegrations;

namespace {

const char* const kOperations[] = {
    "00|Otomatik Kayıt",
    "01|Cari Hesaptan Tahsilat",
    "02|Cari Hesaba Tediye (Ödeme)",
    "03|Personele Verilen Avans",
    "04|Personelin Merkez Kasaya Ödemesi",
    "05|Genel Gider Ödemesi (Masraf)",
    "06|Sair Amaçla Kasadan Çekilen",
    "07|Sair Amaçla Kasaya Yatırılan",
};

// One line as a row of VOUCHERS.
struct Row {
    // relevantType and relevantId tell whose box or account the line moves: EMPLOYEE with a box
    // number, or CUSTOMER with a customer number. On the box's line sourceRecord is the other
    // party's number, or 0 without one. debit decides whether VCH_Debit or VCH_Credit gets the
    // amount; the other column gets zero.
    QString account, voucherType, lineType, relevantType;
    long relevantId = 0;
    bool debit = false;
    QString sourceType;
    long sourceRecord = 0;
};

// The two lines of operation `op` (1 to 7): A on the box B against customer C or employee E.
std::pair<Row, Row> Lines_Of(int op, long B, long C, long E)
{
    // Padded to two digits: employee 7 has account "100.07", employee 12 has "100.12".
    const QString employeeBox = QStringLiteral("100.%1").arg(E, 2, 10, QLatin1Char('0'));
    const QString box = QStringLiteral("100");
    const QString emp = QStringLiteral("EMPLOYEE");
    const QString caseT = QStringLiteral("CASE");
    const QString cDebit = QStringLiteral("CASE_DEBIT");
    const QString cCredit = QStringLiteral("CASE_CREDIT");
    // In each case the first line is the box's and carries source type CASE, which Load_CaseRecord
    // tests for Editable. The two lines have opposite debit flags, so the voucher balances: money
    // coming in debits the box (1, 4, 7), money going out credits it (2, 3, 5, 6).
    switch (op) {
    case 1:
        return {{box, "PAY_FROM_CUSTOMER", cDebit, emp, B, true, caseT, C},
                {"120", "PAY_FROM_CUSTOMER", "CUSTOMER_CREDIT", "CUSTOMER", C, false, emp, B}};
    case 2:
        return {{box, "PAY_TO_CUSTOMER", cCredit, emp, B, false, caseT, C},
                {"120", "PAY_TO_CUSTOMER", "CUSTOMER_DEBIT", "CUSTOMER", C, true, emp, B}};
    case 3:
        return {{box, "PAY_TO_EMPLOYEE", cCredit, emp, B, false, caseT, E},
                {employeeBox, "PAY_TO_EMPLOYEE", cDebit, emp, E, true, emp, E}};
    case 4:
        return {{box, "PAY_FROM_EMPLOYEE", cDebit, emp, B, true, caseT, E},
                {employeeBox, "PAY_FROM_EMPLOYEE", cCredit, emp, E, false, emp, E}};
    // 05 to 07 have no employee: the hidden selector's value is not stored.
    case 5:
        return {{box, "EXPENSE_PAY", cCredit, emp, B, false, caseT, 0},
                {"632", "EXPENSE_PAY", "EXPENSE", "EXPENSE", 0, true, "EXPENSE", 0}};
    case 6:
        return {{box, cCredit, cCredit, emp, B, false, caseT, 0},
                {"999", "CASE_OTHER_CREDIT", "999", "999", 0, true, "OTHER", 0}};
    // Operation 7: Save_CaseRecord refuses numbers outside 1 to 7 before it comes here.
    default:
        return {{box, cDebit, cDebit, emp, B, true, caseT, 0},
                {"999", "CASE_OTHER_DEBIT", "999", "999", 0, false, "OTHER", 0}};
    }
}

} // namespace

const QString CaseEditLogic::kNotANumber = QStringLiteral("İşlem tutarı geçerli bir sayı değil.");
const QString CaseEditLogic::kAdminOnly = QStringLiteral("Kasa Kaydı Sadece Administartor kullanıcı tarafından silinebilir");

int CaseEditLogic::Counterpart_Kind(int operation)
{
    if (operation == 1 || operation == 2)
        return 1;
    if (operation == 3 || operation == 4)
        return 2;
    return operation >= 5 && operation <= 7 ? 3 : 0;
}

QString CaseEditLogic::Build_Operation_List(int kind)
{
    QStringList out;
    for (int op = 0; op <= 7; ++op) {
        // Kind 1 leaves out only 00, kind 2 offers 01, 02 and 05, and a kind outside 0 to 2 gives
        // an empty text.
        const bool offered = kind == 0 || (kind == 1 && op >= 1) || (kind == 2 && (op == 1 || op == 2 || op == 5));
        if (offered)
            out << QString::fromUtf8(kOperations[op]);
    }
    return out.join(QLatin1Char('\t'));
}

QString CaseEditLogic::Number_Text(long voucher, int line)
{
    QString text = QStringLiteral("%1").arg(voucher, 3, 10, QLatin1Char('0'));
    if (line > 0)
        text += QStringLiteral(".%1").arg(line, 3, 10, QLatin1Char('0'));
    return text;
}

CaseEditLogic::Number CaseEditLogic::Parse_Number(const QString& text)
{
    const QStringList parts = text.trimmed().split(QLatin1Char('.'));
    Number n;
    n.Voucher = long(parts.value(0).toLongLong());
    if (parts.size() == 2)
        n.Line = parts[1].toInt();
    // A negative part or a second point voids both numbers, so "1.2.3" does not pass as voucher 1.
    if (n.Voucher < 0 || n.Line < 0 || parts.size() > 2)
        return {};
    return n;
}

std::optional<Money> CaseEditLogic::Parse_Amount(const QString& text)
{
    return MoneyText::Parse(text, MoneyText::Typed(true));
}

QString CaseEditLogic::Format_Amount(Money amount)
{
    return MoneyText::Text(amount, MoneyText::Grouped());
}

// The callback captures `this` and looks up the hook in m_env when a statement runs, so the object
// has to stay at its address; the deleted copy operations see to that.
CaseEditLogic::CaseEditLogic(Environment env)
    : m_env(std::move(env)), m_tx([this](int statement) {
          if (m_env.Statement_Hook)
              m_env.Statement_Hook(statement);
      })
{
    m_books = m_env.Books;
    // The books raise 21 inside the transaction; it is handed on only once the change commits.
    m_books.Message_Routing = m_tx.Holder();
}

// Work inside a transaction body that does not go through Execute has to call this itself just
// before the database call, or the running statement numbers skip it.
void CaseEditLogic::Hook()
{
    m_tx.Statement();
}

void CaseEditLogic::Execute(const QString& sql, const QVariantList& binds)
{
    Hook();
    m_env.Db->execute(sql, binds);
}

CaseEditLogic::Result CaseEditLogic::In_Transaction(const std::function<void()>& body)
{
    // A returned text means failure and becomes the message; an empty optional means the change
    // was committed.
    if (const std::optional<QString> failure = m_tx.Run_And_Announce(*m_env.Db, body, m_env.Message_Routing))
        return {Outcome::Failed, *failure};
    return {};
}

long CaseEditLogic::New_Voucher_Number()
{
    // Drawn outside In_Transaction, so the rollback of a later save does not give the number back.
    return ModuleSequencer::Get_Sequence(*m_env.Db, QStringLiteral("VCH_Sequence"));
}

CaseEditLogic::Result CaseEditLogic::Save_CaseRecord(const Movement& m)
{
    const std::optional<Money> amount = Parse_Amount(m.Amount_Text);
    if (!amount)
        return {Outcome::Refused, kNotANumber};
    // Refused without a message, unlike a bad amount; the voucher number must already have been
    // drawn.
    if (m.Operation < 1 || m.Operation > 7 || m.Voucher <= 0)
        return {Outcome::Refused, QString()};
    Database& db = *m_env.Db;
    const long customer = m.Customer >= 1 ? m.Customer : m_env.Auto_Assigned_Account;
    const bool books = Counterpart_Kind(m.Operation) == 1;
    QString statement = m.Statement;
    // Only trailing spaces are dropped, leading ones stay; the cut to 255 characters comes
    // afterwards.
    while (!statement.isEmpty() && statement.back() == QLatin1Char(' '))
        statement.chop(1);
    statement = statement.left(255);
    const auto lines = Lines_Of(m.Operation, m.Box, customer, m.Employee);
    const QVariant date = db.dialect().bindDate(m.Date);
    return In_Transaction([&] {
        Hook();
        CI::Begin_Operation(db, CI::Cash_Entry_Save, m.Voucher);
        if (books) {
            Hook();
            CI::Begin_Operation(db, CI::Account_Change, customer);
        }
        // Deleting first lets one path serve new and existing vouchers: for a new number nothing
        // is removed, for an old one both lines are replaced.
        Execute(QStringLiteral("DELETE FROM VOUCHERS WHERE VCH_Sequence = ?"), {qlonglong(m.Voucher)});
        int sub = 0;
        for (const Row& r : {lines.first, lines.second})
            Execute(QStringLiteral("INSERT INTO VOUCHERS (VCH_Sequence, VCH_Sub_Sequence, VCH_Date, VCH_GL_Account, "
                                   "VCH_Statement, VCH_Voucher_Type, VCH_Line_Type, VCH_Relevant_Type, VCH_Relevant_ID, "
                                   "VCH_Source_Record_Type, VCH_Source_Record_Sequence, VCH_Case_Operation_ID, VCH_Debit, "
                                   "VCH_Credit, VCH_Payment_Type) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                    {qlonglong(m.Voucher), ++sub, date, r.account, statement, r.voucherType, r.lineType, r.relevantType,
                     qlonglong(r.relevantId), r.sourceType, qlonglong(r.sourceRecord), m.Operation,
                     (r.debit ? *amount : Money()).toVariant(), (r.debit ? Money() : *amount).toVariant(), m.Pay_Type});
        // Comes after the inserts, so the totals are computed with the new lines in place. The
        // account operation is closed before the cash entry that encloses it.
        if (books) {
            Hook();
            ModuleAccounting::Update_Customer_Totals(db, m_books, customer);
            Hook();
            CI::End_Operation(db, CI::Account_Change, customer);
        }
        Hook();
        CI::End_Operation(db, CI::Cash_Entry_Save, m.Voucher);
    });
}

CaseEditLogic::Result CaseEditLogic::Delete_CaseRecord(long voucher, long loggedEmployee)
{
    if (loggedEmployee != 0)
        return {Outcome::Refused, kAdminOnly};
    Database& db = *m_env.Db;
    return In_Transaction([&] {
        Hook();
        CI::Begin_Operation(db, CI::Cash_Entry_Delete, voucher);
        long customer = 0;
        Hook();
        QSqlQuery q = db.query(QStringLiteral("SELECT VCH_Relevant_ID FROM VOUCHERS WHERE VCH_Sequence = ? "
                                              "AND VCH_Relevant_Type = 'CUSTOMER'"),
                               {qlonglong(voucher)});
        if (q.next())
            customer = long(q.value(0).toLongLong());
        if (customer != 0) {
            Hook();
            CI::Begin_Operation(db, CI::Account_Change, customer);
        }
        Execute(QStringLiteral("DELETE FROM VOUCHERS WHERE VCH_Sequence = ?"), {qlonglong(voucher)});
        if (customer != 0) {
            Hook();
            ModuleAccounting::Update_Customer_Totals(db, m_books, customer);
        }
        Hook();
        CI::End_Operation(db, CI::Account_Change, customer);
        Hook();
        CI::End_Operation(db, CI::Cash_Entry_Delete, voucher);
    });
}

std::optional<CaseEditLogic::Loaded> CaseEditLogic::Load_CaseRecord(long voucher, int line)
{
    Database& db = *m_env.Db;
    QSqlQuery q = db.query(QStringLiteral("SELECT VCH_Date, VCH_Statement, VCH_Relevant_ID, VCH_Case_Operation_ID, "
                                          "VCH_Source_Record_Type, VCH_Source_Record_Sequence, VCH_Payment_Type, "
                                          "VCH_Debit, VCH_Credit FROM VOUCHERS WHERE VCH_Sequence = ? AND VCH_Sub_Sequence = ?"),
                           {qlonglong(voucher), line});
    if (!q.next())
        return std::nullopt;
    Loaded l;
    l.Date = db.dialect().readDateTime(q.value(0)).date();
    l.Voucher = voucher;
    l.Line = line;
    l.Statement = q.value(1).toString();
    l.Operation = q.value(3).toInt();
    l.Employee = long(q.value(5).toLongLong());
    l.Pay_Type = q.value(6).toInt();
    // One of the two columns is zero in a saved line, so the sum is the amount whichever side it
    // is on.
    l.Amount_Text = Format_Amount(Money::fromVariant(q.value(7)) + Money::fromVariant(q.value(8)));
    // For a cash line the relevant ID is the box number, and 0 is the central box.
    const bool employeeBox = q.value(2).toLongLong() > 0;
    l.Editable = q.value(4).toString() == QLatin1String("CASE") && (!employeeBox || Counterpart_Kind(l.Operation) == 1);
    return l;
}
