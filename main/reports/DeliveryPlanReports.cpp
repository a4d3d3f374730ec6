// Delivery plans: the detailed plan by delivery date (150) or by order date (112), built
// block by block, and the summary of the items due (151).
#include "CountedOrders.h"
#include "Database.h"
#include "ModuleGeneral.h"
#include "ModuleLocalization.h"
#include "NativeRow.h"
#include "Regional.h"
#include "ReportFiller.h"
#include "ReportWorkers.h"

#include <QHash>

#include <array>
#include <bit>
#include <limits>

namespace ReportWorkers {

using ReportFiller::Columns;
using ReportTable::Kind;
using ReportTable::Table;
using ReportTable::kLeft;
using ReportTable::kRight;

namespace {

// The filters of a detailed plan after "WHERE", with their values.
QString planFilters(Database& db, const ReportFilters& f, bool byTargetDate, QVariantList& binds)
{
    QString sql = QStringLiteral("ORDERS_H.ORH_Sequence > 0 ");
    if (byTargetDate) {
        sql += Date_Clauses(QStringLiteral("AND "), QStringLiteral("ORDERS_H.ORH_Target_Date"), db, f, binds);
        // A merged bill's lines are due on the bill they went to.
        sql += QStringLiteral("AND ") + CountedOrders::Not_Merged_Away() + QLatin1Char(' ');
        return sql + Courier_Region_Clauses(f, binds);
    }
    sql += Date_Clauses(QStringLiteral("AND "), QStringLiteral("ORDERS_H.ORH_Action_Date"), db, f, binds)
        + Status_Clause(f.status);
    // The order list by order date filters by what its own panel shows.
    sql += Shown_Courier_Region_Clauses(f, binds);
    sql += Order_Source_Clause(f, binds);
    return sql;
}

// The grid of a detailed plan with `q` quantity columns, before its rows.
Table planLayout(const ReportFilters& f, int q)
{
    Table t;
    t.title = QStringLiteral("AYRINTILI TESLİMAT PLANI");
    t.captions = QStringList{"Sip.No", "Sip.Tarihi", "Tes.Tarihi", "Müşteri", "Hes.Baky.", "S", "Ürün Tanımı"};
    for (int k = 0; k < q; ++k)
        t.captions << f.quantityCaptions[k];
    t.captions << QStringLiteral("Tutar") << QStringLiteral("Özellikler") << QString();
    const int columns = 10 + q;
    t.types = QString(columns, QLatin1Char('T'));
    t.types[4] = QLatin1Char('C');
    t.types[5] = QLatin1Char('N');
    t.types[7 + q] = QLatin1Char('C');
    for (int c = 0; c < columns; ++c)
        t.sumFlags << QStringLiteral("??");
    t.kinds.assign(size_t(columns), Kind::Text);
    t.widths = {0.02, 0.05, 0.05, 0.3, 0.1, 0.02, 0.15};
    for (int k = 0; k < q; ++k)
        t.widths.push_back(0.03);
    t.widths.insert(t.widths.end(), {0.1, 0.2, 0});
    return t;
}

// The numbers of the customers of the period's orders, read once for the period.
QHash<qint64, QStringList> readPlanPhones(Database& db, const ReportFilters& f, const QString& orders,
                                          const QVariantList& binds)
{
    QHash<qint64, QStringList> phones;
    For_Each_Native_Row(db, f,
                        QStringLiteral("SELECT CLI_Customer_Sequence, CLI_Phone_Number FROM CLIDATA "
                                       "WHERE CLI_Customer_Sequence IN (SELECT ORDERS_H.ORH_Customer ")
                            + orders + QStringLiteral(") ORDER BY CLI_Customer_Sequence, CLI_Sub_Sequence"),
                        binds, [&phones](const NativeRow& read) { phones[read.integer(0)] << read.string(1); });
    return phones;
}

// The options of the period's lines by order and line, read once for the period.
QHash<QPair<qint64, int>, QStringList> readPlanLineOptions(Database& db, const ReportFilters& f, const QString& orders,
                                                          const QVariantList& binds)
{
    QHash<QPair<qint64, int>, QStringList> lineOptions;
    For_Each_Native_Row(db, f,
                        QStringLiteral("SELECT OPR_Order_Sequence, OPR_OrdLine_Sequence, OPR_Description FROM OPROPERTIES "
                                       "WHERE OPR_Order_Sequence IN (SELECT ORDERS_H.ORH_Sequence ")
                            + orders
                            + QStringLiteral(") ORDER BY OPR_Order_Sequence, OPR_OrdLine_Sequence, OPR_Sub_Sequence"),
                        binds, [&lineOptions](const NativeRow& read) {
                            lineOptions[{read.integer(0), int(read.integer(1))}] << read.string(2).trimmed();
                        });
    return lineOptions;
}

// The fields of a plan line as read: 0..6 fixed, the q quantities from 7, then these.
struct Plan_Fields {
    explicit Plan_Fields(int q)
        : price(7 + q), customer(price + 1), unit(price + 2), address(price + 3), note(price + 4),
          itemCode(price + 5), item(price + 6)
    {
    }
    int price, customer, unit, address, note, itemCode, item;
};

// The lines of the period's orders, header fields on every line, by region, date and order.
// The dates as the engine gives their text: read natively, the day is taken from it.
QString planLinesSql(const QString& where, int q)
{
    QString sql = QStringLiteral("SELECT ORH_Sequence, ORH_Action_Date, ORH_Target_Date, CST_Subscriber_Code || ' ' || CST_Name, "
                                 "CST_Total_Debit - CST_Total_Credit, ORD_Sub_Sequence, "
                                 "ITM_User_Code || ' ' || ITM_Description AS CODENAME, ");
    for (int k = 1; k <= q; ++k)
        sql += QStringLiteral("ORD_Qty_%1, ").arg(k);
    sql += QStringLiteral("ORD_Total_Price, CST_Sequence, ITM_Unit, ORH_Delivery_Address, ORH_Note, ORD_Item_Code, "
                          "ORD_Item_Sequence "
                          "FROM ((ORDERS_H LEFT JOIN ORDERS_D ON ORDERS_H.ORH_Sequence = ORDERS_D.ORD_Sequence) "
                          "LEFT JOIN CUSTOMERS ON ORDERS_H.ORH_Customer = CUSTOMERS.CST_Sequence) "
                          "LEFT JOIN ITEMS ON ORDERS_D.ORD_Item_Sequence = ITEMS.ITM_Sequence WHERE ")
        + where
        // Orders without a customer first on both engines, as the server this came from sorts NULL.
        + QStringLiteral("ORDER BY COALESCE(CST_Region_Code, ''), ORH_Action_Date, ORH_Sequence, ORD_Sub_Sequence");
    return sql;
}

// The texts that repeat from line to line (items, customers, line numbers, quantities,
// amounts, days) are made once and shared by their cells: a week's plan holds half a million
// cells, and a text of its own per cell cost more to make and to free than the lines to read.
class Plan_Texts
{
public:
    Plan_Texts(Database& db, const ReportFilters& f) : m_db(db), m_f(f)
    {
        // Made once, not per cell, with the one option Pattern_Number uses, so it is not copied per cell.
        m_turkish = Regional::Turkish();
        m_turkish.setNumberOptions(QLocale::OmitGroupSeparator);
    }
    // An item's or a customer's text, by its record's number.
    QString item(const NativeRow& r, int record, int column) { return byRecord(m_items, r, record, column); }
    QString customer(const NativeRow& r, int record, int column) { return byRecord(m_customers, r, record, column); }

