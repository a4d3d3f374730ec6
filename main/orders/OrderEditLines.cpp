#include "OrderEditLines.h"

#include "BillLines.h"
#include "Database.h"
#include "DbError.h"
#include "LineIdentifiers.h"
#include "ModuleLocalization.h"
#include "ModuleOrderManuplate.h"
#include "NativeRow.h"
#include "OrderQuantities.h"
#include "Regional.h"
#include "RowBatch.h"
#include "SqlDialect.h"

#include <QSqlQuery>
#include <algorithm>
#include <unordered_map>

namespace {

constexpr int kMaskLength = 32;

bool Option_Chosen(const QString& mask, int k)
{
    return k >= 1 && k <= kMaskLength && k <= mask.size() && mask.at(k - 1) == QLatin1Char('1');
}

bool No_Options(const QString& mask)
{
    for (QChar c : mask)
        if (c != QLatin1Char('0'))
            return false;
    return true;
}

const char* const kRankColumns[] = {"ITM_Price_Rank_1", "ITM_Price_Rank_2", "ITM_Price_Rank_3",
                                    "ITM_Price_Rank_4", "ITM_Price_Rank_5", "ITM_Price_Rank_6"};

} // namespace

QString Order_Line::Caption() const
{
    if (Item == -1 || Description.isEmpty())
        return Item_Code;
    return Item_Code + QLatin1Char(' ') + Description;
}

OrderEditLines::OrderEditLines(Database* db) : m_db(db) {}

OrderEditLines::OrderEditLines(Database* db, Settings settings) : m_db(db), m_settings(std::move(settings)) {}

void OrderEditLines::Clear()
{
    m_repriced = false;
    m_lines.clear();
    m_loaded.clear();
    m_total = {};
}

std::optional<float> OrderEditLines::Effective_Quantity(const std::array<float, 3>& q) const
{
    return ModuleLocalization::Evaluate_Quantity_Formula(m_settings.Quantity_Formula, q[0], q[1], q[2]);
}

std::optional<float> OrderEditLines::Charged_Quantity(const Order_Line& l, const std::array<float, 3>& q) const
{
    if (l.Kept_Charged)
        return l.Kept_Charged;
    return OrderQuantities::Editor_Charged(l.Rule, m_settings.Quantity_Formula, Portion_Line(l), q);
}

bool OrderEditLines::Portion_Line(const Order_Line& l) const
{
    return l.Is_Item() && m_settings.Profile && OrderQuantities::Is_Portion_Unit(*m_settings.Profile, l.Unit);
}

bool OrderEditLines::Point_Of_Sale_Unit(const Order_Line& l) const
{
    return l.Is_Item() && m_settings.Profile && OrderQuantities::Is_Point_Of_Sale_Unit(*m_settings.Profile, l.Unit);
}

bool OrderEditLines::Price_Portion(Order_Line& l)
{
    if (!m_db || !Portion_Line(l))
        return false;
    const int column = OrderQuantities::Portion_Price_Index(*m_settings.Profile, l.Unit, l.Quantities[0]);
    const QVariant price =
        m_db->scalar(QStringLiteral("SELECT %1 FROM ITEMS WHERE ITM_Sequence = ?").arg(QLatin1String(kRankColumns[column])),
                     {qlonglong(l.Item)});
    if (!price.isValid())
        return false;
    l.Base_Price = Money::fromVariant(price);
    l.Unit_Price = l.Base_Price;
    l.Options_Pending = !No_Options(l.Option_Mask);
    return true;
}

Order_Line& OrderEditLines::Touch(int row)
{
    Order_Line& l = At(row);
    l.Untouched = false;
    return l;
}

Money OrderEditLines::Options_Price(long item, Money base, const QString& mask)
{
    if (!m_db || No_Options(mask))
        return base;
    std::vector<LinePricing::Option_Effect> chosen;
    QSqlQuery q = m_db->query(QStringLiteral("SELECT IPR_Sub_Sequence, IPR_Procedure, IPR_PriceOrRatio FROM IPROPERTIES "
                                             "WHERE IPR_Item_Sequence = ? ORDER BY IPR_Sub_Sequence"),
                              {qlonglong(item)});
    while (q.next())
        if (Option_Chosen(mask, q.value(0).toInt()))
            chosen.push_back({q.value(1).toInt(), q.value(2).toFloat()});
    return LinePricing::Price_With_Options(base, chosen);
}

void OrderEditLines::Recalculate_Line(int row)
{
    Recalculate(At(row));
}

