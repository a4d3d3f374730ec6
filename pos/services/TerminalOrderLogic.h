#pragma once

#include "HandheldLogin.h"
#include "HandheldPages.h"
#include "ModuleItemTree.h"
#include "ModuleLocalization.h"
#include "ModuleOrderHandler.h"
#include "Money.h"
#include "OrderPrinting.h"
#include "OutsideNumber.h"
#include "TavloPreferences.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class Database;

// The handheld terminal's baskets and orders without a server: each waiter's basket of a table
// kept in TBLBASKET (by table and TBS_Operator: loaded from the table's open order, added to,
// counted, deleted from) and its execution over the order by the rule every place saves a bill
// with, under the order header's row lock. Two waiters on one table each send their own
// difference, as two tills do; lines are priced and stored as the till stores them.
//
// Every write runs in one transaction and comes back as a named outcome; a failing statement
// comes back as Failed with the database's text and the database as it was. The reads throw
// DbError. It remembers which order each table's basket was loaded from, the bills it opened
// on free tables and the executions whose outcome is not known yet. UI thread, the caller's
// connection.
class TerminalOrderLogic
{
public:
    struct Opened_Bill {
        qint32 Order = 0; // 0: none
        bool Created = false;
    };
    struct Services {
        // Gives the table's open bill, making one on a free table; commits on its own. Unset: a
        // free table keeps an empty basket and no bill.
        std::function<Opened_Bill(const QString& tableCode, const QDateTime& now)> Open_Table_Bill;
        // The kitchen comparison of a save, inside its transaction; unset: none. Throws DbError.
        std::function<std::shared_ptr<const Prepared_Work_Orders>(qint32 order, bool cancelled)> Prepare_Work_Orders;
        // Called before each statement of an execution (tests break it there); may throw DbError.
        std::function<void()> Statement_Hook;
        // An execution whose outcome was not known when it ran, found stored later: its order, its
        // status as written and the terminal that sent it (its kitchen sheets are owed in the
        // database).
        std::function<void(qint32 order, int status, const QString& terminal)> Found_Stored;
    };

    TerminalOrderLogic(Database& db, const ModuleItemTree::Item_Tree& tree,
                       const ModuleLocalization::Localization& profile, const TavloPreferences::POS_Settings& pos);

    void Set_Services(Services services) { m_services = std::move(services); }

    // The users who may log in, as stored now. Throws DbError.
    QList<HandheldLogin::Terminal_User> Load_Users();
    // The stored password of a user still allowed in; none when gone. Throws DbError.
    std::optional<QString> User_Password(qint32 employee);

    // The basket total of the waiter (employee) at the table and whether any of its rows holds
    // an unsent change. Throws DbError.
    struct Basket_State {
        bool Changed = false;
        Money Total;
    };
    Basket_State Check_Basket(const QString& tableCode, qint32 waiter);
    // The rows not deleted, in their order, with their option names. Throws DbError.
    std::vector<HandheldPages::Basket_Row> Basket_Rows(const QString& tableCode, qint32 waiter);

    // Opening a table's order page: reloads the waiter's basket from its open order (opening a
    // bill on a free table first), unless the basket holds unsent changes.
    enum class Open_Outcome {
        Kept_Changes, // the basket holds unsent changes: left as it is
        Bill_Gone,    // the basket's bill was closed, merged or moved meanwhile: the basket was
                      // emptied, Fate says where the bill went, Unsent what was not sent
        No_Order,     // no open order: the basket is empty
        Loaded,       // the basket holds the order's lines
        Opened,       // a bill was opened on the free table and loaded
        Failed,       // a statement failed: the basket as it was
    };
    struct Open_Result {
        Open_Outcome Status = Open_Outcome::Failed;
        qint32 Order = 0;
        QString Table_Description; // of the order's table, when loaded
        QString Fate;
        QStringList Unsent; // "2 x Salata"
        QString Error;
    };
    Open_Result Open_Table(const QString& tableCode, qint32 waiter, const QDateTime& now);