    // A line's number: below 100 from a table of those seen.
    QString lineNumber(QByteArrayView bytes)
    {
        const auto digit = [](char c) { return c >= '0' && c <= '9'; };
        int small = -1;
        if (bytes.size() == 1 && digit(bytes[0]))
            small = bytes[0] - '0';
        else if (bytes.size() == 2 && digit(bytes[0]) && bytes[0] != '0' && digit(bytes[1]))
            small = (bytes[0] - '0') * 10 + (bytes[1] - '0');
        if (small < 0)
            return QString::fromUtf8(bytes);
        QString& known = m_lineNumbers[size_t(small)];
        if (known.isNull())
            known = QString::fromUtf8(bytes);
        return known;
    }

    QString amount(Money value)
    {
        auto known = m_amounts.constFind(value.units());
        if (known == m_amounts.constEnd())
            known = m_amounts.insert(value.units(), ReportTable::Money_Grouped(value));
        return *known;
    }

    QString day(const NativeRow& r, int column)
    {
        const QDate read = ReportFiller::Native_Date(r, column, m_db.dialect());
        if (!read.isValid())
            return Regional::Short_Date(read);
        auto known = m_days.constFind(read.toJulianDay());
        if (known == m_days.constEnd())
            known = m_days.insert(read.toJulianDay(), Regional::Short_Date(read));
        return *known;
    }