void OrderEditLines::Recalculate(Order_Line& l)
{
    // A stored line keeps the money it was stored with until it is changed here: another
    // program may have priced it by its own rules.
    if (m_settings.Console_Mode || l.Item == 0 || l.Untouched)
        return;
    if (l.Options_Pending) {
        l.Options_Pending = false;
        l.Unit_Price = Options_Price(l.Item, l.Base_Price, l.Option_Mask);
    }
    const std::optional<float> q = Charged_Quantity(l, l.Quantities);
    if (!q)
        return; // a formula that divides by zero: the line stays as it was
    LinePricing::Line_Input in;
    in.Unit_Price = l.Unit_Price;
    in.Quantity = double(*q);
    in.Ratio_Discount = l.Ratio_Flag >= 1;
    in.Discount_Ratio = m_ratio;
    in.Discount_Amount = l.Discount;
    in.VAT_Ratio = l.VAT_Ratio;
    in.VAT_Included = l.VAT_Included;
    const LinePricing::Line_Amounts a = LinePricing::Price_Line(in);
    l.Discount = a.Discount;
    l.VAT = a.VAT;
    l.Total = a.Total;
}

void OrderEditLines::Recalculate_Total()
{
    Money sum;
    for (const Order_Line& l : m_lines)
        sum += l.Total;
    m_total = sum;
    if (TotalChanged)
        TotalChanged(m_total);
}

int OrderEditLines::Enter_Item(int row, const QString& text)
{
    const bool newRow = row < 0 || row >= Count();
    if (text.trimmed().isEmpty()) {
        // An emptied item cell takes the line away: a row without an item is never stored.
        if (!newRow)
            Remove_Line(row);
        return -1;
    }
    const ModuleOrderManuplate::Item_Record item =
        ModuleOrderManuplate::Find_Item(m_db, text, true, LinePricing::Price_Rank_Index(m_rank));
    if (newRow) {
        m_lines.emplace_back();
        row = Count() - 1;
    }
    Order_Line& l = Touch(row);
    if (item.Sequence > 0) {
        l.Description = item.Description;
        if (item.User_Code != l.Item_Code || !l.Is_Item()) {
            l.Item_Code = item.User_Code;
            l.VAT_Ratio = item.VAT_Ratio;
            l.VAT_Included = item.VAT_Included;
            l.Base_Price = item.Price;
            l.Unit_Price = item.Price;
            l.Item = item.Sequence;
            l.Quantities[0] = 1;
            l.Quantities[1] = 1;
            l.Kept_Charged.reset();
            l.Identifier = LineIdentifiers::Next_Line_Identifier();
            l.Unit = item.Unit;
            l.Rule = OrderQuantities::New_Line_Rule(Point_Of_Sale_Unit(l));
            l.Ratio_Flag = m_ratio;
            l.Automatic = false;
            // A portion item's prices are those of its portions, not of the customer's rank.
            Price_Portion(l);
        }
        Recalculate_Line(row);
        Recalculate_Total();
        return row;
    }
    // A free-text line. Its VAT and discount are cleared: keeping what the row held before
    // would charge a typed price with another line's VAT.
    l.Item_Code = text;
    l.Description.clear();
    l.Quantities[0] = 1;
    l.Quantities[1] = 1;
    l.Kept_Charged.reset();
    l.Unit_Price = {};
    l.Base_Price = {};
    l.Total = {};
    l.VAT = {};
    l.Discount = {};
    l.VAT_Ratio = 0;
    l.VAT_Included = false;
    l.Ratio_Flag = 0;
    l.Option_Mask.clear();
    l.Options_Pending = false;
    l.Unit = 0;
    l.Rule = OrderQuantities::Line_Rule::Main_Program;
    l.Automatic = false;
    l.Identifier = LineIdentifiers::Next_Line_Identifier();
    l.Item = -1;
    return row;
}

int OrderEditLines::Item_Selected(int row, const QString& userCode, const QString& mask)
{
    if (row < 0 || row > Count())
        row = Count();
    if (row == Count()) {
        m_lines.emplace_back();
        m_lines.back().Option_Mask = mask;
        m_lines.back().Options_Pending = true;
    } else {
        Order_Line& l = At(row);
        l.Options_Pending = l.Options_Pending || mask != l.Option_Mask;
        l.Option_Mask = mask;
    }
    const int r = Enter_Item(row, userCode);
    if (r >= 0 && !At(r).Is_Item())
        At(r).Option_Mask.clear();
    return r;
}

void OrderEditLines::Set_Quantity(int row, int index, float value)
{
    Order_Line& l = Touch(row);
    const bool portionChanged = index == 0 && l.Quantities[0] != value;
    l.Quantities.at(size_t(index)) = value;
    l.Kept_Charged.reset();
    if (portionChanged)
        Price_Portion(l);
    Recalculate_Line(row);
    Recalculate_Total();
}

