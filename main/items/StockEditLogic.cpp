/*
 * Edits one stock fiche: it loads the header and lines, applies the fiche type, and saves or
 * deletes the fiche together with its voucher and the account totals. Lines holds the rows, while
 * m_key, m_loadedType and m_state tell which fiche is shown and whether it has changes (0 empty, 1
 * shown, 2 changed). Saves and deletes run their writes inside In_Transaction, bracketed by
 * matching Begin and End calls, and messages raised on the way wait for the commit. The fiche type
 * steers the rest: the captions, the VAT index, the direction of the goods and whether a voucher
 * is posted.
 */
#include "StockEditLogic.h"

#include "Database.h"
#include "ModuleCheckIntegrations.h"
#include "ModuleSequencer.h"
#include "MoneyText.h"
#include "SqlDialect.h"

#include <QSqlQuery>

namespace CI = ModuleCheckIntegrations;

const QString StockEditLogic::kSalesFicheText =
    QStringLiteral("Satış hareketine ait stok fişi bu noktadan silinemez.\r\n"
                   "Fişi yok etmek için fişin kaynağı olan sipariş kaydını yok etmeniz gerekir.");
const QString StockEditLogic::kDeleteQuestion = QStringLiteral("Stok Kaydı Kaydı silinecektir.\r\nOnaylıyor musunuz?");
const QString StockEditLogic::kSalesTypeEntry = QStringLiteral("0|Satış Haraketi");

namespace {

constexpr int kMaxNumberLength = 50;

// Where a type's lines move the goods: the header's inlet and outlet, the lines' operand
// (0 for a transfer pair) and the warehouse of the lines and of their mirrors.
struct Movement {
    long Inlet = 0;
    long Outlet = 0;
    int Operand = 0;
    long Warehouse = 0;
    // Read by the line save when Operand is 0; otherwise it stays 0.
    long Mirror_Warehouse = 0;
};

// A transfer (type 9) from warehouse 3 to 5 gives inlet 5, outlet 3, operand 0, lines in 3 and
// mirrors in 5. Types 1 and 3 take goods out of Warehouse_1, and the rest bring them in.
// Load_Stock maps the stored columns back, so a change here needs its counterpart there. Type 0
// would fall into the default, but Save_Stock refuses it first.
Movement Movement_Of(const Stock_Header& h)
{
    switch (h.Type) {
    case 1:
    case 3:
        return {0, h.Warehouse_1, -1, h.Warehouse_1, 0};
    case 9:
        return {h.Warehouse_2, h.Warehouse_1, 0, h.Warehouse_1, h.Warehouse_2};
    default:
        return {h.Warehouse_1, 0, 1, h.Warehouse_1, 0};
    }
}

} // namespace

// The hooks capture this, so the object has to stay at its address. Lines reports its statements
// through Hook as well, which puts them in one count with the fiche's own. Today must already be
// callable, as Init_FormFields asks for it.
StockEditLogic::StockEditLogic(Environment env)
    : Lines(env.Db), m_env(std::move(env)), m_tx([this](int statement) {
          if (m_env.Statement_Hook)
              m_env.Statement_Hook(statement);
      })
{
    m_books = m_env.Books;
    // The books raise 21 inside the transaction; it is handed on only once the change commits.
    m_books.Message_Routing = m_tx.Holder();
    Lines.Statement_Hook = [this] { Hook(); };
    Init_FormFields();
}

void StockEditLogic::Hook()
{
    m_tx.Statement();
}

void StockEditLogic::Execute(const QString& sql, const QVariantList& binds)
{
    Hook();
    // No count is read: the write goes in the next round trip.
    m_env.Db->queue(sql, binds);
}

// Each Begin needs an End with the same operation and operand; nested pairs are closed in reverse
// order.
void StockEditLogic::Begin(int operation, long operand)
{
    Hook();
    CI::Begin_Operation(*m_env.Db, operation, operand);
}

void StockEditLogic::End(int operation, long operand)
{
    Hook();
    CI::End_Operation(*m_env.Db, operation, operand);
}

