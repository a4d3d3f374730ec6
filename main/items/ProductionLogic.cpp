/*
 * Books a production run as two opposite stock movements, one for the product and one for its raw
 * materials. Choosing an item loads its data and recipe lines, the quantity text sets Quantity,
 * and the line methods scale each recipe line by it. Create checks these same members again before
 * it writes, so Item, Lines and Quantity must belong together when it is called. The method
 * decides the direction: assembly brings the product in and takes the materials out, dismantling
 * does the reverse. Both fiches share one date and one transaction.
 */
#include "ProductionLogic.h"

#include "Database.h"
#include "ModuleLocalization.h"
#include "ModuleOrderManuplate.h"
#include "ModuleSequencer.h"
#include "SqlDialect.h"
#include "Texts.h"

#include <cmath>
#include <QSqlQuery>

ProductionLogic::ProductionLogic(Environment env) : m_env(std::move(env))
{
}

bool ProductionLogic::Item_Text_Changed(const QString& text)
{
    // Reset before the search, so that text matching no item leaves no earlier product that could
    // still be booked.
    Item = Product{};
    Lines.clear();
    if (!m_env.Db || text.trimmed().isEmpty())
        return false;
    const auto found = ModuleOrderManuplate::Find_Item(m_env.Db, text, true, 0);
    if (found.Sequence < 0)
        return false;
    Load_ItemRecipe(found.Sequence);
    // Load_ItemRecipe leaves the key at -1 when it reads no record, so the key tells whether the
    // load worked.
    return Item.Sequence > 0;
}

// Needs a database in the environment, as it uses the pointer without a check; Item_Text_Changed
// tests it beforehand.
void ProductionLogic::Load_ItemRecipe(long item)
{
    Item = Product{};
    Lines.clear();
    QSqlQuery q = m_env.Db->query(QStringLiteral("SELECT ITM_User_Code, ITM_Description, ITM_ProdMethod, ITM_Price_Rank_1, "
                                                 "ITM_VAT_Ratio, ITM_VAT_Included FROM ITEMS WHERE ITM_Sequence = ?"),
                                  {qlonglong(item)});
    if (!q.next())
        return;
    Item.Sequence = item;
    Item.User_Code = Texts::rightTrimmed(q.value(0).toString());
    Item.Description = Texts::rightTrimmed(q.value(1).toString());
    // Kept as stored, while ItemRecipeLogic clamps its own copy: a stored 5 stays 5 here and
    // Create_Refusal answers No_Method.
    Item.Method = q.value(2).toInt();
    Item.Price = Money::fromVariant(q.value(3));
    Item.VAT_Ratio = q.value(4).toFloat();
    Item.VAT_Included = SqlDialect::readBool(q.value(5));
    // The lines as the recipe page reads them.
    ItemRecipeLogic recipe(m_env.Locale);
    recipe.Load_ItemRecipe(*m_env.Db, item);
    Lines = recipe.Lines;
}

float ProductionLogic::Parse_Quantity(const QString& text)
{
    QString t = text;
    // A decimal comma counts like the point (the Turkish keyboard's mark).
    if (!t.contains(u'.'))
        t.replace(u',', u'.');
    return float(ModuleLocalization::Numeric_Value(t));
}

void ProductionLogic::Quantity_Text_Changed(const QString& text)
{
    Quantity = Parse_Quantity(text);
}

double ProductionLogic::Line_Quantity(const ItemRecipeLogic::Line& line) const
{
    // Rounding to six places drops the tail of the single-precision product: 0.3 x 3 comes out
    // near 0.90000004 and is returned as 0.9.
    return std::round(double(line.Quantity() * Quantity) * 1e6) / 1e6;
}

Money ProductionLogic::Line_Cost(const ItemRecipeLogic::Line& line) const
{
    // The scaled quantity goes into Usage and Loss is zeroed, so that Quantity() in Cost does not
    // add the loss twice. Scaling before costing rounds the VAT once for the whole line: 10 units
    // at 0.10 with 18 percent cost 1.00 + 0.18 = 1.18, whereas 0.12 per unit would make 1.20.
    ItemRecipeLogic::Line scaled = line;
    scaled.Usage = line.Quantity() * Quantity;
    scaled.Loss = 0;
    return scaled.Cost();
}