int OrderEditLines::Shown_Column(int row, OrderQuantities::Shown_Quantity shown) const
{
    const Order_Line& l = Line(row);
    if (!l.Is_Item() && shown == OrderQuantities::Shown_Quantity::Portion)
        return -1;
    return OrderQuantities::Editor_Column(l.Rule, shown);
}

QString OrderEditLines::Portion_Text(int row) const
{
    const int column = Shown_Column(row, OrderQuantities::Shown_Quantity::Portion);
    if (column < 0)
        return {};
    const Order_Line& l = Line(row);
    const float portion = l.Quantities[size_t(column)];
    if (Portion_Line(l))
        for (const ModuleLocalization::Unit_Button& b : m_settings.Profile->Units[size_t(l.Unit)].Buttons)
            if (b.VALUE >= 0 && float(b.VALUE) == portion && !b.CAPTION.trimmed().isEmpty())
                return b.CAPTION;
    // A line of an amount unit keeps its whole amount under "Miktar", as the slips show it: a
    // measure of one is no portion to show (a value typed here still multiplies the amount).
    if (portion == 1.0f && OrderQuantities::Is_Amount_Unit(*m_settings.Profile, l.Unit))
        return {};
    return OrderQuantities::Quantity_Text(portion, *m_settings.Profile, l.Unit);
}

bool OrderEditLines::Set_Portion_Text(int row, const QString& text)
{
    const int column = Shown_Column(row, OrderQuantities::Shown_Quantity::Portion);
    if (column < 0)
        return false;
    const Order_Line& l = Line(row);
    const QString typed = text.trimmed();
    std::optional<float> value;
    if (Portion_Line(l))
        for (const ModuleLocalization::Unit_Button& b : m_settings.Profile->Units[size_t(l.Unit)].Buttons)
            if (b.VALUE >= 0 && b.CAPTION.trimmed().compare(typed, Qt::CaseInsensitive) == 0)
                value = float(b.VALUE);
    if (!value) {
        bool ok = false;
        const float number = Regional::Turkish().toFloat(typed, &ok);
        if (!ok || !(number > 0))
            return false;
        value = number;
    }
    if (*value != l.Quantities[size_t(column)])
        Set_Quantity(row, column, *value);
    return true;
}

void OrderEditLines::Set_Unit_Price(int row, Money price)
{
    Touch(row).Unit_Price = price;
    Recalculate_Line(row);
    Recalculate_Total();
}

void OrderEditLines::Set_Discount(int row, Money discount)
{
    Order_Line& l = Touch(row);
    l.Discount = discount;
    l.Ratio_Flag = 0;
    Recalculate_Line(row);
    Recalculate_Total();
}

void OrderEditLines::Remove_Line(int row)
{
    if (row < 0 || row >= Count())
        return;
    m_lines.erase(m_lines.begin() + row);
    Recalculate_Total();
}

std::vector<Order_Line> OrderEditLines::Copy(const std::vector<int>& rows) const
{
    std::vector<Order_Line> out;
    for (int r : rows)
        if (Line(r).Is_Item())
            out.push_back(Line(r));
    return out;
}

void OrderEditLines::Paste(const std::vector<Order_Line>& lines)
{
    for (Order_Line l : lines) {
        // A pasted line is a new line: the kitchen list and the point of sale tell lines apart
        // by their identifier.
        l.Identifier = LineIdentifiers::Next_Line_Identifier();
        l.Automatic = false;
        l.Loaded = -1;
        l.Untouched = false;
        m_lines.push_back(l);
        Recalculate_Line(Count() - 1);
    }
    Recalculate_Total();
}

// ---- Automatic default lines ----------------------------------------------------------------

void OrderEditLines::Append_Automatic(const QString& where, const QVariantList& binds, bool scheduled, bool firstOnly)
{
    if (!m_db)
        return;
    QString sql = QStringLiteral("SELECT ITM_Sequence, ITM_User_Code, ITM_Description, ITM_VAT_Ratio, ITM_VAT_Included, "
                                 "ITM_Unit, %1")
                      .arg(QLatin1String(kRankColumns[LinePricing::Price_Rank_Index(m_rank)]));
    sql += scheduled ? QStringLiteral(", SCH_Quantity ") : QStringLiteral(" ");
    QSqlQuery q = m_db->query(sql + where, binds);
    while (q.next()) {
        Order_Line l;
        l.Item = long(q.value(0).toLongLong());
        l.Item_Code = q.value(1).toString();
        l.Description = q.value(2).toString();
        l.VAT_Ratio = q.value(3).toFloat();
        l.VAT_Included = SqlDialect::readBool(q.value(4));
        l.Unit = q.value(5).toInt();
        const float quantity = scheduled ? q.value(7).toFloat() : 1.0f;
        l.Rule = OrderQuantities::New_Line_Rule(Point_Of_Sale_Unit(l));
        // By the tills' rule the quantity is the count, beside the first portion (or measure 1).
        l.Quantities = l.Rule == OrderQuantities::Line_Rule::Point_Of_Sale ? std::array<float, 3>{1, quantity, 0}
                                                                           : std::array<float, 3>{quantity, 1, 1};
        l.Identifier = LineIdentifiers::Next_Line_Identifier();
        l.Automatic = true;
        l.Ratio_Flag = 0;
        // Priced as a line picked by hand: an order saved before any customer is chosen (no
        // repricing follows) would otherwise charge nothing for it.
        l.Base_Price = Money::fromVariant(q.value(6));
        l.Unit_Price = l.Base_Price;
        Price_Portion(l);
        m_lines.push_back(l);
        Recalculate_Line(Count() - 1);
        if (firstOnly)
            break;
    }
    Recalculate_Total();
}

