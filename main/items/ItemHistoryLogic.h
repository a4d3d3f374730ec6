#pragma once

#include "ModuleLocalization.h"
#include "Money.h"

#include <QDate>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <array>
#include <vector>

class Database;

// The item card's history page: the item's newest order lines and all its stock-document
// lines as tables of texts, with their amounts and totals. QtCore/QtSql only; used on the
// thread that owns the connection. Database errors throw DbError.
class ItemHistoryLogic
{
public:
    struct Environment {
        QLocale Locale;
        std::vector<ModuleLocalization::Unit_Record> Units;
        std::array<QString, ModuleLocalization::kStatusCount> Status_Texts; // of the current style
        std::array<QString, 16> Stock_Type_Names;
    };

    // Marks of the order-line picture column.
    enum class Status_Mark { None, Open, Delivered, Cancelled };
    enum class Row_Kind { Line, Separator, Totals, Closing };

    struct Table {
        QStringList headers;
        QList<QStringList> rows;
        std::vector<Row_Kind> kinds;  // one per row
        std::vector<Status_Mark> marks; // one per row
        // Order lines: the sums of the listed lines.
        double qty1 = 0;
        double qty2 = 0;
        Money net;
        Money vat;
        Money gross;
        int lines = 0;
    };

    // A line's money: the unit price (with VAT included: divided by 1 + ratio / 100 and cut to
    // cents), net = first quantity x price, VAT = net x ratio / 100, gross = net + VAT.
    struct Amounts {
        Money price;
        Money net;
        Money vat;
        Money gross;
    };

    static constexpr int kOrderLineLimit = 1000;

    explicit ItemHistoryLogic(Database& db, Environment env);

    static Amounts Line_Amounts(Money unitPrice, bool vatIncluded, double vatRatio, double qty1);
    // The running stock after one line, over all warehouses: an entry line of a count or
    // opening fiche (type 8) sets it, other entries add, exits subtract.
    static double Next_Balance(double balance, int fiche, int operand, double quantity);

    // An amount as the lists show it: "#,##0.00", half away from zero.
    QString Amount_Text(Money value) const { return amount(value); }

    // The statements of the two lists, binding the item's sequence.
    static QString Order_Lines_Statement();
    static QString Stock_Lines_Statement();

    static Table Order_Headings();
    static Table Stock_Headings();
    // The newest order lines of the item (newest order first), a separator and the totals.
    Table Read_Order_Lines(long item);
    // Every stock-document line of the item in fiche order with the running stock, a
    // separator and an empty closing row.
    Table Read_Stock_Lines(long item);

private:
    QString quantity(double value, int unit) const;
    static QString shortDate(const QDate& date);
    QString amount(Money value) const;
    void addRow(Table& t, QStringList cells, Row_Kind kind, Status_Mark mark = Status_Mark::None) const;

    Database& m_db;
    Environment m_env;
    QLocale m_plain; // without group separators
    // Decimals of each unit's format when it has no optional ones; -1 when it has.
    std::vector<int> m_decimals;
};
