// Delivery plans: the detailed plan by delivery date (150) or by order date (112), built
// block by block, and the summary of the items due (151).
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
        return sql + Courier_Region_Clauses(f, binds);
    }
    sql += Date_Clauses(QStringLiteral("AND "), QStringLiteral("ORDERS_H.ORH_Action_Date"), db, f, binds)
        + Status_Clause(f.status);
    // The order list by order date filters by what its own panel shows.
    sql += Shown_Courier_Region_Clauses(f, binds);
    sql += Order_Source_Clause(f, binds);
    return sql;
}

} // namespace

Table Delivery_Plan(Database& db, const ReportFilters& f, bool byTargetDate)
{
    const int q = int(std::min<qsizetype>(f.quantityCaptions.size(), 3));
    Table t;
    t.title = QStringLiteral("AYRINTILI TESLİMAT PLANI");
    t.captions = QStringList{"Sip.No", "Sip.Tarihi", "Tes.Tarihi", "Müşteri", "Hes.Baky.", "S", "Ürün Tanımı"};
    for (int k = 0; k < q; ++k)
        t.captions << f.quantityCaptions[k];
    t.captions << QStringLiteral("Tutar") << QStringLiteral("Özellikler") << QString();
    const int columns = 10 + q;
    const int total = 7 + q;
    const int options = 8 + q;
    t.types = QString(columns, QLatin1Char('T'));
    t.types[4] = QLatin1Char('C');
    t.types[5] = QLatin1Char('N');
    t.types[total] = QLatin1Char('C');
    for (int c = 0; c < columns; ++c)
        t.sumFlags << QStringLiteral("??");
    t.kinds.assign(size_t(columns), Kind::Text);
    t.widths = {0.02, 0.05, 0.05, 0.3, 0.1, 0.02, 0.15};
    for (int k = 0; k < q; ++k)
        t.widths.push_back(0.03);
    t.widths.insert(t.widths.end(), {0.1, 0.2, 0});

    QVariantList binds;
    const QString where = planFilters(db, f, byTargetDate, binds);
    const QString orders = QStringLiteral("FROM ORDERS_H LEFT JOIN CUSTOMERS ON ORDERS_H.ORH_Customer = CUSTOMERS.CST_Sequence "
                                          "WHERE ")
        + where;

    // The numbers of the customers and the options of the lines, read once for the period.
    QHash<qint64, QStringList> phones;
    For_Each_Native_Row(db, f,
                        QStringLiteral("SELECT CLI_Customer_Sequence, CLI_Phone_Number FROM CLIDATA "
                                       "WHERE CLI_Customer_Sequence IN (SELECT ORDERS_H.ORH_Customer ")
                            + orders + QStringLiteral(") ORDER BY CLI_Customer_Sequence, CLI_Sub_Sequence"),
                        binds, [&phones](const NativeRow& read) { phones[read.integer(0)] << read.string(1); });
    QHash<QPair<qint64, int>, QStringList> lineOptions;
    For_Each_Native_Row(db, f,
                        QStringLiteral("SELECT OPR_Order_Sequence, OPR_OrdLine_Sequence, OPR_Description FROM OPROPERTIES "
                                       "WHERE OPR_Order_Sequence IN (SELECT ORDERS_H.ORH_Sequence ")
                            + orders
                            + QStringLiteral(") ORDER BY OPR_Order_Sequence, OPR_OrdLine_Sequence, OPR_Sub_Sequence"),
                        binds, [&lineOptions](const NativeRow& read) {
                            lineOptions[{read.integer(0), int(read.integer(1))}] << read.string(2).trimmed();
                        });

    // The dates as the engine gives their text: read natively, the day is taken from it.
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
    const int priceField = 7 + q;
    const int customerField = priceField + 1, unitField = priceField + 2, addressField = priceField + 3,
              noteField = priceField + 4, itemCodeField = priceField + 5,
              itemField = priceField + 6;

    // Made once, not per cell, with the one option Pattern_Number uses, so it is not copied per cell.
    QLocale turkish = Regional::Turkish();
    turkish.setNumberOptions(QLocale::OmitGroupSeparator);
    // A unit's format is looked up once per unit.
    QHash<int, QString> unitFormats;
    const QString noUnit = QStringLiteral("#");
    // The texts that repeat from line to line (items, customers, line numbers, quantities,
    // amounts, days) are made once and shared by their cells: a week's plan holds half a million
    // cells, and a text of its own per cell cost more to make and to free than the lines to read.
    // An item's or a customer's text, by its record's number.
    QHash<qint64, QString> items, customers;
    const auto byRecord = [](QHash<qint64, QString>& seen, const NativeRow& r, int record, int column) -> QString {
        if (r.isNull(record))
            return r.string(column);
        const qint64 key = r.integer(record);
        auto known = seen.constFind(key);
        if (known == seen.constEnd())
            known = seen.insert(key, r.string(column));
        return *known;
    };
    // A line's number: below 100 from a table of those seen.
    std::array<QString, 100> lineNumbers;
    const auto lineNumber = [&lineNumbers](QByteArrayView bytes) -> QString {
        const auto digit = [](char c) { return c >= '0' && c <= '9'; };
        int small = -1;
        if (bytes.size() == 1 && digit(bytes[0]))
            small = bytes[0] - '0';
        else if (bytes.size() == 2 && digit(bytes[0]) && bytes[0] != '0' && digit(bytes[1]))
            small = (bytes[0] - '0') * 10 + (bytes[1] - '0');
        if (small < 0)
            return QString::fromUtf8(bytes);
        QString& known = lineNumbers[size_t(small)];
        if (known.isNull())
            known = QString::fromUtf8(bytes);
        return known;
    };
    QHash<qint64, QString> amounts;
    const auto amount = [&amounts](Money value) -> QString {
        auto known = amounts.constFind(value.units());
        if (known == amounts.constEnd())
            known = amounts.insert(value.units(), ReportTable::Money_Grouped(value));
        return *known;
    };
    QHash<qint64, QString> days;
    const auto day = [&db, &days](const NativeRow& r, int column) -> QString {
        const QDate read = ReportFiller::Native_Date(r, column, db.dialect());
        if (!read.isValid())
            return Regional::Short_Date(read);
        auto known = days.constFind(read.toJulianDay());
        if (known == days.constEnd())
            known = days.insert(read.toJulianDay(), Regional::Short_Date(read));
        return *known;
    };
    // Keyed by the unit and the value's bits: the same number in two units can read apart.
    QHash<QPair<qint64, quint64>, QString> quantities;

    // An order's block: its lines go straight into the grid, from `first` on; the texts of its
    // left column wait for its last line.
    struct Block {
        size_t first = 0;
        QString customer, address, phones, note;
        Money total;
    };
    // A row holds cells up to the last it fills (the grid reads those past it as empty): the
    // blank and padding rows of half a million cells cost more memory than the plan's texts.
    const auto addRow = [&t](int cells) -> ReportTable::Row& {
        ReportTable::Row& r = t.rows.emplace_back();
        r.cells.resize(size_t(cells));
        return r;
    };
    const auto text = [](ReportTable::Row& r, int column, const QString& value, int align, bool bold = false) {
        if (r.cells.size() <= size_t(column))
            r.cells.resize(size_t(column) + 1);
        ReportTable::Cell& c = r.cells[size_t(column)];
        c.text = value;
        c.hasText = true;
        c.align = align;
        c.bold = bold;
    };
    bool anyBlock = false;
    const auto openBlock = [&](Block& b) {
        if (anyBlock)
            addRow(0);
        anyBlock = true;
        b = Block{};
        b.first = t.rows.size();
    };
    const auto closeBlock = [&](Block& b) {
        const size_t n = t.rows.size() - b.first;
        const size_t rows = std::max<size_t>(n, 3) + 1;
        for (size_t i = n; i + 1 < rows; ++i)
            addRow(4);
        addRow(total + 1);
        text(t.rows[b.first], 3, b.customer, kLeft);
        text(t.rows[b.first + 1], 3, b.address, kLeft);
        text(t.rows[b.first + 2], 3, b.phones, kLeft);
        text(t.rows[b.first + 3], 3, b.note, kLeft);
        text(t.rows.back(), 6, QStringLiteral("SİPARİŞ TOPLAMI"), kLeft, true);
        text(t.rows.back(), total, amount(b.total), kRight, true);
    };
    Block block;
    qint64 current = 0;
    bool open = false;
    // Read natively: a week's plan lists twenty thousand lines.
    For_Each_Native_Row(db, f, sql, binds, [&](const NativeRow& r) {
        const qint64 order = r.integer(0);
        const bool first = !open || order != current;
        if (first) {
            if (open)
                closeBlock(block);
            openBlock(block);
        }
        open = true;
        current = order;
        QString unitFormat = noUnit;
        // No unit keys apart from every unit's key.
        qint64 unitKey = std::numeric_limits<qint64>::min();
        if (!r.isNull(unitField)) {
            const int key = int(r.integer(unitField));
            auto known = unitFormats.constFind(key);
            if (known == unitFormats.constEnd())
                known = unitFormats.insert(key, Unit_Format(f, key));
            unitFormat = *known;
            unitKey = key;
        }
        ReportTable::Row& row = addRow(options + 1);
        if (first) {
            // The order number as the plain number it is, not in a quantity's format.
            text(row, 0, QString::number(order), kRight);
            if (!r.isNull(1))
                text(row, 1, day(r, 1), kLeft);
            if (!r.isNull(2))
                text(row, 2, day(r, 2), kLeft);
            if (!r.isNull(4))
                text(row, 4, amount(r.money(4)), kRight);
            block.customer = byRecord(customers, r, customerField, 3);
            block.address = r.string(addressField);
            block.note = r.string(noteField);
            if (!r.isNull(customerField)) {
                const QStringList numbers = phones.value(r.integer(customerField));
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
                block.phones = joined;
            }
        }
        const bool line = !r.isNull(5);
        if (line)
            text(row, 5, lineNumber(r.text(5)), kLeft);
        if (!r.isNull(6))
            text(row, 6, byRecord(items, r, itemField, 6), kLeft);
        else if (line)
            text(row, 6, r.string(itemCodeField), kLeft);
        for (int k = 0; k < q; ++k)
            if (!r.isNull(7 + k)) {
                const double value = r.real(7 + k);
                const QPair<qint64, quint64> key{unitKey, std::bit_cast<quint64>(value)};
                auto known = quantities.constFind(key);
                if (known == quantities.constEnd())
                    known = quantities.insert(key, Regional::Pattern_Number(value, unitFormat, turkish));
                text(row, 7 + k, *known, kRight);
            }
        if (!r.isNull(priceField)) {
            const Money price = r.money(priceField);
            block.total += price;
            text(row, total, amount(price), kRight);
        }
        QString opts;
        if (line) {
            const auto found = lineOptions.constFind({order, int(r.integer(5))});
            if (found != lineOptions.constEnd())
                opts = found->join(QLatin1Char(','));
        }
        text(row, options, opts, kLeft);
    });
    if (!open) {
        openBlock(block);
        addRow(4);
    }
    closeBlock(block);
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
    QLocale turkish = Regional::Turkish();
    turkish.setNumberOptions(QLocale::OmitGroupSeparator);
    ReportFiller::Fill_Report_Grid(t, q, db.dialect(), c, [&f, &turkish](const QSqlQuery& q, Table& t, int row) {
        t.setText(row, 1, QLatin1Char(' ') + q.value(4).toString(), kLeft);
        t.setText(row, 2, QLatin1Char(' ') + q.value(5).toString(), kLeft);
        t.setText(row, 3, Regional::Pattern_Number(q.value(2).toDouble(), Unit_Format(f, q.value(6)), turkish));
    });
    ReportFiller::Label_Totals(t, 2, QStringLiteral("TOPLAM"));
    t.widths = {0.05, 0.1, 0.5, 0.15, 0.2};
    return t;
}

} // namespace ReportWorkers