ProductionLogic::Refusal ProductionLogic::Create_Refusal() const
{
    // Tested first, so an item with neither lines nor a method is reported as No_Recipe.
    if (Lines.empty())
        return Refusal::No_Recipe;
    if (Item.Method != ItemRecipeLogic::Assembly && Item.Method != ItemRecipeLogic::Dismantling)
        return Refusal::No_Method;
    return Refusal::None;
}

ProductionLogic::Created ProductionLogic::Create()
{
    Created out;
    if (!Can_Create() || !m_env.Db || Create_Refusal() != Refusal::None)
        return out;
    Database& db = *m_env.Db;
    const bool assembly = Item.Method == ItemRecipeLogic::Assembly; // else dismantling
    // Read once for both fiches, so they cannot get different dates around midnight. Without a
    // Today function the system date is used.
    const QVariant today = db.dialect().bindDate(m_env.Today ? m_env.Today() : QDate::currentDate());
    // The flag picks the type and the side of the warehouse: entering gives type 2 with the main
    // warehouse as inlet, leaving gives type 1 with it as outlet, and the other side is 0.
    const auto header = [&](long key, bool entering) {
        db.execute(QStringLiteral("INSERT INTO STOCKS_H (STH_Sequence, STH_Type, STH_WayBill_Number, STH_Invoice_Number, "
                                  "STH_Account, STH_Action_Date, STH_Total_Net, STH_Total_VAT, STH_Grand_Total, "
                                  "STH_Porter_Employee, STH_Voucher_Sequence, STH_Source_Order, STH_Inlet_WareHouse, "
                                  "STH_Outlet_WareHouse) VALUES (?, ?, '', '', ?, ?, 0, 0, 0, 0, 0, 0, ?, ?)"),
                   {qlonglong(key), entering ? 2 : 1, qlonglong(m_env.Auto_Assigned_Account), today,
                    entering ? kMainWarehouse : 0, entering ? 0 : kMainWarehouse});
    };
    // The quantity is passed without a sign; the direction lies in STD_Operand, 1 for entering and
    // -1 for leaving.
    const auto line = [&](long key, int sub, long item, const QString& code, double qty, Money price, float ratio,
                          bool included, Money total, bool entering) {
        db.execute(QStringLiteral("INSERT INTO STOCKS_D (STD_Sequence, STD_Sub_Sequence, STD_Item_Sequence, STD_Item_Code, "
                                  "STD_Quantity, STD_Unit_Price, STD_VAT_Ratio, STD_VAT_Included, STD_Total_VAT, "
                                  "STD_Total_Price, STD_Unique_Identifier, STD_Operand, STD_WareHouse, STD_IsMirror) "
                                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, ?, 0, ?, ?, 0)"),
                   {qlonglong(key), sub, qlonglong(item), code, qty, price.toVariant(), double(ratio), included ? 1 : 0,
                    total.toVariant(), entering ? 1 : -1, kMainWarehouse});
    };
    TransactionScope tx(db);
    // The product's key first; a failed creation gives both back where the counter allows.
    const long productKey = ModuleSequencer::Get_Sequence(db, QStringLiteral("STH_Sequence"));
    const long materialsKey = ModuleSequencer::Get_Sequence(db, QStringLiteral("STH_Sequence"));
    header(productKey, assembly);
    // The product's line has a default Money as its total, while each material line below carries
    // its Line_Cost.
    line(productKey, 1, Item.Sequence, Item.User_Code, double(Quantity), Item.Price, Item.VAT_Ratio, Item.VAT_Included,
         Money(), assembly);
    header(materialsKey, !assembly);
    int sub = 0;
    // Materials are numbered 1 to n in recipe order and move against the product, hence the
    // negated flag.
    for (const ItemRecipeLogic::Line& l : Lines)
        line(materialsKey, ++sub, l.Raw_Material, l.User_Code.trimmed(), Line_Quantity(l), l.Price, l.VAT_Ratio,
             l.VAT_Included, Line_Cost(l), !assembly);
    tx.commit();
    out.Product_Fiche = productKey;
    out.Materials_Fiche = materialsKey;
    return out;
}
