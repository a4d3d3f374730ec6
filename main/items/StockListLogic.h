#pragma once

#include "ModulePreferences.h"
#include "Money.h"

#include <QDate>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <vector>

class Database;

// The stock fiche list without its window: the listing of a date range or of a search, the
// rows' texts, the current row and its neighbours, the sort by a column, and the rows that
// follow what the editor saved or deleted. QtCore/QtSql only; used on the connection's thread.
// Listing errors are logged and give an empty list; the other reads throw DbError.
class StockListLogic
{
public:
    enum Column { FicheNo, Date, Type, Warehouse, Account, WayBill, Invoice, Amount, SourceOrder, ColumnCount };
    static constexpr int kDateRange = 0;
    static constexpr int kSearch = 99;
    // The date that stands for today when a date is left out.
    static inline const QDate kNoDate = QDate(1960, 1, 1);

    struct Environment {
        Database* Db = nullptr;
        std::array<QString, 16> Type_Names;
        std::vector<ModulePreferences::Warehouse_Record> Warehouses;
        std::function<QDate()> Today = [] { return QDate::currentDate(); };
        std::function<void(const QString& place, long number, const QString& text)> Write_Log;
    };

    // The names the rows' texts are made of, shared by the rows of a list.
    struct Names {
        std::array<QString, 16> Types;
        std::vector<ModulePreferences::Warehouse_Record> Warehouses;
        // Empty for a warehouse without a record.
        QString Warehouse(long sequence) const;
        // See StockListLogic::Warehouse_Text.
        QString Warehouse_Text(int type, long inlet, long outlet) const;
    };

    // A listed fiche as stored; its texts are made when a column is shown or sorted.
    struct Row {
        long Key = 0;
        QDate Date;
        int Type = 0;
        long Inlet = 0;  // STH_Inlet_WareHouse
        long Outlet = 0; // STH_Outlet_WareHouse
        QString Account_Name; // CST_Name as stored
        QString WayBill_Number;
        QString Invoice_Number;
        Money Grand_Total;
        long Source_Order = 0;
        std::shared_ptr<const Names> Labels;
        // The text of a column as the list shows it.
        QString Text(int column) const;
    };

    explicit StockListLogic(Environment env);

    // The warehouse column: the warehouse the goods leave followed by " >>>", the one they
    // enter followed by " <<<", the counted one; a transfer shows the one they leave with
    // " >>>" (its "Hesap" column names the one they enter).
    QString Warehouse_Text(int type, long inlet, long outlet) const;
    QString Warehouse_Name(long sequence) const;

    // Lists the fiches of a date range (index 0, both ends whole days; kNoDate is today), of
    // a search (99: the text anywhere in the account's name, the waybill or the invoice number,
    // case folded the Turkish way) or all (any other index), newest first. The row of `locate`,
    // else the first row, becomes current. Returns the current row's key, 0 when nothing is
    // listed.
    long Prepare_Stock_List(int index, QDate from = kNoDate, QDate to = kNoDate, long locate = -1,
                            const QString& search = {});
    const std::vector<Row>& Rows() const { return m_rows; }
    int Current() const { return m_current; }
    // " Kayıt Listelendi." after the count, or " Hiç bir kayıt listelenmedi.".
    QString Count_Text() const;
    // A row clicked: it becomes current; its key.
    long Select(int row);

    // After a save: the current row read again (false when there is none or it is gone).
    bool Refresh_Current();
    // After the first save of a new fiche: appended and made current.
    bool Add_Row(long key);
    // After a delete: the current row removed; returns the row to highlight (the next row,
    // else the previous one, -1 for none). No row is current afterwards.
    int Remove_Current();
    // The neighbour made current; its key, 0 when there is none.
    long Next();
    long Previous();
    // Sorts by a column, reversing when it is sorted by it already. Dates and amounts sort by
    // value, the other columns by their text. The current row stays current.
    void Sort(int column);
    int Sort_Column() const { return m_sortColumn; }
    bool Sort_Ascending() const { return m_ascending; }

private:
    // Appends the fiches that `where` selects.
    void Read(const QString& where, const QVariantList& binds, std::vector<Row>& out);

    Environment m_env;
    std::shared_ptr<const Names> m_names;
    std::vector<Row> m_rows;
    int m_current = -1;
    int m_sortColumn = -1;
    bool m_ascending = true;
};
