#pragma once

#include "HeldTransaction.h"
#include "ModuleAccounting.h"
#include "Money.h"

#include <QDate>
#include <QString>
#include <functional>
#include <optional>

class Database;

// The cash movement editor without its window: the operations offered, the two journal lines
// of a movement, and its load, save and delete. A save or delete runs in one database
// transaction with its journal rows and the customer's totals, so a failure at any statement
// leaves the books as they were; database errors come back as texts. QtCore/QtSql only; used
// on the connection's thread.
class CaseEditLogic
{
public:
    struct Environment {
        Database* Db = nullptr;
        // The books' environment; its routing entry is replaced by one that holds events
        // until the change commits, then hands them to Message_Routing below.
        ModuleAccounting::Environment Books;
        std::function<void(int code, long record, int oldStatus, int newStatus)> Message_Routing;
        long Auto_Assigned_Account = 0;
        // Called before each statement of a save or delete with its running number (tests
        // break a save there).
        std::function<void(int statement)> Statement_Hook;
    };

    enum class Outcome { Done, Refused, Failed };
    struct Result {
        Outcome Status = Outcome::Done;
        QString Message;
        bool ok() const { return Status == Outcome::Done; }
    };

    // Counterpart of an operation: 0 none (00), 1 customer (01, 02), 2 employee (03, 04),
    // 3 none (05 to 07).
    static int Counterpart_Kind(int operation);
    // The operation selector's entries joined by TAB: kind 0 all, 1 the central box's,
    // 2 an employee's box's.
    static QString Build_Operation_List(int kind);

    // "000" for a new record, "000.000" for a line.
    static QString Number_Text(long voucher, int line = 0);
    struct Number {
        long Voucher = 0;
        int Line = 0;
    };
    // The two parts of a number text around its point (zeros where missing or not numbers).
    static Number Parse_Number(const QString& text);

    // An amount as typed: "1.234,50", "1234,5" or "1234.5"; empty is 0; nullopt when it is
    // not a number.
    static std::optional<Money> Parse_Amount(const QString& text);
    // "#,##0.00" in Turkish form ("1.234,50").
    static QString Format_Amount(Money amount);

    static const QString kNotANumber;
    static const QString kAdminOnly;

    explicit CaseEditLogic(Environment env);
    CaseEditLogic(const CaseEditLogic&) = delete;
    CaseEditLogic& operator=(const CaseEditLogic&) = delete;

    // A new voucher number; it is used up even when nothing is saved.
    long New_Voucher_Number();

    struct Movement {
        long Voucher = 0;
        QDate Date;
        long Box = 0; // the cash box worked on
        int Operation = 1;
        int Pay_Type = 0;
        long Customer = 0; // below 1: the automatically assigned account
        long Employee = 0;
        QString Statement;
        QString Amount_Text;
    };
    // Rewrites the voucher's two lines (operations 01 to 07) and, for 01 and 02, the
    // customer's totals. An amount that is not a number is refused and nothing is written.
    Result Save_CaseRecord(const Movement& m);
    // Deletes the voucher and recomputes the totals of its customer; only the administrator
    // (employee 0) may.
    Result Delete_CaseRecord(long voucher, long loggedEmployee);

    struct Loaded {
        QDate Date;
        long Voucher = 0;
        int Line = 0;
        QString Statement;
        QString Amount_Text;
        int Operation = 0;
        long Employee = 0;
        int Pay_Type = 0;
        // Line 1 of a cash movement, and in an employee's box only a customer's one.
        bool Editable = false;
    };
    std::optional<Loaded> Load_CaseRecord(long voucher, int line);

private:
    void Hook();
    void Execute(const QString& sql, const QVariantList& binds);
    Result In_Transaction(const std::function<void()>& body);

    Environment m_env;
    ModuleAccounting::Environment m_books;
    Held_Transaction m_tx;
};