    // Leaving a table's order page: drops the waiter's basket; with `alsoOrder`, also the bill
    // opened here for it while its lines are still as opened, it was never sent and no other
    // waiter has a basket on the table. Under the floor's lock; one transaction.
    enum class Leave_Outcome { Left, Failed };
    struct Leave_Result {
        Leave_Outcome Status = Leave_Outcome::Failed;
        QString Error;
    };
    Leave_Result Leave_Table(const QString& tableCode, qint32 waiter, bool alsoOrder);

    // One item added to the basket, its numbers as the terminal sent them.
    struct Item_Entry {
        QString Table_Code;
        qint32 Operator = 0; // the employee: the waiter whose basket it is
        ModuleItemTree::Tree_Item Item;
        QString Count;    // CNT
        QString Options;  // PRP: one "0" or "1" per option
        QString Portion;  // PRT, for a unit with buttons
        QString Quantity; // QTY, for any other unit
    };
    enum class Add_Outcome {
        Added,
        Refused, // a number is no plain decimal in its column's range: nothing stored
        Failed,
    };
    struct Add_Result {
        Add_Outcome Status = Add_Outcome::Failed;
        QString Field; // Refused: "Adet", "Seçenekler", "Porsiyon" or "Miktar"
        OutsideNumber::Refusal Why = OutsideNumber::Refusal::Not_A_Number;
        QString Error;
    };
    Add_Result Add_Item(const Item_Entry& entry);

    // A basket row counted up or down (never below 1 nor past the column's range) or deleted.
    enum class Row_Operation { Increase, Decrease, Delete };
    enum class Row_Outcome {
        Changed,
        No_Row, // the table has no such row: nothing written
        Not_Priced, // the row's item is not on the menu, so its amount cannot follow: nothing written
        Failed,
    };
    struct Row_Result {
        Row_Outcome Status = Row_Outcome::Failed;
        double Count = 0; // the row's count after it; 0 when deleted
        Money Row_Total;  // 0 when deleted
        Money Basket_Total;
        QString Error;
    };
    Row_Result Change_Row(const QString& tableCode, qint32 waiter, int row, Row_Operation operation);

    // Writing the basket over its order.
    enum class Execute_Outcome {
        Written,
        No_Order,          // the table has no open order: nothing written
        Closed,            // the order was closed (status 8 or 9): nothing written
        Changed_Elsewhere, // the basket was loaded from another order: nothing written
        Line_Conflict,     // a line the basket changed was changed or removed elsewhere: nothing
                           // written, Refusal names it
        Failed,            // a statement failed, or a commit whose answer was lost did not land:
                           // nothing written
        Unknown,           // the commit's answer was lost: the basket may have been stored
    };
    struct Execute_Result {
        Execute_Outcome Status = Execute_Outcome::Failed;
        qint32 Order = -1;
        int Order_Status = 0; // as written
        // The save's kitchen comparison, after a write; a save whose answer was lost leaves its
        // sheets owed in the database (KitchenWorkList), printed from there.
        std::shared_ptr<const Prepared_Work_Orders> Kitchen;
        // Unknown: the save was found stored meanwhile, and what it owes can go out.
        bool Found_Stored = false;
        QString Refusal;
        // Refused: the basket was emptied. Fate (not empty) says where its bill went; a bill still
        // open on the table was loaded into the basket again (Reloaded). Unsent: "2 x Salata".
        QString Fate;
        bool Reloaded = false;
        QStringList Unsent;
        QString Error;
        // Changed_Elsewhere for a basket kept from before this server started: the bill it was
        // loaded from is not known.
        bool Server_Restarted = false;
        // Changed_Elsewhere for a basket added to after this terminal sent it, without the table
        // opened again (a page kept in the browser): its bill went to the kitchen meanwhile.
        bool Sent_Meanwhile = false;
    };
    // Writes what the waiter's basket changed (lines added, changed, deleted since it was loaded)
    // onto the order's lines as stored now, priced as the till prices them, with totals and
    // status, and empties the basket, in one transaction that first locks the header row. `user`
    // is the waiter (employee), `terminal` the address written as the order's terminal.
    // When the commit's answer is lost the basket is looked at: emptied, the save was stored
    // (Unknown, Found_Stored); still there, nothing was stored
    // (Failed) and the basket stays loaded for the retry. Unreadable (Unknown, no kitchen
    // comparison), the save stays open: the next call for the waiter's table (opening, leaving,
    // adding, counting, executing) looks at the basket first and fails while it cannot, so that
    // nothing is written twice; found stored, its order goes to Found_Stored, else
    // the basket is taken as loaded again. A call for any table looks at every save left open.
    Execute_Result Execute(const QString& tableCode, qint32 user, const QString& terminal);