// Runs the body through m_tx and turns a failure text into a Failed result. The body may run more
// than once, so it must set its captured variables afresh each time. Held messages are flushed on
// success alone.
StockEditLogic::Result StockEditLogic::In_Transaction(const std::function<void()>& body)
{
    Result result;
    if (const std::optional<QString> failure = m_tx.Run(*m_env.Db, body)) {
        result.Status = Outcome::Failed;
        result.Message = *failure;
        return result;
    }
    m_tx.Flush(m_env.Message_Routing);
    return result;
}

// An empty editor (state 0) has nothing to mark, and a read-only fiche must not reach state 2,
// which makes Start_New_Fiche save it.
void StockEditLogic::Mark_Changed()
{
    if (m_state != 0 && !Read_Only())
        m_state = 2;
}

// The number appears for a fiche that was loaded or saved. After a load that found no row the key
// is set but m_loadedType is -1, so the plain heading is used.
QString StockEditLogic::Heading() const
{
    if (m_key > 0 && m_loadedType >= 0)
        return QStringLiteral("Stok Fişi : #") + QString::number(m_key);
    return QStringLiteral("Stok Fişi");
}

QString StockEditLogic::Total_Text(Money total, const QString& currencySymbol)
{
    return MoneyText::Text(total, MoneyText::Grouped_Half_Up()) + QLatin1Char('-') + currencySymbol;
}

// With both counts at 0 the second line reads "müşterilerinizi / satıcılarınızı / ürünlerinizi
// tanımlayın..."; a count above 0 drops its own part. The flag is true when both are there.
StockEditLogic::Entry_Hint StockEditLogic::Entry_Hint_For(long customers, long items)
{
    if (customers > 0 && items > 0)
        return {{QStringLiteral("Stok haraketi eklemek için 'Yeni Stok Fişi' butonuna tıklayın.")}, true};
    QString second;
    if (customers <= 0)
        second += QStringLiteral("müşterilerinizi / satıcılarınızı ");
    if (items <= 0)
        second += QStringLiteral("/ ürünlerinizi ");
    second += QStringLiteral("tanımlayın...");
    return {{QStringLiteral("Stok haraketi kaydedebilmek için öncelikle,"), second}, false};
}

// Each case sets just what differs from the defaults of Stock_Type_View; type 2 alone uses the
// second VAT ratio. An unknown type, such as 5, returns a default view and sets `known` to false,
// so callers that must refuse it pass the pointer.
Stock_Type_View StockEditLogic::View_Of(int type, bool* known)
{
    const QString buyer = QStringLiteral("Alıcı Cari Hesap :");
    const QString seller = QStringLiteral("Satıcı Cari Hesap :");
    const QString out = QStringLiteral("Çıkış Deposu :");
    const QString in = QStringLiteral("Giriş Deposu :");
    Stock_Type_View v;
    if (known)
        *known = true;
    switch (type) {
    case 0:
    case 1:
        v.Account_Caption = buyer;
        v.Warehouse_1_Caption = out;
        break;
    case 2:
        v.Account_Caption = seller;
        v.Warehouse_1_Caption = in;
        v.Vat_Index = 1;
        break;
    case 3:
        v.Account_Caption = seller;
        v.Warehouse_1_Caption = out;
        break;
    case 4:
        v.Account_Caption = buyer;
        v.Warehouse_1_Caption = in;
        break;
    case 8:
        v.Account_Visible = false;
        v.Warehouse_1_Caption = QStringLiteral("Sayım Deposu :");
        v.Numbers_Enabled = false;
        break;
    case 9:
        v.Account_Visible = false;
        v.Warehouse_1_Caption = out;
        v.Warehouse_2_Visible = true;
        v.Warehouse_2_Caption = in;
        break;
    default:
        if (known)
            *known = false;
        return {};
    }
    return v;
}

// Type -1 means that no stored fiche is behind the editor. The lines' copy buffer is kept, so
// lines can be copied from one fiche and pasted into the next.
void StockEditLogic::Init_FormFields()
{
    m_state = 0;
    m_key = 0;
    m_loadedType = -1;
    Header = Stock_Header();
    Header.Action_Date = m_env.Today();
    Lines.Build_Controls();
}