void OrderEditLines::Append_Customer_Default(long item)
{
    if (item > 0)
        Append_Automatic(QStringLiteral("FROM ITEMS WHERE ITM_Sequence = ?"), {qlonglong(item)}, false, true);
}

void OrderEditLines::Append_Items_Defaults()
{
    if (m_settings.Items_Defaults_Exist)
        Append_Automatic(QStringLiteral("FROM ITEMS WHERE ITM_Order_Default = ? ORDER BY ITM_Sequence"),
                         {SqlDialect::bindBool(true)}, false, false);
}

void OrderEditLines::Append_Region_Defaults(const QString& regionCode)
{
    if (m_settings.Region_Defaults_Exist)
        Append_Automatic(QStringLiteral("FROM ITEMS, REGIONS WHERE REGIONS.RGN_Default_Item = ITEMS.ITM_Sequence "
                                        "AND RGN_Code = ?"),
                         {regionCode}, false, false);
}

void OrderEditLines::Append_Scheduled_Defaults(long customer)
{
    Append_Automatic(QStringLiteral("FROM ITEMS, SCHEDULES WHERE SCHEDULES.SCH_Item = ITEMS.ITM_Sequence "
                                    "AND SCHEDULES.SCH_Period = 5 AND SCHEDULES.SCH_Customer = ? "
                                    "ORDER BY SCH_Sub_Sequence"),
                     {qlonglong(customer)}, true, false);
}

void OrderEditLines::Clear_Auto_Added_Items()
{
    std::erase_if(m_lines, [](const Order_Line& l) { return l.Automatic; });
}

void OrderEditLines::Change_Table_Prices()
{
    if (m_db) {
        for (int row = 0; row < Count(); ++row)
            Reprice(At(row));
        m_repriced = true;
    }
    Recalculate_Total();
}

bool OrderEditLines::Reprice(Order_Line& l)
{
    if (!m_db || l.Item <= 0)
        return false;
    if (Portion_Line(l)) {
        // A portion item's prices are its portions', whatever the customer's rank; the line is
        // repriced all the same, so that it takes the customer's ratio as every other line does
        // (and as the tills' customer change gives it).
        if (!Price_Portion(l))
            return false;
        l.Untouched = false;
    } else {
        const QVariant price =
            m_db->scalar(QStringLiteral("SELECT %1 FROM ITEMS WHERE ITM_Sequence = ?")
                             .arg(QLatin1String(kRankColumns[LinePricing::Price_Rank_Index(m_rank)])),
                         {qlonglong(l.Item)});
        if (!price.isValid())
            return false;
        l.Untouched = false;
        l.Base_Price = Money::fromVariant(price);
        l.Unit_Price = l.Base_Price;
        // The chosen options are priced again on the new base, so a repriced line keeps what its
        // options add.
        l.Options_Pending = !No_Options(l.Option_Mask);
    }
    // The customer's ratio of the new amount: a discount kept as an amount from the old price
    // could exceed the new one and store a negative line. The automatic lines come without a
    // discount.
    if (!l.Automatic)
        l.Ratio_Flag = 1;
    Recalculate(l);
    if (l.Total < Money()) {
        // A ratio above 100 would still charge below nothing: the line is given away.
        l.Ratio_Flag = 0;
        LinePricing::Line_Input gross;
        gross.Unit_Price = l.Unit_Price;
        gross.Quantity = double(Charged_Quantity(l, l.Quantities).value_or(0));
        l.Discount = LinePricing::Price_Line(gross).Gross;
        Recalculate(l);
    }
    return true;
}

// ---- Store ----------------------------------------------------------------------------------

