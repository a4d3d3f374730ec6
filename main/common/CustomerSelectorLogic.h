#pragma once

#include "Money.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <vector>

class Database;

// The search and the chosen customer of the one-line customer picker UCCustomerSelector,
// apart from the widget. Needs QtCore/QtSql only; database errors throw DbError.
class CustomerSelectorLogic
{
public:
    static constexpr int kMaxCustomers = 50;

    struct Row {
        long Sequence = 0;
        QString Code;
        QString Name;
        QString Phone;      // formatted when valid, else as stored; empty without a number
        bool Phone_Valid = true;
        QString Balance;    // "#,##0.00;(#,##0.00)" and " A", " B" or two blanks
        quint32 Balance_Colour = 0x404040;
        QString Region;
        QString Address;
    };

    CustomerSelectorLogic(Database& db, QString displayMask, QStringList validMasks);

    // Ordinary customers (record type 0) whose code, addresses, path, name or any telephone
    // number contain the text, whether their region row exists or not; at most 50 customers,
    // each once with its first number, in sequence order. The text is matched as a bound
    // pattern: "%", "_" and "\" in it are plain characters, letters match in either case.
    std::vector<Row> Search(const QString& text);
    // Its statement: the customers that the folded-text indexes name for a text of three
    // letters or more, compared as above.
    struct Statement {
        QString Sql;
        QVariantList Binds;
    };
    Statement Search_Statement(const QString& text) const;

    // Loads a customer by sequence: true with the box text, Value and balance label set; false
    // (Value and box text left alone, balance label emptied) when there is no such customer.
    bool Load_Customer(long sequence);
    // Value 0 clears the picker; any other value loads that customer (and keeps the value
    // even when it does not exist).
    void Set_Value(long value);

    // Keys over a list of `count` rows with `selected` selected (-1 none): the row to select.
    // Down from none reaches the first row; Up from none stays at none.
    static int Key_Up(int selected, int count);
    static int Key_Down(int selected, int count);

    // The list's balance column and colour; the row label's text and colour.
    static QString List_Balance(Money debit, Money credit, quint32* colour = nullptr);
    static QString Label_Balance(Money debit, Money credit, quint32* colour = nullptr);

    long Value = 0;
    QString Box_Text;
    QString Balance_Label;
    quint32 Balance_Label_Colour = 0x000000;
    bool Balance_Visible = false;

private:
    Database& m_db;
    QString m_displayMask;
    QStringList m_validMasks;
};
