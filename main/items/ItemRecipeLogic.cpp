/*
 * Keeps an item's recipe in memory while it is edited and works out what each raw material costs.
 * Load_ItemRecipe reads the method and the lines, joining price and VAT from the raw materials'
 * own item records, so costs follow those records and not figures stored with the recipe. The
 * setters change Lines and set Changed; Save_ItemRecipe replaces the stored lines and clears it.
 * Ticks and the copy buffer are working state that is not stored, and the buffer survives Clear
 * and loading, so lines can be carried from one item to another.
 */
#include "ItemRecipeLogic.h"

#include "Database.h"
#include "ItemLookup.h"
#include "ModuleOrderManuplate.h"
#include "MoneyText.h"
#include "SqlDialect.h"
#include "Texts.h"

#include <algorithm>
#include <QSqlQuery>

Money ItemRecipeLogic::Line::Cost() const
{
    const Money g = Price * double(Quantity());
    if (VAT_Included)
        return g;
    // VAT_Ratio is a percentage, and only the VAT part is rounded to cents. Price 10.00, usage
    // 1.25 and loss 0.25 give 15.00; at 18 percent 2.70 is added, making 17.70.
    return g + (g * (double(VAT_Ratio) / 100.0)).roundHalfUp2();
}

void ItemRecipeLogic::Clear()
{
    ProductionMethod = None;
    Lines.clear();
    Changed = false;
}

void ItemRecipeLogic::Load_ItemRecipe(Database& db, long item)
{
    // Clearing first means that an item without a record ends as an empty, unchanged recipe and
    // not with the previous item's lines.
    Clear();
    const QVariant method = db.scalar(QStringLiteral("SELECT ITM_ProdMethod FROM ITEMS WHERE ITM_Sequence = ?"), {qlonglong(item)});
    if (!method.isValid())
        return; // a new item
    // Brings a stored number into the range of Method: 5 is read as 2, -1 as 0.
    ProductionMethod = std::clamp(method.toInt(), 0, 2);
    db.forEachRow(QStringLiteral("SELECT IRC_Raw_Material, IRC_Usage_Multiplier, IRC_Loss_Multiplier, ITM_User_Code, "
                                 "ITM_Description, ITM_Price_Rank_1, ITM_VAT_Ratio, ITM_VAT_Included "
                                 "FROM IRECIPES INNER JOIN ITEMS ON ITM_Sequence = IRC_Raw_Material "
                                 "WHERE IRC_Item_Sequence = ? ORDER BY IRC_Sub_Sequence"),
                  {qlonglong(item)}, [this](const QSqlQuery& q) {
                      Line l;
                      l.Raw_Material = long(q.value(0).toLongLong());
                      l.Usage = q.value(1).toFloat();
                      l.Loss = q.value(2).toFloat();
                      l.User_Code = Texts::rightTrimmed(q.value(3).toString());
                      l.Description = Texts::rightTrimmed(q.value(4).toString());
                      l.Price = Money::fromVariant(q.value(5));
                      l.VAT_Ratio = q.value(6).toFloat();
                      l.VAT_Included = SqlDialect::readBool(q.value(7));
                      Lines.push_back(l);
                  });
}

// Writes the lines only; ProductionMethod is not part of these statements. Changed is cleared
// after the commit, so an error thrown earlier leaves it set.
void ItemRecipeLogic::Save_ItemRecipe(Database& db, long item)
{
    TransactionScope tx(db);
    db.execute(QStringLiteral("DELETE FROM IRECIPES WHERE IRC_Item_Sequence = ?"), {qlonglong(item)});
    int position = 0;
    for (const Line& l : Lines) {
        if (l.Raw_Material == 0)
            continue;
        db.execute(QStringLiteral("INSERT INTO IRECIPES (IRC_Item_Sequence, IRC_Sub_Sequence, IRC_Raw_Material, "
                                  "IRC_Usage_Multiplier, IRC_Loss_Multiplier) VALUES (?, ?, ?, ?, ?)"),
                   {qlonglong(item), ++position, qlonglong(l.Raw_Material), double(l.Usage), double(l.Loss)});
    }
    tx.commit();
    Changed = false;
}