    // The table's open order and its status, for a fiche; none without one. Throws DbError.
    struct Table_Order {
        qint32 Order = 0;
        int Status = 0;
    };
    std::optional<Table_Order> Open_Order(const QString& tableCode);

    // The kitchen display: the orders sent to the kitchen (status 2), oldest first, and the
    // lines of one. Throws DbError.
    std::vector<HandheldPages::Kitchen_Order> Kitchen_Orders();
    std::vector<HandheldPages::Kitchen_Line> Kitchen_Lines(qint32 order);

private:
    // One stored line as text (its row but its number, and its options), to tell whether it
    // changed.
    struct Line_Print {
        int Sub = 0;
        qint32 Identifier = 0;
        qint32 Item = 0;
        QString Text;
        double Count = 0; // a loaded row's count as the basket showed it
    };
    std::vector<Line_Print> Line_Prints(qint32 order);
    QString Order_Lines_Fingerprint(qint32 order);
    void Load_Basket(const QString& tableCode, qint32 waiter, Open_Result& r);
    void Store_Row(const ModuleOrderHandler::Order_Line& line, int sub, const QString& tableCode, qint32 op,
                   const QString& checks);
    Execute_Result Write_Basket(const QString& tableCode, qint32 user, const QString& terminal);
    // One basket row as the order line the till would store. Throws DbError.
    ModuleOrderHandler::Order_Line Basket_Line(const QString& tableCode, qint32 waiter, int sub);
    void Settle_Unknown(const QString& tableCode, qint32 user, const QString& terminal, Execute_Result& r);
    // Whether the waiter's basket is gone, as a stored execution leaves it; none, with the
    // failure in `error`, when it cannot be read.
    std::optional<bool> Basket_Sent(const QString& tableCode, qint32 waiter, QString& error);
    // Looks at the executions left open (see Execute); false, with the failure in `error`, while
    // the waiter's own at the table is still not known.
    bool Settle_Open_Saves(const QString& tableCode, qint32 waiter, QString& error);
    // The rows with unsent changes ("2 x Salata"); then the basket emptied, in one transaction.
    QStringList Drop_Basket(const QString& tableCode, qint32 waiter);
    // The portion and count a till shows for a stored line's quantities.
    OrderQuantities::Point_Of_Sale_Entry Stored_Entry(qint32 item, float qty1, float qty2, const QVariant& qty6) const;
    // A basket this run did not load (kept over a restart): the count of each of its rows that
    // came from the table's bill, by the line's identifier, as the bill stores it now (basket
    // row -> count).
    QHash<int, double> Stored_Basket_Counts(const QString& tableCode, qint32 waiter);
    static QString Key(const QString& tableCode, qint32 waiter);
    qint16 Table_Discount_Ratio(const QString& tableCode);
    const ModuleItemTree::Tree_Item* Find_Item(qint32 sequence) const;
    void Hook() const;

    Database& m_db;
    const ModuleItemTree::Item_Tree& m_tree;
    const ModuleLocalization::Localization& m_profile;
    const TavloPreferences::POS_Settings& m_pos;
    Services m_services;
    // The order each basket (Key) was loaded from, with its lines as they were then.
    struct Loaded_Order {
        qint32 Order = 0;
        QString Lines;
        std::vector<Line_Print> Rows;
    };
    QHash<QString, Loaded_Order> m_loaded;
    // The bills opened here on free tables, with their lines as made.
    QHash<QString, Loaded_Order> m_opened;
    // The baskets (Key) this run sent and that were not loaded again since.
    QSet<QString> m_sent;
    // The executions whose outcome is not known yet (Key), with what settles them.
    struct Open_Save {
        QString Table_Code;
        qint32 Waiter = 0;
        qint32 Order = 0;
        int Order_Status = 0;
        QString Terminal;
        std::optional<Loaded_Order> Loaded;
    };
    QHash<QString, Open_Save> m_openSaves;
};