    // The quantity format of the line's unit ("#" without one), looked up once per unit, and
    // the key its quantities are kept under.
    void unitOf(const NativeRow& r, int field, QString& format, qint64& key)
    {
        format = QStringLiteral("#");
        // No unit keys apart from every unit's key.
        key = std::numeric_limits<qint64>::min();
        if (r.isNull(field))
            return;
        const int unit = int(r.integer(field));
        auto known = m_unitFormats.constFind(unit);
        if (known == m_unitFormats.constEnd())
            known = m_unitFormats.insert(unit, Unit_Format(m_f, unit));
        format = *known;
        key = unit;
    }

    // Keyed by the unit and the value's bits: the same number in two units can read apart.
    QString quantity(qint64 unitKey, double value, const QString& format)
    {
        const QPair<qint64, quint64> key{unitKey, std::bit_cast<quint64>(value)};
        auto known = m_quantities.constFind(key);
        if (known == m_quantities.constEnd())
            known = m_quantities.insert(key, Regional::Pattern_Number(value, format, m_turkish));
        return *known;
    }

private:
    static QString byRecord(QHash<qint64, QString>& seen, const NativeRow& r, int record, int column)
    {
        if (r.isNull(record))
            return r.string(column);
        const qint64 key = r.integer(record);
        auto known = seen.constFind(key);
        if (known == seen.constEnd())
            known = seen.insert(key, r.string(column));
        return *known;
    }

    Database& m_db;
    const ReportFilters& m_f;
    QLocale m_turkish;
    QHash<int, QString> m_unitFormats;
    QHash<qint64, QString> m_items, m_customers;
    std::array<QString, 100> m_lineNumbers;
    QHash<qint64, QString> m_amounts;
    QHash<qint64, QString> m_days;
    QHash<QPair<qint64, quint64>, QString> m_quantities;
};

// A customer's numbers in the profile's display mask, joined by " - ".
QString joinedPhones(const ReportFilters& f, const QStringList& numbers)
{
    QString joined;
    for (qsizetype i = 0; i < numbers.size(); ++i) {
        QString number = numbers[i], formatted;
        if (f.profile
            && ModuleGeneral::Format_Phone_Number(number, formatted, f.profile->Phone_Display_Mask,
                                                  f.profile->Phone_Valid_Masks))
            joined += formatted;
        if (i + 1 < numbers.size())
            joined += QStringLiteral(" - ");
    }
    return joined;
}

// The plan's rows, order by order: an order's lines go straight into the grid; the texts of
// its left column and its total wait for its last line.
class Plan_Blocks
{
public:
    Plan_Blocks(Table& t, Plan_Texts& texts, int total) : m_t(t), m_texts(texts), m_total(total) {}

    // A row holds cells up to the last it fills (the grid reads those past it as empty): the
    // blank and padding rows of half a million cells cost more memory than the plan's texts.
    ReportTable::Row& addRow(int cells)
    {
        ReportTable::Row& r = m_t.rows.emplace_back();
        r.cells.resize(size_t(cells));
        return r;
    }

    static void text(ReportTable::Row& r, int column, const QString& value, int align, bool bold = false)
    {
        if (r.cells.size() <= size_t(column))
            r.cells.resize(size_t(column) + 1);
        ReportTable::Cell& c = r.cells[size_t(column)];
        c.text = value;
        c.hasText = true;
        c.align = align;
        c.bold = bold;
    }

    // A blank row between blocks; the new block starts at the next row.
    void open()
    {
        if (m_anyBlock)
            addRow(0);
        m_anyBlock = true;
        block = Block{};
        block.first = m_t.rows.size();
    }

    // At least three lines, for the customer, address, numbers and note, then the total's row.
    void close()
    {
        const size_t n = m_t.rows.size() - block.first;
        const size_t rows = std::max<size_t>(n, 3) + 1;
        for (size_t i = n; i + 1 < rows; ++i)
            addRow(4);
        addRow(m_total + 1);
        text(m_t.rows[block.first], 3, block.customer, kLeft);
        text(m_t.rows[block.first + 1], 3, block.address, kLeft);
        text(m_t.rows[block.first + 2], 3, block.phones, kLeft);
        text(m_t.rows[block.first + 3], 3, block.note, kLeft);
        text(m_t.rows.back(), 6, QStringLiteral("SİPARİŞ TOPLAMI"), kLeft, true);
        text(m_t.rows.back(), m_total, m_texts.amount(block.total), kRight, true);
    }