bool ItemRecipeLogic::Set_Raw_Material(Database& db, int row, const QString& text)
{
    if (row < 0 || row > int(Lines.size()) || text.trimmed().isEmpty())
        return false;
    const auto found = ModuleOrderManuplate::Find_Item(&db, text, true, 0);
    if (found.Sequence < 0)
        return false;
    const QString code = Texts::rightTrimmed(found.User_Code);
    // The new line is added only once the item is found, so a failed search leaves no empty line
    // behind.
    if (row == int(Lines.size()))
        Lines.emplace_back();
    Line& l = Lines[size_t(row)];
    // With the same code, the line keeps its multipliers, price and tick, and only the key and
    // description below are refreshed. Another code, or a line without a material, starts from an
    // empty Line, so old multipliers cannot pass to a different material.
    if (l.User_Code != code || l.Raw_Material == 0) {
        l = Line{};
        l.User_Code = code;
        l.Price = found.Price;
        l.VAT_Ratio = found.VAT_Ratio;
        l.VAT_Included = found.VAT_Included;
    }
    l.Raw_Material = found.Sequence;
    l.Description = Texts::rightTrimmed(found.Description);
    Changed = true;
    return true;
}

float ItemRecipeLogic::number(const QString& text) const
{
    return float(ItemLookup::Parse_Number(text, m_locale).value_or(0.0));
}

void ItemRecipeLogic::Set_Usage(int row, const QString& text)
{
    // A line without a raw material takes no multiplier, as the save would skip it anyway.
    // Set_Loss keeps the same rule.
    if (row >= 0 && row < int(Lines.size()) && Lines[size_t(row)].Raw_Material != 0) {
        Lines[size_t(row)].Usage = number(text);
        Changed = true;
    }
}

void ItemRecipeLogic::Set_Loss(int row, const QString& text)
{
    if (row >= 0 && row < int(Lines.size()) && Lines[size_t(row)].Raw_Material != 0) {
        Lines[size_t(row)].Loss = number(text);
        Changed = true;
    }
}

void ItemRecipeLogic::Set_Method(int method)
{
    ProductionMethod = std::clamp(method, 0, 2);
    Changed = true;
}

void ItemRecipeLogic::Delete_Line(int row)
{
    if (row < 0 || row >= int(Lines.size()))
        return;
    Lines.erase(Lines.begin() + row);
    Changed = true;
}

void ItemRecipeLogic::Toggle(int row)
{
    // Changed stays as it is, because a tick is not part of the stored recipe.
    if (row >= 0 && row < int(Lines.size()))
        Lines[size_t(row)].Ticked = !Lines[size_t(row)].Ticked;
}

bool ItemRecipeLogic::Any_Ticked() const
{
    return std::any_of(Lines.begin(), Lines.end(), [](const Line& l) { return l.Ticked; });
}

bool ItemRecipeLogic::Copy()
{
    m_buffer.clear();
    for (const Line& l : Lines)
        if (l.Ticked) {
            m_buffer.push_back(l);
            // Unticked in the buffer, not in Lines: the source lines keep their ticks while pasted
            // ones arrive without.
            m_buffer.back().Ticked = false;
        }
    return !m_buffer.empty();
}

bool ItemRecipeLogic::Paste()
{
    if (m_buffer.empty())
        return false;
    // The buffer is left filled, so the same lines can be pasted repeatedly. They carry the price
    // and VAT they had when copied.
    Lines.insert(Lines.end(), m_buffer.begin(), m_buffer.end());
    Changed = true;
    return true;
}

QString ItemRecipeLogic::Multiplier_Text(float value) const
{
    // Works on a copy, since Cost_Text needs m_locale with its own grouping: 1250.5 gives
    // "1250.500000" here and "1,250.500000" there in a locale that groups with commas.
    QLocale plain = m_locale;
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    return plain.toString(double(value), 'f', 6);
}

QString ItemRecipeLogic::Price_Text(Money price) const
{
    return MoneyText::Text(price, MoneyText::Locale_Format(m_locale));
}

QString ItemRecipeLogic::Cost_Text(Money cost) const
{
    return m_locale.toString(cost.toDouble(), 'f', 6);
}