std::vector<OrderEditLines::Stored_Row> OrderEditLines::Read_Stored(long order)
{
    std::vector<Stored_Row> out;
    // A kept statement: the save reads it under the lock, on the server in one round trip.
    m_db->forEachRow(
        QStringLiteral("SELECT ORD_Sub_Sequence, ORD_Item_Sequence, ORD_Item_Code, ORD_Qty_1, ORD_Qty_2, ORD_Qty_3, "
                       "ORD_Unit_Price, ORD_Total_Price, ORD_VAT_Ratio, ORD_VAT_Included, ORD_Price_In_Parameter, "
                       "ORD_Total_VAT, ORD_Total_Discount, ORD_Unique_Identifier, ITM_Unit, OPR_Property_Index, "
                       "ITM_Sequence, ITM_User_Code, ITM_Description, ORD_Discount_Ratio, ORD_Qty_6 "
                       "FROM ((ORDERS_D LEFT JOIN ITEMS ON ORDERS_D.ORD_Item_Sequence = ITEMS.ITM_Sequence) "
                       "LEFT JOIN OPROPERTIES ON ORDERS_D.ORD_Sequence = OPROPERTIES.OPR_Order_Sequence "
                       "AND ORDERS_D.ORD_Sub_Sequence = OPROPERTIES.OPR_OrdLine_Sequence) "
                       "WHERE ORD_Sequence = ? ORDER BY ORD_Sub_Sequence, OPR_Property_Index"),
        {qlonglong(order)}, [&](const QSqlQuery& q) { Add_Stored(out, q); });
    return out;
}

void OrderEditLines::Add_Stored(std::vector<Stored_Row>& out, const QSqlQuery& q) const
{
    const auto choose = [](Stored_Row& s, int k) {
        if (k < 1 || k > kMaskLength)
            return;
        s.Line.Option_Mask[k - 1] = QLatin1Char('1');
        s.Row.Options = s.Line.Option_Mask;
    };
    const int sub = q.value(0).toInt();
    const int k = q.value(15).toInt();
    if (!out.empty() && out.back().Sub == sub) {
        choose(out.back(), k);
        return;
    }
    Stored_Row s;
    s.Sub = sub;
    Order_Line& l = s.Line;
    const long stored = long(q.value(1).toLongLong());
    l.Item_Code = q.value(2).toString();
    if (stored == -1) {
        l.Item = -1;
    } else if (!q.value(16).isNull()) {
        l.Item = long(q.value(16).toLongLong());
        l.Item_Code = q.value(17).toString();
        l.Description = q.value(18).toString();
    } else {
        l.Item = 0; // the item no longer exists
    }
    const std::array<float, 3> entered{q.value(3).toFloat(), q.value(4).toFloat(), q.value(5).toFloat()};
    l.Unit = q.value(14).toInt();
    {
        // The columns as every program reads them: a portion and count, a measure and count, or
        // the style's entered quantities.
        std::span<const double> portions;
        if (Portion_Line(l))
            portions = std::span<const double>(m_settings.Profile->Units[size_t(l.Unit)].Range_Values).first(6);
        const OrderQuantities::Editor_Reading shown = OrderQuantities::Editor_Line_Reading(
            m_settings.Quantity_Formula, Point_Of_Sale_Unit(l), Portion_Line(l), portions, entered, q.value(20));
        l.Rule = shown.Rule;
        l.Quantities = shown.Columns;
        if (shown.Keeps_Charged)
            l.Kept_Charged = q.value(20).toFloat();
    }
    l.Untouched = true;
    l.Unit_Price = Money::fromVariant(q.value(6));
    l.Total = Money::fromVariant(q.value(7));
    l.VAT_Ratio = q.value(8).toFloat();
    l.VAT_Included = SqlDialect::readBool(q.value(9));
    l.Base_Price = Money::fromVariant(q.value(10));
    l.VAT = Money::fromVariant(q.value(11));
    l.Discount = Money::fromVariant(q.value(12));
    // A discount that is its stored ratio of the amount follows the amount when the line is
    // changed here, as the tills price such a line; a typed amount stays.
    if (q.value(19).toFloat() > 0) {
        LinePricing::Line_Input in;
        in.Unit_Price = l.Unit_Price;
        in.Quantity = q.value(20).toDouble();
        in.Ratio_Discount = true;
        in.Discount_Ratio = q.value(19).toInt();
        in.VAT_Ratio = l.VAT_Ratio;
        in.VAT_Included = l.VAT_Included;
        l.Ratio_Flag = LinePricing::Price_Line(in).Discount == l.Discount && l.Discount > Money() ? 1 : 0;
    }
    l.Identifier = q.value(13).toInt();
    l.Option_Mask = QString(kMaskLength, QLatin1Char('0'));

    Line_Row& r = s.Row;
    r.Item = stored;
    r.Item_Code = q.value(2).toString();
    r.Unit_Price = l.Unit_Price;
    r.Base_Price = l.Base_Price;
    r.Total = l.Total;
    r.Discount = l.Discount;
    r.VAT = l.VAT;
    r.VAT_Ratio = l.VAT_Ratio;
    r.VAT_Included = l.VAT_Included;
    r.Discount_Ratio = q.value(19).toFloat();
    r.Quantities = {entered[0], entered[1], entered[2], q.value(20).toFloat()};
    r.Identifier = l.Identifier;
    choose(s, k);
    out.push_back(std::move(s));
}

