#pragma once

#include "ItemRecipeLogic.h"
#include "Money.h"

#include <QDate>
#include <QLocale>
#include <QString>
#include <functional>
#include <vector>

class Database;

// The production window's work: the produced item and its recipe exploded for a quantity, and
// the two stock fiches (the product, then its raw materials) written in the main warehouse in
// one transaction. QtCore/QtSql only; used on the thread that owns the connection. Database
// errors throw DbError; a failed creation writes neither fiche.
class ProductionLogic
{
public:
    struct Environment {
        Database* Db = nullptr;
        std::function<QDate()> Today;
        QLocale Locale;
        long Auto_Assigned_Account = 0; // the account of fiches booked to nobody
    };

    struct Product {
        long Sequence = -1; // -1: no item chosen
        QString User_Code;
        QString Description;
        Money Price;
        float VAT_Ratio = 0;
        bool VAT_Included = false;
        int Method = 0;
    };

    struct Created {
        long Product_Fiche = 0;
        long Materials_Fiche = 0;
    };

    // Why the fiches are not written although an item and a quantity are chosen: without recipe
    // lines the product would only leave stock, and the method "Yok" names no direction.
    enum class Refusal { None, No_Recipe, No_Method };

    static constexpr int kMainWarehouse = 1;

    explicit ProductionLogic(Environment env);

    Product Item;
    std::vector<ItemRecipeLogic::Line> Lines;
    float Quantity = 0;

    // The item box changed: the item whose user code is the text's first word, with its
    // recipe; false (no item chosen) when none has it.
    bool Item_Text_Changed(const QString& text);
    // Reads the item's data, method and recipe lines.
    void Load_ItemRecipe(long item);
    // The quantity box changed.
    void Quantity_Text_Changed(const QString& text);
    // A number at the start of the text, the decimal mark a point or a comma; 0 when the text
    // does not start with one.
    static float Parse_Quantity(const QString& text);
    bool Can_Create() const { return Item.Sequence > 0 && Quantity > 0; }
    Refusal Create_Refusal() const;

    // A line's quantity for the production, kept to six places as shown.
    double Line_Quantity(const ItemRecipeLogic::Line& line) const;
    // Quantity x price kept to four places; without VAT included its VAT rounded half up to
    // cents is added.
    Money Line_Cost(const ItemRecipeLogic::Line& line) const;

    // Writes both fiches (keys from the counter, the product's first) and returns their keys;
    // writes nothing and returns 0 keys when it cannot create or a refusal holds.
    Created Create();

    const QLocale& locale() const { return m_env.Locale; }

private:
    Environment m_env;
};
