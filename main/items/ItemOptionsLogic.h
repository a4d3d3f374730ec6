#pragma once

#include "Money.h"

#include <QLocale>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class Database;

// The options of one item behind UCIProperties: the rows of IPROPERTIES as grid rows, the
// edit rules of external options, copy and paste, and the save. QtCore/QtSql only; used on
// the thread that owns the connection. Database errors throw DbError to the caller.
class ItemOptionsLogic
{
public:
    // Grid columns, as the widget shows them.
    enum Column {
        Col_Description = 0,
        Col_PreSelected = 1,
        Col_Method = 2,
        Col_Amount = 3,
        Col_ShortCut = 4,
        Col_Group = 5,
        Col_Stock_Link = 6,
        Col_Delete = 7,
        Col_Select = 8,
    };

    // One option row. The stock link and the external mark are separate fields, so that any
    // item can be linked.
    struct Option_Row {
        QString description;
        bool preSelected = false;
        QString method = QStringLiteral("Yok"); // caption of the price effect; empty for an unknown one
        QString amount = QStringLiteral("0.00");
        QString shortCut;
        QString group;
        long stockLink = 0;
        QString stockText;
        bool external = false;
        bool ticked = false;
        // Description, amount, method and group of an external row stay as the platform sent
        // them (also after a paste, until the item is loaded again).
        bool locked = false;
    };

    // The captions of the price effects 0 to 4.
    static const QStringList& Method_Captions();
    // The effect of a caption; 0 when it is none of them.
    static int Procedure_Of(const QString& caption);

    explicit ItemOptionsLogic(QLocale locale = QLocale()) : m_locale(std::move(locale)) {}

    // The option rows, without the empty new row that the grid shows after them.
    std::vector<Option_Row> Rows;
    // True after any edit; loading leaves it true, so that the card rewrites the options at
    // every save.
    bool Changed = false;

    // Reads the item's options in position order.
    void Load_Properties(Database& db, long item);
    // Empties the grid for an item without options (a new item).
    void Clear();
    // Rewrites the item's options from the rows (blank descriptions skipped), then puts own
    // options before external ones; in one transaction (a savepoint of the caller's).
    void Save_Properties(Database& db, long item);

    // Whether a cell may be edited: an external row keeps its description, method, amount and
    // group.
    bool Can_Edit(int row, int column) const;
    // An amount typed into its cell, as the cell then shows it ("0.00" form with the locale's
    // separators); letters give zero.
    QString Amount_Text(const QString& typed) const;
    // A stock-link cell left with `typed`: links the item whose code is its first word and
    // shows its code and description, or keeps the text and links nothing.
    void Set_Stock_Link(Database& db, int row, const QString& typed);
    // Appends a row typed into the new row (a blank description adds nothing).
    bool Add_Row(const QString& description);
    void Delete_Row(int row);
    // Deletes every ticked row.
    void Delete_Ticked();

    // Copies the ticked rows into the buffer, which lives as long as this object.
    int Copy();
    bool Can_Paste() const { return !m_copyBuffer.empty(); }
    // Appends the copied rows as own options with an empty group.
    void Paste();

private:
    QLocale m_locale;
    std::vector<Option_Row> m_copyBuffer;
};
