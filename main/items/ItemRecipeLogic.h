#pragma once

#include "Money.h"

#include <QLocale>
#include <QString>
#include <vector>

class Database;

// The recipe of an item behind UCItemRecipe: the production method and the raw-material
// lines (IRECIPES), each with its usage and loss multipliers and its cost share, and the copy
// buffer that outlives loads of other items. QtCore/QtSql only; used on the thread that owns
// the connection. Database errors throw DbError to the caller.
class ItemRecipeLogic
{
public:
    enum Method { None = 0, Assembly = 1, Dismantling = 2 };

    struct Line {
        long Raw_Material = 0;
        QString User_Code;
        QString Description;
        float Usage = 0;
        float Loss = 0;
        Money Price; // the raw material's first price
        float VAT_Ratio = 0;
        bool VAT_Included = false;
        bool Ticked = false;

        // Usage plus loss, in single precision as stored.
        float Quantity() const { return Usage + Loss; }
        // Quantity x price, kept to four places; with a price without VAT its VAT rounded half up
        // to cents is added.
        Money Cost() const;
        QString Text() const { return User_Code + u' ' + Description; }
    };

    explicit ItemRecipeLogic(QLocale locale) : m_locale(std::move(locale)) {}

    int ProductionMethod = None;
    bool Changed = false;
    // The lines before the grid's empty new row.
    std::vector<Line> Lines;

    // An empty recipe with no method, unchanged (the state of a new item).
    void Clear();
    // The item's method and lines in their stored order; lines whose raw material is gone are
    // left out. Unchanged afterwards.
    void Load_ItemRecipe(Database& db, long item);
    // Rewrites the item's lines as positions 1..n; lines without a raw material are skipped.
    // Runs inside the caller's transaction when there is one. Unchanged afterwards.
    void Save_ItemRecipe(Database& db, long item);

    // A raw material typed into row `row` (Lines.size() for the new row): the item whose user
    // code is the text's first word. Not found: false, nothing changes. The same raw material
    // again keeps the row's multipliers; another one sets the row up afresh with zeros. On the
    // new row a line is added.
    bool Set_Raw_Material(Database& db, int row, const QString& text);
    // A multiplier cell left with `text`: its number, 0 when it holds none.
    void Set_Usage(int row, const QString& text);
    void Set_Loss(int row, const QString& text);
    void Set_Method(int method);
    void Delete_Line(int row);
    void Toggle(int row);
    bool Any_Ticked() const;
    // Takes the ticked lines into the copy buffer (emptied first); whether it took any.
    bool Copy();
    bool Has_Copy() const { return !m_buffer.empty(); }
    // Appends the buffered lines, unticked; false when the buffer is empty.
    bool Paste();
    void Mark_Changed() { Changed = true; }

    // Cell texts: "#0.000000" multipliers and quantity, "#,##0.00" price, "#,##0.000000" cost.
    QString Multiplier_Text(float value) const;
    QString Price_Text(Money price) const;
    QString Cost_Text(Money cost) const;

private:
    float number(const QString& text) const;

    QLocale m_locale;
    std::vector<Line> m_buffer;
};