QString OrderEditLines::Conflict_Name(const BillLines::Conflict& c) const
{
    const long item = c.Line >= 0 ? Line(c.Line).Item : m_loaded[size_t(c.Loaded)].Item;
    QString name = c.Line >= 0 ? Line(c.Line).Description : QString();
    if (name.isEmpty())
        name = c.Line >= 0 ? Line(c.Line).Item_Code : m_loaded[size_t(c.Loaded)].Item_Code;
    // A bill that holds the item more than once: its name alone does not say which line.
    int same = 0;
    if (c.Line >= 0) {
        for (const Order_Line& l : m_lines)
            same += l.Item == item && l.Item_Code == Line(c.Line).Item_Code ? 1 : 0;
    } else {
        for (const Line_Row& r : m_loaded)
            same += r.Item == item && r.Item_Code == m_loaded[size_t(c.Loaded)].Item_Code ? 1 : 0;
    }
    if (same > 1)
        name += QStringLiteral(", %1. satır").arg((c.Line >= 0 ? c.Line : c.Loaded) + 1);
    return name;
}

OrderEditLines::Line_Row OrderEditLines::Row_Of(const Order_Line& l, int pieces) const
{
    // Not changed here: the row stays as stored (also its entered quantities and options, which
    // another program's convention may have written), and so is not written at all.
    // Counted pieces that differ from its first quantity change it, as they change every line.
    if (l.Untouched && l.Loaded >= 0 && l.Loaded < int(m_loaded.size())) {
        const Line_Row& stored = m_loaded[size_t(l.Loaded)];
        if (pieces <= 0 || stored.Quantities[0] == float(pieces) || l.Rule == OrderQuantities::Line_Rule::Point_Of_Sale)
            return stored;
    }
    std::array<float, 3> q = l.Quantities;
    // Counted pieces replace the style's quantity 1, which by the tills' rule is a portion (and
    // price) or a measure: such a line keeps it.
    const bool countPieces = pieces > 0 && l.Rule == OrderQuantities::Line_Rule::Main_Program;
    if (countPieces)
        q[0] = float(pieces);
    const float effective = (countPieces ? Effective_Quantity(q) : Charged_Quantity(l, q)).value_or(0.0f);
    // A measure typed for a line of an amount unit (a weight of one piece) is stored as every
    // other writer stores it: 1 and the whole amount, which reads again as the same line.
    if (l.Rule == OrderQuantities::Line_Rule::Point_Of_Sale && !l.Kept_Charged && Point_Of_Sale_Unit(l) &&
        !Portion_Line(l)) {
        const OrderQuantities::Point_Of_Sale_Entry stored =
            OrderQuantities::Stored_Form(*m_settings.Profile, l.Unit, q[0], q[1]);
        q[0] = stored.Qty_1;
        q[1] = stored.Qty_2;
    }
    LinePricing::Line_Input in;
    in.Unit_Price = l.Unit_Price;
    in.Quantity = double(effective);
    in.Discount_Amount = l.Discount;
    in.VAT_Ratio = l.VAT_Ratio;
    in.VAT_Included = l.VAT_Included;
    const LinePricing::Line_Amounts a = LinePricing::Price_Line(in);
    Line_Row r;
    r.Item = l.Item;
    r.Item_Code = l.Item_Code;
    r.Unit_Price = l.Unit_Price;
    r.Base_Price = l.Base_Price;
    r.Total = a.Total;
    r.Discount = l.Discount;
    r.VAT = a.VAT;
    r.VAT_Ratio = l.VAT_Ratio;
    r.VAT_Included = l.VAT_Included;
    // A typed amount is stored without a ratio, or the tills would price it by the ratio.
    r.Discount_Ratio = l.Ratio_Flag >= 1 ? float(m_ratio) : 0.0f;
    r.Quantities = {q[0], q[1], q[2], effective};
    r.Identifier = l.Identifier;
    // Only options numbered up to 32 of an item line are stored.
    if (l.Item > 0 && !No_Options(l.Option_Mask)) {
        r.Options = QString(kMaskLength, QLatin1Char('0'));
        for (int k = 1; k <= kMaskLength; ++k)
            if (Option_Chosen(l.Option_Mask, k))
                r.Options[k - 1] = QLatin1Char('1');
        if (No_Options(r.Options))
            r.Options.clear();
    }
    return r;
}