// Changes to a fiche that already has a key are saved first; if that save does not succeed, its
// result is returned and the editor stays as it was.
StockEditLogic::Result StockEditLogic::Start_New_Fiche()
{
    if (m_key > 0 && m_state == 2) {
        const Result saved = Save_Stock();
        if (!saved.ok())
            return saved;
    }
    Init_FormFields();
    // Rank and VAT index go in before the default lines, which take their ratio by the index. The
    // grid is still read-only here, so setting the index runs no query.
    Lines.Set_Price_Rank(0);
    Lines.Set_Vat_Index(0);
    Lines.Add_New_Stock();
    m_state = 1;
    return {};
}

// An unknown type leaves header and lines as they were. Going from type 1 to 2 moves the VAT index
// from 0 to 1, and an editable grid then recalculates its lines at the second ratio.
bool StockEditLogic::Apply_Fiche_Type(int type)
{
    bool known = false;
    const Stock_Type_View v = View_Of(type, &known);
    if (!known)
        return false;
    Header.Type = type;
    Lines.Set_Vat_Index(v.Vat_Index);
    return true;
}

bool StockEditLogic::Load_Stock(long key)
{
    Database& db = *m_env.Db;
    // Kept prepared: the list loads a fiche at every click and arrow.
    static const QString kSelect = QStringLiteral(
        "SELECT STH_Account, STH_Type, STH_Action_Date, STH_WayBill_Number, STH_Invoice_Number, "
        "STH_Inlet_WareHouse, STH_Outlet_WareHouse FROM STOCKS_H WHERE STH_Sequence = ?");
    Stock_Header h;
    long inlet = 0, outlet = 0;
    const bool found = db.forEachRow(kSelect, {qlonglong(key)}, [&](const QSqlQuery& q) {
        h.Account = long(q.value(0).toLongLong());
        h.Type = q.value(1).toInt();
        h.Action_Date = db.dialect().readDate(q.value(2));
        h.WayBill_Number = q.value(3).toString();
        h.Invoice_Number = q.value(4).toString();
        inlet = long(q.value(5).toLongLong());
        outlet = long(q.value(6).toLongLong());
    }) > 0;
    if (!found) {
        Init_FormFields();
        // The key is kept although the row is gone. A later save finds no row under it and stores
        // the fiche under a new key.
        m_key = key;
        m_state = 1;
        return false;
    }
    // The emptied editor of Init_FormFields, without asking for today's date.
    Lines.Build_Controls();
    // The reverse of Movement_Of: a type 9 row with outlet 3 and inlet 5 gives Warehouse_1 = 3 and
    // Warehouse_2 = 5.
    switch (h.Type) {
    case 0:
    case 1:
    case 3:
        h.Warehouse_1 = outlet;
        break;
    case 9:
        h.Warehouse_1 = outlet;
        h.Warehouse_2 = inlet;
        break;
    default:
        h.Warehouse_1 = inlet;
        break;
    }
    Header = std::move(h);
    m_key = key;
    m_state = 1;
    m_loadedType = Header.Type;
    // The index has to come before the load, whose query picks the ratio by it. A type 0 fiche is
    // then loaded read-only and shows its stored amounts.
    Lines.Set_Vat_Index(View_Of(Header.Type).Vat_Index);
    Lines.Load_StockDetails(key, Header.Type > 0);
    return true;
}