    struct Block {
        size_t first = 0;
        QString customer, address, phones, note;
        Money total;
    };
    Block block;

private:
    Table& m_t;
    Plan_Texts& m_texts;
    const int m_total;
    bool m_anyBlock = false;
};

// Fills a detailed plan's rows from its lines, order by order.
class Plan_Rows
{
public:
    Plan_Rows(Table& t, Plan_Texts& texts, const ReportFilters& f, int q, QHash<qint64, QStringList> phones,
              QHash<QPair<qint64, int>, QStringList> lineOptions)
        : m_blocks(t, texts, 7 + q), m_texts(texts), m_f(f), m_q(q), m_fields(q), m_phones(std::move(phones)),
          m_lineOptions(std::move(lineOptions))
    {
    }

    void add(const NativeRow& r)
    {
        const qint64 order = r.integer(0);
        const bool first = !m_open || order != m_current;
        if (first) {
            if (m_open)
                m_blocks.close();
            m_blocks.open();
        }
        m_open = true;
        m_current = order;
        QString unitFormat;
        qint64 unitKey = 0;
        m_texts.unitOf(r, m_fields.unit, unitFormat, unitKey);
        ReportTable::Row& row = m_blocks.addRow(8 + m_q + 1);
        if (first)
            addOrderHead(row, r, order);
        addLine(row, r, order, unitFormat, unitKey);
    }

    // The last block's close; an empty plan is one empty block.
    void finish()
    {
        if (!m_open) {
            m_blocks.open();
            m_blocks.addRow(4);
        }
        m_blocks.close();
    }

private:
    // The order's cells on its first line, and its left column's texts.
    void addOrderHead(ReportTable::Row& row, const NativeRow& r, qint64 order)
    {
        // The order number as the plain number it is, not in a quantity's format.
        Plan_Blocks::text(row, 0, QString::number(order), kRight);
        if (!r.isNull(1))
            Plan_Blocks::text(row, 1, m_texts.day(r, 1), kLeft);
        if (!r.isNull(2))
            Plan_Blocks::text(row, 2, m_texts.day(r, 2), kLeft);
        if (!r.isNull(4))
            Plan_Blocks::text(row, 4, m_texts.amount(r.money(4)), kRight);
        Plan_Blocks::Block& block = m_blocks.block;
        block.customer = m_texts.customer(r, m_fields.customer, 3);
        block.address = r.string(m_fields.address);
        block.note = r.string(m_fields.note);
        if (!r.isNull(m_fields.customer))
            block.phones = joinedPhones(m_f, m_phones.value(r.integer(m_fields.customer)));
    }

    // The line's own cells: number, item, quantities, price and options.
    void addLine(ReportTable::Row& row, const NativeRow& r, qint64 order, const QString& unitFormat, qint64 unitKey)
    {
        const int total = 7 + m_q, options = 8 + m_q;
        const bool line = !r.isNull(5);
        if (line)
            Plan_Blocks::text(row, 5, m_texts.lineNumber(r.text(5)), kLeft);
        if (!r.isNull(6))
            Plan_Blocks::text(row, 6, m_texts.item(r, m_fields.item, 6), kLeft);
        else if (line)
            Plan_Blocks::text(row, 6, r.string(m_fields.itemCode), kLeft);
        for (int k = 0; k < m_q; ++k)
            if (!r.isNull(7 + k))
                Plan_Blocks::text(row, 7 + k, m_texts.quantity(unitKey, r.real(7 + k), unitFormat), kRight);
        if (!r.isNull(m_fields.price)) {
            const Money price = r.money(m_fields.price);
            m_blocks.block.total += price;
            Plan_Blocks::text(row, total, m_texts.amount(price), kRight);
        }
        QString opts;
        if (line) {
            const auto found = m_lineOptions.constFind({order, int(r.integer(5))});
            if (found != m_lineOptions.constEnd())
                opts = found->join(QLatin1Char(','));
        }
        Plan_Blocks::text(row, options, opts, kLeft);
    }