void OrderEditLines::Load_OrderDetails(long order)
{
    Clear();
    m_refusal.clear();
    if (m_db) {
        for (Stored_Row& s : Read_Stored(order)) {
            s.Line.Loaded = int(m_loaded.size());
            m_loaded.push_back(s.Row);
            m_lines.push_back(std::move(s.Line));
        }
    }
    for (int row = 0; row < Count(); ++row)
        Recalculate_Line(row);
    Recalculate_Total();
}

void OrderEditLines::Save_OrderDetails(long order, int pieces, bool merge)
{
    m_written.clear();
    m_reread = false;
    m_rowsWritten = false;
    m_refusal.clear();
    m_amounts.reset();
    if (m_settings.Console_Mode || !m_db)
        return;
    Database& db = *m_db;
    const auto before = [this] {
        if (Statement_Hook)
            Statement_Hook();
    };
    for (const Order_Line& l : m_lines)
        m_written.push_back(Row_Of(l, pieces));

    // The rows in their new order (stored rows kept as they are, lines of this window written
    // anew) by the one rule of a bill saved from several places.
    BillLines::Plan plan;
    std::vector<Stored_Row> stored;
    const QVariant key = qlonglong(order);
    if (!merge) {
        before();
        db.queue(QStringLiteral("DELETE FROM ORDERS_D WHERE ORD_Sequence = ?"), {key});
        before();
        db.queue(QStringLiteral("DELETE FROM OPROPERTIES WHERE OPR_Order_Sequence = ?"), {key});
        for (int i = 0; i < Count(); ++i)
            plan.Rows.push_back({false, -1, i});
        m_rowsWritten = true;
    } else {
        before();
        stored = Read_Stored(order);
        BillLines::Input in;
        for (const Line_Row& r : m_loaded)
            in.Loaded.push_back(r.Identifier);
        for (const Stored_Row& r : stored)
            in.Stored.push_back(r.Row.Identifier);
        for (int i = 0; i < Count(); ++i) {
            const int li = Line(i).Loaded;
            const bool known = li >= 0 && li < int(m_loaded.size());
            in.Window.push_back({known ? li : -1, !known || m_written[size_t(i)] != m_loaded[size_t(li)]});
        }
        in.Stored_Is_Loaded = [&](size_t j, size_t li) { return stored[j].Row == m_loaded[li]; };
        in.May_Replace = [&](size_t j, size_t li) { return stored[j].Row.Item == m_loaded[li].Item; };
        plan = BillLines::Plan_Save(in);
        if (plan.Refused()) {
            const BillLines::Conflict& c = plan.Conflicts.front();
            m_refusal = BillLines::Conflict_Message(c, Conflict_Name(c), m_writer);
            // Nothing of this save may stay: the order save's transaction rolls back.
            throw DbError(m_refusal);
        }
        if (m_repriced) {
            // The customer's rank and ratio reach every line the bill holds now: a row another
            // workstation stored meanwhile is repriced here as the shown lines were.
            for (size_t i = 0; i < plan.Rows.size(); ++i) {
                const BillLines::Entry& e = plan.Rows[i];
                if (!e.Keep)
                    continue;
                const Stored_Row& kept = stored[size_t(e.Stored)];
                Order_Line l = kept.Line;
                if (!Reprice(l))
                    continue;
                const Line_Row r = Row_Of(l, pieces);
                if (r == kept.Row)
                    continue;
                m_written.push_back(r);
                BillLines::Write_Anew(plan, i, int(m_written.size()) - 1);
            }
        }
        std::vector<int> subs;
        for (const Stored_Row& r : stored)
            subs.push_back(r.Sub);
        m_rowsWritten = !plan.Dropped.empty();
        for (size_t i = 0; i < plan.Rows.size(); ++i) {
            const BillLines::Entry& e = plan.Rows[i];
            m_rowsWritten = m_rowsWritten || !e.Keep || subs[size_t(e.Stored)] != int(i) + 1;
        }
        BillLines::Apply_Plan(plan, subs, order, [&](const QString& sql, const QVariantList& binds) {
            before();
            db.queue(sql, binds);
        });
        m_reread = plan.Others_Met;
    }
    // The header's totals are these rows' sums: known here, so the header needs no read back.
    Stored_Amounts amounts;
    for (const BillLines::Entry& e : plan.Rows) {
        const Line_Row& r = e.Keep ? stored[size_t(e.Stored)].Row : m_written[size_t(e.Line)];
        amounts.VAT += r.VAT;
        amounts.Price += r.Total;
    }

    // The rows of each table go in multi-row statements: on the server a 20-line order costs
    // a few round trips instead of one per row.
    RowBatch lines(QStringLiteral("INSERT INTO ORDERS_D (ORD_Sequence, ORD_Sub_Sequence, ORD_Item_Sequence, ORD_Item_Code, "
                                  "ORD_Unit_Price, ORD_Price_In_Parameter, ORD_Total_Price, ORD_VAT_Ratio, "
                                  "ORD_VAT_Included, ORD_Total_Discount, ORD_Discount_Ratio, ORD_Total_VAT, ORD_Qty_1, "
                                  "ORD_Qty_2, ORD_Qty_3, ORD_Qty_4, ORD_Qty_5, ORD_Qty_6, ORD_Promo_Sequence, "
                                  "ORD_Promo_Name, ORD_Promo_Type, ORD_Promo_Price1, ORD_Promo_Price2, "
                                  "ORD_Unique_Identifier, ORD_Detail_Status)"),
                   QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0, ?, -1, '', 0, 0, 0, ?, 0)"));
    bool anyOptions = false;
    for (size_t i = 0; i < plan.Rows.size(); ++i) {
        if (plan.Rows[i].Keep)
            continue;
        const Line_Row& r = m_written[size_t(plan.Rows[i].Line)];
        anyOptions = anyOptions || !r.Options.isEmpty();
        lines.add({key, int(i) + 1, qlonglong(r.Item), r.Item_Code, r.Unit_Price.toVariant(), r.Base_Price.toVariant(),
                   r.Total.toVariant(), double(r.VAT_Ratio), SqlDialect::bindBool(r.VAT_Included), r.Discount.toVariant(),
                   double(r.Discount_Ratio), r.VAT.toVariant(), double(r.Quantities[0]), double(r.Quantities[1]),
                   double(r.Quantities[2]), double(r.Quantities[3]), r.Identifier});
    }
    lines.queue(db, before);
    m_amounts = amounts;
    if (!anyOptions)
        return;
    // The options of every item of the order in one read (at save time, as they are now), so
    // that a save costs no statement per line for them.
    struct Option_Row {
        int k;
        QVariant description, procedure, price, link;
    };
    std::unordered_map<long, std::vector<Option_Row>> options;
    before();
    // On the server the read goes with the held line writes, in their round trip.
    db.forEachNativeRow(QStringLiteral("SELECT IPR_Item_Sequence, IPR_Sub_Sequence, IPR_Description, IPR_Procedure, "
                                       "IPR_PriceOrRatio, IPR_Stock_Link FROM IPROPERTIES WHERE IPR_Item_Sequence IN "
                                       "(SELECT ORD_Item_Sequence FROM ORDERS_D WHERE ORD_Sequence = ?) "
                                       "ORDER BY IPR_Item_Sequence, IPR_Sub_Sequence"),
                        {key}, [&](const NativeRow& o) {
                            const auto whole = [&](int c) { return o.isNull(c) ? QVariant() : QVariant(int(o.integer(c))); };
                            options[long(o.integer(0))].push_back(
                                {int(o.integer(1)), o.isNull(2) ? QVariant() : QVariant(o.string(2)), whole(3),
                                 o.isNull(4) ? QVariant() : QVariant(o.real(4)), whole(5)});
                        });
    RowBatch chosen(QStringLiteral("INSERT INTO OPROPERTIES (OPR_Order_Sequence, OPR_OrdLine_Sequence, OPR_Sub_Sequence, "
                                   "OPR_Property_Index, OPR_Description, OPR_Procedure, OPR_PriceOrRatio, OPR_Stock_Link)"),
                    QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?)"));
    for (size_t i = 0; i < plan.Rows.size(); ++i) {
        if (plan.Rows[i].Keep)
            continue;
        const Line_Row& r = m_written[size_t(plan.Rows[i].Line)];
        const auto found = options.find(r.Item);
        if (r.Options.isEmpty() || found == options.end())
            continue;
        int sub = 0;
        for (const Option_Row& c : found->second) {
            if (!Option_Chosen(r.Options, c.k))
                continue;
            chosen.add({key, int(i) + 1, ++sub, c.k, c.description, c.procedure, c.price, c.link});
        }
    }
    chosen.queue(db, before);
}

void OrderEditLines::Saved(long order)
{
    if (m_settings.Console_Mode || !m_db)
        return;
    m_repriced = false;
    if (m_reread) {
        Load_OrderDetails(order);
        return;
    }
    m_loaded = m_written;
    for (int i = 0; i < Count(); ++i)
        At(i).Loaded = i;
}
