#pragma once

#include "HeldTransaction.h"
#include "ModuleAccounting.h"
#include "Money.h"
#include "StockDetailLogic.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class Database;

// The header fields of a stock fiche as values.
struct Stock_Header {
    QDate Action_Date;   // invalid: the box holds no date (the stored date, or today, is kept)
    QString WayBill_Number;
    QString Invoice_Number;
    int Type = 1;        // the type list's value
    long Account = 0;    // the account picker's value; below 1: the auto-assigned account
    long Warehouse_1 = 1; // the first warehouse list: where the goods leave, enter or are counted
    long Warehouse_2 = 1; // the second list (transfers): where the goods enter
};

// What a fiche type shows: captions, visibilities and the lines' VAT index.
struct Stock_Type_View {
    QString Account_Caption;
    bool Account_Visible = true;
    QString Warehouse_1_Caption;
    bool Warehouse_2_Visible = false;
    QString Warehouse_2_Caption;
    bool Numbers_Enabled = true; // waybill and invoice boxes
    int Vat_Index = 0;
};

// The stock fiche editor without its window: new, load, type, save and delete of one fiche
// with its lines and its journal posting. QtCore/QtSql only; used on the connection's thread.
// A save or delete runs in one database transaction with its journal rows, so a failure at any
// statement leaves the fiche as it was; database errors come back as texts.
//
// Transfers: STH_Inlet_WareHouse is the warehouse the goods enter and STH_Outlet_WareHouse
// the one they leave, as every other writer of transfer headers stores them. The first list
// ("Çıkış Deposu :") is therefore the outlet and the second ("Giriş Deposu :") the inlet.
class StockEditLogic
{
public:
    struct Environment {
        Database* Db = nullptr;
        // The books' environment; its routing entry is replaced by one that holds events
        // until the change commits, then hands them to Message_Routing below.
        ModuleAccounting::Environment Books;
        std::function<void(int code, long record, int oldStatus, int newStatus)> Message_Routing;
        long Auto_Assigned_Account = 0;
        std::function<QDate()> Today = [] { return QDate::currentDate(); };
        // Called before each statement of a save or delete with its running number (tests
        // break a save there).
        std::function<void(int statement)> Statement_Hook;
    };

    enum class Outcome { Done, Declined, Refused, Failed };
    struct Result {
        Outcome Status = Outcome::Done;
        QString Message;
        long Key = 0;
        bool Is_New = false;
        bool ok() const { return Status == Outcome::Done; }
    };
    struct Entry_Hint {
        QStringList Lines;
        bool New_Enabled = false;
    };

    static const QString kSalesFicheText;   // refusal to delete a sales fiche
    static const QString kDeleteQuestion;
    static const QString kSalesTypeEntry;    // "0|Satış Haraketi"

    explicit StockEditLogic(Environment env);
    StockEditLogic(const StockEditLogic&) = delete;
    StockEditLogic& operator=(const StockEditLogic&) = delete;

    Stock_Header Header;
    StockDetailLogic Lines;

    // 0 nothing shown, 1 shown and unchanged, 2 changed.
    int Edit_State() const { return m_state; }
    bool OnEditMode() const { return m_state == 2; }
    long Current_Key() const { return m_key; }
    // The type of the stored fiche shown, -1 for none (new or missing).
    int Loaded_Type() const { return m_loadedType; }
    // A sales fiche (type 0) is only shown.
    bool Read_Only() const { return m_loadedType == 0; }
    void Mark_Changed();

    // "Stok Fişi", or "Stok Fişi : #" and the key of the stored fiche shown.
    QString Heading() const;
    // The total as "#,##0.00", "-" and the currency symbol.
    static QString Total_Text(Money total, const QString& currencySymbol);
    static Entry_Hint Entry_Hint_For(long customers, long items);
    // The view of a fiche type; `known` false (and an empty view) for a type the editor
    // does not make or show.
    static Stock_Type_View View_Of(int type, bool* known = nullptr);
    // Types 1 to 7 are posted to the journal.
    static bool Is_Posted(int type) { return type >= 1 && type <= 7; }

    // Empties the editor: state 0, no fiche, today's date, type 1, warehouses 1.
    void Init_FormFields();
    // A new fiche with the default lines (state 1, key 0). A stored fiche shown with unsaved
    // changes is saved first; when that save fails nothing else happens and its result
    // is returned.
    Result Start_New_Fiche();
    // A type picked in the list (or applied after a load): the lines take its VAT index.
    // Returns false, changing nothing, for a type outside the table.
    bool Apply_Fiche_Type(int type);
    // Shows a stored fiche; false (an emptied header with the key kept) when it is missing.
    bool Load_Stock(long key);
    Result Save_Stock();
    // Deletes the fiche shown after `confirm` (the question kDeleteQuestion) says yes.
    Result Delete_Stock_Record(const std::function<bool()>& confirm);

private:
    void Hook();
    // A write held for the next round trip (Database::queue).
    void Execute(const QString& sql, const QVariantList& binds);
    void Begin(int operation, long operand);
    void End(int operation, long operand);
    Result In_Transaction(const std::function<void()>& body);

    Environment m_env;
    ModuleAccounting::Environment m_books;
    Held_Transaction m_tx;
    int m_state = 0;
    long m_key = 0;
    int m_loadedType = -1;
};