    Plan_Blocks m_blocks;
    Plan_Texts& m_texts;
    const ReportFilters& m_f;
    const int m_q;
    const Plan_Fields m_fields;
    const QHash<qint64, QStringList> m_phones;
    const QHash<QPair<qint64, int>, QStringList> m_lineOptions;
    qint64 m_current = 0;
    bool m_open = false;
};

} // namespace

Table Delivery_Plan(Database& db, const ReportFilters& f, bool byTargetDate)
{
    const int q = int(std::min<qsizetype>(f.quantityCaptions.size(), 3));
    Table t = planLayout(f, q);
    QVariantList binds;
    const QString where = planFilters(db, f, byTargetDate, binds);
    const QString orders = QStringLiteral("FROM ORDERS_H LEFT JOIN CUSTOMERS ON ORDERS_H.ORH_Customer = CUSTOMERS.CST_Sequence "
                                          "WHERE ")
        + where;
    // The numbers and the options first, so that each line finds its own as it is read.
    QHash<qint64, QStringList> phones = readPlanPhones(db, f, orders, binds);
    QHash<QPair<qint64, int>, QStringList> lineOptions = readPlanLineOptions(db, f, orders, binds);
    Plan_Texts texts(db, f);
    Plan_Rows rows(t, texts, f, q, std::move(phones), std::move(lineOptions));
    // Read natively: a week's plan lists twenty thousand lines.
    For_Each_Native_Row(db, f, planLinesSql(where, q), binds, [&rows](const NativeRow& r) { rows.add(r); });
    rows.finish();
    return t;
}

Table Delivery_Plan_By_Target(Database& db, const ReportFilters& f)
{
    return Delivery_Plan(db, f, true);
}

Table Delivery_Plan_By_Order(Database& db, const ReportFilters& f)
{
    return Delivery_Plan(db, f, false);
}

Table Delivery_Plan_Summary(Database& db, const ReportFilters& f)
{
    QVariantList binds;
    QString sql = QStringLiteral("SELECT ITEMS.ITM_Sequence, ITEMS.ITM_Sequence, SUM(ORD_Qty_6) AS Q1, "
                                       "SUM(ORD_Total_Price) AS Q5, ITEMS.ITM_User_Code, ITEMS.ITM_Description, ITEMS.ITM_Unit "
                                       "FROM ORDERS_D, ORDERS_H, ITEMS, CUSTOMERS "
                                       "WHERE ORDERS_D.ORD_Sequence = ORDERS_H.ORH_Sequence "
                                       "AND ORDERS_D.ORD_Item_Sequence = ITEMS.ITM_Sequence "
                                       "AND ORDERS_H.ORH_Customer = CUSTOMERS.CST_Sequence ")
        + Date_Clauses(QStringLiteral("AND "), QStringLiteral("ORDERS_H.ORH_Target_Date"), db, f, binds);
    // A merged bill's lines are due on the bill they went to.
    sql += QStringLiteral("AND ") + CountedOrders::Not_Merged_Away() + QLatin1Char(' ');
    // Appended apart, so that the values are bound in the order of their marks.
    sql += Courier_Region_Clauses(f, binds);
    sql += QStringLiteral("GROUP BY ITEMS.ITM_Sequence, ITEMS.ITM_User_Code, ITEMS.ITM_Description, ITEMS.ITM_Unit "
                         "ORDER BY ITEMS.ITM_Sequence ");
    Columns c{{QStringLiteral("Ürün Kodu"), QStringLiteral("Ürün Tanımı"), QStringLiteral("Toplam Miktar"),
               QStringLiteral("Tutar")},
              {Kind::Whole, Kind::Whole, Kind::Double, Kind::Money},
              {{3, QLatin1Char('3')}, {4, QLatin1Char('C')}},
              {4}};
    Table t;
    t.title = QStringLiteral("İCMAL TESLİMAT PLANI");
    QSqlQuery q = Query(db, f, sql, binds);
    ReportFiller::Fill_Report_Grid(t, q, db.dialect(), c, [&f](const QSqlQuery& q, Table& t, int row) {
        t.setText(row, 1, QLatin1Char(' ') + q.value(4).toString(), kLeft);
        t.setText(row, 2, QLatin1Char(' ') + q.value(5).toString(), kLeft);
        t.setText(row, 3, Regional::Unit_Quantity_Text(q.value(2).toDouble(), Unit_Format(f, q.value(6))));
    });
    ReportFiller::Label_Totals(t, 2, QStringLiteral("TOPLAM"));
    t.widths = {0.05, 0.1, 0.5, 0.15, 0.2};
    return t;
}

} // namespace ReportWorkers
