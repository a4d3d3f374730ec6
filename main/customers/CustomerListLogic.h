#pragma once

#include "Money.h"

#include <QDate>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <optional>
#include <vector>

class Database;

// The customers page's list: the requests (all, a region subtree, a text search, one customer,
// the special lists and a request listed whole), the 200-customer limit with its label, the
// row texts, the sort and the current / refresh / bill items that follow the card. Needs
// QtCore/QtSql only; used on the thread that owns the connection. Database errors throw
// DbError to the caller.
class CustomerListLogic
{
public:
    static constexpr int kLimit = 200;
    enum Request_Kind { Kind_All = 0, Kind_Region = 1, Kind_Search = 5, Kind_One = 6, Kind_Special = 11, Kind_Whole = 255 };
    enum Column { Col_Code, Col_Name, Col_Phone, Col_Address, Col_Balance, Col_Date, Col_Region, Col_Count };

    // A request as the label keeps it for its link: the statement and its bound values.
    struct Query {
        QString Sql;
        QVariantList Binds;
        bool Limited = true;
        QString Condition; // the statement's condition without "WHERE"; Binds are its values
        // When set, the statement of the first kLimit + 1 customers that a limited request runs
        // instead of Sql, and its values; the label then says "200+" without counting the rest.
        QString Cut_Sql;
        QVariantList Cut_Binds;
    };

    struct List_Row {
        long Sequence = 0;
        QString Code;
        QString Name;
        QString Phone;
        bool Phone_Red = false;
        QString Address;
        Money Balance;
        QString Balance_Text;
        bool Balance_Red = false;
        QDate Last_Date; // invalid: never ordered (or before 2000)
        QString Date_Text;
        QString Region;
        QString text(int column) const;
    };

    struct Environment {
        QString Phone_Display_Mask;
        QStringList Phone_Valid_Masks;
        QLocale Locale;
        std::function<QDate()> Today = [] { return QDate::currentDate(); };
    };

    CustomerListLogic(Database& db, Environment env);

    // The statement of a request kind; `text` is the region code, the search text or the
    // sequence. Typed text is bound, LIKE patterns escaped and compared in Turkish upper case.
    // A search of three letters or more compares only the customers that the folded-text
    // indexes name, and stops after kLimit + 1 customers (Cut_Sql).
    Query Statement(int kind, const QString& text) const;
    // The statement of a special list 0 to 3 (any other: every customer); kind 3 first
    // rewrites every customer's ordering figures.
    Query Special_Statement(int kind);

    // Runs a request and fills the rows. Returns the sequence the card loads (the first
    // row's), 0 when the list is empty and the card is cleared.
    long Load(const Query& query);
    long Load_Customer_List(int kind, const QString& text) { return Load(Statement(kind, text)); }
    long Special_List(int kind) { return Load(Special_Statement(kind)); }
    // The label's link: the last cut request listed whole; 0 / nothing when the label is off.
    std::optional<long> Label_Clicked();

    QString Label_Text;
    bool Label_Enabled = false;
    std::optional<Query> Label_Link;

    std::vector<List_Row> Rows;
    int Current = -1;
    int Refresh = -1;
    int Selected = -1;
    long Bill_Customer = 0;

    // The list row of one customer, nothing when it no longer exists.
    std::optional<List_Row> Read_Row(long sequence);
    // Re-reads the refresh item's row; false when there is none or the customer is gone.
    bool Refresh_Customer_Row();
    // Appends a saved new customer: current and refresh item; selection and bill unchanged.
    // A customer already listed keeps its one row, re-read.
    bool Append_Customer_Row(long sequence);
    // The row of a customer, -1 when it is not listed.
    int Row_Of(long sequence) const;

    struct Followed {
        int Reread = -1;  // the row of the customer given, re-read
        int Appended = 0; // rows added at the end
    };
    // A customer made or changed outside the page (0: none given). Its row is re-read when it
    // is listed; otherwise it, and every customer made since the request shown ran, is added at
    // the end when the request would list it. Current, refresh, selected and bill stay; the
    // label counts the added rows unless it is the link of a cut list.
    Followed Follow_Customer(long sequence);
    // Removes the current item: the one after it becomes current when it is not one of the
    // last two, else the one before it, else none.
    void Remove_Customer_Row();
    // Moves to the next / previous item; the sequence the card loads, 0 when it stays.
    long Request_Next();
    long Request_Previous();
    // A clicked item: current and bill; the card loads the returned sequence, then
    // Item_Loaded makes it the refresh item.
    long Item_Clicked(int index);
    void Item_Loaded(int index) { Refresh = index; }
    // A header click: sorts by that column (reversing when it is already the key); balance
    // and date by value.
    void Header_Clicked(int column);
    int Sort_Column() const { return m_sortColumn; }
    bool Sort_Ascending() const { return m_ascending; }

    // "#,##0.00;(#,##0.00)".
    static QString Format_List_Balance(Money balance, const QLocale& locale);

private:
    List_Row fill(const class QSqlQuery& q) const;
    long move(int step);
    void sortRows();

    Database& m_db;
    Environment m_env;
    std::optional<Query> m_shown; // the request whose rows are listed
    long m_newestSeen = 0;        // the largest customer sequence that it returned
    int m_sortColumn = -1;
    bool m_ascending = true;
};
