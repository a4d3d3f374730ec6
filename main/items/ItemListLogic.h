#pragma once

#include "ModuleLocalization.h"
#include "Money.h"

#include <QLocale>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class Database;

// The item browser's reading and row bookkeeping: the items of all categories, of a category's
// subtree or of a description search, each joined with its category (an item whose category
// row is gone is in no list), ordered by user code. QtCore/QtSql only; used on the thread that
// owns the connection. Database errors throw DbError.
class ItemListLogic
{
public:
    struct Row {
        long key = 0;
        QString userCode;
        QString description;
        QString category;
        Money price;
        int unit = 0;
    };

    // The two row references, as positions from 0 in the list; -1 for none.
    struct Refs {
        int current = -1;
        int card = -1;
        bool operator==(const Refs&) const = default;
    };

    ItemListLogic(Database& db, std::vector<ModuleLocalization::Unit_Record> units, QLocale locale);

    std::vector<Row> Read_All();
    // Category codes from `code` to `code` + ".999", in byte order.
    std::vector<Row> Read_Subtree(const QString& code);
    // Descriptions holding the text, letters compared in Turkish upper case; "%", "_" and "\"
    // stand for themselves.
    std::vector<Row> Read_Search(const QString& text);
    // One item with its category; nothing when the item or its category is gone.
    std::optional<Row> Read_Row(long key);

    // The cells of a row: code, description, category, price 1 ("#,##0.00"), unit name.
    QStringList Cells(const Row& row) const;
    // One of them, by column from 0; empty past the last.
    QString Cell(const Row& row, int column) const;
    static QStringList Headers();

    // The references after the current row at `position` of `count` rows was removed: the row
    // after it when the position (counted from 1) is below count - 1, else the one before it
    // when that position is above 1, else none. Both references name the same row.
    static Refs After_Delete(int position, int count);

    Database& db() const { return m_db; }

private:
    std::vector<Row> read(const QString& where, const QVariantList& binds);

    Database& m_db;
    ModuleLocalization::Localization m_profile;
    QLocale m_locale;
};