// Refuses a read-only fiche and an unknown or zero type without a message. Otherwise one
// transaction writes the lines, the header, and the voucher with its account totals. The editor's
// key, type and state change only after the commit, so a failed save can be tried again.
StockEditLogic::Result StockEditLogic::Save_Stock()
{
    Result result;
    if (Read_Only()) {
        result.Status = Outcome::Refused;
        return result;
    }
    bool known = false;
    View_Of(Header.Type, &known);
    if (!known || Header.Type == 0) {
        result.Status = Outcome::Refused;
        return result;
    }
    Database& db = *m_env.Db;
    const SqlDialect& d = db.dialect();
    const int type = Header.Type;
    const long account = Header.Account >= 1 ? Header.Account : m_env.Auto_Assigned_Account;
    const Movement move = Movement_Of(Header);
    long key = 0;
    bool isNew = false;
    result = In_Transaction([&] {
        // Run again from here when the server rolled back a conflicting run.
        key = m_key;
        isNew = false;
        long oldAccount = 0, oldVoucher = 0;
        // -1 stands for no stored row, since 0 is a real type.
        int oldType = -1;
        QDate date = Header.Action_Date;
        if (key > 0) {
            Hook();
            QSqlQuery q = db.query(QStringLiteral("SELECT STH_Type, STH_Account, STH_Voucher_Sequence, STH_Action_Date "
                                                  "FROM STOCKS_H WHERE STH_Sequence = ?"),
                                   {qlonglong(key)});
            if (q.next()) {
                oldType = q.value(0).toInt();
                oldAccount = long(q.value(1).toLongLong());
                oldVoucher = long(q.value(2).toLongLong());
                // An invalid date in the editor falls back to the stored date, and further down to
                // today.
                if (!date.isValid())
                    date = d.readDate(q.value(3));
            }
        }
        if (oldType < 0) {
            // A new fiche, or one deleted since it was shown: stored under a new key.
            isNew = true;
            Hook();
            key = ModuleSequencer::Get_Sequence(db, QStringLiteral("STH_Sequence"));
        }
        if (!date.isValid())
            date = m_env.Today();

        Begin(CI::Stock_Fiche_Save, key);
        // The lines go first because the header row stores the totals this call returns.
        const Stock_Totals totals = Lines.Save_StockDetails(key, move.Operand, move.Warehouse, move.Mirror_Warehouse);
        // One list serves both statements, so their first eleven placeholders must keep this
        // order, with the key last.
        const QVariantList values = {type,
                                     qlonglong(move.Inlet),
                                     qlonglong(move.Outlet),
                                     qlonglong(account),
                                     d.bindDate(date),
                                     Header.WayBill_Number.left(kMaxNumberLength),
                                     Header.Invoice_Number.left(kMaxNumberLength),
                                     totals.Net.toVariant(),
                                     totals.VAT.toVariant(),
                                     totals.Grand.toVariant(),
                                     qlonglong(key)};
        if (isNew)
            Execute(QStringLiteral("INSERT INTO STOCKS_H (STH_Type, STH_Inlet_WareHouse, STH_Outlet_WareHouse, STH_Account, "
                                   "STH_Action_Date, STH_WayBill_Number, STH_Invoice_Number, STH_Total_Net, STH_Total_VAT, "
                                   "STH_Grand_Total, STH_Sequence, STH_Porter_Employee, STH_Voucher_Sequence, "
                                   "STH_Source_Order) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0, 0)"),
                    values);
        else
            Execute(QStringLiteral("UPDATE STOCKS_H SET STH_Type = ?, STH_Inlet_WareHouse = ?, STH_Outlet_WareHouse = ?, "
                                   "STH_Account = ?, STH_Action_Date = ?, STH_WayBill_Number = ?, STH_Invoice_Number = ?, "
                                   "STH_Total_Net = ?, STH_Total_VAT = ?, STH_Grand_Total = ? WHERE STH_Sequence = ?"),
                    values);
        End(CI::Stock_Fiche_Save, key);

        // The voucher follows the fiche: rewritten under its number for a posted type, removed
        // when the fiche leaves the posted types; an account that no longer owns it has its
        // totals recomputed either way.
        const bool formerAccountLosesLines = oldVoucher > 0 && oldAccount != account;
        if (Is_Posted(type)) {
            Begin(CI::Stock_Fiche_Second, key);
            if (formerAccountLosesLines)
                Begin(CI::Account_Change, oldAccount);
            Hook();
            const long voucher = ModuleAccounting::Post_Stock_Fiche_Vouchers(db, m_books, key);
            Execute(QStringLiteral("UPDATE STOCKS_H SET STH_Voucher_Sequence = ? WHERE STH_Sequence = ?"),
                    {qlonglong(voucher), qlonglong(key)});
            if (formerAccountLosesLines) {
                Hook();
                ModuleAccounting::Update_Customer_Totals(db, m_books, oldAccount);
                End(CI::Account_Change, oldAccount);
            }
            End(CI::Stock_Fiche_Second, key);
        } else if (oldVoucher > 0) {
            Begin(CI::Voucher_Remove, oldVoucher);
            Begin(CI::Account_Change, oldAccount);
            Execute(QStringLiteral("DELETE FROM VOUCHERS WHERE VCH_Sequence = ?"), {qlonglong(oldVoucher)});
            Execute(QStringLiteral("UPDATE STOCKS_H SET STH_Voucher_Sequence = 0 WHERE STH_Sequence = ?"),
                    {qlonglong(key)});
            Hook();
            ModuleAccounting::Update_Customer_Totals(db, m_books, oldAccount);
            End(CI::Account_Change, oldAccount);
            End(CI::Voucher_Remove, oldVoucher);
        }
    });
    if (!result.ok())
        return result;
    m_key = key;
    m_loadedType = type;
    m_state = 1;
    // Shows the automatically assigned account when the editor had none.
    Header.Account = account;
    result.Key = key;
    result.Is_New = isNew;
    return result;
}

// The row is read before the question is asked, so a type 0 fiche or a missing row is refused
// without asking. After the commit the editor is emptied.
StockEditLogic::Result StockEditLogic::Delete_Stock_Record(const std::function<bool()>& confirm)
{
    Result result;
    const long key = m_key;
    if (key <= 0) {
        result.Status = Outcome::Declined;
        return result;
    }
    Database& db = *m_env.Db;
    long account = 0, voucher = 0;
    int type = 0;
    {
        QSqlQuery q = db.query(QStringLiteral("SELECT STH_Account, STH_Type, STH_Voucher_Sequence FROM STOCKS_H "
                                              "WHERE STH_Sequence = ?"),
                               {qlonglong(key)});
        if (!q.next() || q.value(1).toInt() == 0) {
            result.Status = Outcome::Refused;
            result.Message = kSalesFicheText;
            return result;
        }
        account = long(q.value(0).toLongLong());
        type = q.value(1).toInt();
        voucher = long(q.value(2).toLongLong());
    }
    // An empty callback counts as a no.
    if (!(confirm && confirm())) {
        result.Status = Outcome::Declined;
        return result;
    }
    // Types 8 and 9 are the ones whose view hides the account, so they have no account totals to
    // recompute.
    const bool books = type < 8;
    result = In_Transaction([&] {
        if (books)
            Begin(CI::Account_Change, account);
        Begin(CI::Stock_Fiche_Delete, key);
        if (voucher > 0)
            Begin(CI::Voucher_Remove, voucher);
        Execute(QStringLiteral("DELETE FROM STOCKS_H WHERE STH_Sequence = ?"), {qlonglong(key)});
        Execute(QStringLiteral("DELETE FROM STOCKS_D WHERE STD_Sequence = ?"), {qlonglong(key)});
        // Voucher 0 is no voucher: rows under it belong to nobody's fiche.
        if (voucher > 0)
            Execute(QStringLiteral("DELETE FROM VOUCHERS WHERE VCH_Sequence = ?"), {qlonglong(voucher)});
        // Recomputed after the voucher rows are deleted, so that the totals no longer include
        // them.
        if (books) {
            Hook();
            ModuleAccounting::Update_Customer_Totals(db, m_books, account);
        }
        End(CI::Stock_Fiche_Delete, key);
        if (voucher > 0)
            End(CI::Voucher_Remove, voucher);
        if (books)
            End(CI::Account_Change, account);
    });
    if (!result.ok())
        return result;
    // Resets m_key to 0, which is why the result takes the key from the local copy.
    Init_FormFields();
    result.Key = key;
    return result;
}
